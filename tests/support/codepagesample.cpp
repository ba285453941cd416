/*
 * Picks a fixed text and its bytes by the ANSI code page Windows reports at run time.
 */
#include "codepagesample.h"

#include <windows.h>

CodePageSample codePageSample()
{
    const unsigned codePage = GetACP();
    switch (codePage) {
    case 1252: // Western European, Wine's default
        return {codePage, QStringLiteral("N\u00fcrburgring Caf\u00e9"), QByteArray("N\xfcrburgring Caf\xe9")};
    case 1251: // Cyrillic
        return {codePage, QStringLiteral("\u0422\u0440\u0430\u0441\u0441\u0430 \u041c\u043e\u043d\u0446\u0430"),
                QByteArray("\xd2\xf0\xe0\xf1\xf1\xe0 \xcc\xee\xed\xf6\xe0")};
    default:
        // The number is still filled in, so a test can name the code page it skips.
        return {codePage, QString(), QByteArray()};
    }
}
