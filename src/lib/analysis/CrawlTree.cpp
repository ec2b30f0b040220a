#include "analysis/CrawlTree.h"

#include <utility>

#include "analysis/RenderedLinks.h"
#include "data/yUrlPlugIns.h"
#include "download/ImageProbe.h"
#include "download/yHTTP.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "html/LargestImage.h"
#include "html/PageDecoder.h"
#include "platform/ChromiumBrowser.h"
#include "platform/FreeMemory.h"
#include "platform/HttpClient.h"
#include "platform/NetError.h"
#include "platform/PageRender.h"
#include "platform/WorkerLane.h"

namespace {

// A page whose parse frees so much that the memory goes back to the system at once.
constexpr qsizetype kLargePageChars = 1024 * 1024;
// A page larger than this is parsed as far as it was read; no page may exhaust memory.
constexpr qsizetype kMaxPageBytes = 64 * 1024 * 1024;
// A body up to this size that is not wanted is read and dropped rather than cut off.
constexpr qint64 kDrainBytes = 256 * 1024;
// The images of a detail page read for their size.
constexpr int kMaxProbedImages = 8;
}

bool IsStylesheetKind(TyaUrlNodeKind AKind)
{
    return AKind == unkStylesheet || AKind == unkImportedStylesheet;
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
    ANode->FParentNode = FOwnerNode;
    ANode->FIndex = Count();
    FList.push_back(std::move(ANode));
}

std::unique_ptr<TyaNode> TyaNodeList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    std::unique_ptr<TyaNode> node = std::move(FList[AIndex]);
    FList.erase(FList.begin() + AIndex);
    node->FIndex = -1;
    for (int i = AIndex; i < Count(); ++i)
        FList[i]->FIndex = i;
    // Most children leave soon after their page's links are out, ended or gone to wait: the
    // room they took goes back, since a page may wait long for its last ones.
    if (FList.size() < FList.capacity() / 4)
        FList.shrink_to_fit();
    return node;
}

int TyaNodeList::IndexOf(const TyaNode *ANode) const
{
    const int index = ANode ? ANode->FIndex : -1;
    return index >= 0 && index < Count() && FList[index].get() == ANode ? index : -1;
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

QString TyaUrlNode::Reason() const
{
    return FReason;
}

void TyaUrlNode::SetReason(const QString &AValue)
{
    FReason = AValue;
}

TyaUrlNodeKind TyaUrlNode::Kind() const
{
    return FKind;
}

void TyaUrlNode::SetKind(TyaUrlNodeKind AValue)
{
    FKind = AValue;
}

bool TyaUrlNode::FullSize() const
{
    return FFullSize;
}

void TyaUrlNode::SetFullSize(bool AValue)
{
    FFullSize = AValue;
}

QString TyaUrlNode::Thumbnail() const
{
    return FSeldom ? FSeldom->Thumbnail : QString();
}

QString TyaUrlNode::ThumbnailReason() const
{
    return FSeldom ? FSeldom->ThumbnailReason : QString();
}

quint64 TyaUrlNode::ImagePixels() const
{
    return FSeldom ? FSeldom->ImagePixels : 0;
}

void TyaUrlNode::SetImagePixels(quint64 AValue)
{
    SeldomFields().ImagePixels = AValue;
}

void TyaUrlNode::SetThumbnail(const QString &AUrl, const QString &AReason)
{
    if (!FSeldom && AUrl.isEmpty())
        return;
    SeldomFields().Thumbnail = AUrl;
    SeldomFields().ThumbnailReason = AReason;
}

bool TyaUrlNode::WideLinkSearch() const
{
    return FWideLinkSearch;
}

void TyaUrlNode::SetWideLinkSearch(bool AValue)
{
    FWideLinkSearch = AValue;
}

const QStringList &TyaUrlNode::UrlList() const
{
    static const QStringList none;
    return FSeldom ? FSeldom->UrlList : none;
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

const TyaUrlError &TyaUrlNode::LastError() const
{
    static const TyaUrlError none;
    return FSeldom ? FSeldom->LastError : none;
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
    return FSeldom ? FSeldom->Encoding : QString();
}

void TyaUrlNode::SetEncoding(const QString &AValue)
{
    if (FSeldom || !AValue.isEmpty())
        SeldomFields().Encoding = AValue;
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

TyaUrlNode::Seldom &TyaUrlNode::SeldomFields()
{
    if (!FSeldom)
        FSeldom = std::make_unique<Seldom>();
    return *FSeldom;
}

void TyaUrlNode::UpdateNodeState()
{
    if (FAddingChildren || FWaitingChildren > 0)
        return;
    for (int i = 0; i < ChildCount(); ++i) {
        if (ChildUrlNode(i)->NodeState() != unsEnd)
            return;
    }
    SetNodeState(unsEnd);
}

void TyaUrlNode::SetEvents(const TyaUrlNodeEvents *AEvents)
{
    FEvents = AEvents;
}

void TyaUrlNode::DoError(const QString &AMessage)
{
    SeldomFields().LastError = {Url(), AMessage};
    if (FEvents && FEvents->OnError)
        FEvents->OnError(this);
}

void TyaUrlNode::DoReceiveUrl(const QString &AContentType, bool AEndNode, int AStatusCode)
{
    FContentType = AContentType;
    FEndNode = AEndNode;
    if (FEvents && FEvents->OnReceiveUrl)
        FEvents->OnReceiveUrl(this, AContentType, AEndNode, AStatusCode);
}

QStringList TyaUrlNode::TakeUrlList()
{
    return FSeldom ? std::exchange(FSeldom->UrlList, QStringList()) : QStringList();
}

void TyaUrlNode::SetAddingChildren(bool AValue)
{
    FAddingChildren = AValue;
}

void TyaUrlNode::SetChildUrls(const QStringList &AList)
{
    if (FSeldom || !AList.isEmpty())
        SeldomFields().UrlList = AList;
}

void TyaUrlNode::ParseData(const QString &AText, std::shared_ptr<const RenderedPage> ARendered)
{
    SetChildUrls({});
    auto *thread = new TyaParseThread(this, AText, std::move(ARendered));
    FParseThread = thread;
    thread->Start();
}

void TyaUrlNode::ParseEnded()
{
    FParseThread = nullptr;
    if (FEvents && FEvents->OnGetChildUrls)
        FEvents->OnGetChildUrls(this);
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
    if (FDestroying || FNodeState != unsEnd || ChildCount() > 0 || FWaitingChildren > 0 || FParseThread
        || FUrlThread)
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

bool TyaUrlNode::IsPlainLink() const
{
    return FKind == unkPage && !FSeldom && ChildCount() == 0 && FWaitingChildren == 0 && !FParseThread
           && !FUrlThread && !FParseItem && FContentType.isEmpty() && ParentUrlNode();
}

void TyaUrlNode::ParkChild(TyaUrlNode *AChild)
{
    const int index = FChildNodes.IndexOf(AChild);
    if (index < 0)
        return;
    ++FWaitingChildren;
    FChildNodes.Delete(index).reset();
}

TyaUrlNode *TyaUrlNode::ReturnWaitingChild()
{
    // Added before the count drops, so the node is never seen without the child.
    auto *child = static_cast<TyaUrlNode *>(AddChild());
    --FWaitingChildren;
    return child;
}

void TyaUrlNode::DropWaitingChild()
{
    --FWaitingChildren;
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
    // Pages are read, not saved: they may come compressed.
    http->SetAcceptCompressed(true);
    http->SetAbortFlag(TerminatedFlag());
    http->SetTimeLimit(kPageTimeLimitInReadTimeOuts * ReadTimeOut());
    http->OnRedirect = [this](const QString &ATarget) { return OnRedirect(ATarget); };
    const bool failed = !RunCatching([this] { DoExecute(); });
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
        FProbe = ANode->Kind() == unkImageProbe;
        // A detail page gives its largest image from its text alone.
        if (ANode->Kind() == unkDetailPage || FProbe)
            FBrowser.reset();
    });
}

void TyaUrlThread::DoExecute()
{
    FGetData = true;
    if (Terminated())
        return;
    if (FProbe) {
        ProbeStep();
        FEndNode = true;
        FDeliver = true;
        return;
    }
    auto *http = static_cast<HttpClient *>(FTCPClient.get());
    bool headAnswered = false;
    try {
        http->Head(FUrl);
        const HttpResponse &head = http->Response();
        headAnswered = IsHttpSuccess(head.StatusLine, head.Code) && !head.ContentType.isEmpty();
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
    FStatusCode = http->Response().Code;
    if (!FEndNode && !FIsLast && FBrowser)
        RenderStep();
    // Handed over with the end notification (DeliverResult): the worker need not wait for it.
    FDeliver = true;
}

void TyaUrlThread::DeliverResult()
{
    if (!FDeliver || Terminated() || !FNode)
        return;
    if (FProbe)
        FNode->SetImagePixels(FImagePixels);
    FNode->DoReceiveUrl(FContentType, FIsLast || FEndNode, FStatusCode);
    if (!FIsLast && !FEndNode && !Terminated() && FNode)
        FNode->ParseData(std::exchange(FData, QString()), FRendered);
}

void TyaUrlThread::SetBrowser(std::shared_ptr<ChromiumBrowser> ABrowser)
{
    FBrowser = std::move(ABrowser);
}

TyaUrlError TyaUrlThread::RenderFailure() const
{
    return {FUrl, Terminated() ? QString() : FRenderFailure};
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
    if (!IsHttpSuccess(response.StatusLine, response.Code))
        return false;
    FContentType = response.MediaType();
    if (!IsTextContentType(response.ContentType))
        return false;
    FData = DecodePage(bytes, FEncoding, response.Charset());
    return true;
}

void TyaUrlThread::ProbeStep()
{
    auto *http = static_cast<HttpClient *>(FTCPClient.get());
    const TyaImageSize size = ProbeImageSize(*http, FUrl);
    FContentType = http->Response().MediaType();
    FImagePixels = size.Pixels();
}

void TyaUrlThread::RenderStep()
{
    // Only documents a browser builds: plain text or a style sheet runs no scripts.
    if (FContentType != u"text/html" && FContentType != u"application/xhtml+xml")
        return;
    try {
        FRendered = std::make_shared<const RenderedPage>(
            RenderPage(*FBrowser, FUrl, FCookies.get(), FReadTimeOut, TerminatedFlag()));
    } catch (const BrowserError &AError) {
        FRenderFailure = QStringLiteral("cannot render the page: ") + QString::fromUtf8(AError.what());
    }
}

bool TyaUrlThread::OnRedirect(const QString &ATarget)
{
    FUrl = ATarget;
    bool follow = true;
    SynchronizeWith(FNode, [&](TyaUrlNode *ANode) {
        ANode->SetUrl(ATarget);
        if (!IsStylesheetKind(ANode->Kind()) && ANode->Kind() != unkImageProbe
            && GetUrlInfo()->IsFinalPage(ATarget)) {
            // A page (a thumbnail's detail page too) that redirects to a file is reported under
            // the file's URL, unread; a stylesheet is read wherever it moved.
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
    : FLane(std::make_shared<WorkerLane>(1))
    , FSelf(std::make_shared<TyaUrlThreadManager *>(this))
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

void TyaUrlThreadManager::SetCookies(std::shared_ptr<CookieStore> AStore)
{
    FCookies = std::move(AStore);
}

void TyaUrlThreadManager::SetFetchCount(int AValue)
{
    FLane->SetMaxRunning(AValue);
}

void TyaUrlThreadManager::SetBrowser(std::shared_ptr<ChromiumBrowser> ABrowser)
{
    CloseBrowser();
    FBrowser = std::move(ABrowser);
}

void TyaUrlThreadManager::CloseBrowser()
{
    // Threads still rendering hold it too: closed, it fails them at once.
    if (FBrowser)
        FBrowser->Close();
    FBrowser.reset();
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
    thread->SetCookies(FCookies);
    thread->SetBrowser(FBrowser);
    thread->SetLane(FLane);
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
    if (const TyaUrlError failure = AThread->RenderFailure(); !failure.Message.isEmpty() && OnRenderFailed)
        OnRenderFailed(failure);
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

TyaParseThread::TyaParseThread(TyaUrlNode *ANode, const QString &ADocText,
                               std::shared_ptr<const RenderedPage> ARendered)
    : FNode(ANode)
    , FParser(std::make_unique<TyaUrlParser>())
    , FDocText(ADocText)
    , FRendered(std::move(ARendered))
    , FUrl(ANode->Url())
    , FParseItem(ANode->ParseItem())
    , FKind(ANode->Kind())
{
    FParser->SetWideLinkSearch(ANode->WideLinkSearch());
    FParser->SetFullSize(ANode->FullSize());
    // Only the sizes of a detail page's images are compared.
    FParser->SetDeclaredSizes(FKind == unkDetailPage);
    // Files are listed and named in the order their links stand in the page.
    FParser->SetPageOrder(true);
    FParser->SetPageUrl(FUrl);
    SetFreeOnTerminate(true);
    // The links are handed over with the end notification, on the main thread: one hand-over
    // per page instead of a synchronised call followed by the notification.
    OnTerminate = [](WorkerThread *AThread) {
        auto *thread = static_cast<TyaParseThread *>(AThread);
        TyaUrlNode *node = thread->FNode;
        if (!node)
            return;
        // Handed over, not shared: the node frees each link as it makes it a child.
        if (!thread->Terminated())
            node->SetChildUrls(std::exchange(thread->FResult, QStringList()));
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
    const bool large = FDocText.size() >= kLargePageChars;
    try {
        DoParse();
    } catch (const std::exception &AError) {
        FResult.clear();
        FErrMsg = ExceptionText(AError);
        DoError();
    }
    // Only the links are handed over; the page text and the parser's working lists are many
    // times their size on a large page, and the thread lives on until the main thread has made
    // a node of every link.
    FParser.reset();
    FDocText = QString();
    FRendered.reset();
    if (large)
        ReleaseFreeMemory();
}

void TyaParseThread::DoParse()
{
    if (IsStylesheetKind(FKind)) {
        FParser->ParseStylesheet(FDocText, FKind == unkStylesheet);
        FResult = FParser->ResultList();
        return;
    }
    if (FKind == unkDetailPage) {
        // Not followed further: its largest image is all it gives.
        FParser->ParseString(FDocText);
        // Images the markup gives no size are all handed on, for their headers to decide.
        FResult = UnsizedImageEntries(FParser->ResultList(), kMaxProbedImages);
        if (FResult.size() > 1)
            return;
        const QString largest = LargestImageEntry(FParser->ResultList());
        FResult = largest.isEmpty() ? QStringList() : QStringList{largest};
        return;
    }
    ParseText();
    if (FRendered)
        FResult = AddRenderedLinks(FResult, FUrl, *FRendered, FParser->WideLinkSearch(), FParser->FullSize());
}

void TyaParseThread::ParseText()
{
    if (!FParseItem) {
        FParser->ParseTakenString(std::exchange(FDocText, QString()));
        FResult = FParser->ResultList();
        return;
    }
    // A plug-in's lines, in its order and without repeats by the link extractor's own rules.
    TUrlResultSet lines;
    for (const QString &line : PlugInTextLines(FParseItem->Parse(FUrl, FDocText))) {
        if (!line.isEmpty())
            lines.Add(TyaUrlParser::EntryUrl(line), TyaUrlParser::EntryTitle(line), TyaUrlParser::EntryReason(line),
                      false, !line.contains(TyaUrlParser::NameValueSeparator));
    }
    FResult = lines.PageOrderTexts();
}

void TyaParseThread::DoError()
{
    SynchronizeWith(FNode, [this](TyaUrlNode *ANode) { ANode->DoError(FErrMsg); });
}
