#pragma once

#include <QString>

#include <cerrno>
#include <stdexcept>

// A file that could not be opened, read or written. Raised by the data units so that a caller
// sees the file-system's own message; a failed write has left the old file as it was.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &AMessage);

    QString Message() const;
};

// The system's text for the error number AError: errno unless told.
QString SystemErrorText(int AError = errno);
