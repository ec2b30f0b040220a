#pragma once

#include <QByteArray>
#include <QString>

// The request header line a --header value gives ("Name: value", blanks around the value
// dropped); false, with the message in AError, when the value is not one: a name of the
// characters HTTP allows in one, a colon, a value without line breaks or other control
// characters, not empty. Range and If-Range are refused, as the downloads ask for their own
// ranges.
bool ParseHeaderOption(const QString &AText, QByteArray &AHeader, QString &AError);

// A --referer value: an http or https URL without control characters; false, with the message
// in AError, otherwise.
bool CheckRefererOption(const QString &AText, QString &AError);
