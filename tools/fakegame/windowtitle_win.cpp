#include "windowtitle.h"

#include <windows.h>

void clearWindowTitle(QWidget &window)
{
    SetWindowTextW(HWND(window.winId()), L"");
}
