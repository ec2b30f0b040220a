// The gallery with many saved images: fills the download list with N finished rows whose files
// are JPEG images, shows the gallery and scrolls it from top to bottom and back while the
// thumbnails load, then prints the longest the event loop went without running (a 5 ms timer's
// largest gap), the thumbnails made and the peak resident memory; then sets a least width and
// prints what it cost the window's thread, when every row was shown again and the longest stall
// meanwhile. Run twice over one folder to see the second run take the thumbnails from the disk
// cache.
// With "list" as the third argument the table scrolls instead, as a measure of the machine.
//   bench_gallery [COUNT=10000] [FOLDER] [list]
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>

#include "app/DownloadListFilter.h"
#include "app/GalleryView.h"
#include "app/ThumbnailCache.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "run/DownloadListFile.h"

namespace {

// Each image different, so none is a copy of another in the thumbnail cache.
void WriteImages(const QString &AFolder, int ACount, QList<TyaDownloadListRow> &ARows)
{
    QDir().mkpath(AFolder);
    for (int i = 0; i < ACount; ++i) {
        const QString path = QStringLiteral("%1/photo-%2.jpg").arg(AFolder).arg(i, 5, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 37 % 360, 160, 220));
            QPainter painter(&image);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
            painter.end();
            image.save(path, "JPG", 85);
        }
        TyaDownloadListRow row;
        row.Status = int(ypsFinished);
        row.Url = QStringLiteral("http://127.0.0.1/photo-%1.jpg").arg(i);
        row.FileSize = QFileInfo(path).size();
        row.SavedAs = path;
        ARows.append(row);
    }
}

// The CPU time the main thread has used, in ms: on a machine busy with other work a gap in
// the event loop may be time the thread waited for a CPU, not time it worked.
qint64 ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long PeakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    qputenv("TROVEX_HOME", QFile::encodeName(folder + QStringLiteral("/home")));
    QDir().mkpath(folder + QStringLiteral("/home"));

    QList<TyaDownloadListRow> rows;
    WriteImages(folder + QStringLiteral("/saved"), count, rows);
    const QString listFile = folder + QStringLiteral("/list.edl");
    DownloadListFile::Save(listFile, rows);
    std::printf("images: %d in %s\n", count, qPrintable(folder));

    auto window = std::make_unique<TfrmMain>();
    window->resize(1280, 800);
    window->show();
    TfrmDownloadList *list = window->DownloadListClient();
    list->LoadFromFile(listFile);
    const bool gallery = argc <= 3 || qstrcmp(argv[3], "list") != 0;
    window->Command(QStringLiteral("dbbGalleryView"))->setChecked(gallery);
    QAbstractItemView *view = gallery ? static_cast<QAbstractItemView *>(list->GalleryView()) : list->TableView();
    int made = 0;
    QObject::connect(list->GalleryView()->Thumbnails(), &TyaThumbnailCache::Ready, [&made] { ++made; });

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 longestAt = 0;
    int over50 = 0;
    qint64 lastCpu = ThreadCpuMs();
    qint64 longestCpu = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > longest) {
            longest = now - last;
            longestAt = now;
        }
        over50 += now - last > 50 ? 1 : 0;
        last = now;
        const qint64 cpu = ThreadCpuMs();
        longestCpu = qMax(longestCpu, cpu - lastCpu);
        lastCpu = cpu;
    });
    probe.start();

    // Half a page each 20 ms down to the end, a pause, then back up a page each 20 ms.
    QScrollBar *bar = view->verticalScrollBar();
    int direction = 1;
    int pause = 0;
    QTimer scroll;
    scroll.setInterval(20);
    QObject::connect(&scroll, &QTimer::timeout, [&] {
        if (pause > 0) {
            --pause;
            return;
        }
        const int step = direction > 0 ? bar->pageStep() / 2 : bar->pageStep();
        bar->setValue(bar->value() + direction * step);
        if (direction > 0 && bar->value() == bar->maximum()) {
            direction = -1;
            pause = 100;
        } else if (direction < 0 && bar->value() == bar->minimum()) {
            scroll.stop();
            QTimer::singleShot(2000, &app, &QCoreApplication::quit);
        }
    });
    // The first look at the top, as a user opening the gallery has.
    QTimer::singleShot(1000, &scroll, qOverload<>(&QTimer::start));
    QApplication::exec();

    std::printf("tiles: %d, scrolled through %d px in %.1f s\n", view->model()->rowCount(), bar->maximum(),
                double(clock.elapsed()) / 1000);
    std::printf("thumbnails made or read: %d\n", made);
    std::printf("longest event-loop stall: %lld ms, ending %.1f s after the gallery was shown; stalls over 50 ms: %d\n",
                static_cast<long long>(longest), double(longestAt) / 1000, over50);
    std::printf("most CPU the main thread used between two turns of the event loop: %lld ms\n",
                static_cast<long long>(longestCpu));
    std::printf("peak memory: %.1f MiB\n", double(PeakMemoryKiB()) / 1024);

    // A least width has each saved file's header read once, on a worker; the rows come into
    // sight as their sizes arrive.
    QElapsedTimer filterClock;
    filterClock.start();
    longest = 0;
    last = clock.elapsed();
    longestCpu = 0;
    lastCpu = ThreadCpuMs();
    TyaListFilter filter;
    filter.MinWidth = 100;
    list->Filter()->SetFilter(filter);
    const qint64 setMs = filterClock.elapsed();
    QEventLoop settling;
    QTimer shown;
    shown.setInterval(5);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        if (list->Filter()->rowCount() == count)
            settling.quit();
    });
    shown.start();
    settling.exec();
    std::printf("first least-width filter over %d saved files: %lld ms on the window's thread, all shown after %lld ms, "
                "longest event-loop stall meanwhile: %lld ms, most CPU between two turns: %lld ms\n",
                count, static_cast<long long>(setMs), static_cast<long long>(filterClock.elapsed()),
                static_cast<long long>(longest), static_cast<long long>(longestCpu));
    window.reset();
    FreeClientMaster();
    return 0;
}
