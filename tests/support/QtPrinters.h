#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt texts in every test (forced include).
inline void PrintTo(const QString &AText, std::ostream *AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

inline void PrintTo(const QStringList &AList, std::ostream *AStream)
{
    *AStream << '{';
    for (qsizetype i = 0; i < AList.size(); ++i)
        *AStream << (i ? ", \"" : "\"") << AList[i].toStdString() << '"';
    *AStream << '}';
}
