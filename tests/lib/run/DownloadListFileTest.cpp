#include <gtest/gtest.h>

#include <QFile>

#include "platform/FileError.h"
#include "run/DownloadListFile.h"
#include "support/TempHome.h"

// In the row's own namespace, so that the list comparison and the printer find them.
static bool operator==(const TyaDownloadListRow &A, const TyaDownloadListRow &B)
{
    return A.Status == B.Status && A.Url == B.Url && A.FileSize == B.FileSize && A.Referer == B.Referer
           && A.Title == B.Title && A.ErrorText == B.ErrorText && A.FoundBy == B.FoundBy && A.SavedAs == B.SavedAs;
}

static void PrintTo(const TyaDownloadListRow &ARow, std::ostream *AStream)
{
    *AStream << ARow.Status << ' ' << ARow.Url.toStdString() << ' ' << ARow.FileSize << " ["
             << ARow.Referer.toStdString() << "] [" << ARow.Title.toStdString() << "] [" << ARow.ErrorText.toStdString()
             << "] [" << ARow.FoundBy.toStdString() << "] [" << ARow.SavedAs.toStdString() << ']';
}

namespace {

TyaDownloadListRow Row(int AStatus, const char *AUrl, qint64 ASize, const char *AReferer, const char *ATitle)
{
    return {AStatus, QString::fromUtf8(AUrl), ASize, QString::fromUtf8(AReferer), QString::fromUtf8(ATitle), {}, {}, {}};
}

// A row with what a reopened list shows of it beyond the first four fields.
TyaDownloadListRow ReopenedRow(int AStatus, const char *AUrl, const char *AError, const char *AFoundBy, const char *ASavedAs)
{
    TyaDownloadListRow row = Row(AStatus, AUrl, 0, "r", "");
    row.ErrorText = QString::fromUtf8(AError);
    row.FoundBy = QString::fromUtf8(AFoundBy);
    row.SavedAs = QString::fromUtf8(ASavedAs);
    return row;
}

}

TEST(DownloadListFile, LinesReadAsRows)
{
    const struct {
        const char *Line;
        TyaDownloadListRow Expected;
    } cases[] = {
        // Lines of the old format.
        {"3<>http://h/a.jpg<>1024<>http://h/[RefererTitle]=Photo", Row(3, "http://h/a.jpg", 1024, "http://h/", "Photo")},
        {"0<>u<>0<>r", Row(0, "u", 0, "r", "")},
        {"<>u", Row(0, "u", 0, "", "")},
        {"4<>u<>7<>r<>extra", [] {
             TyaDownloadListRow row = Row(4, "u", 7, "r", "");
             row.ErrorText = QStringLiteral("extra");
             return row;
         }()},
        // The error, the reason the link was taken and the saved file; fields past them are
        // ignored, and escapes are read back.
        {"4<>u<>0<>r<>HTTP 404%0D%0ANot found<>img src<>/d/a%25b.jpg<>later", ReopenedRow(4, "u", "HTTP 404\r\nNot found", "img src", "/d/a%b.jpg")},
        {"3<>u<>0<>r<><><>/d/a.jpg", ReopenedRow(3, "u", "", "", "/d/a.jpg")},
        {"4<>u<>0<>r<>100%<>a%3c%3e<>%zz", ReopenedRow(4, "u", "100%", "a<>", "%zz")},
        {"x<>u<>big<>r", Row(0, "u", 0, "r", "")},
        {"5<> u <>1<> r [RefererTitle]=a[RefererTitle]=b", Row(5, " u ", 1, " r ", "a[RefererTitle]=b")},
        {"0<>u<>6442450944<>r", Row(0, "u", 6442450944, "r", "")},
        {"0<>u<>-5<>r", Row(0, "u", 0, "r", "")},
        // No download runs while a list is loaded.
        {"1<>u", Row(0, "u", 0, "", "")},
        {"2<>u", Row(0, "u", 0, "", "")},
        {"6<>u", Row(0, "u", 0, "", "")},
        {"-1<>u", Row(0, "u", 0, "", "")},
        // Escapes stay as they are: they are valid in a URL.
        {"0<>http://h/%3Cb%3E<>0<>r", Row(0, "http://h/%3Cb%3E", 0, "r", "")},
    };
    for (const auto &c : cases) {
        TyaDownloadListRow row;
        ASSERT_TRUE(DownloadListFile::LineToRow(QString::fromUtf8(c.Line), row)) << c.Line;
        EXPECT_EQ(row, c.Expected) << c.Line;
    }
    TyaDownloadListRow row;
    EXPECT_FALSE(DownloadListFile::LineToRow(QStringLiteral(" \t"), row));
}

TEST(DownloadListFile, RowsWriteAsLines)
{
    const struct {
        TyaDownloadListRow Row;
        const char *Line;
    } cases[] = {
        {Row(3, "http://h/a.jpg", 1024, "http://h/", "Photo"), "3<>http://h/a.jpg<>1024<>http://h/[RefererTitle]=Photo"},
        {Row(0, "u", 0, "r", ""), "0<>u<>0<>r"},
        {Row(0, "u", 6442450944, "", ""), "0<>u<>6442450944<>"},
        // Nothing a URL, a referer or a title holds can split the line or its fields.
        {Row(0, "http://h/a<>b\r\n", 0, "http://h/<x>", ""), "0<>http://h/a%3C%3Eb%0D%0A<>0<>http://h/%3Cx%3E"},
        {Row(0, "u", 0, "r", "a<>b\r\nc<<>>"), "0<>u<>0<>r[RefererTitle]=a< >b c<< >>"},
        // A failed row keeps its error and a saved one its file; neither text can split the line.
        {ReopenedRow(4, "u", "Save failed: x<>y\r\nNo space", "a href", ""), "4<>u<>0<>r<>Save failed: x%3C%3Ey%0D%0ANo space<>a href<>"},
        {ReopenedRow(3, "u", "", "", "/d/100% <b>.jpg"), "3<>u<>0<>r<><><>/d/100%25 %3Cb%3E.jpg"},
    };
    for (const auto &c : cases) {
        const QString line = DownloadListFile::RowToLine(c.Row);
        EXPECT_EQ(line, QString::fromUtf8(c.Line));
        TyaDownloadListRow back;
        ASSERT_TRUE(DownloadListFile::LineToRow(line, back));
        EXPECT_EQ(back.FileSize, c.Row.FileSize);
        EXPECT_EQ(back.Referer.isEmpty(), c.Row.Referer.isEmpty()) << c.Line;
        EXPECT_EQ(back.ErrorText, c.Row.ErrorText) << c.Line;
        EXPECT_EQ(back.FoundBy, c.Row.FoundBy) << c.Line;
        EXPECT_EQ(back.SavedAs, c.Row.SavedAs) << c.Line;
    }
    EXPECT_EQ(DownloadListFile::RefererCell(QStringLiteral("r"), QString()), QStringLiteral("r"));
}

TEST(DownloadListFile, FilesRoundTrip)
{
    TempHome home;
    const QString fileName = home.Path() + QStringLiteral("Default.edl");
    EXPECT_TRUE(DownloadListFile::Load(fileName).isEmpty());

    // A BOM, LF and CR LF line ends, blank lines and a row without URL, which would have no
    // queue entry to pair with.
    home.WriteFile(QStringLiteral("Default.edl"),
                   "\xEF\xBB\xBF" "3<>http://h/\xC3\xA9.jpg<>9<>r\n\r\n  \r\n4<>  <>1<>r\r\n0<>u");
    const QList<TyaDownloadListRow> rows = DownloadListFile::Load(fileName);
    const QList<TyaDownloadListRow> expected{Row(3, "http://h/\xC3\xA9.jpg", 9, "r", ""), Row(0, "u", 0, "", "")};
    EXPECT_EQ(rows, expected);

    DownloadListFile::Save(fileName, rows);
    EXPECT_EQ(ReadFileBytes(fileName), "3<>http://h/\xC3\xA9.jpg<>9<>r\r\n0<>u<>0<>\r\n");
    EXPECT_EQ(DownloadListFile::Load(fileName), expected);
    DownloadListFile::Save(fileName, {});
    EXPECT_TRUE(ReadFileBytes(fileName).isEmpty());

    EXPECT_THROW(DownloadListFile::Save(home.Path() + QStringLiteral("missing/x.edl"), rows), FileError);
    QFile::setPermissions(fileName, QFileDevice::WriteOwner);
    // Root reads whatever the permissions say.
    if (!QFile(fileName).open(QIODevice::ReadOnly)) {
        EXPECT_THROW(DownloadListFile::Load(fileName), FileError);
    }
}
