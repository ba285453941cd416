#include "windowfocus.h"

// Windows gives the foreground to the window that the second start allowed to take it
// (AllowSetForegroundWindow); Qt's activation does the rest.
void giveKeyboardTo(quintptr)
{
}
