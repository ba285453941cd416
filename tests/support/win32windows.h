#pragma once

#include <QList>
#include <QPair>
#include <QString>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// What Windows itself says about processes and windows, asked directly, so that a test does
// not take the answers of the code under test on trust.
namespace Win32Windows {

// Top-level windows owned by the process, hidden ones too, in the system's order.
QList<HWND> ofProcess(DWORD processId);
// The visible top-level window of the process that has the class, or 0.
HWND visibleOfClass(DWORD processId, const QString &className);
// The hidden top-level window of the process that has the class, or 0.
HWND hiddenOfClass(DWORD processId, const QString &className);
DWORD ownerOf(HWND window);
QString classOf(HWND window);
// Process ids with their executable names, in the order of one process snapshot.
QList<QPair<DWORD, QString>> processSnapshot();

// Window handles fit in 32 bits on 64-bit Windows, so that 32- and 64-bit programs share them.
inline uint32_t toId(HWND window) { return uint32_t(reinterpret_cast<quintptr>(window)); }
inline HWND fromId(uint32_t id) { return HWND(LongToHandle(LONG(id))); }

} // namespace Win32Windows
