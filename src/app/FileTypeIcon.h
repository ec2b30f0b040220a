#pragma once

#include <QIcon>
#include <QString>

// The desktop's icon for the type of a file of this name (by its extension), else a plain
// document. Main thread only.
QIcon FileTypeIcon(const QString &AName);
// Whether a file of this name is an image by its type, so a picture of it is worth making.
bool IsImageName(const QString &AName);
