/*
 * Equal size and seed give equal bytes, each being the low byte of one generated number.
 */
#include "support/RandomBytes.h"

#include <QRandomGenerator>

QByteArray RandomBytes(qsizetype ASize, quint32 ASeed)
{
    QByteArray data(ASize, Qt::Uninitialized);
    QRandomGenerator random(ASeed);
    for (char &c : data)
        c = char(random.generate() & 0xFF);
    return data;
}
