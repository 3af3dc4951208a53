/*
 * Finds the device of a parallel port number and writes one byte to it, opening and closing the
 * device within each call.
 */
#include "platform/PrinterPort.h"

#include <QFile>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

QString DefaultLptDevicePath(int n) {
    // Port numbers start at 1 and device numbers at 0, so 1 gives /dev/lp0.
    return QStringLiteral("/dev/lp%1").arg(n - 1);
}

QString LptDevicePath(int n) {
    const IniFile ini(ProgramPath(QStringLiteral("Settings\\ParallelPorts.ini")), IniFile::Links::Followed);
    const QString path = ini.ReadString(QStringLiteral("LPT"), QString::number(n), QString()).trimmed();
    return path.isEmpty() ? DefaultLptDevicePath(n) : path;
}

bool WriteLptByte(int n, uint8_t byte) {
    const QByteArray path = QFile::encodeName(LptDevicePath(n));
    // Appending keeps every byte when the device is a plain file standing in for the port.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t written = -1;
    // Only an interrupted write is tried again; a busy printer's EAGAIN ends the loop and gives
    // false.
    do {
        written = ::write(fd, &byte, 1);
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == 1;
}
