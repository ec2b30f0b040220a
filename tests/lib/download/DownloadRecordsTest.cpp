#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "download/yFTP.h"
#include "download/yFileDownload.h"
#include "download/yHTTP.h"
#include "download/DownloadRecords.h"
#include "support/TempHome.h"

namespace {

struct FilterCase {
    qint64 FileSize;
    TyaFileFilter Filter;
    bool Wanted;
};

const FilterCase kFilterCases[] = {
    {102401, {102401, 0, 0, 0}, true},
    {102400, {102401, 0, 0, 0}, false},
    {102399, {0, 102399, 0, 0}, true},
    {102400, {0, 102399, 0, 0}, false},
    {0, {102401, 0, 0, 0}, true},   // no size announced
    {-1, {0, 102399, 0, 0}, true},  // an FTP server that does not tell
    {999999, {0, 0, 0, 0}, true},   // no bound
    {999999, {0, 0, 500, 500}, true}, // pixels are judged apart
};

TEST(FileFilterTest, SizeRejection)
{
    TempHome home; // the built-in texts
    for (const FilterCase &c : kFilterCases) {
        EXPECT_EQ(c.Filter.SizeRejection(c.FileSize).isEmpty(), c.Wanted)
            << c.FileSize << " " << c.Filter.MinSize << " " << c.Filter.MaxSize;
    }
}

TEST(DownloadInfoTest, SettersRaiseEventsOnlyOnChangeAndAssignCopiesAllButEvents)
{
    TyaDownloadInfo source;
    source.SetLocalFileName(QStringLiteral("l"));
    source.SetUrl(QStringLiteral("http://h/a"));
    source.SetIndex(3);
    source.SetId(77);
    source.SetState(ypsFailed);
    source.SetRedirected(true);
    source.SetFileSize(5000000000LL);
    source.SetErrorMsg(QStringLiteral("e"));
    source.SetReferer(QStringLiteral("r"));
    source.SetErrorType(yetFinal);
    source.SetTagText(QStringLiteral("t"));
    auto options = std::make_shared<const TyaDownloadControllerInfo>();
    source.SetOptions(options);
    int sourceEvents = 0;
    source.OnStateChanged = [&](TyaDownloadInfo *) { ++sourceEvents; };

    TyaDownloadInfo target;
    int states = 0;
    int sizes = 0;
    target.OnStateChanged = [&](TyaDownloadInfo *AInfo) {
        EXPECT_EQ(AInfo, &target);
        ++states;
    };
    target.OnFileSizeChanged = [&](TyaDownloadInfo *) { ++sizes; };
    target.Assign(source);
    target.Assign(source);
    target.Assign(target);
    target.SetState(ypsFailed);
    target.SetFileSize(5000000000LL);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(sizes, 1);
    EXPECT_EQ(sourceEvents, 0);
    EXPECT_TRUE(target.OnStateChanged); // events stay the target's own

    EXPECT_EQ(target.LocalFileName(), QStringLiteral("l"));
    EXPECT_EQ(target.Url(), QStringLiteral("http://h/a"));
    EXPECT_EQ(target.Index(), 3);
    EXPECT_EQ(target.Id(), 77u);
    EXPECT_EQ(target.State(), ypsFailed);
    EXPECT_TRUE(target.Redirected());
    EXPECT_EQ(target.FileSize(), 5000000000LL);
    EXPECT_EQ(target.ErrorMsg(), QStringLiteral("e"));
    EXPECT_EQ(target.Referer(), QStringLiteral("r"));
    EXPECT_EQ(target.ErrorType(), yetFinal);
    EXPECT_EQ(target.TagText(), QStringLiteral("t"));
    EXPECT_EQ(&target.Options(), options.get()); // shared, not copied
}

TEST(ThreadListTest, LookupsAndEndTests)
{
    TyaThreadList list;
    EXPECT_TRUE(list.Finished());
    EXPECT_TRUE(list.IsEmpty());
    TyaThreadItem *first = list.AddItem();
    EXPECT_EQ(first->ItemIndex(), -1);
    EXPECT_EQ(list.GetByItemIndex(0), nullptr);
    first->SetItemIndex(0);
    TyaThreadItem *second = list.AddItem();
    second->SetItemIndex(1);
    EXPECT_EQ(list.GetByItemIndex(1), second);
    EXPECT_EQ(list.GetByItemIndex(2), nullptr);
    first->SetFinished(true);
    EXPECT_FALSE(list.Finished());
    second->SetFinished(true);
    EXPECT_TRUE(list.Finished());

    TyaThreadItem copy;
    second->SetStartPos(4);
    second->SetWorkCount(2);
    second->Thread = reinterpret_cast<TyaDownloadThread *>(second);
    EXPECT_FALSE(list.IsEmpty());
    copy.Assign(*second);
    EXPECT_EQ(copy.StartPos(), 4);
    EXPECT_EQ(copy.WorkCount(), 2);
    EXPECT_EQ(copy.ItemIndex(), 1);
    EXPECT_EQ(copy.Thread, nullptr);
    second->Thread = nullptr;
    EXPECT_TRUE(list.IsEmpty());
}

struct SegmentCase {
    qint64 FileSize;
    int Count;
    std::vector<std::pair<qint64, qint64>> Ranges;
};

const SegmentCase kSegmentCases[] = {
    {1000000, 3, {{0, 333332}, {333333, 666665}, {666666, 999999}}},
    {1000001, 3, {{0, 333332}, {333333, 666665}, {666666, 1000000}}},
    {200000, 2, {{0, 99999}, {100000, 199999}}},
    {6000000000LL, 2, {{0, 2999999999LL}, {3000000000LL, 5999999999LL}}},
    {0, 1, {{0, -1}}},  // size unknown: one open segment
    {-1, 5, {{0, -1}}},
    {2, 5, {{0, 0}, {1, 1}}}, // never an empty segment
    {10, 0, {{0, 9}}},
};

TEST(ThreadListTest, MakeSegments)
{
    for (const SegmentCase &c : kSegmentCases) {
        TyaThreadList list;
        list.MakeSegments(c.FileSize, c.Count, QStringLiteral("http://h/f"));
        ASSERT_EQ(list.Count(), int(c.Ranges.size())) << c.FileSize;
        for (int i = 0; i < list.Count(); ++i) {
            const TyaThreadItem *item = list.Items(i);
            EXPECT_EQ(item->StartPos(), c.Ranges[size_t(i)].first) << c.FileSize << " #" << i;
            EXPECT_EQ(item->EndPos(), c.Ranges[size_t(i)].second) << c.FileSize << " #" << i;
            EXPECT_EQ(item->ByteCount(), item->EndPos() - item->StartPos() + 1);
            EXPECT_EQ(item->ItemIndex(), i);
            EXPECT_EQ(item->Url(), QStringLiteral("http://h/f"));
        }
    }
}

TEST(SegmentCountTest, ThreadCountBoundsAndSegmentCount)
{
    TyaDownloadClient client;
    EXPECT_EQ(client.ThreadCount(), 10);
    TyaDownloadControllerInfo options;
    const std::pair<unsigned, int> bounds[] = {{25, 10}, {10, 10}, {3, 3}, {0, 1}};
    for (const auto &[value, used] : bounds) {
        options.PerThreadCount = value;
        client.DownloadInfo()->SetOptions(std::make_shared<const TyaDownloadControllerInfo>(options));
        EXPECT_EQ(client.ThreadCount(), used) << value;
    }
    options.PerThreadCount = 4;
    client.DownloadInfo()->SetOptions(std::make_shared<const TyaDownloadControllerInfo>(options));
    EXPECT_EQ(client.GetSegmentCount(102401, true), 4);
    EXPECT_EQ(client.GetSegmentCount(102400, true), 1);
    EXPECT_EQ(client.GetSegmentCount(5000000, false), 1);
    EXPECT_EQ(client.GetSegmentCount(0, true), 1);
    EXPECT_EQ(client.GetSegmentCount(-1, true), 1);
}

TEST(HeaderInfoTest, AssignAcrossRecordClasses)
{
    TyaHTTPResponseHeaderInfo http;
    http.SetContentLength(10);
    http.SetContentType(QStringLiteral("image/gif"));
    http.SetRawHeaders({QStringLiteral("A: b")});
    http.SetRemoteFile(QStringLiteral("http://h/x"));
    http.SetPort(8);
    http.SetPassWord(QStringLiteral("p"));
    http.SetHost(QStringLiteral("h"));
    http.SetUserName(QStringLiteral("u"));
    http.SetReferer(QStringLiteral("r"));
    http.SetResponseCode(206);
    http.SetLocation(QStringLiteral("l"));

    TyaResponseHeaderInfo plain;
    plain.Assign(http);
    EXPECT_EQ(plain.ContentLength(), 10);
    EXPECT_EQ(plain.ContentType(), QStringLiteral("image/gif"));
    EXPECT_EQ(plain.RawHeaders(), QStringList{QStringLiteral("A: b")});
    EXPECT_EQ(plain.RemoteFile(), QStringLiteral("http://h/x"));
    EXPECT_EQ(plain.Port(), 8);
    EXPECT_EQ(plain.PassWord(), QStringLiteral("p"));
    EXPECT_EQ(plain.Host(), QStringLiteral("h"));
    EXPECT_EQ(plain.UserName(), QStringLiteral("u"));
    EXPECT_EQ(plain.Referer(), QStringLiteral("r"));

    TyaHTTPResponseHeaderInfo other;
    other.Assign(plain);
    EXPECT_EQ(other.ResponseCode(), 0); // a plain record has no HTTP fields to give
    other.Assign(http);
    EXPECT_EQ(other.ResponseCode(), 206);
    EXPECT_EQ(other.Location(), QStringLiteral("l"));

    plain.Clear();
    EXPECT_EQ(plain.ContentLength(), -1);
    EXPECT_TRUE(plain.ContentType().isEmpty());
    EXPECT_TRUE(plain.RawHeaders().isEmpty());
    EXPECT_EQ(plain.RemoteFile(), QStringLiteral("http://h/x")); // only the entity headers go
}

TEST(ClientHelperTest, HttpAcceptRanges)
{
    const TyaHTTPClientHelper *helper = TyaHTTPClientHelper::GetClass();
    const std::pair<QStringList, bool> cases[] = {
        {{QStringLiteral("Accept-Ranges: bytes")}, true},
        {{QStringLiteral("Content-Type: x"), QStringLiteral("accept-ranges:Bytes")}, true},
        {{QStringLiteral("Accept-Ranges: none")}, false},
        {{QStringLiteral("Accept-Ranges: NONE ")}, false},
        {{QStringLiteral("Accept-Ranges:")}, false},
        {{QStringLiteral("X-Note: Accept-Ranges: bytes")}, false},
        {{}, false},
    };
    for (const auto &[lines, ranges] : cases)
        EXPECT_EQ(helper->AcceptRanges(lines), ranges) << lines.join(u'|').toStdString();
    EXPECT_FALSE(TyaFTPClientHelper::GetClass()->AcceptRanges({QStringLiteral("Accept-Ranges: bytes")}));
}

struct FtpUrlCase {
    const char *Url;
    const char *UserName;
    const char *PassWord;
    const char *Host;
    int Port;
    const char *RemoteFile;
};

const FtpUrlCase kFtpUrlCases[] = {
    {"ftp://user:pa%40ss@host:2121/pub/a%20b.zip", "user", "pa@ss", "host", 2121, "/pub/a%20b.zip"},
    {"ftp://anon@host/a.zip", "anon", "", "host", 21, "/a.zip"},
    {"ftp://host:abc/a.zip?x=1#frag", "", "", "host", 21, "/a.zip?x=1"},
    {"ftp://host:/a", "", "", "host", 21, "/a"},
    {"ftp://[::1]:2121/a", "", "", "::1", 2121, "/a"},
    {"ftp://host", "", "", "host", 21, ""},
};

TEST(ClientHelperTest, FtpPrepareRequest)
{
    for (const FtpUrlCase &c : kFtpUrlCases) {
        TyaFTPResponseHeaderInfo header;
        TyaFTPClientHelper::GetClass()->PrepareRequest(QString::fromUtf8(c.Url), &header, QStringLiteral("ref"));
        EXPECT_EQ(header.UserName(), QString::fromUtf8(c.UserName)) << c.Url;
        EXPECT_EQ(header.PassWord(), QString::fromUtf8(c.PassWord)) << c.Url;
        EXPECT_EQ(header.Host(), QString::fromUtf8(c.Host)) << c.Url;
        EXPECT_EQ(header.Port(), c.Port) << c.Url;
        EXPECT_EQ(header.RemoteFile(), QString::fromUtf8(c.RemoteFile)) << c.Url;
        EXPECT_TRUE(header.Referer().isEmpty());
    }
}

TEST(FileDownloadTest, RecordClassesFollowTheScheme)
{
    TyaFileDownload client;
    const std::pair<const char *, bool> cases[] = {
        {"HTTP://h/a.zip", true}, {"https://h/a.zip", true}, {"ftp://h/a.zip", false}, {"FTP://h/a.zip", false}};
    for (const auto &[url, http] : cases) {
        const auto header = client.GetResponseHeaderInfoClass(QString::fromUtf8(url))();
        EXPECT_EQ(dynamic_cast<TyaHTTPResponseHeaderInfo *>(header.get()) != nullptr, http) << url;
        EXPECT_EQ(dynamic_cast<TyaFTPResponseHeaderInfo *>(header.get()) != nullptr, !http) << url;
    }
}

// A URL of a scheme the client does not speak fails at once, and the client is still
// released through OnFree.
TEST(FileDownloadTest, OtherSchemesFailAndAreReleased)
{
    for (const char *url : {"mailto:x@y", "news:z"}) {
        TyaFileDownload client;
        client.DownloadInfo()->SetUrl(QString::fromUtf8(url));
        client.DownloadInfo()->SetState(ypsStarting);
        int ends = 0;
        int failures = 0;
        int frees = 0;
        client.OnEnd = [&](TyaDownloadClient *) { ++ends; };
        client.OnFailed = [&](TyaDownloadClient *ASender) {
            EXPECT_EQ(ASender, &client);
            ++failures;
        };
        client.OnFree = [&](TyaDownloadClient *) { ++frees; };
        client.Start();
        EXPECT_EQ(client.DownloadInfo()->State(), ypsFailed) << url;
        EXPECT_EQ(client.DownloadInfo()->ErrorType(), yetFinal);
        EXPECT_EQ(client.ClientState(), ycsFailed);
        EXPECT_EQ(frees, 0); // never from inside Start
        QDeadlineTimer deadline(5000);
        while (frees == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(frees, 1);
    }
}

}
