#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "analysis/CrawlTree.h"
#include "analysis/PendingPages.h"
#include "analysis/RobotsCheck.h"
#include "analysis/UrlPatterns.h"
#include "foundation/StatesAndPools.h"
#include "foundation/UrlIdentity.h"

class QTimer;
class TyaFileTypes;
class TyaAnalysisController;

// The settings of a crawl.
class TyaAnalysisInfo
{
public:
    TyaAnalysisInfo();
    TyaAnalysisInfo(const TyaAnalysisInfo &) = delete;
    TyaAnalysisInfo &operator=(const TyaAnalysisInfo &) = delete;
    ~TyaAnalysisInfo();

    // The wanted extensions as text; an empty set wants everything.
    QString FileTypes() const;
    void SetFileTypes(const QString &AValue);
    unsigned MaxDepth() const;
    void SetMaxDepth(unsigned AValue);
    unsigned ThreadCount() const;
    void SetThreadCount(unsigned AValue);
    int ReadTimeOut() const;
    void SetReadTimeOut(int AValue);
    bool OnlyThisSite() const;
    void SetOnlyThisSite(bool AValue);
    // 0 any site, 1 the start URL's host and port, 2 below the start URL.
    int Limits() const;
    void SetLimits(int AValue);
    int TagMode() const;
    void SetTagMode(int AValue);
    int TagLevel() const;
    void SetTagLevel(int AValue);
    bool IgnoreExistedUrl() const;
    void SetIgnoreExistedUrl(bool AValue);
    // Pages are searched for links the wider way (TyaUrlParser::WideLinkSearch). Default true.
    bool WideLinkSearch() const;
    void SetWideLinkSearch(bool AValue);
    // Pages read are also rendered in headless Chromium and scrolled to their end, and what
    // their scripts added counts too (RenderPage, AddRenderedLinks). Default false.
    bool Render() const;
    void SetRender(bool AValue);
    // The pages followed beyond the start page are read only where their host's robots.txt
    // allows it (TyaRobotsCheck); the start page and files never ask. Default true.
    bool HonorRobots() const;
    void SetHonorRobots(bool AValue);
    // Full size only: an image link that wraps a thumbnail is taken instead of the thumbnail;
    // one that leads to a page has that page read (not followed further) for its largest
    // image. Either is reported with the reason "full size of thumbnail"; a page that gives
    // none leaves the thumbnail taken, with a warning. Needs WideLinkSearch. Default false.
    bool FullSize() const;
    void SetFullSize(bool AValue);
    // The patterns a wanted file's URL must pass to be reported; none by default.
    const TyaUrlPatterns &UrlPatterns() const;
    void SetUrlPatterns(const TyaUrlPatterns &AValue);
    // The run's cookie store, which every page request of the crawl shares; none when null.
    const std::shared_ptr<CookieStore> &Cookies() const;
    void SetCookies(std::shared_ptr<CookieStore> AStore);

    // Whether a URL with this content type (empty when unknown) is a wanted file.
    bool CheckGetUrl(const QString &AUrl, const QString &AContentType) const;
    // Whether a URL whose type could not be checked is a wanted file all the same: the
    // extension of the file name it shows ("photo.png" of "photo.png?w=800"), which its query
    // hid from CheckGetUrl, is wanted.
    bool CheckGetUrlByName(const QString &AUrl) const;
    // Whether a link taken from image markup (AReason, TyaUrlParser::IsImageReason) is a wanted
    // file without asking its server: the page says it is an image and images are wanted. An
    // extension its name shows still decides ("icon.gif?v=2" only when .gif is wanted), unless
    // it is a page's ("thumb.php?id=3").
    bool CheckGetUrlByMarkup(const QString &AUrl, const QString &AReason) const;

protected:
    bool GetIgnoreExistedUrl() const;
    // Keeps the custom content-type table equal to the wanted set.
    void UpdateContentTypes();

private:
    std::unique_ptr<TyaFileTypes> FFileTypes;
    unsigned FMaxDepth = 9;
    unsigned FThreadCount = 20;
    int FReadTimeOut = 60000;
    bool FOnlyThisSite = true;
    int FLimits = 1;
    int FTagLevel = 1;
    int FTagMode = 2;
    bool FIgnoreExistedUrl = true;
    bool FWideLinkSearch = true;
    bool FRender = false;
    bool FHonorRobots = true;
    bool FFullSize = false;
    TyaUrlPatterns FUrlPatterns;
    // A wanted extension is served as an image type (or every type is wanted).
    bool FWantsImages = true;
    std::shared_ptr<CookieStore> FCookies;
};

// The crawl engine: keeps the tree, decides what to report, fetch and parse, queues what
// cannot start at once and notices the end. Everything here runs on the main thread.
class TyaAnalysisHelper
{
public:
    explicit TyaAnalysisHelper(TyaAnalysisController *AController);
    TyaAnalysisHelper(const TyaAnalysisHelper &) = delete;
    TyaAnalysisHelper &operator=(const TyaAnalysisHelper &) = delete;
    ~TyaAnalysisHelper();

    int ReadedCount() const;
    int PendingCount() const;
    QString Host() const;
    TyaUrlNode *RootNode() const;

    void Reset();
    void Read(const QString &AUrl, bool AAutoMode);
    void AddUrl(const QString &AUrl);
    void Terminate();

protected:
    void ReadNode(TyaUrlNode *ANode);
    void ProcessNode(TyaUrlNode *ANode);
    // Whether the node is fetched; when not, AWhyNot may say why a link is not followed.
    bool CanRead(TyaUrlNode *ANode, QString &AWhyNot);
    void SetHost(const QString &AUrl);
    void DoNodeError(TyaUrlNode *ANode);

private:
    void ConnectNode(TyaUrlNode *ANode);
    // The two halves of ProcessNode: the node starts and is reported if it is a wanted file;
    // then it is read, queued or finished.
    void StartNode(TyaUrlNode *ANode);
    void ReadOrFinishNode(TyaUrlNode *ANode);
    // Reads a node CanRead let through, unless robots.txt keeps it from it: then it is told
    // and ends; while its host's robots.txt comes, it waits.
    void ReadIfRobotsAllow(TyaUrlNode *ANode);
    bool AsksRobots(TyaUrlNode *ANode) const;
    void RobotsArrived(const QString &AOrigin);
    bool IsWantedFile(const TyaUrlNode *ANode, const QString &AContentType) const;
    // True when the node was a wanted file and went to the controller.
    bool ReportNode(TyaUrlNode *ANode, const QString &AContentType);
    // Hands a wanted file to the controller; ACheckFailure says why its type is not known.
    void NotifyNode(TyaUrlNode *ANode, const QString &AContentType, const QString &ACheckFailure);
    QString TagTextOf(TyaUrlNode *ANode) const;
    void FinishNode(TyaUrlNode *ANode);
    // Queues a node to wait for a fetch thread; AStarted when it was started and let through
    // already (ReadNode found no thread free). A plain link is freed here.
    void QueueNode(TyaUrlNode *ANode, bool AStarted);
    bool IsStartPageAgain(TyaUrlNode *ANode) const;
    bool IsOnStartSite(const QString &AUrl) const;
    void PendingStep();
    // Fetch threads started at once, running or waiting for a place.
    int StartedLimit() const;
    // A node's worker failed: what that costs depends on what the node was read as.
    void NodeFailed(TyaUrlNode *ANode);
    // A stylesheet could not be read: a warning, not an error of the crawl.
    void StylesheetError(TyaUrlNode *ANode);
    // A link that wraps a thumbnail became a child of its page: a file is taken as it is, a
    // page is read as a detail page (within the run's bound), and beyond the bound the
    // thumbnail is taken instead.
    void PrepareFullSize(TyaUrlNode *AChild);
    // A detail page gave no image: its thumbnail is taken, and AMessage, when set, warns.
    void DetailPageFailed(TyaUrlNode *ANode, const QString &AMessage);
    // The images a detail page gave no sizes for, read for their headers; the one with the most
    // pixels is taken when the last has ended, the first one when none told its size.
    struct TImageProbes
    {
        QList<const TyaUrlNode *> Probes; // in page order
        int Left = 0;
        int BestIndex = -1;
        quint64 BestPixels = 0;
        QString BestUrl;
        QString BestContentType;
        QString BestReason;
        QString BestTagText;
    };
    void ProbeEnded(TyaUrlNode *AProbe);
    void ReportProbedImage(const TyaUrlNode *APage, const TImageProbes &AProbes);
    void ReceiveUrl(TyaUrlNode *ANode, const QString &AContentType, bool AEndNode, int AStatusCode);
    void GetChildUrls(TyaUrlNode *ANode);
    // One link of a page's list (TyaUrlParser's entry) as a new child of the page, not started.
    void MakeChildNode(TyaUrlNode *ANode, const QString &AEntry, const QString &ABase, bool AProbes);
    // The one shared text of AReason (FReasons).
    QString SharedReason(const QString &AReason);
    void TimerStep();
    // Raises the end of the crawl once the root has ended, from the event loop.
    void CheckAllFinished();
    void ScheduleFinishCheck();
    void FreeFinishedNodes(TyaUrlNode *ANode);

    TyaAnalysisController *FController;
    QString FHost;
    bool FTerminated = false;
    bool FRunning = false;
    bool FFinishCheckQueued = false;
    // Shared by every node of the tree, so declared before the root: it goes after it.
    TyaUrlNodeEvents FNodeEvents;
    std::unique_ptr<TyaUrlNode> FRootNode;
    std::unique_ptr<QTimer> FTimer;
    QSet<TUrlKey> FReadedList;
    // Pages waiting for a fetch thread, oldest first, and their URLs.
    TyaPendingPages FPendingList;
    QSet<TUrlKey> FPendingUrls;
    // The few reasons links are taken for ("a href"), one shared text each, not a copy per node.
    QSet<QString> FReasons;
    // The reason shared last: a page's links mostly come with the reason of the one before,
    // and a comparison costs less than hashing.
    QString FLastReason;
    // Links the run made detail pages, against its bound, and the URLs of those read.
    int FDetailPages = 0;
    QSet<TUrlKey> FDetailPageUrls;
    // By detail page, while its images are read for their sizes.
    QHash<const TyaUrlNode *, TImageProbes> FImageProbes;
    std::unique_ptr<TyaUrlThreadManager> FThreadManager;
    TyaRobotsCheck FRobots;
    // Pages waiting for their host's robots.txt, by origin, in the order they came.
    QHash<QString, QList<TyaUrlNode *>> FRobotsWaiting;
};

// The component the front ends hold: the crawl's settings, engine and events.
class TyaAnalysisController : public TyaComponent
{
    Q_OBJECT

public:
    explicit TyaAnalysisController(QObject *AOwner = nullptr);
    ~TyaAnalysisController() override;

    TyaAnalysisInfo *AnalysisInfo() const;
    TyaAnalysisHelper *Helper() const;
    // The URL of the last error, without its message.
    QString LastErrorUrl() const;
    // While OnGetUrlNotify runs: why the reported link was taken from its page ("img srcset
    // 1600w", "a href"); empty for the start page, added URLs and the plain link search.
    QString FoundReason() const;
    // While OnGetUrlNotify runs: why the reported link's type could not be checked, when only
    // its name made it a wanted file (CheckGetUrlByName); empty otherwise. Its download asks
    // again, by the file's retry rules.
    QString CheckFailure() const;

    void Prepare();
    void Start(const QString &AUrl, bool AAutoMode = true);
    void AddUrl(const QString &AUrl);
    void Stop();

    std::function<void(TyaAnalysisController *)> OnAllFinished;
    TyaOnUrlNotifyEvent OnAnalysis;
    TyaOnUrlNotifyEvent OnBeforeAnalysis;
    TyaOnGetUrlNotifyEvent OnGetUrlNotify;
    std::function<void(TyaAnalysisController *)> OnError;
    // A last-level link checked only for its type failed (it was never a wanted file), or a
    // page read could not be rendered (its fetched links still count): not an error of the
    // crawl (OnError).
    std::function<void(const TyaUrlError &AWarning)> OnWarning;
    // A page or a link checked for its type was answered with this HTTP status (0 for FTP).
    std::function<void(const QString &AUrl, int AStatusCode)> OnPageAnswered;
    // A link found is neither a wanted file nor followed: the URL and why ("site rule: ...").
    std::function<void(const QString &AUrl, const QString &AReason)> OnLinkSkipped;

    void DoError(const TyaUrlError &AError);
    void DoWarning(const TyaUrlError &AWarning);
    void DoAllFinished();
    void DoGetUrl(const QString &AUrl, const QString &AContentType, const QString &AReferer,
                          const QString &ATitle, const QString &AReason, const QString &ACheckFailure);
    void DoAnalysis(const QString &AUrl, bool &AHandled);
    void DoBeforeAnalysis(const QString &AUrl, bool &AHandled);

private:
    std::unique_ptr<TyaAnalysisInfo> FAnalysisInfo;
    QSet<TUrlKey> FUrlList;
    QString FFoundReason;
    QString FCheckFailure;
    std::unique_ptr<TyaAnalysisHelper> FHelper;
};
