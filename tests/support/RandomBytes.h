#pragma once

#include <QByteArray>

// ASize bytes that only ASeed repeats, so a piece written at the wrong offset shows.
QByteArray RandomBytes(qsizetype ASize, quint32 ASeed);
