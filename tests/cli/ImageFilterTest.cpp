#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

constexpr size_t kImageBytes = 300 * 1024;

std::string BigEndian(quint32 AValue, int ABytes)
{
    std::string bytes;
    for (int shift = 8 * (ABytes - 1); shift >= 0; shift -= 8)
        bytes += char(AValue >> shift);
    return bytes;
}

std::string LittleEndian16(quint32 AValue)
{
    return {char(AValue & 0xFF), char(AValue >> 8)};
}

// An image of AWidth x AHeight pixels by its header, in one of three formats by AKind, padded to
// kImageBytes and ending in AKind, so that no two have the same bytes. The JPEG puts 20 KB of
// metadata before its frame header, as cameras do.
std::string Image(int AKind, quint32 AWidth, quint32 AHeight)
{
    std::string image;
    switch (AKind % 3) {
    case 0:
        image = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + BigEndian(AWidth, 4) + BigEndian(AHeight, 4)
                + std::string("\x08\x02\0\0\0\0\0\0\0", 9);
        break;
    case 1:
        image = "GIF89a" + LittleEndian16(AWidth) + LittleEndian16(AHeight) + std::string("\0\0\0", 3);
        break;
    default:
        image = std::string("\xFF\xD8\xFF\xE1", 4) + BigEndian(20 * 1024 + 2, 2) + std::string(20 * 1024, 'e')
                + std::string("\xFF\xC0\0\x11\x08", 5) + BigEndian(AHeight, 2) + BigEndian(AWidth, 2)
                + std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
        break;
    }
    const std::string tail = std::to_string(AKind);
    image.resize(kImageBytes - tail.size(), 'p');
    return image + tail;
}

struct TSizeCase {
    quint32 Width;
    quint32 Height;
    bool Kept;
};

// Of every five images two are at least 800x600; the others miss by a pixel or by far.
const TSizeCase kSizes[] = {{800, 600, true}, {799, 600, false}, {1600, 1200, true}, {800, 599, false}, {120, 90, false}};

struct TServerCase {
    const char *Name;
    bool IgnoresRanges;
    bool RefusesRanges = false; // announces ranges, yet answers a range request with 416
};

class ImageFilter : public ::testing::TestWithParam<TServerCase>
{
protected:
    static bool ServesRanges()
    {
        return !GetParam().IgnoresRanges && !GetParam().RefusesRanges;
    }
};

}

// 50 images of 300 KB, 20 of them at least 800x600: only those are saved. The others cost the
// server at most 70 KB each where it serves ranges (a range request of 64 KB); else the GET is
// stopped once the header showed the size.
TEST_P(ImageFilter, ImagesBelowTheLeastPixelsAreNeverFetchedWhole)
{
    TempHome home;
    TestSite site;
    std::string page = "<html><body>";
    std::set<std::string> kept;
    std::set<std::string> small;
    std::map<std::string, std::string> bodies;
    for (int i = 0; i < 50; ++i) {
        const TSizeCase &size = kSizes[i % 5];
        const std::string name = "i" + std::to_string(i) + (i % 3 == 0 ? ".png" : i % 3 == 1 ? ".gif" : ".jpg");
        TestSite::Reply reply;
        reply.ContentType = i % 3 == 0 ? "image/png" : i % 3 == 1 ? "image/gif" : "image/jpeg";
        reply.Body = Image(i, size.Width, size.Height);
        reply.AcceptRanges = !GetParam().IgnoresRanges;
        reply.IgnoreRanges = GetParam().IgnoresRanges;
        reply.RefuseRanges = GetParam().RefusesRanges;
        // In pieces, so that what a stopped transfer cost shows on the server's side; slower
        // where the whole file comes, so that a busy machine's late reader does not let the
        // server fill the socket's buffers with the rest.
        reply.PieceMs = GetParam().IgnoresRanges || GetParam().RefusesRanges ? 5 : 1;
        reply.PieceBytes = 16 * 1024;
        site.Add('/' + name, reply);
        bodies[name] = reply.Body;
        (size.Kept ? kept : small).insert(name);
        page += "<img src='" + name + "'>";
    }
    site.AddPage("/", page + "</body></html>");

    const QString out = home.Path() + QStringLiteral("out");
    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("--min-width"), QStringLiteral("800"),
                                QStringLiteral("--min-height"), QStringLiteral("600"), QStringLiteral("-v"),
                                QStringLiteral("-o"), out});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::set<std::string> saved;
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
        saved.insert(name.toStdString());
        EXPECT_EQ(ReadFileBytes(out + u'/' + name).toStdString(), bodies[name.toStdString()]) << name.toStdString();
    }
    EXPECT_EQ(saved, kept);
    EXPECT_TRUE(run.Err.contains("20 finished, 0 failed, 0 skipped, 30 too small, ")) << run.Err.toStdString();

    size_t most = 0;
    for (const std::string &name : small) {
        const std::vector<size_t> sent = site.Sent("GET", '/' + name);
        const size_t bytes = std::accumulate(sent.begin(), sent.end(), size_t(0));
        most = std::max(most, bytes);
        // A range costs its 64 KB at most; a whole file stopped once its header came costs what
        // the server wrote before it saw the connection close.
        EXPECT_LE(bytes, ServesRanges() ? 70u * 1024 : kImageBytes / 2) << name;
        if (GetParam().RefusesRanges) {
            EXPECT_EQ(site.Ranges("GET", '/' + name), (std::vector<std::string>{"bytes=0-65535", ""})) << name;
        } else if (GetParam().IgnoresRanges) {
            EXPECT_EQ(sent.size(), 1u) << name;
        } else {
            EXPECT_EQ(site.Ranges("GET", '/' + name), std::vector<std::string>{"bytes=0-65535"}) << name;
        }
        // -v names each with its size.
        const TSizeCase &size = kSizes[std::stoi(name.substr(1)) % 5];
        const std::string told = "file " + site.Url('/' + name).toStdString() + ": too small: "
                                 + std::to_string(size.Width) + 'x' + std::to_string(size.Height) + " pixels";
        EXPECT_TRUE(run.Err.contains(told.c_str())) << told;
    }
    RecordProperty("MostBytesOfASmallImage", int(most));
}

INSTANTIATE_TEST_SUITE_P(Servers, ImageFilter,
                         ::testing::Values(TServerCase{"RangesServed", false}, TServerCase{"RangesIgnored", true},
                                           TServerCase{"RangesRefused", false, true}),
                         [](const ::testing::TestParamInfo<TServerCase> &AInfo) { return std::string(AInfo.param.Name); });
