#pragma once

#include <QString>
#include <QStringList>

#include "data/yPlugIns.h"

// Parse plug-ins: libraries in the plug-in folder that take over link extraction for the web
// sites they name. The library interface (see plugins/README.md), all exports extern "C":
//   const char *HandleUrls(void)       the site entries, one per line ("http://host[:port][/]")
//   int UrlIncludeTitle(void)          lowest byte not 0: every link line is URL, '\x10', title
//   int GetCodePage(void)              the code page of the sites' pages; 0 or less: none
//   const char *Parse(const char *AUrl, const char *AHtmlText)
//                                      the links of the page, one per line
// Texts are zero-terminated UTF-8 and stay owned by the plug-in; the host copies a returned text
// at once, on the calling thread. A missing export gives nothing (an empty text, false, 0).

// The title separator of link lines when UrlIncludeTitle is set.
inline constexpr QChar ParsePlugInTitleDelimiter = u'\x10';

// The lines of a text crossing the plug-in interface: split at CR, LF or CR LF; lines are not
// trimmed; a line break at the very end starts no further line.
QStringList PlugInTextLines(const QString &AText);

// One parse plug-in. Its site list, title flag and code page are read once, when the library is
// loaded, and do not change afterwards, so they are read from any thread without a lock.
class TyaParsePlugInItem : public TyaPlugInItem
{
public:
    explicit TyaParsePlugInItem(TyaPlugIns &ACollection);
    ~TyaParsePlugInItem() override;

    // The site entries, sorted without regard to case.
    const QStringList &UrlList() const;
    // The text at FText; no operation of the host sets it.
    QString Text() const;
    // The charset for the plug-in's code page, for TextCodec::Decode; empty when there is none.
    QString Encoding() const;
    bool UrlIncludeTitle() const;
    void SetUrlIncludeTitle(bool AValue);

    // The links the plug-in finds on the page, as returned, copied before returning. Empty when
    // the library is not loaded or has no "Parse" export. Takes no lock: called from several
    // parse workers at once. An exception escaping the plug-in comes out as a TyaPlugInError.
    QString Parse(const QString &AUrl, const QString &AHtmlText) const;

protected:
    void DoLoaded() override;

    const char *FText = nullptr;

private:
    using TyaParseProc = const char *(*)(const char *AUrl, const char *AHtmlText);

    QStringList FUrlList;
    bool FUrlIncludeTitle = false;
    int FCodePage = 0;
    // Looked up once at load, so that parse workers do not take the system loader's lock.
    TyaParseProc FParse = nullptr;
};

// Chooses the parse plug-in for a URL.
class TyaParsePlugInController : public TyaPlugInController
{
public:
    TyaParsePlugInController();
    ~TyaParsePlugInController() override;

    // The first plug-in in load order, not disabled, whose site list holds the URL's host as
    // "http://host[:port]", with or without a trailing "/"; the URL's own scheme does not matter.
    // Nothing when no plug-in names the site.
    TyaParsePlugInItem *GetParseItemByUrl(const QString &AUrl) const;

protected:
    TyaPlugInItemClass GetPlugInItemClass() const override;
};

// The program's one parse plug-in controller, made and loaded on the first call, from any
// thread; it lives to program end. An error raised by a plug-in while loading passes to that
// first caller; the plug-ins loaded before it stay, and the folder is not scanned again.
TyaParsePlugInController *GetParsePlugInController();
// A run without any parse plug-in: the controller GetParsePlugInController makes after this
// call loads none.
void TurnOffParsePlugIns();
