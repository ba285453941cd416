#pragma once

#include <QWidget>

// Leaves the window without any title, which Qt itself never does (it falls back to the
// application name).
void clearWindowTitle(QWidget &window);
