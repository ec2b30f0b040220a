#include "platform/NewFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileError.h"

namespace {

// Writes all of AData to AHandle; the error number of the write that failed, or 0.
int WriteAll(int AHandle, QByteArrayView AData)
{
    const char *data = AData.data();
    qsizetype size = AData.size();
    while (size > 0) {
        const ssize_t written = ::write(AHandle, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}

}

bool WriteNewFile(const QString &AFileName, QByteArrayView AData)
{
    const QByteArray name = QFile::encodeName(AFileName);
    // 0666 under the umask, as any saved file.
    const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) {
        if (errno == EEXIST)
            return false;
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(AFileName, SystemErrorText()));
    }
    int error = WriteAll(handle, AData);
    // A full disk may show only when the file is closed (on network file systems).
    if (::close(handle) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(AFileName, SystemErrorText(error)));
    }
    return true;
}
