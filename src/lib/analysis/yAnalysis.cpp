#include "analysis/yAnalysis.h"

#include <QTimer>
#include <QUrl>

#include "html/PageDecoder.h"
#include "foundation/UrlReference.h"
#include "data/yUrlPlugIns.h"
#include "platform/CurlTransfer.h"
#include "platform/HttpClient.h"
#include "platform/NetError.h"
#include "download/yHTTP.h"
#include "download/ContentTypes.h"
#include "download/SaveNames.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"

namespace {

// A page larger than this is parsed as far as it was read; no page may exhaust memory.
constexpr qsizetype kMaxPageBytes = 64 * 1024 * 1024;
// A body up to this size that is not wanted is read and dropped rather than cut off.
constexpr qint64 kDrainBytes = 256 * 1024;

std::unique_ptr<NetClient> NewHttpClient()
{
    return std::make_unique<HttpClient>();
}

// URLs are compared whole, trimmed and without regard to case.
QString UrlKey(const QString &AUrl)
{
    return TrimBlanks(AUrl).toCaseFolded();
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

bool IsResponseSuccess(const HttpResponse &AResponse)
{
    // HTTP/2 status lines carry no reason phrase, so a 2xx code counts as "OK" too.
    return IsResponseOK(AResponse.StatusLine) || (AResponse.Code >= 200 && AResponse.Code < 300);
}

}

// ---- TyaNodeList

TyaNodeList::TyaNodeList(TyaNode *AOwnerNode)
    : FOwnerNode(AOwnerNode)
{
}

TyaNodeList::~TyaNodeList()
{
    Clear();
}

int TyaNodeList::Count() const
{
    return int(FList.size());
}

TyaNode *TyaNodeList::Item(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FList[AIndex].get() : nullptr;
}

void TyaNodeList::Add(std::unique_ptr<TyaNode> ANode)
{
    FList.push_back(std::move(ANode));
}

std::unique_ptr<TyaNode> TyaNodeList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    std::unique_ptr<TyaNode> node = std::move(FList[AIndex]);
    FList.erase(FList.begin() + AIndex);
    return node;
}

int TyaNodeList::IndexOf(const TyaNode *ANode) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FList[i].get() == ANode)
            return i;
    }
    return -1;
}

void TyaNodeList::Clear()
{
    while (!FList.empty())
        FList.pop_back();
}

// ---- TyaNode

TyaNode::TyaNode()
    : FChildNodes(this)
{
}

TyaNode::~TyaNode() = default;

int TyaNode::ChildCount() const
{
    return FChildNodes.Count();
}

TyaNode *TyaNode::ChildNode(int AIndex) const
{
    return FChildNodes.Item(AIndex);
}

TyaNode *TyaNode::ParentNode() const
{
    return FParentNode;
}

QString TyaNode::NodeValue() const
{
    return FNodeValue;
}

void TyaNode::SetNodeValue(const QString &AValue)
{
    FNodeValue = AValue;
}

int TyaNode::Level() const
{
    return FLevel;
}

void TyaNode::SetLevel(int AValue)
{
    FLevel = AValue;
}

int TyaNode::NodeType() const
{
    return FNodeType;
}

TyaNode *TyaNode::AddChild()
{
    std::unique_ptr<TyaNode> child = GetNodeClass();
    child->FParentNode = this;
    TyaNode *result = child.get();
    FChildNodes.Add(std::move(child));
    return result;
}

void TyaNode::Clear()
{
    FChildNodes.Clear();
}

std::unique_ptr<TyaNode> TyaNode::GetNodeClass() const
{
    return std::make_unique<TyaNode>();
}

// ---- TyaUrlNode

TyaUrlNode::TyaUrlNode() = default;

TyaUrlNode::~TyaUrlNode()
{
    FDestroying = true;
    // Workers outlive a freed node; cut them off so nothing they report reaches it.
    if (FParseThread) {
        FParseThread->Terminate();
        FParseThread->DetachNode();
    }
    if (auto *thread = static_cast<TyaUrlThread *>(FUrlThread)) {
        thread->Terminate();
        thread->DetachNode();
    }
    Clear();
}

TyaUrlNode *TyaUrlNode::ParentUrlNode() const
{
    return dynamic_cast<TyaUrlNode *>(FParentNode);
}

TyaUrlNode *TyaUrlNode::ChildUrlNode(int AIndex) const
{
    return static_cast<TyaUrlNode *>(ChildNode(AIndex));
}

QString TyaUrlNode::Url() const
{
    return FNodeValue;
}

void TyaUrlNode::SetUrl(const QString &AValue)
{
    FNodeValue = AValue;
}

QString TyaUrlNode::Title() const
{
    return FTitle;
}

void TyaUrlNode::SetTitle(const QString &AValue)
{
    FTitle = AValue;
}

const QStringList &TyaUrlNode::UrlList() const
{
    return FUrlList;
}

TyaUrlNodeState TyaUrlNode::NodeState() const
{
    return FNodeState;
}

void TyaUrlNode::SetNodeState(TyaUrlNodeState AValue)
{
    if (FNodeState == AValue)
        return;
    FNodeState = AValue;
    if (TyaUrlNode *parent = ParentUrlNode())
        parent->UpdateNodeState();
}

QString TyaUrlNode::LastError() const
{
    return FLastError;
}

bool TyaUrlNode::IsLast() const
{
    return FIsLast;
}

void TyaUrlNode::SetIsLast(bool AValue)
{
    FIsLast = AValue;
}

TyaParsePlugInItem *TyaUrlNode::ParseItem() const
{
    return FParseItem;
}

void TyaUrlNode::SetParseItem(TyaParsePlugInItem *AValue)
{
    FParseItem = AValue;
}

QString TyaUrlNode::Encoding() const
{
    return FEncoding;
}

void TyaUrlNode::SetEncoding(const QString &AValue)
{
    FEncoding = AValue;
}

TyaThread *TyaUrlNode::UrlThread() const
{
    return FUrlThread;
}

void TyaUrlNode::SetUrlThread(TyaThread *AValue)
{
    FUrlThread = AValue;
}

QString TyaUrlNode::ContentType() const
{
    return FContentType;
}

void TyaUrlNode::UpdateNodeState()
{
    for (int i = 0; i < ChildCount(); ++i) {
        if (ChildUrlNode(i)->NodeState() != unsEnd)
            return;
    }
    SetNodeState(unsEnd);
}

void TyaUrlNode::DoError(const QString &AMessage)
{
    FLastError = Url() + u'#' + AMessage;
    if (OnError)
        OnError(this);
}

void TyaUrlNode::DoReceiveUrl(const QString &AContentType, bool AEndNode)
{
    FContentType = AContentType;
    FEndNode = AEndNode;
    if (OnReceiveUrl)
        OnReceiveUrl(this, AContentType, AEndNode);
}

void TyaUrlNode::SetChildUrls(const QStringList &AList)
{
    FUrlList = AList;
}

void TyaUrlNode::ParseData(const QString &AText)
{
    FUrlList.clear();
    auto *thread = new TyaParseThread(this, AText);
    FParseThread = thread;
    thread->Start();
}

void TyaUrlNode::ParseEnded()
{
    FParseThread = nullptr;
    if (OnGetChildUrls)
        OnGetChildUrls(this);
}

void TyaUrlNode::Terminate()
{
    if (FParseThread) {
        FParseThread->Terminate();
        FParseThread->DetachNode();
        FParseThread = nullptr;
    }
    for (int i = ChildCount() - 1; i >= 0; --i)
        ChildUrlNode(i)->Terminate();
}

void TyaUrlNode::CheckFree()
{
    if (FDestroying || FNodeState != unsEnd || ChildCount() > 0 || FParseThread || FUrlThread)
        return;
    if (TyaUrlNode *parent = ParentUrlNode()) {
        FDestroying = true;
        parent->FreeNode(this);
    }
}

void TyaUrlNode::FreeNode(TyaNode *ANode)
{
    const int index = FChildNodes.IndexOf(ANode);
    if (index >= 0)
        FChildNodes.Delete(index).reset();
    CheckFree();
}

std::unique_ptr<TyaNode> TyaUrlNode::GetNodeClass() const
{
    return std::make_unique<TyaUrlNode>();
}

// ---- TyaUrlThread

TyaUrlThread::TyaUrlThread(TyaUrlNode *ANode)
    : FNode(ANode)
    , FUrl(ANode->Url())
{
}

TyaUrlNode *TyaUrlThread::Node() const
{
    return FNode;
}

void TyaUrlThread::DetachNode()
{
    FNode = nullptr;
}

TyaTCPClientClass TyaUrlThread::GetTCPClientClass() const
{
    return &NewHttpClient;
}

void TyaUrlThread::Execute()
{
    CreateTCPClient();
    auto *http = static_cast<HttpClient *>(FTCPClient.get());
    http->SetUserAgent(UserAgentText());
    http->SetAbortFlag(TerminatedFlag());
    http->OnRedirect = [this](const QString &ATarget) { return OnRedirect(ATarget); };
    bool failed = false;
    try {
        DoExecute();
    } catch (const std::exception &AError) {
        failed = true;
        CatchFailure(AError);
    }
    FreeTCPClient();
    if (failed)
        DoError();
}

void TyaUrlThread::ReadNodeFlags()
{
    // Called by the engine on the main thread right before the start, when the node's flags
    // are final. The plug-in's charset is taken here, not after a successful HEAD: a server
    // that refuses HEAD still serves pages in that charset.
    SynchronizeWith(FNode, [this](TyaUrlNode *ANode) {
        FIsLast = ANode->IsLast();
        FEncoding = ANode->Encoding();
    });
}

void TyaUrlThread::DoExecute()
{
    FGetData = true;
    if (Terminated())
        return;
    auto *http = static_cast<HttpClient *>(FTCPClient.get());
    bool headAnswered = false;
    try {
        http->Head(FUrl);
        headAnswered = IsResponseSuccess(http->Response()) && !http->Response().ContentType.isEmpty();
    } catch (const NetError &AError) {
        // Only a missing page is a failure; servers that refuse HEAD still serve GET.
        if ((AError.ErrorKind() == NetError::HttpStatus && AError.StatusCode() == 404)
            || AError.ErrorKind() == NetError::Aborted)
            throw;
    }
    FContentType = http->Response().MediaType();
    // The last level is fetched only for its content type: a HEAD that told it is enough.
    if (FIsLast && headAnswered)
        FGetData = false;
    if (FGetData)
        FEndNode = !GetStep();
    else
        FEndNode = true;
    // Handed over with the end notification (DeliverResult): the worker need not wait for it.
    FDeliver = true;
}

void TyaUrlThread::DeliverResult()
{
    if (!FDeliver || Terminated() || !FNode)
        return;
    FNode->DoReceiveUrl(FContentType, FIsLast || FEndNode);
    if (!FIsLast && !FEndNode && !Terminated() && FNode)
        FNode->ParseData(FData);
}

bool TyaUrlThread::GetStep()
{
    auto *http = static_cast<HttpClient *>(FTCPClient.get());
    QByteArray bytes;
    http->Get(FUrl, [&](const char *AData, qsizetype ASize) {
        // Only text pages are kept; for anything else the headers tell all we need. A small
        // body is still read to its end, so its connection stays open for the next request.
        const HttpResponse &current = http->CurrentResponse();
        if (FIsLast || !IsTextContentType(current.ContentType))
            return current.ContentLength >= 0 && current.ContentLength <= kDrainBytes;
        const qsizetype room = kMaxPageBytes - bytes.size();
        bytes.append(AData, qMin(ASize, room));
        return ASize <= room;
    });
    const HttpResponse &response = http->Response();
    if (!IsResponseSuccess(response))
        return false;
    FContentType = response.MediaType();
    if (!IsTextContentType(response.ContentType))
        return false;
    FData = DecodePage(bytes, FEncoding, response.Charset());
    return true;
}

bool TyaUrlThread::OnRedirect(const QString &ATarget)
{
    FUrl = ATarget;
    bool follow = true;
    SynchronizeWith(FNode, [&](TyaUrlNode *ANode) {
        ANode->SetUrl(ATarget);
        if (GetUrlInfo()->IsFinalPage(ATarget)) {
            // A page that redirects to a file is reported under the file's URL, unread.
            FGetData = false;
            follow = false;
        }
    });
    return follow;
}

void TyaUrlThread::DoError()
{
    SynchronizeWith(FNode, [this](TyaUrlNode *ANode) { ANode->DoError(FErrMsg); });
}

// ---- TyaUrlThreadManager

TyaUrlThreadManager::TyaUrlThreadManager()
    : FSelf(std::make_shared<TyaUrlThreadManager *>(this))
{
}

TyaUrlThreadManager::~TyaUrlThreadManager() = default;

int TyaUrlThreadManager::ReadTimeOut() const
{
    return FReadTimeOut;
}

void TyaUrlThreadManager::SetReadTimeOut(int AValue)
{
    FReadTimeOut = AValue;
}

TyaUrlThread *TyaUrlThreadManager::GetAvailableThread(int AMaxCount, TyaUrlNode *ANode)
{
    return static_cast<TyaUrlThread *>(GetAvailable(AMaxCount, ANode));
}

QObject *TyaUrlThreadManager::CreateObject(void *AOwner)
{
    auto *node = static_cast<TyaUrlNode *>(AOwner);
    if (!node)
        return nullptr;
    auto *thread = new TyaUrlThread(node);
    thread->SetFreeOnTerminate(true);
    thread->SetReadTimeOut(FReadTimeOut);
    std::weak_ptr<TyaUrlThreadManager *> pool = FSelf;
    thread->OnTerminate = [pool](WorkerThread *AThread) {
        if (auto self = pool.lock())
            (*self)->ThreadEnded(static_cast<TyaUrlThread *>(AThread));
    };
    node->SetUrlThread(thread);
    return thread;
}

void TyaUrlThreadManager::ThreadEnded(TyaUrlThread *AThread)
{
    // The place is free before the result is handled, so the page's links can use it.
    Delete(AThread);
    AThread->DeliverResult();
    // Handlers of the result may have freed the node; then the thread was cut off from it.
    if (TyaUrlNode *node = AThread->Node()) {
        node->SetUrlThread(nullptr);
        node->CheckFree();
    }
    if (OnThreadEnded)
        OnThreadEnded();
}

void TyaUrlThreadManager::TerminateObjects()
{
    while (!FList.isEmpty())
        static_cast<TyaUrlThread *>(FList.takeLast())->Terminate();
}

// ---- TyaParseThread

TyaParseThread::TyaParseThread(TyaUrlNode *ANode, const QString &ADocText)
    : FNode(ANode)
    , FParser(std::make_unique<TyaUrlParser>())
    , FDocText(ADocText)
    , FUrl(ANode->Url())
    , FParseItem(ANode->ParseItem())
{
    SetFreeOnTerminate(true);
    // The links are handed over with the end notification, on the main thread: one hand-over
    // per page instead of a synchronised call followed by the notification.
    OnTerminate = [](WorkerThread *AThread) {
        auto *thread = static_cast<TyaParseThread *>(AThread);
        TyaUrlNode *node = thread->FNode;
        if (!node)
            return;
        if (!thread->Terminated())
            node->SetChildUrls(thread->FResult);
        node->ParseEnded();
    };
}

TyaParseThread::~TyaParseThread() = default;

void TyaParseThread::DetachNode()
{
    FNode = nullptr;
}

void TyaParseThread::Execute()
{
    try {
        DoParse();
    } catch (const std::exception &AError) {
        FResult.clear();
        FErrMsg = ExceptionText(AError);
        DoError();
    }
}

void TyaParseThread::DoParse()
{
    if (!FParseItem) {
        FParser->ParseString(FDocText);
        FResult = FParser->ResultList();
        return;
    }
    // A plug-in's lines, sorted and without repeats, as the link extractor gives its own.
    QStringList lines = PlugInTextLines(FParseItem->Parse(FUrl, FDocText));
    lines.removeAll(QString());
    std::sort(lines.begin(), lines.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    for (const QString &line : std::as_const(lines)) {
        if (FResult.isEmpty() || FResult.last().compare(line, Qt::CaseInsensitive) != 0)
            FResult.append(line);
    }
}

void TyaParseThread::DoError()
{
    SynchronizeWith(FNode, [this](TyaUrlNode *ANode) { ANode->DoError(FErrMsg); });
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

bool TyaAnalysisInfo::CheckGetUrl(const QString &AUrl, const QString &AContentType) const
{
    if (FMaxDepth == 0 || FFileTypes->IsEmpty())
        return true;
    if (FFileTypes->CheckExistsByUrl(AUrl))
        return true;
    const QString contentType = TrimBlanks(AContentType);
    if (contentType.isEmpty())
        return false;
    return !GetHttpInfoController()->CustomHttpFileInfo()->GetFileExtByContentType(contentType).isEmpty();
}

// ---- TyaAnalysisHelper

TyaAnalysisHelper::TyaAnalysisHelper(TyaAnalysisController *AController)
    : FController(AController)
    , FRootNode(std::make_unique<TyaUrlNode>())
    , FTimer(std::make_unique<QTimer>())
    , FThreadManager(std::make_unique<TyaUrlThreadManager>())
{
    Q_ASSERT_X(FController, "Lib/Download/yAnalysis", "an engine needs its controller");
    ConnectNode(FRootNode.get());
    FTimer->setInterval(1000);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { TimerStep(); });
    // A fetch thread that ends frees a place: queued pages start now, not at the next tick.
    FThreadManager->OnThreadEnded = [this] {
        if (FRunning && !FTerminated)
            PendingStep();
    };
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
    return int(FPendingList.size());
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
    FPendingList.clear();
    FPendingUrls.clear();
    FHost.clear();
}

void TyaAnalysisHelper::ConnectNode(TyaUrlNode *ANode)
{
    ANode->OnError = [this](TyaUrlNode *ANode) { DoNodeError(ANode); };
    ANode->OnReceiveUrl = [this](TyaUrlNode *ANode, const QString &AContentType, bool AEndNode) {
        ReceiveUrl(ANode, AContentType, AEndNode);
    };
    ANode->OnGetChildUrls = [this](TyaUrlNode *ANode) { GetChildUrls(ANode); };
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
    FRootNode->SetUrl(AUrl);
    FRootNode->SetNodeState(unsStart);
    FRootNode->SetLevel(0);
    FTimer->start();
    if (AAutoMode && !TrimBlanks(AUrl).isEmpty()) {
        ProcessNode(FRootNode.get());
    } else if (AAutoMode || FPendingList.isEmpty()) {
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
    QueueNode(node);
}

void TyaAnalysisHelper::Terminate()
{
    FTimer->stop();
    FTerminated = true;
    FRunning = false;
    FThreadManager->Terminate();
    FRootNode->Terminate();
    Reset();
    FreeFinishedNodes(FRootNode.get());
    DropIdleCurlHandles();
}

void TyaAnalysisHelper::ProcessNode(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    ANode->SetNodeState(unsStart);
    if (ANode != FRootNode.get() && ANode->Title().isEmpty())
        ANode->SetTitle(GetUrlHelper()->GetUrlTagText(ANode->Url(), QString()));
    ReportNode(ANode, QString());
    if (FTerminated)
        return;
    const QString key = UrlKey(ANode->Url());
    if (!FPendingList.contains(ANode) && FPendingUrls.contains(key)) {
        FinishNode(ANode); // another node already waits for this URL
    } else if (FReadedList.contains(key) || IsStartPageAgain(ANode)) {
        RemovePending(ANode);
        FinishNode(ANode);
    } else if (CanRead(ANode)) {
        ReadNode(ANode);
    } else if (!FTerminated) {
        RemovePending(ANode);
        FReadedList.insert(key);
        FinishNode(ANode);
    }
}

bool TyaAnalysisHelper::IsStartPageAgain(TyaUrlNode *ANode) const
{
    if (ANode->Level() <= 0)
        return false;
    const QString url = ExcludeTrailingUrlDelimiter(TrimBlanks(ANode->Url()));
    const QString root = ExcludeTrailingUrlDelimiter(TrimBlanks(FRootNode->Url()));
    return url.compare(root, Qt::CaseInsensitive) == 0 || IsIndexPageUrl(ANode->Url(), FHost);
}

bool TyaAnalysisHelper::IsOnStartSite(const QString &AUrl) const
{
    return FHost.isEmpty() || SiteOf(AUrl) == SiteOf(FRootNode->Url());
}

bool TyaAnalysisHelper::CanRead(TyaUrlNode *ANode)
{
    const TyaAnalysisInfo *info = FController->AnalysisInfo();
    const qint64 level = ANode->Level();
    const qint64 maxDepth = info->MaxDepth();
    const QString url = ANode->Url();
    if (level > maxDepth)
        return false;
    if (level == maxDepth) {
        // The last level is fetched only to learn the type of an address without extension.
        ANode->SetIsLast(true);
        if (url.endsWith(u'/') || !GetUrlFileExt(url).isEmpty())
            return false;
    }
    if (!TyaUrlInfo::IsHttpUrl(url) || GetUrlInfo()->IsFinalPage(url))
        return false;
    if (level > 0 && level < maxDepth) {
        const int limits = info->Limits();
        if ((limits == 1 || limits == 2) && TyaUrlInfo::IsFirstPage(url))
            return false;
        const QString root = TrimBlanks(FRootNode->Url());
        if (limits == 2 && !root.isEmpty() && !TrimBlanks(url).startsWith(root, Qt::CaseInsensitive))
            return false;
        if (limits == 1 && !IsOnStartSite(url))
            return false;
    }
    if (level == 0)
        return true;
    bool handled = true;
    FController->DoBeforeAnalysis(url, handled);
    return handled && !FTerminated;
}

void TyaAnalysisHelper::ReadNode(TyaUrlNode *ANode)
{
    TyaUrlThread *thread =
        FThreadManager->GetAvailableThread(int(FController->AnalysisInfo()->ThreadCount()), ANode);
    if (!thread) {
        QueueNode(ANode);
        return;
    }
    RemovePending(ANode);
    FReadedList.insert(UrlKey(ANode->Url()));
    TyaParsePlugInItem *item = nullptr;
    try {
        item = GetParsePlugInController()->GetParseItemByUrl(ANode->Url());
    } catch (const std::exception &AError) {
        // A plug-in that failed while loading is left out; the crawl goes on without it.
        qWarning("%s", AError.what());
    }
    ANode->SetParseItem(item);
    if (item)
        ANode->SetEncoding(item->Encoding());
    bool handled = true;
    FController->DoAnalysis(ANode->Url(), handled);
    thread->ReadNodeFlags();
    // Started even after a stop inside the handler: it then ends at once and frees itself.
    thread->Start();
}

void TyaAnalysisHelper::QueueNode(TyaUrlNode *ANode)
{
    ANode->SetNodeState(unsNone);
    if (!FPendingList.contains(ANode))
        FPendingList.prepend(ANode);
    FPendingUrls.insert(UrlKey(ANode->Url()));
}

void TyaAnalysisHelper::RemovePending(TyaUrlNode *ANode)
{
    if (FPendingList.removeOne(ANode))
        FPendingUrls.remove(UrlKey(ANode->Url()));
}

void TyaAnalysisHelper::PendingStep()
{
    // Oldest first. Handlers may change the list while a node is processed, so walk a copy
    // and skip what has left it meanwhile.
    const QList<TyaUrlNode *> pending = FPendingList;
    int free = int(FController->AnalysisInfo()->ThreadCount()) - FThreadManager->Count();
    for (qsizetype i = pending.size() - 1; i >= 0 && free > 0 && !FTerminated; --i) {
        TyaUrlNode *node = pending[i];
        if (!FPendingList.contains(node) || node->NodeState() != unsNone)
            continue;
        ProcessNode(node);
        --free;
    }
}

void TyaAnalysisHelper::ReportNode(TyaUrlNode *ANode, const QString &AContentType)
{
    const QString url = ANode->Url();
    if (!FController->AnalysisInfo()->CheckGetUrl(url, AContentType))
        return;
    const TyaUrlNode *parent = ANode->ParentUrlNode();
    const QString referer = parent ? parent->Url() : QString();
    const QString tagText = TagTextOf(ANode);
    if (FTerminated || TrimBlanks(url).isEmpty())
        return;
    FController->DoGetUrl(url, AContentType, referer, tagText);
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
    case 1: {
        const TyaUrlNode *node = ANode;
        for (int i = 0; i < info->TagLevel() && node; ++i)
            node = node->ParentUrlNode();
        return node && node != ANode ? node->Title() : QString();
    }
    case 2:
        for (const TyaUrlNode *node = ANode->ParentUrlNode(); node; node = node->ParentUrlNode()) {
            if (node->Level() == info->TagLevel())
                return node->Title();
        }
        return {};
    default:
        return {};
    }
}

void TyaAnalysisHelper::FinishNode(TyaUrlNode *ANode)
{
    ANode->SetNodeState(unsEnd);
    ANode->CheckFree();
    ScheduleFinishCheck();
}

void TyaAnalysisHelper::DoNodeError(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    FController->DoError(ANode->Url(), ANode->LastError());
    if (!FTerminated)
        FinishNode(ANode);
}

void TyaAnalysisHelper::ReceiveUrl(TyaUrlNode *ANode, const QString &AContentType, bool AEndNode)
{
    if (FTerminated)
        return;
    ReportNode(ANode, AContentType);
    if (AEndNode && !FTerminated)
        FinishNode(ANode);
}

void TyaAnalysisHelper::GetChildUrls(TyaUrlNode *ANode)
{
    if (FTerminated)
        return;
    if (ANode->UrlList().isEmpty()) {
        FinishNode(ANode);
        return;
    }
    // Links are resolved against the page they were found on, after its redirects.
    QString base = ANode->Url();
    if (TyaUrlInfo::IsFirstPage(base))
        base += u'/';
    for (const QString &entry : ANode->UrlList()) {
        auto *child = static_cast<TyaUrlNode *>(ANode->AddChild());
        QString url = TyaUrlParser::EntryUrl(entry);
        GetUrlInfo()->CheckUrl(url, base);
        child->SetUrl(url);
        if (entry.contains(TyaUrlParser::NameValueSeparator))
            child->SetTitle(GetUrlHelper()->GetUrlTagText(url, TyaUrlParser::EntryTitle(entry)));
        child->SetLevel(ANode->Level() + 1);
        ConnectNode(child);
    }
    ANode->SetChildUrls({});
    // Backwards: a child that ends at once is freed at once. The node itself cannot end
    // before its last unprocessed child, so it stays alive through the loop.
    for (int i = ANode->ChildCount() - 1; i >= 0 && !FTerminated; --i)
        ProcessNode(ANode->ChildUrlNode(i));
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
        const_cast<TyaAnalysisController *>(this)->FAnalysisInfo = GetAnalysisInfoClass();
    return FAnalysisInfo.get();
}

TyaAnalysisHelper *TyaAnalysisController::Helper() const
{
    if (!FHelper)
        const_cast<TyaAnalysisController *>(this)->FHelper =
            const_cast<TyaAnalysisController *>(this)->GetHelperClass();
    return FHelper.get();
}

QString TyaAnalysisController::LastErrorUrl() const
{
    return FLastErrorUrl;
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

void TyaAnalysisController::DoError(const QString &AUrl, const QString &AMessage)
{
    FLastErrorUrl = AUrl;
    FLastError = AMessage;
    if (OnError)
        OnError(this);
}

void TyaAnalysisController::DoAllFinished()
{
    if (OnAllFinished)
        OnAllFinished(this);
}

void TyaAnalysisController::DoGetUrl(const QString &AUrl, const QString &, const QString &AReferer,
                                     const QString &ATitle)
{
    const QString key = UrlKey(AUrl);
    if (AnalysisInfo()->IgnoreExistedUrl() && FUrlList.contains(key))
        return;
    FUrlList.insert(key);
    bool handled = false;
    if (OnGetUrlNotify)
        OnGetUrlNotify(AUrl, AReferer, ATitle, handled);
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

std::unique_ptr<TyaAnalysisInfo> TyaAnalysisController::GetAnalysisInfoClass() const
{
    return std::make_unique<TyaAnalysisInfo>();
}

std::unique_ptr<TyaAnalysisHelper> TyaAnalysisController::GetHelperClass()
{
    return std::make_unique<TyaAnalysisHelper>(this);
}
