/*
 * Keeps no copy of the choice; each call asks loadWineChoice again.
 */
#include "wineprefix_linux.h"

#include "winechoice_linux.h"

QString winePrefix()
{
    return loadWineChoice().ownPrefix ? ownWinePrefix() : usualWinePrefix();
}
