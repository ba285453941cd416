#pragma once

#include <QByteArray>

// Bytes that neither compress nor repeat, the same for the same seed.
QByteArray randomBytes(int size, quint32 seed = 1);
