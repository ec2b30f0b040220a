#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/StatesAndPools.h"
#include "foundation/NetworkThread.h"
#include "html/LinkExtractor.h"

class QTimer;
class TyaFileTypes;
class TyaParsePlugInItem;
class TyaNode;
class TyaUrlNode;
class TyaUrlThread;
class TyaParseThread;
class TyaAnalysisController;

// The children of one node; owns them.
class TyaNodeList
{
public:
    explicit TyaNodeList(TyaNode *AOwnerNode);
    ~TyaNodeList();

    int Count() const;
    TyaNode *Item(int AIndex) const;
    void Add(std::unique_ptr<TyaNode> ANode);
    // Removes the node at AIndex and hands it back; the list no longer owns it.
    std::unique_ptr<TyaNode> Delete(int AIndex);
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
    int FLevel = -1;
    int FNodeType = -1;
    TyaNode *FParentNode = nullptr;
};

enum TyaUrlNodeState : std::uint8_t {
    unsNone,  // created or waiting for a worker
    unsStart, // being processed or fetched, or waiting for its children
    unsEnd,   // finished with its whole subtree
};

using TyaOnNodeReceiveUrlEvent = std::function<void(TyaUrlNode *ANode, const QString &AContentType, bool AEndNode)>;
using TyaOnNodeGetChildUrlsEvent = std::function<void(TyaUrlNode *ANode)>;
using TyaOnNodeErrorEvent = std::function<void(TyaUrlNode *ANode)>;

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
    const QStringList &UrlList() const;
    TyaUrlNodeState NodeState() const;
    // A new state also lets the parent see whether all its children have ended.
    void SetNodeState(TyaUrlNodeState AValue);
    QString LastError() const;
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

    TyaOnNodeErrorEvent OnError;
    TyaOnNodeReceiveUrlEvent OnReceiveUrl;
    TyaOnNodeGetChildUrlsEvent OnGetChildUrls;

    void UpdateNodeState();
    virtual void DoError(const QString &AMessage);
    void DoReceiveUrl(const QString &AContentType, bool AEndNode);
    void SetChildUrls(const QStringList &AList);
    // Parses the page text on a parse worker; OnGetChildUrls follows when it has ended.
    virtual void ParseData(const QString &AText);
    // Tells the parse workers of this subtree to stop and forgets them.
    void Terminate();
    // Asks the parent to free this node once it has ended with its subtree and no worker
    // serves it.
    void CheckFree();
    void FreeNode(TyaNode *ANode);

protected:
    std::unique_ptr<TyaNode> GetNodeClass() const override;

private:
    friend class TyaParseThread;
    void ParseEnded();

    TyaUrlNodeState FNodeState = unsNone;
    QString FLastError;
    QStringList FUrlList;
    QString FContentType;
    bool FDestroying = false;
    bool FEndNode = false;
    TyaParseThread *FParseThread = nullptr;
    TyaThread *FUrlThread = nullptr;
    QString FTitle;
    TyaParsePlugInItem *FParseItem = nullptr;
    QString FEncoding;
    bool FIsLast = false;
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
    virtual void ReadNodeFlags();
    // Main thread, once the run ended: the content type and page text to the node, unless
    // the thread was told to stop or lost its node.
    void DeliverResult();

protected:
    TyaTCPClientClass GetTCPClientClass() const override;
    void Execute() override;
    virtual void DoExecute();
    virtual void DoError();

private:
    bool GetStep();
    bool OnRedirect(const QString &ATarget);

    TyaUrlNode *FNode;
    QString FUrl;
    bool FGetData = false;
    bool FEndNode = false;
    QString FData;
    QString FContentType;
    QString FEncoding;
    bool FIsLast = false;
    bool FDeliver = false;
};

// The bounded pool of fetch threads.
class TyaUrlThreadManager : public TyaObjectManager
{
public:
    TyaUrlThreadManager();
    ~TyaUrlThreadManager() override;

    int ReadTimeOut() const;
    void SetReadTimeOut(int AValue);
    TyaUrlThread *GetAvailableThread(int AMaxCount, TyaUrlNode *ANode);

    // Runs on the main thread after a fetch thread ended and its node was looked after.
    std::function<void()> OnThreadEnded;

protected:
    QObject *CreateObject(void *AOwner) override;
    void TerminateObjects() override;

private:
    void ThreadEnded(TyaUrlThread *AThread);

    int FReadTimeOut = 60000;
    // Expires with the pool, so end notifications of threads that outlive it go nowhere.
    std::shared_ptr<TyaUrlThreadManager *> FSelf;
};

// Turns one page text into its node's child links, with a parse plug-in or the link extractor.
class TyaParseThread : public WorkerThread
{
    Q_OBJECT

public:
    TyaParseThread(TyaUrlNode *ANode, const QString &ADocText);
    ~TyaParseThread() override;

    void DetachNode();

protected:
    void Execute() override;
    virtual void DoParse();
    virtual void DoError();

private:
    TyaUrlNode *FNode;
    std::unique_ptr<TyaUrlParser> FParser;
    QString FDocText;
    QString FErrMsg;
    QString FUrl;
    TyaParsePlugInItem *FParseItem;
    QStringList FResult;
};

// The settings of a crawl.
class TyaAnalysisInfo
{
public:
    TyaAnalysisInfo();
    TyaAnalysisInfo(const TyaAnalysisInfo &) = delete;
    TyaAnalysisInfo &operator=(const TyaAnalysisInfo &) = delete;
    virtual ~TyaAnalysisInfo();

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

    // Whether a URL with this content type (empty when unknown) is a wanted file.
    bool CheckGetUrl(const QString &AUrl, const QString &AContentType) const;

protected:
    virtual bool GetIgnoreExistedUrl() const;
    // Keeps the custom content-type table equal to the wanted set.
    virtual void UpdateContentTypes();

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
};

// The crawl engine: keeps the tree, decides what to report, fetch and parse, queues what
// cannot start at once and notices the end. Everything here runs on the main thread.
class TyaAnalysisHelper
{
public:
    explicit TyaAnalysisHelper(TyaAnalysisController *AController);
    TyaAnalysisHelper(const TyaAnalysisHelper &) = delete;
    TyaAnalysisHelper &operator=(const TyaAnalysisHelper &) = delete;
    virtual ~TyaAnalysisHelper();

    int ReadedCount() const;
    int PendingCount() const;
    QString Host() const;
    TyaUrlNode *RootNode() const;

    void Reset();
    void Read(const QString &AUrl, bool AAutoMode);
    void AddUrl(const QString &AUrl);
    void Terminate();

protected:
    virtual void ReadNode(TyaUrlNode *ANode);
    virtual void ProcessNode(TyaUrlNode *ANode);
    virtual bool CanRead(TyaUrlNode *ANode);
    virtual void SetHost(const QString &AUrl);
    virtual void DoNodeError(TyaUrlNode *ANode);

private:
    void ConnectNode(TyaUrlNode *ANode);
    void ReportNode(TyaUrlNode *ANode, const QString &AContentType);
    QString TagTextOf(TyaUrlNode *ANode) const;
    void FinishNode(TyaUrlNode *ANode);
    void QueueNode(TyaUrlNode *ANode);
    void RemovePending(TyaUrlNode *ANode);
    bool IsStartPageAgain(TyaUrlNode *ANode) const;
    bool IsOnStartSite(const QString &AUrl) const;
    void PendingStep();
    void ReceiveUrl(TyaUrlNode *ANode, const QString &AContentType, bool AEndNode);
    void GetChildUrls(TyaUrlNode *ANode);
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
    std::unique_ptr<TyaUrlNode> FRootNode;
    std::unique_ptr<QTimer> FTimer;
    QSet<QString> FReadedList;
    QList<TyaUrlNode *> FPendingList;
    QSet<QString> FPendingUrls;
    std::unique_ptr<TyaUrlThreadManager> FThreadManager;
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

    void Prepare();
    void Start(const QString &AUrl, bool AAutoMode = true);
    void AddUrl(const QString &AUrl);
    void Stop();

    std::function<void(TyaAnalysisController *)> OnAllFinished;
    TyaOnUrlNotifyEvent OnAnalysis;
    TyaOnUrlNotifyEvent OnBeforeAnalysis;
    TyaOnGetUrlNotifyEvent OnGetUrlNotify;
    std::function<void(TyaAnalysisController *)> OnError;

    virtual void DoError(const QString &AUrl, const QString &AMessage);
    virtual void DoAllFinished();
    virtual void DoGetUrl(const QString &AUrl, const QString &AContentType, const QString &AReferer,
                          const QString &ATitle);
    virtual void DoAnalysis(const QString &AUrl, bool &AHandled);
    virtual void DoBeforeAnalysis(const QString &AUrl, bool &AHandled);

protected:
    virtual std::unique_ptr<TyaAnalysisInfo> GetAnalysisInfoClass() const;
    virtual std::unique_ptr<TyaAnalysisHelper> GetHelperClass();

private:
    std::unique_ptr<TyaAnalysisInfo> FAnalysisInfo;
    QSet<QString> FUrlList;
    std::unique_ptr<TyaAnalysisHelper> FHelper;
    QString FLastErrorUrl;
};
