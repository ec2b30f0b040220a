#pragma once

#include <QString>
#include <QStringView>

// AText with its percent escapes ("%20", "%C3%A9") decoded where they spell UTF-8 characters a
// file name can hold. An escape stays as written when its bytes are not valid UTF-8, or when
// they spell a hidden character (IsHiddenChar: "%E2%80%AE" stays) or one of IsValidFileName's
// forbidden characters: "%2F" never becomes a folder delimiter. Characters that were never
// escaped are left alone; one pass, so "%2541" gives "%41".
QString DecodeFileNamePercents(QStringView AText);
