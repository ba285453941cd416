#include "windowsprogram.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr qint64 peOffsetField = 0x3c;
// Real programs put the PE header within the first kilobytes; a far one is a damaged file.
constexpr quint32 farthestPeHeader = 16 * 1024 * 1024;
constexpr quint16 machineI386 = 0x014c;
constexpr quint16 machineX86_64 = 0x8664;

} // namespace

ProgramKind programKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProgramKind::Unreadable;
    const QByteArray start = file.read(peOffsetField + 4);
    if (start.startsWith("\x7f" "ELF") || start.startsWith("#!"))
        return ProgramKind::Native;
    if (!start.startsWith("MZ"))
        return ProgramKind::NotAProgram;
    if (start.size() < peOffsetField + 4)
        return ProgramKind::NotAWindowsProgram;
    const quint32 peOffset = qFromLittleEndian<quint32>(start.constData() + peOffsetField);
    if (peOffset > farthestPeHeader || !file.seek(peOffset))
        return ProgramKind::NotAWindowsProgram;
    const QByteArray header = file.read(6);
    if (header.size() < 6 || !header.startsWith(QByteArray("PE\0\0", 4)))
        return ProgramKind::NotAWindowsProgram;
    switch (qFromLittleEndian<quint16>(header.constData() + 4)) {
    case machineI386:
        return ProgramKind::WindowsI386;
    case machineX86_64:
        return ProgramKind::WindowsX86_64;
    default:
        return ProgramKind::OtherWindowsMachine;
    }
}

QString programKindName(ProgramKind kind)
{
    return kind == ProgramKind::WindowsI386 ? QStringLiteral("32-bit") : QStringLiteral("64-bit");
}
