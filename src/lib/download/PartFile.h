#pragma once

#include <QString>

// The temporary file a download is assembled in, in its save folder: hidden, with a name no
// other download can take, written at offsets by several workers at once. Every operation
// throws FileError.

// Creates ".trovex-XXXXXX.part" exclusively in AFolder, sized to ASize bytes (holes, no
// data) when ASize is above 0; returns its full name.
QString CreatePartFile(const QString &AFolder, qint64 ASize);

// Moves a finished part file to AFileName, copying when the two lie on different file
// systems. An existing AFileName is never replaced.
void MovePartFile(const QString &APartFile, const QString &AFileName);

// One worker's own handle on a part file; any thread, one at a time.
class PartFileWriter
{
public:
    explicit PartFileWriter(const QString &AFileName);
    ~PartFileWriter();
    PartFileWriter(const PartFileWriter &) = delete;
    PartFileWriter &operator=(const PartFileWriter &) = delete;

    void WriteAt(qint64 AOffset, const char *AData, qsizetype ASize);

private:
    QString FFileName;
    int FHandle;
};
