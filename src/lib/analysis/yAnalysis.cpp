#include "analysis/yAnalysis.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "data/yUrlPlugIns.h"
#include "download/ContentTypes.h"
#include "download/SaveNames.h"
#include "foundation/UrlIdentity.h"
#include "foundation/UrlReference.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "platform/ChromiumBrowser.h"
#include "platform/CurlTransfer.h"

namespace {

// How many of a page's links are made nodes at once.
constexpr qsizetype kChildBlock = 1024;

// URLs are compared trimmed; only their scheme and host without regard to case.
TUrlKey UrlKey(const QString &AUrl)
{
    return TUrlKey(TrimBlanks(AUrl));
}

// Host and port of a URL, whatever its scheme: a site is the same over http and https.
QString SiteOf(const QString &AUrl)
{
    const QUrl url(TrimBlanks(AUrl));
    int port = url.port(-1);
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" && port == 80) || (scheme == u"https" && port == 443))
        port = -1;
    return url.host().toLower() + u':' + QString::number(port);
}

// The "Found by" of a file taken in place of the thumbnail that stood for it.
const QString FullSizeReason = QStringLiteral("full size of thumbnail");
// A gallery of thousands costs at most this many requests more per run; the thumbnails
// beyond it are taken as they are.
constexpr int kMaxDetailPages = 1000;

// The name of the URL shows an image ("full/1.jpg"), whatever types are wanted.
bool NamesImage(const QString &AUrl)
{
    const QString ext = GetUrlFileExt(UrlFileName(AUrl));
    return !ext.isEmpty()
           && GetHttpInfoController()->GetContentTypeByFileExt(ext).startsWith(u"image/", Qt::CaseInsensitive);
}

}

// ---- TyaAnalysisInfo

TyaAnalysisInfo::TyaAnalysisInfo()
    : FFileTypes(std::make_unique<TyaFileTypes>())
{
}

TyaAnalysisInfo::~TyaAnalysisInfo() = default;

QString TyaAnalysisInfo::FileTypes() const
{
    return FFileTypes->Text();
}

void TyaAnalysisInfo::SetFileTypes(const QString &AValue)
{
    if (AValue == FFileTypes->Text())
        return;
    FFileTypes->SetText(AValue);
    UpdateContentTypes();
    const QStringList wanted = FFileTypes->Text().split(u';', Qt::SkipEmptyParts);
    FWantsImages = wanted.isEmpty() || std::any_of(wanted.begin(), wanted.end(), [](const QString &AExt) {
        return GetHttpInfoController()->GetContentTypeByFileExt(AExt).startsWith(u"image/", Qt::CaseInsensitive);
    });
}

unsigned TyaAnalysisInfo::MaxDepth() const
{
    return FMaxDepth;
}

void TyaAnalysisInfo::SetMaxDepth(unsigned AValue)
{
    FMaxDepth = AValue;
}

unsigned TyaAnalysisInfo::ThreadCount() const
{
    return FThreadCount;
}

void TyaAnalysisInfo::SetThreadCount(unsigned AValue)
{
    FThreadCount = AValue;
}

int TyaAnalysisInfo::ReadTimeOut() const
{
    return FReadTimeOut;
}

void TyaAnalysisInfo::SetReadTimeOut(int AValue)
{
    FReadTimeOut = AValue;
}

bool TyaAnalysisInfo::OnlyThisSite() const
{
    return FOnlyThisSite;
}

void TyaAnalysisInfo::SetOnlyThisSite(bool AValue)
{
    FOnlyThisSite = AValue;
}

int TyaAnalysisInfo::Limits() const
{
    return FLimits;
}

void TyaAnalysisInfo::SetLimits(int AValue)
{
    FLimits = AValue;
}

int TyaAnalysisInfo::TagMode() const
{
    return FTagMode;
}

void TyaAnalysisInfo::SetTagMode(int AValue)
{
    FTagMode = AValue;
}

int TyaAnalysisInfo::TagLevel() const
{
    return FTagLevel;
}

void TyaAnalysisInfo::SetTagLevel(int AValue)
{
    FTagLevel = AValue;
}

bool TyaAnalysisInfo::IgnoreExistedUrl() const
{
    return GetIgnoreExistedUrl();
}

void TyaAnalysisInfo::SetIgnoreExistedUrl(bool AValue)
{
    FIgnoreExistedUrl = AValue;
}

bool TyaAnalysisInfo::WideLinkSearch() const
{
    return FWideLinkSearch;
}

void TyaAnalysisInfo::SetWideLinkSearch(bool AValue)
{
    FWideLinkSearch = AValue;
}

bool TyaAnalysisInfo::Render() const
{
    return FRender;
}

void TyaAnalysisInfo::SetRender(bool AValue)
{
    FRender = AValue;
}

bool TyaAnalysisInfo::HonorRobots() const
{
    return FHonorRobots;
}

void TyaAnalysisInfo::SetHonorRobots(bool AValue)
{
    FHonorRobots = AValue;
}

const std::shared_ptr<CookieStore> &TyaAnalysisInfo::Cookies() const
{
    return FCookies;
}

void TyaAnalysisInfo::SetCookies(std::shared_ptr<CookieStore> AStore)
{
    FCookies = std::move(AStore);
}

bool TyaAnalysisInfo::GetIgnoreExistedUrl() const
{
    return FIgnoreExistedUrl;
}

void TyaAnalysisInfo::UpdateContentTypes()
{
    TyaHttpInfoController *controller = GetHttpInfoController();
    controller->CustomHttpFileInfo()->Clear();
    for (const QString &ext : FFileTypes->Text().split(u';', Qt::SkipEmptyParts))
        controller->AddCustomFileExt(ext);
}

bool TyaAnalysisInfo::FullSize() const
{
    return FFullSize;
}

void TyaAnalysisInfo::SetFullSize(bool AValue)
{
    FFullSize = AValue;
}

const TyaUrlPatterns &TyaAnalysisInfo::UrlPatterns() const
{
    return FUrlPatterns;
}

void TyaAnalysisInfo::SetUrlPatterns(const TyaUrlPatterns &AValue)
{
    FUrlPatterns = AValue;
}

bool TyaAnalysisInfo::CheckGetUrl(const QString &AUrl, const QString &AContentType) const
{
    if (FMaxDepth == 0 || FFileTypes->IsEmpty())
        return true;
    if (FFileTypes->CheckExistsByUrl(AUrl))
        return true;
    const QString contentType = TrimBlanks(AContentType);
    if (contentType.isEmpty())
        return false;
    if (!GetHttpInfoController()->CustomHttpFileInfo()->GetFileExtByContentType(contentType).isEmpty())
        return true;
    // A type no table knows (image/heic): the system's extensions for it decide.
    const QStringList fileExts = TyaHttpInfoController::SystemFileExts(contentType);
    return std::any_of(fileExts.cbegin(), fileExts.cend(),
                       [this](const QString &AFileExt) { return FFileTypes->CheckExists(AFileExt); });
}

bool TyaAnalysisInfo::CheckGetUrlByName(const QString &AUrl) const
{
    return !CheckGetUrl(AUrl, QString()) && FFileTypes->CheckExistsByUrl(UrlFileName(AUrl));
}

bool TyaAnalysisInfo::CheckGetUrlByMarkup(const QString &AUrl, const QString &AReason) const
{
    if (!FWantsImages || !TyaUrlParser::IsImageReason(AReason))
        return false;
    // The extension of a known file type that its name shows decides; none, a page's or a
    // script's ("thumb.php?id=3") or one no table knows ("photo.large") leaves it to the markup.
    const QString ext = GetUrlFileExt(UrlFileName(AUrl));
    if (ext.isEmpty() || GetUrlInfo()->GetFileTypesByName(QStringLiteral("HTML"))->CheckExists(ext)
        || GetHttpInfoController()->GetContentTypeByFileExt(ext).isEmpty())
        return true;
    return FFileTypes->IsEmpty() || FFileTypes->CheckExists(ext);
}

// ---- TyaAnalysisHelper

TyaAnalysisHelper::TyaAnalysisHelper(TyaAnalysisController *AController)
    : FController(AController)
    , FRootNode(std::make_unique<TyaUrlNode>())
    , FTimer(std::make_unique<QTimer>())
    , FThreadManager(std::make_unique<TyaUrlThreadManager>())
{
    Q_ASSERT_X(FController, "Lib/Download/yAnalysis", "an engine needs its controller");
    FNodeEvents.OnError = [this](TyaUrlNode *ANode) { NodeFailed(ANode); };
    FNodeEvents.OnReceiveUrl = [this](TyaUrlNode *ANode, const QString &AContentType, bool AEndNode,
                                      int AStatusCode) { ReceiveUrl(ANode, AContentType, AEndNode, AStatusCode); };
    FNodeEvents.OnGetChildUrls = [this](TyaUrlNode *ANode) { GetChildUrls(ANode); };
    ConnectNode(FRootNode.get());
    FTimer->setInterval(1000);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { TimerStep(); });
    // A fetch thread that ends frees a place: queued pages start now, not at the next tick.
    FThreadManager->OnThreadEnded = [this] {
        if (FRunning && !FTerminated)
            PendingStep();
    };
    // The page's fetched links still count: a warning, not a failed page.
    FThreadManager->OnRenderFailed = [this](const TyaUrlError &AFailure) {
        if (!FTerminated)
            FController->DoWarning(AFailure);
    };
    FRobots.OnRulesArrived = [this](const QString &AOrigin) { RobotsArrived(AOrigin); };
}

TyaAnalysisHelper::~TyaAnalysisHelper()
{
    Terminate();
    FThreadManager->OnThreadEnded = nullptr;
}

int TyaAnalysisHelper::ReadedCount() const
{
    return int(FReadedList.size());
}

int TyaAnalysisHelper::PendingCount() const
{
    return int(FPendingList.Count());
}

QString TyaAnalysisHelper::Host() const
{
    return FHost;
}

TyaUrlNode *TyaAnalysisHelper::RootNode() const
{
    return FRootNode.get();
}

void TyaAnalysisHelper::Reset()
{
    FReadedList.clear();
    FPendingList.Clear();
    FPendingUrls.clear();
    FReasons.clear();
    FLastReason.clear();
    FHost.clear();
    FRobotsWaiting.clear();
    FDetailPages = 0;
    FDetailPageUrls.clear();
    FImageProbes.clear();
}

void TyaAnalysisHelper::ConnectNode(TyaUrlNode *ANode)
{
    ANode->SetEvents(&FNodeEvents);
}

void TyaAnalysisHelper::SetHost(const QString &AUrl)
{
    // The port stays: relative links and the site rule need it.
    const QString origin = UrlOrigin(TrimBlanks(AUrl));
    if (!origin.isEmpty())
        FHost = origin;
}

void TyaAnalysisHelper::Read(const QString &AUrl, bool AAutoMode)
{
    SetHost(AUrl);
    FTerminated = false;
    FRunning = true;
    FThreadManager->SetReadTimeOut(FController->AnalysisInfo()->ReadTimeOut());
    FThreadManager->SetCookies(FController->AnalysisInfo()->Cookies());
    FThreadManager->SetFetchCount(int(FController->AnalysisInfo()->ThreadCount()));
    FRobots.Reset(FController->AnalysisInfo()->ReadTimeOut(), FController->AnalysisInfo()->Cookies());
    // Chromium itself starts with the first page to render.
    FThreadManager->SetBrowser(FController->AnalysisInfo()->Render() ? std::make_shared<ChromiumBrowser>(FindChromium())
                                                                      : nullptr);
    FRootNode->SetUrl(AUrl);
    FRootNode->SetNodeState(unsStart);
    FRootNode->SetLevel(0);
    FTimer->start();
    if (AAutoMode && !TrimBlanks(AUrl).isEmpty()) {
        ProcessNode(FRootNode.get());
    } else if (AAutoMode || FPendingList.IsEmpty()) {
        FRootNode->SetNodeState(unsEnd);
    } else {
        PendingStep();
    }
    ScheduleFinishCheck();
}

void TyaAnalysisHelper::AddUrl(const QString &AUrl)
{
    if (FTerminated || TrimBlanks(AUrl).isEmpty())
        return;
    auto *node = static_cast<TyaUrlNode *>(FRootNode->AddChild());
    QString url = AUrl;
    GetUrlInfo()->CheckUrl(url, FHost);
    node->SetUrl(url);
    node->SetLevel(0);
    ConnectNode(node);
    QueueNode(node, false);
}

void TyaAnalysisHelper::Terminate()
{
    FTimer->stop();
    FTerminated = true;
    FRunning = false;
    FThreadManager->Terminate();
    FThreadManager->CloseBrowser();
    FRobots.Terminate();
    FRootNode->Terminate();
    Reset();
    FreeFinishedNodes(FRootNode.get());
    DropIdleCurlHandles();
}

void TyaAnalysisHelper::ProcessNode(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    StartNode(ANode);
    if (!FTerminated)
        ReadOrFinishNode(ANode);
}

void TyaAnalysisHelper::StartNode(TyaUrlNode *ANode)
{
    ANode->SetNodeState(unsStart);
    // A stylesheet names no folder: its images are filed as its page's own.
    if (ANode != FRootNode.get() && !IsStylesheetKind(ANode->Kind()) && ANode->Title().isEmpty())
        ANode->SetTitle(GetUrlHelper()->GetUrlTagText(ANode->Url(), QString()));
    ReportNode(ANode, QString());
}

void TyaAnalysisHelper::ReadOrFinishNode(TyaUrlNode *ANode)
{
    const TUrlKey key = UrlKey(ANode->Url());
    QString whyNot;
    if (FPendingUrls.contains(key)) {
        FinishNode(ANode); // another node already waits for this URL
    } else if (FReadedList.contains(key) || IsStartPageAgain(ANode)) {
        // A page read as a detail page gave its image already; one read as a page (a logo
        // linking home) gives none.
        if (ANode->Kind() == unkDetailPage && !FDetailPageUrls.contains(key))
            DetailPageFailed(ANode, QString());
        FinishNode(ANode);
    } else if (CanRead(ANode, whyNot)) {
        ReadIfRobotsAllow(ANode);
    } else if (!FTerminated) {
        FReadedList.insert(key);
        if (ANode->Kind() == unkDetailPage)
            DetailPageFailed(ANode, QString());
        if (!whyNot.isEmpty() && !IsWantedFile(ANode, QString()) && FController->OnLinkSkipped)
            FController->OnLinkSkipped(ANode->Url(), whyNot);
        FinishNode(ANode);
    }
}

bool TyaAnalysisHelper::AsksRobots(TyaUrlNode *ANode) const
{
    // A node on the last level is only asked for its type, and a stylesheet is part of its
    // page: both are files, as far as robots.txt goes.
    return FController->AnalysisInfo()->HonorRobots() && ANode->Level() > 0 && ANode->Kind() == unkPage
           && !ANode->IsLast();
}

void TyaAnalysisHelper::ReadIfRobotsAllow(TyaUrlNode *ANode)
{
    if (!AsksRobots(ANode)) {
        ReadNode(ANode);
        return;
    }
    const QString url = ANode->Url();
    switch (FRobots.Check(url)) {
    case TyaRobotsCheck::rcAllowed:
        ReadNode(ANode);
        break;
    case TyaRobotsCheck::rcWaiting:
        // It comes back through ReadOrFinishNode, which sees what an equal URL did meanwhile.
        FRobotsWaiting[UrlOrigin(url)].append(ANode);
        break;
    case TyaRobotsCheck::rcDisallowed:
        FReadedList.insert(UrlKey(url));
        FController->DoWarning({url, QStringLiteral("skipped: robots.txt disallows it")});
        if (!FTerminated)
            FinishNode(ANode);
        break;
    }
}

void TyaAnalysisHelper::RobotsArrived(const QString &AOrigin)
{
    const QList<TyaUrlNode *> waiting = FRobotsWaiting.take(AOrigin);
    for (TyaUrlNode *node : waiting) {
        if (FTerminated)
            return;
        ReadOrFinishNode(node);
    }
}

bool TyaAnalysisHelper::IsStartPageAgain(TyaUrlNode *ANode) const
{
    if (ANode->Level() <= 0)
        return false;
    // Asked for every link: compared in place.
    const auto bare = [](QStringView AUrl) {
        const QStringView url = TrimBlanks(AUrl);
        return url.endsWith(u'/') ? url.chopped(1) : url;
    };
    const QString url = ANode->Url();
    const QString root = FRootNode->Url();
    const QStringView a = bare(url);
    const QStringView b = bare(root);
    return (a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0) || IsIndexPageUrl(url, FHost);
}

bool TyaAnalysisHelper::IsOnStartSite(const QString &AUrl) const
{
    if (FHost.isEmpty())
        return true;
    // Nearly every link names the start page's scheme and host as the start URL writes them:
    // that much text decides it without parsing either URL.
    const QString root = FRootNode->Url();
    const QStringView start = TrimBlanks(QStringView(root));
    const qsizetype scheme = start.indexOf(u"://");
    if (scheme > 0) {
        qsizetype end = scheme + 3;
        while (end < start.size() && start[end] != u'/' && start[end] != u'?' && start[end] != u'#')
            ++end;
        const QStringView origin = start.first(end);
        const QStringView url = TrimBlanks(QStringView(AUrl));
        if (url.startsWith(origin, Qt::CaseInsensitive)
            && (url.size() == end || url[end] == u'/' || url[end] == u'?' || url[end] == u'#'))
            return true;
    }
    return SiteOf(AUrl) == SiteOf(root);
}

int TyaAnalysisHelper::StartedLimit() const
{
    // Twice the pages fetched at once: a fetch thread that ends its page finds the next one
    // started and waiting, instead of sleeping until the main thread has looked at the last.
    return 2 * int(FController->AnalysisInfo()->ThreadCount());
}

bool TyaAnalysisHelper::CanRead(TyaUrlNode *ANode, QString &AWhyNot)
{
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    const qint64 level = ANode->Level();
    const qint64 maxDepth = info->MaxDepth();
    const QString url = ANode->Url();
    // A stylesheet is part of its page, read for the images it names whatever the depth and
    // the site rule: one on another host styles the page all the same.
    if (ANode->Kind() != unkPage)
        return TyaUrlInfo::IsHttpUrl(url);
    // Asked for every link: the reasons are made only for a link that is not read.
    const QString notWanted = QStringLiteral("types: not a wanted file type");
    const auto tooDeep = [maxDepth] { return QStringLiteral("depth: a page below level %1").arg(maxDepth); };
    if (level > maxDepth) {
        AWhyNot = tooDeep();
        return false;
    }
    if (level == maxDepth) {
        // The last level is fetched only to learn the type of an address without extension.
        ANode->SetIsLast(true);
        if (url.endsWith(u'/') || !GetUrlFileExt(url).isEmpty()) {
            AWhyNot = GetUrlInfo()->IsFinalPage(url) ? notWanted : tooDeep();
            return false;
        }
    }
    if (!TyaUrlInfo::IsHttpUrl(url)) {
        AWhyNot = QStringLiteral("scheme: not an http(s) link");
        return false;
    }
    if (GetUrlInfo()->IsFinalPage(url)) {
        AWhyNot = notWanted;
        return false;
    }
    // Image markup made it a wanted file already (ReportNode): a file is not fetched as a page.
    if (level > 0 && info->CheckGetUrlByMarkup(url, ANode->Reason()))
        return false;
    // The site rule decides which pages are followed, not which files are found: a link
    // elsewhere whose name shows no extension (or a wanted one behind a query) is only asked
    // for its type, as the last level's are.
    if (level > 0) {
        const int limits = info->Limits();
        AWhyNot = limits == 1 ? QStringLiteral("site rule: a page on another host")
                              : QStringLiteral("site rule: a page not below the start URL");
        if ((limits == 1 || limits == 2) && TyaUrlInfo::IsFirstPage(url))
            return false;
        const QString root = TrimBlanks(FRootNode->Url());
        if ((limits == 2 && !root.isEmpty() && !TrimBlanks(url).startsWith(root, Qt::CaseInsensitive))
            || (limits == 1 && !IsOnStartSite(url))) {
            if (url.endsWith(u'/') || (!GetUrlFileExt(UrlFileName(url)).isEmpty() && !info->CheckGetUrlByName(url)))
                return false;
            ANode->SetIsLast(true);
        }
        AWhyNot.clear();
    }
    if (level == 0)
        return true;
    bool handled = true;
    FController->DoBeforeAnalysis(url, handled);
    if (!handled)
        AWhyNot = QStringLiteral("filter: refused before its fetch");
    return handled && !FTerminated;
}

void TyaAnalysisHelper::ReadNode(TyaUrlNode *ANode)
{
    TyaUrlThread *thread = FThreadManager->GetAvailableThread(StartedLimit(), ANode);
    if (!thread) {
        QueueNode(ANode, true);
        return;
    }
    FReadedList.insert(UrlKey(ANode->Url()));
    if (ANode->Kind() == unkDetailPage)
        FDetailPageUrls.insert(UrlKey(ANode->Url()));
    TyaParsePlugInItem *item = nullptr;
    try {
        item = GetParsePlugInController()->GetParseItemByUrl(ANode->Url());
    } catch (const std::exception &AError) {
        // A plug-in that failed while loading is left out; the crawl goes on without it.
        qWarning("%s", AError.what());
    }
    ANode->SetParseItem(item);
    ANode->SetWideLinkSearch(FController->AnalysisInfo()->WideLinkSearch());
    ANode->SetFullSize(FController->AnalysisInfo()->FullSize() && ANode->Kind() == unkPage);
    if (item)
        ANode->SetEncoding(item->Encoding());
    bool handled = true;
    FController->DoAnalysis(ANode->Url(), handled);
    thread->ReadNodeFlags();
    // Started even after a stop inside the handler: it then ends at once and frees itself.
    thread->Start();
}

void TyaAnalysisHelper::QueueNode(TyaUrlNode *ANode, bool AStarted)
{
    ANode->SetNodeState(unsNone);
    FPendingUrls.insert(UrlKey(ANode->Url()));
    FPendingList.Append(ANode, AStarted);
}

void TyaAnalysisHelper::PendingStep()
{
    // Oldest first, while fetch threads are free. A page taken may end at once without a
    // fetch, and handlers may stop the run, while it is processed.
    while (!FTerminated && !FPendingList.IsEmpty() && FThreadManager->Count() < StartedLimit()) {
        bool started = false;
        TyaUrlNode *node = FPendingList.TakeFirst(started);
        FPendingUrls.remove(UrlKey(node->Url()));
        ConnectNode(node);
        if (started) {
            // Reported and let through when it was found, its URL held for it since: it is
            // only read now.
            node->SetNodeState(unsStart);
            ReadNode(node);
        } else {
            ProcessNode(node);
        }
    }
}

bool TyaAnalysisHelper::IsWantedFile(const TyaUrlNode *ANode, const QString &AContentType) const
{
    const QString url = ANode->Url();
    // A mail address or a phone number names no file, whatever its text ends in.
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    // An image probe only tells its detail page how large it is.
    if (ANode->Kind() == unkImageProbe || !HasFetchableScheme(url)
        || !(info->CheckGetUrl(url, AContentType) || info->CheckGetUrlByMarkup(url, ANode->Reason())))
        return false;
    // A detail page stands for an image: itself only when it turns out to be one.
    return ANode->Kind() != unkDetailPage || AContentType.startsWith(u"image/", Qt::CaseInsensitive) || NamesImage(url);
}

bool TyaAnalysisHelper::ReportNode(TyaUrlNode *ANode, const QString &AContentType)
{
    if (!IsWantedFile(ANode, AContentType))
        return false;
    NotifyNode(ANode, AContentType, QString());
    return true;
}

void TyaAnalysisHelper::NotifyNode(TyaUrlNode *ANode, const QString &AContentType, const QString &ACheckFailure)
{
    const QString url = ANode->Url();
    const TyaUrlNode *parent = ANode->ParentUrlNode();
    const QString referer = parent ? parent->Url() : QString();
    const QString tagText = TagTextOf(ANode);
    if (FTerminated || TrimBlanks(url).isEmpty())
        return;
    const QString reason = ANode->Thumbnail().isEmpty() ? ANode->Reason() : FullSizeReason;
    FController->DoGetUrl(url, AContentType, referer, tagText, reason, ACheckFailure);
}

QString TyaAnalysisHelper::TagTextOf(TyaUrlNode *ANode) const
{
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    switch (info->TagMode()) {
    case 0: {
        QString text = ANode->Title();
        for (const TyaUrlNode *node = ANode->ParentUrlNode(); node; node = node->ParentUrlNode())
            text = GetUrlHelper()->GetTagText(text, node->Title());
        return text;
    }
    // One title is one folder name: a "/" in it is a character, not a folder level, as each
    // title is in the chain of mode 0.
    case 1: {
        const TyaUrlNode *node = ANode;
        for (int i = 0; i < info->TagLevel() && node; ++i)
            node = node->ParentUrlNode();
        return node && node != ANode ? GetUrlHelper()->GetTagText(node->Title(), QString()) : QString();
    }
    case 2:
        for (const TyaUrlNode *node = ANode->ParentUrlNode(); node; node = node->ParentUrlNode()) {
            if (node->Level() == info->TagLevel())
                return GetUrlHelper()->GetTagText(node->Title(), QString());
        }
        return {};
    default:
        return {};
    }
}

void TyaAnalysisHelper::FinishNode(TyaUrlNode *ANode)
{
    const bool probeEnds = ANode->Kind() == unkImageProbe && ANode->NodeState() != unsEnd;
    ANode->SetNodeState(unsEnd);
    if (probeEnds) {
        // Told before the node may be freed; the image it reports may stop the run.
        ProbeEnded(ANode);
        if (FTerminated)
            return;
    }
    ANode->CheckFree();
    ScheduleFinishCheck();
}

void TyaAnalysisHelper::DoNodeError(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    const QString url = ANode->Url();
    if (ANode != FRootNode.get() && ANode->ContentType().isEmpty() && info->CheckGetUrlByName(url)) {
        // Its type could not be checked ("photo.png?w=800": busy, cut off, missing), but its
        // name makes it a wanted file. The download asks again by the file's retry rules and
        // fails it with its reason if it must: a failure that may heal loses no file, and a
        // final one is seen as a failed file.
        NotifyNode(ANode, QString(), ANode->LastError().Message);
    } else if (ANode->IsLast() && !info->CheckGetUrl(url, QString())) {
        // A dead link (a log-out page, a profile elsewhere) that was only probed for its type
        // costs no wanted file.
        FController->DoWarning(ANode->LastError());
    } else {
        FController->DoError(ANode->LastError());
    }
    if (!FTerminated)
        FinishNode(ANode);
}

void TyaAnalysisHelper::NodeFailed(TyaUrlNode *ANode)
{
    switch (ANode->Kind()) {
    case unkPage:
        DoNodeError(ANode);
        break;
    case unkStylesheet:
    case unkImportedStylesheet:
        StylesheetError(ANode);
        break;
    case unkDetailPage:
        if (FTerminated)
            return;
        DetailPageFailed(ANode, ANode->LastError().Message);
        if (!FTerminated)
            FinishNode(ANode);
        break;
    case unkImageProbe:
        // An image that cannot be read is only out of the choice.
        if (!FTerminated)
            FinishNode(ANode);
        break;
    }
}

void TyaAnalysisHelper::StylesheetError(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    // It costs only the images it would have named, as a page checked only for its type does.
    FController->DoWarning(ANode->LastError());
    if (!FTerminated)
        FinishNode(ANode);
}

void TyaAnalysisHelper::PrepareFullSize(TyaUrlNode *AChild)
{
    if (TyaUrlParser::IsImageReason(AChild->Reason()) || NamesImage(AChild->Url()))
        return;
    if (FDetailPages < kMaxDetailPages) {
        ++FDetailPages;
        AChild->SetKind(unkDetailPage);
        return;
    }
    AChild->SetUrl(AChild->Thumbnail());
    AChild->SetReason(SharedReason(AChild->ThumbnailReason()));
    AChild->SetThumbnail(QString(), QString());
}

void TyaAnalysisHelper::DetailPageFailed(TyaUrlNode *ANode, const QString &AMessage)
{
    if (!AMessage.isEmpty())
        FController->DoWarning({ANode->Url(), AMessage + QStringLiteral("; its thumbnail is taken instead")});
    const QString url = ANode->Thumbnail();
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    const TyaUrlNode *parent = ANode->ParentUrlNode();
    if (FTerminated || !HasFetchableScheme(url)
        || !(info->CheckGetUrl(url, QString()) || info->CheckGetUrlByMarkup(url, ANode->ThumbnailReason())))
        return;
    FController->DoGetUrl(url, QString(), parent ? parent->Url() : QString(), TagTextOf(ANode),
                          ANode->ThumbnailReason(), QString());
}

void TyaAnalysisHelper::ProbeEnded(TyaUrlNode *AProbe)
{
    const TyaUrlNode *page = AProbe->ParentUrlNode();
    const auto found = FImageProbes.find(page);
    if (found == FImageProbes.end())
        return;
    TImageProbes &probes = *found;
    const int index = int(probes.Probes.indexOf(AProbe));
    const quint64 pixels = AProbe->ImagePixels();
    // Of equal sizes the one first in the page wins, whichever ended first.
    if (probes.BestIndex < 0 || pixels > probes.BestPixels
        || (pixels == probes.BestPixels && index < probes.BestIndex)) {
        probes.BestIndex = index;
        probes.BestPixels = pixels;
        probes.BestUrl = AProbe->Url();
        probes.BestContentType = pixels > 0 ? AProbe->ContentType() : QString();
        probes.BestReason = AProbe->Reason();
        probes.BestTagText = TagTextOf(AProbe);
    }
    if (--probes.Left > 0)
        return;
    ReportProbedImage(page, FImageProbes.take(page));
}

void TyaAnalysisHelper::ReportProbedImage(const TyaUrlNode *APage, const TImageProbes &AProbes)
{
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    const QString &url = AProbes.BestUrl;
    if (FTerminated || !HasFetchableScheme(url)
        || !(info->CheckGetUrl(url, AProbes.BestContentType) || info->CheckGetUrlByMarkup(url, AProbes.BestReason)))
        return;
    FController->DoGetUrl(url, AProbes.BestContentType, APage->Url(), AProbes.BestTagText, FullSizeReason, QString());
}

void TyaAnalysisHelper::ReceiveUrl(TyaUrlNode *ANode, const QString &AContentType, bool AEndNode, int AStatusCode)
{
    if (FTerminated)
        return;
    if (FController->OnPageAnswered)
        FController->OnPageAnswered(ANode->Url(), AStatusCode);
    const bool reported = ReportNode(ANode, AContentType);
    // A detail page that is no page but a file of another type shows no full size.
    if (AEndNode && !reported && ANode->Kind() == unkDetailPage && !FTerminated)
        DetailPageFailed(ANode, QStringLiteral("no page and no wanted file"));
    if (AEndNode && !FTerminated)
        FinishNode(ANode);
}

void TyaAnalysisHelper::GetChildUrls(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    if (ANode->UrlList().isEmpty()) {
        if (ANode->Kind() == unkDetailPage)
            DetailPageFailed(ANode, QStringLiteral("the page shows no image"));
        if (!FTerminated)
            FinishNode(ANode);
        return;
    }
    // Links are resolved against the page they were found on, after its redirects.
    QString base = ANode->Url();
    if (TyaUrlInfo::IsFirstPage(base))
        base += u'/';
    // Most links of a page are new: room for them at once, not by rehashing as they come.
    FReadedList.reserve(FReadedList.size() + ANode->UrlList().size());
    // A detail page gives more than one image only when their headers must decide.
    const bool probes = ANode->Kind() == unkDetailPage && ANode->UrlList().size() > 1;
    QStringList entries = ANode->TakeUrlList();
    // The links become children a block at a time, each block reported and read before the
    // next is made: a page of many file links never holds a node for every link at once.
    ANode->SetAddingChildren(true);
    for (qsizetype next = 0; next < entries.size() && !FTerminated;) {
        const int first = ANode->ChildCount();
        for (const qsizetype end = qMin(entries.size(), next + kChildBlock); next < end; ++next)
            MakeChildNode(ANode, std::exchange(entries[next], QString()), base, probes);
        // Reported in page order, the order in which files are listed and named. No child
        // ends while it is reported.
        for (int i = first; i < ANode->ChildCount() && !FTerminated; ++i)
            StartNode(ANode->ChildUrlNode(i));
        // Then read backwards: a child that ends at once is freed at once, and the children
        // of earlier blocks keep their places.
        for (int i = ANode->ChildCount() - 1; i >= first && !FTerminated; --i)
            ReadOrFinishNode(ANode->ChildUrlNode(i));
    }
    ANode->SetAddingChildren(false);
    if (FTerminated)
        return;
    // The node ends here when every child did already.
    ANode->UpdateNodeState();
    if (ANode->NodeState() == unsEnd)
        FinishNode(ANode);
}

void TyaAnalysisHelper::MakeChildNode(TyaUrlNode *ANode, const QString &AEntry, const QString &ABase, bool AProbes)
{
    auto *child = static_cast<TyaUrlNode *>(ANode->AddChild());
    QString url = TyaUrlParser::EntryUrl(AEntry);
    GetUrlInfo()->CheckUrl(url, ABase);
    child->SetUrl(url);
    const QString reason = SharedReason(TyaUrlParser::EntryReason(AEntry));
    const bool stylesheet = TyaUrlParser::NamesStylesheet(reason);
    if (AEntry.contains(TyaUrlParser::NameValueSeparator) && !stylesheet)
        child->SetTitle(GetUrlHelper()->GetUrlTagText(url, TyaUrlParser::EntryTitle(AEntry)));
    child->SetReason(reason);
    // A stylesheet's links are its page's, on the page's level.
    const bool inStylesheet = IsStylesheetKind(ANode->Kind());
    child->SetLevel(ANode->Level() + (inStylesheet ? 0 : 1));
    ConnectNode(child);
    if (stylesheet)
        child->SetKind(inStylesheet ? unkImportedStylesheet : unkStylesheet);
    // The image a detail page gives stands for its thumbnail as the page did.
    if (ANode->Kind() == unkDetailPage) {
        child->SetThumbnail(ANode->Thumbnail(), ANode->ThumbnailReason());
        if (AProbes) {
            child->SetKind(unkImageProbe);
            TImageProbes &pageProbes = FImageProbes[ANode];
            pageProbes.Probes.append(child);
            ++pageProbes.Left;
        }
    } else if (const QString thumbnail = TyaUrlParser::EntryThumbnail(AEntry); !thumbnail.isEmpty()) {
        QString thumbnailUrl = thumbnail;
        GetUrlInfo()->CheckUrl(thumbnailUrl, ABase);
        child->SetThumbnail(thumbnailUrl, SharedReason(TyaUrlParser::EntryThumbnailReason(AEntry)));
        PrepareFullSize(child);
    }
}

QString TyaAnalysisHelper::SharedReason(const QString &AReason)
{
    if (AReason != FLastReason)
        FLastReason = *FReasons.insert(AReason);
    return FLastReason;
}

void TyaAnalysisHelper::TimerStep()
{
    if (FTerminated)
        return;
    if (FRootNode->NodeState() != unsEnd)
        PendingStep();
    else
        CheckAllFinished();
}

void TyaAnalysisHelper::ScheduleFinishCheck()
{
    if (FFinishCheckQueued || FRootNode->NodeState() != unsEnd)
        return;
    FFinishCheckQueued = true;
    // From the event loop: never from inside a worker's synchronised call or a handler.
    QMetaObject::invokeMethod(FTimer.get(), [this] { CheckAllFinished(); }, Qt::QueuedConnection);
}

void TyaAnalysisHelper::CheckAllFinished()
{
    FFinishCheckQueued = false;
    if (FTerminated || !FRunning || FRootNode->NodeState() != unsEnd)
        return;
    FRunning = false;
    FTimer->stop();
    Reset();
    FThreadManager->CloseBrowser();
    FreeFinishedNodes(FRootNode.get());
    // The crawl reused its connections; none stays open after it.
    DropIdleCurlHandles();
    FController->DoAllFinished();
}

void TyaAnalysisHelper::FreeFinishedNodes(TyaUrlNode *ANode)
{
    for (int i = ANode->ChildCount() - 1; i >= 0; --i) {
        if (i >= ANode->ChildCount())
            continue;
        TyaUrlNode *child = ANode->ChildUrlNode(i);
        FreeFinishedNodes(child);
        child->CheckFree();
    }
}

// ---- TyaAnalysisController

TyaAnalysisController::TyaAnalysisController(QObject *AOwner)
    : TyaComponent(AOwner)
{
}

TyaAnalysisController::~TyaAnalysisController()
{
    // The engine goes first: stopping it may still reach the settings.
    FHelper.reset();
}

TyaAnalysisInfo *TyaAnalysisController::AnalysisInfo() const
{
    if (!FAnalysisInfo)
        const_cast<TyaAnalysisController *>(this)->FAnalysisInfo = std::make_unique<TyaAnalysisInfo>();
    return FAnalysisInfo.get();
}

TyaAnalysisHelper *TyaAnalysisController::Helper() const
{
    if (!FHelper)
        const_cast<TyaAnalysisController *>(this)->FHelper =
            std::make_unique<TyaAnalysisHelper>(const_cast<TyaAnalysisController *>(this));
    return FHelper.get();
}

QString TyaAnalysisController::LastErrorUrl() const
{
    return FLastError.Url;
}

QString TyaAnalysisController::FoundReason() const
{
    return FFoundReason;
}

QString TyaAnalysisController::CheckFailure() const
{
    return FCheckFailure;
}

void TyaAnalysisController::Prepare()
{
    FUrlList.clear();
    Helper()->Reset();
    // What a stopped run left behind must not keep the next run from ending.
    Helper()->RootNode()->Clear();
}

void TyaAnalysisController::Start(const QString &AUrl, bool AAutoMode)
{
    Helper()->Read(AUrl, AAutoMode);
}

void TyaAnalysisController::AddUrl(const QString &AUrl)
{
    Helper()->AddUrl(AUrl);
}

void TyaAnalysisController::Stop()
{
    Helper()->Terminate();
}

void TyaAnalysisController::DoError(const TyaUrlError &AError)
{
    FLastError = AError;
    if (OnError)
        OnError(this);
}

void TyaAnalysisController::DoWarning(const TyaUrlError &AWarning)
{
    if (OnWarning)
        OnWarning(AWarning);
}

void TyaAnalysisController::DoAllFinished()
{
    if (OnAllFinished)
        OnAllFinished(this);
}

void TyaAnalysisController::DoGetUrl(const QString &AUrl, const QString &, const QString &AReferer,
                                     const QString &ATitle, const QString &AReason, const QString &ACheckFailure)
{
    // Every way a file is found (a link, a thumbnail's full image, a probed image) ends here.
    if (const QString refusal = AnalysisInfo()->UrlPatterns().Refusal(AUrl); !refusal.isEmpty()) {
        if (OnLinkSkipped)
            OnLinkSkipped(AUrl, refusal);
        return;
    }
    const qsizetype known = FUrlList.size();
    FUrlList.insert(UrlKey(AUrl));
    if (AnalysisInfo()->IgnoreExistedUrl() && FUrlList.size() == known)
        return;
    bool handled = false;
    FFoundReason = AReason;
    FCheckFailure = ACheckFailure;
    if (OnGetUrlNotify)
        OnGetUrlNotify(AUrl, AReferer, ATitle, handled);
    FFoundReason.clear();
    FCheckFailure.clear();
}

void TyaAnalysisController::DoAnalysis(const QString &AUrl, bool &AHandled)
{
    if (OnAnalysis)
        OnAnalysis(AUrl, AHandled);
}

void TyaAnalysisController::DoBeforeAnalysis(const QString &AUrl, bool &AHandled)
{
    if (OnBeforeAnalysis)
        OnBeforeAnalysis(AUrl, AHandled);
}
