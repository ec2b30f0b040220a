/*
 * Holds the plain records a download passes around: the response header record, the segment items
 * and their list, and the per-download info. Most members are field getters and setters; the
 * Assign methods copy one record into another. TyaThreadList::MakeSegments splits a file size into
 * contiguous byte ranges, one item per segment, and the list's queries look at the Finished flags
 * and Thread members of those items. TyaDownloadInfo raises its change events only from SetState
 * and SetFileSize, and it hands out either the run's shared options or a fixed set of defaults.
 * KeptFileText turns a kept-file outcome into display text.
 */
#include "download/DownloadRecords.h"

#include <QFileInfo>

#include "foundation/yLanguage.h"

// ---- TyaResponseHeaderInfo

TyaResponseHeaderInfo::TyaResponseHeaderInfo() = default;

TyaResponseHeaderInfo::~TyaResponseHeaderInfo() = default;

std::unique_ptr<TyaResponseHeaderInfo> TyaResponseHeaderInfo::Create()
{
    return std::make_unique<TyaResponseHeaderInfo>();
}

qint64 TyaResponseHeaderInfo::ContentLength() const
{
    return FContentLength;
}

void TyaResponseHeaderInfo::SetContentLength(qint64 AValue)
{
    FContentLength = AValue;
}

QString TyaResponseHeaderInfo::ContentType() const
{
    return FContentType;
}

void TyaResponseHeaderInfo::SetContentType(const QString &AValue)
{
    FContentType = AValue;
}

QStringList TyaResponseHeaderInfo::RawHeaders() const
{
    return FRawHeaders;
}

void TyaResponseHeaderInfo::SetRawHeaders(const QStringList &AValue)
{
    FRawHeaders = AValue;
}

QString TyaResponseHeaderInfo::RemoteFile() const
{
    return FRemoteFile;
}

void TyaResponseHeaderInfo::SetRemoteFile(const QString &AValue)
{
    FRemoteFile = AValue;
}

int TyaResponseHeaderInfo::Port() const
{
    return FPort;
}

void TyaResponseHeaderInfo::SetPort(int AValue)
{
    FPort = AValue;
}

QString TyaResponseHeaderInfo::PassWord() const
{
    return FPassWord;
}

void TyaResponseHeaderInfo::SetPassWord(const QString &AValue)
{
    FPassWord = AValue;
}

QString TyaResponseHeaderInfo::Host() const
{
    return FHost;
}

void TyaResponseHeaderInfo::SetHost(const QString &AValue)
{
    FHost = AValue;
}

QString TyaResponseHeaderInfo::UserName() const
{
    return FUserName;
}

void TyaResponseHeaderInfo::SetUserName(const QString &AValue)
{
    FUserName = AValue;
}

QString TyaResponseHeaderInfo::Referer() const
{
    return FReferer;
}

void TyaResponseHeaderInfo::SetReferer(const QString &AValue)
{
    FReferer = AValue;
}

// Copies every field, the request side (port, credentials, host, referer, remote file) as well as
// the answer side.
void TyaResponseHeaderInfo::Assign(const TyaResponseHeaderInfo &ASource)
{
    FContentLength = ASource.FContentLength;
    FContentType = ASource.FContentType;
    FRawHeaders = ASource.FRawHeaders;
    FRemoteFile = ASource.FRemoteFile;
    FPort = ASource.FPort;
    FPassWord = ASource.FPassWord;
    FHost = ASource.FHost;
    FUserName = ASource.FUserName;
    FReferer = ASource.FReferer;
}

// Resets only the answer fields: the length goes back to -1 and the content type and raw headers
// are emptied. The request target, port, credentials and referer keep their values.
void TyaResponseHeaderInfo::Clear()
{
    FContentLength = -1;
    FContentType.clear();
    FRawHeaders.clear();
}

// ---- TyaThreadItem

TyaThreadItem::TyaThreadItem() = default;

qint64 TyaThreadItem::StartPos() const
{
    return FStartPos;
}

void TyaThreadItem::SetStartPos(qint64 AValue)
{
    FStartPos = AValue;
}

qint64 TyaThreadItem::ByteCount() const
{
    return FByteCount;
}

void TyaThreadItem::SetByteCount(qint64 AValue)
{
    FByteCount = AValue;
}

qint64 TyaThreadItem::EndPos() const
{
    return FEndPos;
}

void TyaThreadItem::SetEndPos(qint64 AValue)
{
    FEndPos = AValue;
}

QString TyaThreadItem::Url() const
{
    return FUrl;
}

void TyaThreadItem::SetUrl(const QString &AValue)
{
    FUrl = AValue;
}

bool TyaThreadItem::Finished() const
{
    return FFinished;
}

void TyaThreadItem::SetFinished(bool AValue)
{
    FFinished = AValue;
}

int TyaThreadItem::ItemIndex() const
{
    return FItemIndex;
}

void TyaThreadItem::SetItemIndex(int AValue)
{
    FItemIndex = AValue;
}

bool TyaThreadItem::Resume() const
{
    return FResume;
}

void TyaThreadItem::SetResume(bool AValue)
{
    FResume = AValue;
}

qint64 TyaThreadItem::WorkCount() const
{
    return FWorkCount;
}

void TyaThreadItem::SetWorkCount(qint64 AValue)
{
    FWorkCount = AValue;
}

// Copies each listed field. The Thread member, which IsEmpty reads, is not among them.
void TyaThreadItem::Assign(const TyaThreadItem &ASource)
{
    FStartPos = ASource.FStartPos;
    FByteCount = ASource.FByteCount;
    FEndPos = ASource.FEndPos;
    FUrl = ASource.FUrl;
    FFinished = ASource.FFinished;
    FItemIndex = ASource.FItemIndex;
    FResume = ASource.FResume;
    FWorkCount = ASource.FWorkCount;
}

// ---- TyaThreadList

TyaThreadList::TyaThreadList() = default;

TyaThreadList::~TyaThreadList() = default;

std::unique_ptr<TyaThreadList> TyaThreadList::GetInstance()
{
    return std::make_unique<TyaThreadList>();
}

int TyaThreadList::Count() const
{
    return int(FItems.size());
}

// at() throws std::out_of_range for an index outside 0..Count()-1, so callers must keep within
// Count.
TyaThreadItem *TyaThreadList::Items(int AIndex) const
{
    return FItems.at(size_t(AIndex)).get();
}

TyaThreadItem *TyaThreadList::AddItem()
{
    FItems.push_back(std::make_unique<TyaThreadItem>());
    return FItems.back().get();
}

void TyaThreadList::Clear()
{
    FItems.clear();
}

// True for an empty list as well as for one whose items are all finished.
bool TyaThreadList::Finished() const
{
    for (const auto &item : FItems) {
        if (!item->Finished())
            return false;
    }
    return true;
}

// Matches on the item's stored ItemIndex, not its position in the list. Returns null when no item
// has that index.
TyaThreadItem *TyaThreadList::GetByItemIndex(int AItemIndex) const
{
    for (const auto &item : FItems) {
        if (item->ItemIndex() == AItemIndex)
            return item.get();
    }
    return nullptr;
}

// Asks whether any item still has a Thread, not whether there are items. A list full of items with
// no Thread counts as empty.
bool TyaThreadList::IsEmpty() const
{
    for (const auto &item : FItems) {
        if (item->Thread)
            return false;
    }
    return true;
}

// Replaces any earlier plan. Each item gets the same URL and its position as ItemIndex. A negative
// size is treated as 0, and a size of 0 gives one item from 0 to -1 with a ByteCount of 0. An
// ACount of 0 or less becomes 1.
void TyaThreadList::MakeSegments(qint64 AFileSize, int ACount, const QString &AUrl)
{
    Clear();
    const qint64 size = qMax<qint64>(AFileSize, 0);
    // Never more segments than bytes: every segment holds at least one.
    const qint64 count = size > 0 ? qBound(qint64(1), qint64(ACount), size) : 1;
    // Integer division, so each segment but the last gets the same whole share. Example: size 10
    // with 3 segments gives perThread 3.
    const qint64 perThread = size / count;
    for (qint64 i = 0; i < count; ++i) {
        TyaThreadItem *item = AddItem();
        item->SetStartPos(i * perThread);
        // The last segment runs to the final byte and takes the remainder. For size 10 and 3
        // segments the ranges are 0..2, 3..5 and 6..9, with byte counts 3, 3 and 4. For size 2
        // with 10 asked, the count is held to 2, giving 0..0 and 1..1.
        item->SetEndPos(i == count - 1 ? size - 1 : (i + 1) * perThread - 1);
        item->SetByteCount(item->EndPos() - item->StartPos() + 1);
        item->SetUrl(AUrl);
        item->SetItemIndex(int(i));
    }
}

// ---- TyaDownloadInfo

TyaDownloadInfo::TyaDownloadInfo() = default;

TyaDownloadInfo::~TyaDownloadInfo() = default;

std::unique_ptr<TyaDownloadInfo> TyaDownloadInfo::Create()
{
    return std::make_unique<TyaDownloadInfo>();
}

QString TyaDownloadInfo::LocalFileName() const
{
    return FLocalFileName;
}

void TyaDownloadInfo::SetLocalFileName(const QString &AValue)
{
    FLocalFileName = AValue;
}

QString TyaDownloadInfo::Url() const
{
    return FUrl;
}

void TyaDownloadInfo::SetUrl(const QString &AValue)
{
    FUrl = AValue;
}

int TyaDownloadInfo::Index() const
{
    return FIndex;
}

void TyaDownloadInfo::SetIndex(int AValue)
{
    FIndex = AValue;
}

quint64 TyaDownloadInfo::Id() const
{
    return FId;
}

void TyaDownloadInfo::SetId(quint64 AValue)
{
    FId = AValue;
}

TyaPersistentState TyaDownloadInfo::State() const
{
    return FState;
}

void TyaDownloadInfo::SetState(TyaPersistentState AValue)
{
    // Setting the same state again raises nothing, so handlers see only real changes.
    if (FState == AValue)
        return;
    FState = AValue;
    if (OnStateChanged)
        OnStateChanged(this);
}

bool TyaDownloadInfo::Redirected() const
{
    return FRedirected;
}

void TyaDownloadInfo::SetRedirected(bool AValue)
{
    FRedirected = AValue;
}

qint64 TyaDownloadInfo::FileSize() const
{
    return FFileSize;
}

void TyaDownloadInfo::SetFileSize(qint64 AValue)
{
    // As with the state, OnFileSizeChanged fires only when the size actually differs.
    if (FFileSize == AValue)
        return;
    FFileSize = AValue;
    if (OnFileSizeChanged)
        OnFileSizeChanged(this);
}

QString TyaDownloadInfo::ErrorMsg() const
{
    return FErrorMsg;
}

void TyaDownloadInfo::SetErrorMsg(const QString &AValue)
{
    FErrorMsg = AValue;
}

QString TyaDownloadInfo::Referer() const
{
    return FReferer;
}

void TyaDownloadInfo::SetReferer(const QString &AValue)
{
    FReferer = AValue;
}

TyaObjectErrorType TyaDownloadInfo::ErrorType() const
{
    return FErrorType;
}

void TyaDownloadInfo::SetErrorType(TyaObjectErrorType AValue)
{
    FErrorType = AValue;
}

int TyaDownloadInfo::RetryAfter() const
{
    return FRetryAfter;
}

void TyaDownloadInfo::SetRetryAfter(int AValue)
{
    FRetryAfter = AValue;
}

int TyaDownloadInfo::ErrorStatus() const
{
    return FErrorStatus;
}

void TyaDownloadInfo::SetErrorStatus(int AValue)
{
    FErrorStatus = AValue;
}

bool TyaDownloadInfo::HostUnresolved() const
{
    return FHostUnresolved;
}

void TyaDownloadInfo::SetHostUnresolved(bool AValue)
{
    FHostUnresolved = AValue;
}

QString TyaDownloadInfo::TagText() const
{
    return FTagText;
}

void TyaDownloadInfo::SetTagText(const QString &AValue)
{
    FTagText = AValue;
}

// State and file size go through their setters, so the target raises its own change events when
// they differ. Copying the options pointer shares the same options object between both records.
void TyaDownloadInfo::Assign(const TyaDownloadInfo &ASource)
{
    FLocalFileName = ASource.FLocalFileName;
    FUrl = ASource.FUrl;
    FIndex = ASource.FIndex;
    FId = ASource.FId;
    SetState(ASource.FState);
    FRedirected = ASource.FRedirected;
    SetFileSize(ASource.FFileSize);
    FErrorMsg = ASource.FErrorMsg;
    FReferer = ASource.FReferer;
    FErrorType = ASource.FErrorType;
    FRetryAfter = ASource.FRetryAfter;
    FErrorStatus = ASource.FErrorStatus;
    FHostUnresolved = ASource.FHostUnresolved;
    FTagText = ASource.FTagText;
    FFilteredOut = ASource.FFilteredOut;
    FOptions = ASource.FOptions;
}

// With no options set, returns a function-local static holding the struct's default values, which
// lives for the whole program. With options set, the reference stays valid only while this record
// still holds them.
const TyaDownloadControllerInfo &TyaDownloadInfo::Options() const
{
    static const TyaDownloadControllerInfo Defaults;
    return FOptions ? *FOptions : Defaults;
}

void TyaDownloadInfo::SetOptions(std::shared_ptr<const TyaDownloadControllerInfo> AValue)
{
    FOptions = std::move(AValue);
}

TyaFilteredOut TyaDownloadInfo::FilteredOut() const
{
    return FFilteredOut;
}

void TyaDownloadInfo::SetFilteredOut(TyaFilteredOut AValue)
{
    FFilteredOut = AValue;
}

// Each case looks up a language string, with the English text as fallback when the lookup fails.
QString KeptFileText(TyaKeptFile AKept, const QString &AFileName)
{
    switch (AKept) {
    case ykfAlreadyThere:
        return GetLanguageString(QStringLiteral("rsStatusAlreadyThere"), QStringLiteral("already there"));
    case ykfSameAs:
        // Every %s is replaced by the file name alone, with its folder dropped.
        return GetLanguageString(QStringLiteral("rsStatusSameAs"), QStringLiteral("same as %s"))
            .replace(QStringLiteral("%s"), QFileInfo(AFileName).fileName());
    case ykfNone:
        break;
    }
    // ykfNone, and any value not handled above, gives an empty string.
    return {};
}
