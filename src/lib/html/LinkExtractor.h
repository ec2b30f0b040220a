#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "html/UrlResultSet.h"
#include "foundation/StatesAndPools.h"

class THtmlReader;

// Turns one HTML page into the links it holds, each with the title the page gives it: the
// values of the link attributes of every start tag and the quoted absolute URLs of script
// text, without non-links and duplicates, sorted. Relative links stay as they are.
// A parser serves one page: the state of the tag being read is not reset between parses.
class TyaUrlParser
{
public:
    // Between the URL and the title of a result entry: "name" is the URL, "value" the title.
    static constexpr QChar NameValueSeparator = TUrlResultSet::NameValueSeparator;

    TyaUrlParser();
    TyaUrlParser(const TyaUrlParser &) = delete;
    TyaUrlParser &operator=(const TyaUrlParser &) = delete;
    virtual ~TyaUrlParser();

    // Parses AText, or the current DocText when AText is empty. The result is in ResultList
    // afterwards; read or copy it before the next parse.
    void ParseString(const QString &AText);

    QString DocText() const;
    void SetDocText(const QString &AValue);
    // Entries hold the URL alone. Default false.
    bool UrlOnly() const;
    void SetUrlOnly(bool AValue);
    // One entry per URL, compared without regard to case. Default true.
    bool Uniqued() const;
    void SetUniqued(bool AValue);
    // URL, NameValueSeparator, title (possibly empty); the URL alone with UrlOnly. Sorted
    // ascending by a case-insensitive, locale-aware comparison, one entry per string equal
    // without regard to case.
    const QStringList &ResultList() const;

    // The two halves of a result entry, split at its first NameValueSeparator (an entry
    // without one is all URL).
    static QString EntryUrl(const QString &AEntry);
    static QString EntryTitle(const QString &AEntry);

    // Asked for every link that passed the filters; setting AHandled drops the link.
    TyaOnGetUrlNotifyEvent OnUrlNotify;

protected:
    // The current attribute names a link: "href", "src" or "real_src".
    virtual bool IsUrlAttribute() const;
    // Takes a quoted string from script text as a link when it is an absolute URL.
    virtual bool CheckScriptUrl(QStringView AText);
    // Finds the quoted strings of one script statement.
    virtual void ParseScriptStatement(QStringView AStatement);
    // Splits a script text into statements.
    virtual void ParseScript(QStringView AText);
    virtual void DoTextNode(THtmlReader *ASender);
    // Filters one link and stores it.
    virtual void AddResultUrl(QStringView AUrl, QStringView ATitle);

    QString FAttrName;
    bool FUniqued = true;
    QStringList FResultList;
    QString FUrl;
    QStringList FGetUrlList;
    QString FTitle;
    bool FUrlOnly = false;
    QString FDocText;
    QString FElementName;

private:
    void DoAttributeStart(THtmlReader *ASender);
    void DoAttributeEnd(THtmlReader *ASender);
    void DoElementStart(THtmlReader *ASender);
    void DoElementEnd(THtmlReader *ASender);
    void DoEndElement(THtmlReader *ASender);
    void ResetTagState();

    // The links collected while a page is read; ParseString makes the sorted result list
    // from them once, at its end.
    TUrlResultSet FResultSet;
};
