#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/NetworkThread.h"
#include "foundation/StatesAndPools.h"
#include "html/LinkExtractor.h"

// A page request taking more read time-outs than this in all is given up, however steadily its
// bytes come: a page that never ends would hold its worker for good.
constexpr int kPageTimeLimitInReadTimeOuts = 10;

class ChromiumBrowser;
struct RenderedPage;
class TyaParsePlugInItem;
class TyaNode;
class TyaUrlNode;
class TyaParseThread;

// The children of one node; owns them.
class TyaNodeList
{
public:
    explicit TyaNodeList(TyaNode *AOwnerNode);
    ~TyaNodeList();

    int Count() const;
    TyaNode *Item(int AIndex) const;
    // Takes the node as a child of the list's owner.
    void Add(std::unique_ptr<TyaNode> ANode);
    // Removes the node at AIndex and hands it back; the list no longer owns it.
    std::unique_ptr<TyaNode> Delete(int AIndex);
    // The node's stored position, checked: constant time, however many children a page has.
    int IndexOf(const TyaNode *ANode) const;
    // Frees every node, from the last to the first.
    void Clear();

private:
    TyaNode *FOwnerNode;
    std::vector<std::unique_ptr<TyaNode>> FList;
};

// A node of the crawl tree: a node's children are the links found on its page.
class TyaNode
{
public:
    TyaNode();
    TyaNode(const TyaNode &) = delete;
    TyaNode &operator=(const TyaNode &) = delete;
    virtual ~TyaNode();

    int ChildCount() const;
    TyaNode *ChildNode(int AIndex) const;
    TyaNode *ParentNode() const;
    QString NodeValue() const;
    void SetNodeValue(const QString &AValue);
    int Level() const;
    void SetLevel(int AValue);
    int NodeType() const;

    // Creates a child of the class GetNodeClass gives, appends it and returns it.
    TyaNode *AddChild();
    void Clear();

protected:
    // Makes a new child node; URL nodes make URL nodes.
    virtual std::unique_ptr<TyaNode> GetNodeClass() const;

    TyaNodeList FChildNodes;
    QString FNodeValue;
    TyaNode *FParentNode = nullptr;
    int FLevel = -1;
    int FNodeType = -1;

private:
    friend class TyaNodeList;
    // The node's position in its parent's child list, kept by that list.
    int FIndex = -1;
};

enum TyaUrlNodeState : std::uint8_t {
    unsNone,  // created or waiting for a worker
    unsStart, // being processed or fetched, or waiting for its children
    unsEnd,   // finished with its whole subtree
};

// What a node's URL is read as.
enum TyaUrlNodeKind : std::uint8_t {
    unkPage,               // a page to follow, or a file
    unkStylesheet,         // a stylesheet of its parent's page, read for its links and @imports
    unkImportedStylesheet, // a stylesheet another one imports, read for its links alone
    unkDetailPage,         // the page a thumbnail links to, read for its largest image alone
    unkImageProbe,         // an image of a detail page that declares no sizes, read for its pixel size alone
};

// A stylesheet of a page, imported or not.
bool IsStylesheetKind(TyaUrlNodeKind AKind);

// AStatusCode: the HTTP status of the answer that told the content type.
using TyaOnNodeReceiveUrlEvent =
    std::function<void(TyaUrlNode *ANode, const QString &AContentType, bool AEndNode, int AStatusCode)>;
using TyaOnNodeGetChildUrlsEvent = std::function<void(TyaUrlNode *ANode)>;
using TyaOnNodeErrorEvent = std::function<void(TyaUrlNode *ANode)>;

// What the crawl engine does with what the workers of its nodes bring. One set serves every
// node of a crawl, which may hold tens of thousands at once.
struct TyaUrlNodeEvents {
    TyaOnNodeErrorEvent OnError;
    TyaOnNodeReceiveUrlEvent OnReceiveUrl;
    TyaOnNodeGetChildUrlsEvent OnGetChildUrls;
};

// A URL of the crawl. Runs on the main thread only; its workers reach it through
// synchronised calls, and a node being freed cuts its workers off first.
class TyaUrlNode : public TyaNode
{
public:
    TyaUrlNode();
    ~TyaUrlNode() override;

    TyaUrlNode *ParentUrlNode() const;
    TyaUrlNode *ChildUrlNode(int AIndex) const;
    QString Url() const;
    void SetUrl(const QString &AValue);
    QString Title() const;
    void SetTitle(const QString &AValue);
    // Why the link was taken from its parent's page ("img srcset 1600w"); empty when not told.
    QString Reason() const;
    void SetReason(const QString &AValue);
    // Default unkPage.
    TyaUrlNodeKind Kind() const;
    void SetKind(TyaUrlNodeKind AValue);
    // The page's links are searched the wider way (TyaUrlParser::WideLinkSearch).
    bool WideLinkSearch() const;
    void SetWideLinkSearch(bool AValue);
    // Thumbnails on the page give way to their full size (TyaUrlParser::FullSize).
    bool FullSize() const;
    void SetFullSize(bool AValue);
    // The thumbnail this link stands for (TyaUrlParser::EntryThumbnail) and why it would have
    // been taken; empty when it stands for none.
    QString Thumbnail() const;
    QString ThumbnailReason() const;
    void SetThumbnail(const QString &AUrl, const QString &AReason);
    // An image probe's size in pixels as its first bytes told it; 0 when they did not.
    quint64 ImagePixels() const;
    void SetImagePixels(quint64 AValue);
    const QStringList &UrlList() const;
    // Hands the links over; the node keeps none.
    QStringList TakeUrlList();
    // While set, children that end do not end the node: its links are being made children.
    void SetAddingChildren(bool AValue);
    TyaUrlNodeState NodeState() const;
    // A new state also lets the parent see whether all its children have ended.
    void SetNodeState(TyaUrlNodeState AValue);
    const TyaUrlError &LastError() const;
    bool IsLast() const;
    void SetIsLast(bool AValue);
    TyaParsePlugInItem *ParseItem() const;
    void SetParseItem(TyaParsePlugInItem *AValue);
    // The charset of the page text; empty means the page decides (UTF-8 by default).
    QString Encoding() const;
    void SetEncoding(const QString &AValue);
    TyaThread *UrlThread() const;
    void SetUrlThread(TyaThread *AValue);
    QString ContentType() const;

    // The events the node raises; not owned, they outlive the node. None raises nothing.
    void SetEvents(const TyaUrlNodeEvents *AEvents);

    void UpdateNodeState();
    void DoError(const QString &AMessage);
    void DoReceiveUrl(const QString &AContentType, bool AEndNode, int AStatusCode);
    void SetChildUrls(const QStringList &AList);
    // Parses the page text on a parse worker, with what its rendering added when it was
    // rendered; OnGetChildUrls follows when it has ended.
    void ParseData(const QString &AText, std::shared_ptr<const RenderedPage> ARendered);
    // Tells the parse workers of this subtree to stop and forgets them.
    void Terminate();
    // Asks the parent to free this node once it has ended with its subtree and no worker
    // serves it.
    void CheckFree();
    void FreeNode(TyaNode *ANode);
    // Whether the node holds no more than a waiting page keeps of it (TyaWaitingPage): a link
    // of a page, read as a page, with no thumbnail, worker, error or children of its own.
    bool IsPlainLink() const;
    // Frees the child, which waits for a fetch outside the tree from now on; until it comes
    // back (ReturnWaitingChild) the node neither ends nor goes.
    void ParkChild(TyaUrlNode *AChild);
    // A child that waited outside the tree, as a new node at the end of the children.
    TyaUrlNode *ReturnWaitingChild();
    // A child that waited outside the tree will not come back: the run stopped.
    void DropWaitingChild();

protected:
    std::unique_ptr<TyaNode> GetNodeClass() const override;

private:
    friend class TyaParseThread;
    void ParseEnded();

    // What most nodes never set, made on first need: a crawl holds tens of thousands of nodes.
    struct Seldom
    {
        TyaUrlError LastError;
        QStringList UrlList;
        QString Encoding;
        QString Thumbnail;
        QString ThumbnailReason;
        quint64 ImagePixels = 0;
    };
    Seldom &SeldomFields();

    TyaUrlNodeState FNodeState = unsNone;
    TyaUrlNodeKind FKind = unkPage;
    bool FDestroying = false;
    bool FEndNode = false;
    bool FWideLinkSearch = true;
    bool FFullSize = false;
    bool FIsLast = false;
    bool FAddingChildren = false;
    // Children parked outside the tree while they wait for a fetch.
    int FWaitingChildren = 0;
    std::unique_ptr<Seldom> FSeldom;
    QString FContentType;
    QString FTitle;
    QString FReason;
    TyaParseThread *FParseThread = nullptr;
    TyaThread *FUrlThread = nullptr;
    TyaParsePlugInItem *FParseItem = nullptr;
    const TyaUrlNodeEvents *FEvents = nullptr;
};

// Fetches one node's URL: HEAD, then GET, and hands the content type and page text over.
class TyaUrlThread : public TyaThread
{
    Q_OBJECT

public:
    explicit TyaUrlThread(TyaUrlNode *ANode);

    TyaUrlNode *Node() const;
    // Cuts the thread off from a node that is being freed.
    void DetachNode();
    // Copies the node's last-level flag and charset; the engine calls it before the start.
    void ReadNodeFlags();
    // Main thread, once the run ended: the content type and page text to the node, unless
    // the thread was told to stop or lost its node.
    void DeliverResult();
    // The browser that renders the pages the thread reads; set before the start. None renders
    // nothing.
    void SetBrowser(std::shared_ptr<ChromiumBrowser> ABrowser);
    // Why the page read could not be rendered (its fetched text still counts); an empty
    // message when it was, or was not to be.
    TyaUrlError RenderFailure() const;

protected:
    TyaTCPClientClass GetTCPClientClass() const override;
    void Execute() override;
    void DoExecute();
    void DoError();

private:
    bool GetStep();
    void ProbeStep();
    void RenderStep();
    bool OnRedirect(const QString &ATarget);

    TyaUrlNode *FNode;
    QString FUrl;
    bool FGetData = false;
    bool FEndNode = false;
    QString FData;
    QString FContentType;
    int FStatusCode = 0;
    QString FEncoding;
    bool FIsLast = false;
    bool FProbe = false;
    quint64 FImagePixels = 0;
    bool FDeliver = false;
    std::shared_ptr<ChromiumBrowser> FBrowser;
    std::shared_ptr<const RenderedPage> FRendered;
    QString FRenderFailure;
};

// The bounded pool of fetch threads.
class TyaUrlThreadManager : public TyaObjectManager
{
public:
    TyaUrlThreadManager();
    ~TyaUrlThreadManager() override;

    int ReadTimeOut() const;
    void SetReadTimeOut(int AValue);
    // The cookie store the fetch threads made from now on share.
    void SetCookies(std::shared_ptr<CookieStore> AStore);
    // Pages fetched at once. The threads handed out beyond that wait started, each to run
    // on a fetch thread as soon as that ends its page.
    void SetFetchCount(int AValue);
    // The browser the fetch threads made from now on render their pages in, or none; a
    // browser set before is closed.
    void SetBrowser(std::shared_ptr<ChromiumBrowser> ABrowser);
    // Ends the browser, if any, with everything it runs: the crawl is over.
    void CloseBrowser();
    TyaUrlThread *GetAvailableThread(int AMaxCount, TyaUrlNode *ANode);

    // Runs on the main thread after a fetch thread ended and its node was looked after.
    std::function<void()> OnThreadEnded;
    // A page was read but could not be rendered; main thread.
    std::function<void(const TyaUrlError &AFailure)> OnRenderFailed;

protected:
    QObject *CreateObject(void *AOwner) override;
    void TerminateObjects() override;

private:
    void ThreadEnded(TyaUrlThread *AThread);

    int FReadTimeOut = 60000;
    std::shared_ptr<CookieStore> FCookies;
    std::shared_ptr<ChromiumBrowser> FBrowser;
    std::shared_ptr<WorkerLane> FLane;
    // Expires with the pool, so end notifications of threads that outlive it go nowhere.
    std::shared_ptr<TyaUrlThreadManager *> FSelf;
};

// Turns one page text into its node's child links, with a parse plug-in or the link extractor.
class TyaParseThread : public WorkerThread
{
    Q_OBJECT

public:
    // ARendered, when set, adds the links only the rendered page has.
    TyaParseThread(TyaUrlNode *ANode, const QString &ADocText, std::shared_ptr<const RenderedPage> ARendered);
    ~TyaParseThread() override;

    void DetachNode();

protected:
    void Execute() override;
    void DoParse();
    void DoError();

private:
    // The links of the fetched text, by the page's parse plug-in or the link extractor.
    void ParseText();

    TyaUrlNode *FNode;
    std::unique_ptr<TyaUrlParser> FParser;
    QString FDocText;
    std::shared_ptr<const RenderedPage> FRendered;
    QString FErrMsg;
    QString FUrl;
    TyaParsePlugInItem *FParseItem;
    TyaUrlNodeKind FKind;
    QStringList FResult;
};
