#pragma once

#include <QString>

// The question box with OK and Cancel and the information box, titled with the program's
// name and shown over the active window. True for OK.
bool AskConfirm(const QString &AText);
void ShowInfo(const QString &AText);
