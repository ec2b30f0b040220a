#include "platform/FileError.h"

FileError::FileError(const QString &AMessage)
    : std::runtime_error(AMessage.toStdString())
{
}

QString FileError::Message() const
{
    return QString::fromStdString(what());
}
