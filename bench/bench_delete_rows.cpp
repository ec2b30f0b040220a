// Deleting rows of a 20,000-row download list from the window, as Delete Selected does once its
// question is answered: the whole list, every other row, and two blocks. The window shows on
// the offscreen platform; the list is loaded anew before each deletion, outside the timing.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "app/uTableViewUtils.h"

namespace {

// Every benchmark loads this many rows. Each row's URL ends in its index, so no two lines of the
// list are the same.
constexpr int Rows = 20000;

// Writes Rows lines into big.edl in AHome, joined by CRLF with no line break after the last, as
// UTF-8. If the file cannot be opened or written, qFatal stops the run, since no deletion can be
// measured without the list.
QString WriteList(const QTemporaryDir &AHome)
{
    QStringList lines;
    for (int i = 0; i < Rows; ++i)
        lines.append(QStringLiteral("0<>http://h/%1.jpg<>0<>").arg(i));
    const QString path = AHome.filePath(QStringLiteral("big.edl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines.join(QStringLiteral("\r\n")).toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Answers the question Delete Selected asks, from inside its own event loop.
void AcceptNextQuestion()
{
    // A zero-delay timer fires only once the event loop turns again, which happens inside the
    // question's modal loop. If no QMessageBox is modal yet, it re-arms itself for the next turn,
    // and keeps doing so until the box appears; then it clicks Ok.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
        else
            AcceptNextQuestion();
    });
}

void DeleteRows(benchmark::State &AState, const std::function<QList<int>()> &ASelection)
{
    QTemporaryDir home;
    qputenv("TROVEX_HOME", QFile::encodeName(home.path()));
    const QString list = WriteList(home);
    {
        TfrmMain window;
        window.show();
        TfrmDownloadList *rows = window.DownloadListClient();
        // The selection is built once, outside the timed loop.
        const QList<int> selected = ASelection();
        for (auto _ : AState) {
            AState.PauseTiming();
            rows->LoadFromFile(list);
            rows->TableViewHelper()->SelectRecords(selected);
            // Lets queued work from loading and selecting finish before the clock resumes, so that
            // work is not counted.
            QApplication::processEvents();
            // Armed before the trigger, because the trigger blocks in the question's loop until it
            // is answered.
            AcceptNextQuestion();
            AState.ResumeTiming();
            window.Command(QStringLiteral("dbbDeleteSelected"))->trigger();
            // Counts work the deletion leaves queued as part of the timed step.
            QApplication::processEvents();
        }
    }
    FreeClientMaster();
}

// Half-open range [AFrom, ATo) in steps of AStep. For example, Range(0, 20000, 2) gives 0, 2, …,
// 19998, which is 10,000 rows. It is empty when AFrom >= ATo.
QList<int> Range(int AFrom, int ATo, int AStep = 1)
{
    QList<int> rows;
    for (int i = AFrom; i < ATo; i += AStep)
        rows.append(i);
    return rows;
}

void BM_DeleteAllRows(benchmark::State &AState)
{
    DeleteRows(AState, [] { return Range(0, Rows); });
}

void BM_DeleteEveryOtherRow(benchmark::State &AState)
{
    DeleteRows(AState, [] { return Range(0, Rows, 2); });
}

void BM_DeleteTwoBlocks(benchmark::State &AState)
{
    // 4,900 rows plus 6,000 rows, 10,900 in all, still in ascending order.
    DeleteRows(AState, [] { return Range(100, 5000) + Range(9000, 15000); });
}

}

// Each case runs exactly 5 timed iterations, because every iteration reloads the full list.
BENCHMARK(BM_DeleteAllRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteEveryOtherRow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteTwoBlocks)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // Chooses offscreen only when the caller has not set a platform, so a platform given in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
