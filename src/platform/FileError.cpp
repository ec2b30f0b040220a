/*
 * Keeps a file error's message as UTF-8 runtime_error text, and gives strerror's text for an error
 * number.
 */
#include "platform/FileError.h"

#include <cstring>

FileError::FileError(const QString &AMessage)
    : std::runtime_error(AMessage.toStdString())
{
}

QString FileError::Message() const
{
    return QString::fromStdString(what());
}

QString SystemErrorText(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}
