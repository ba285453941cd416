/*
 * Leaves the given area as it is, with no rows added.
 */
#include "winesettings.h"

void addWineSettings(QWidget *, LocalData *)
{
}
