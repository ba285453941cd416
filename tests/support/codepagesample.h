#pragma once

#include <QByteArray>
#include <QString>

// A title with letters beyond ASCII and its bytes in the system's ANSI code page, the code
// page of 8-bit window texts. The bytes are written out by hand, so a test does not check a
// conversion against itself. Null texts when the test knows no sample for this code page.
struct CodePageSample {
    unsigned codePage;
    QString text;
    QByteArray bytes;
};
CodePageSample codePageSample();
