#include "run/DownloadListSaver.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FileError.h"
#include "platform/WorkerThread.h"

namespace {

// Throws FileError.
void WriteList(const QString &AFileName, const QList<TyaDownloadListRow> &ARows)
{
    // A new installation has no task folder until its task is first saved.
    QDir().mkpath(QFileInfo(AFileName).path());
    DownloadListFile::Save(AFileName, ARows);
}

}

// One background write of the list: owns its copy of the rows, frees itself when done.
class DownloadListWriter : public WorkerThread
{
public:
    DownloadListWriter(const QString &AFileName, QList<TyaDownloadListRow> ARows)
        : FFileName(AFileName)
        , FRows(std::move(ARows))
    {
        SetFreeOnTerminate(true);
    }

    // Read on the main thread once the run has ended.
    QString Failure() const { return FFailure; }

protected:
    void Execute() override
    {
        try {
            WriteList(FFileName, FRows);
        } catch (const FileError &AFailure) {
            FFailure = AFailure.Message();
        }
    }

private:
    QString FFileName;
    QList<TyaDownloadListRow> FRows;
    QString FFailure;
};

DownloadListSaver::DownloadListSaver(std::function<QString()> AFileName,
                                     std::function<QList<TyaDownloadListRow>()> ARows)
    : FFileName(std::move(AFileName))
    , FRows(std::move(ARows))
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(DelayMs);
    connect(&FTimer, &QTimer::timeout, this, &DownloadListSaver::WriteInBackground);
}

DownloadListSaver::~DownloadListSaver()
{
    WaitForWriter();
}

void DownloadListSaver::Changed()
{
    if (!FTimer.isActive())
        FTimer.start();
}

void DownloadListSaver::Unchanged()
{
    FTimer.stop();
}

void DownloadListSaver::SaveNow()
{
    FTimer.stop();
    WaitForWriter();
    const QString fileName = FFileName();
    if (!fileName.isEmpty())
        WriteList(fileName, FRows());
}

void DownloadListSaver::WaitForWriter()
{
    // The writer never waits for this thread, so waiting for it here cannot deadlock.
    if (FWriter)
        FWriter->WaitFor();
}

void DownloadListSaver::WriteInBackground()
{
    if (FWriter) {
        FTimer.start();
        return;
    }
    const QString fileName = FFileName();
    if (fileName.isEmpty())
        return;
    auto *writer = new DownloadListWriter(fileName, FRows());
    writer->OnTerminate = [self = QPointer(this)](WorkerThread *AWorker) {
        const QString failure = static_cast<DownloadListWriter *>(AWorker)->Failure();
        if (self && !failure.isEmpty() && self->OnFailure)
            self->OnFailure(failure);
    };
    FWriter = writer;
    writer->Start();
}
