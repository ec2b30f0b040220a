#include "html/LinkExtractor.h"

#include <algorithm>

#include "foundation/AsciiText.h"
#include "html/HtmlReader.h"
#include "foundation/yUrlUtils.h"

namespace {

// Copies into the string's own buffer, so names read tag after tag reuse one allocation.
void AssignText(QString &ATarget, QStringView AText)
{
    ATarget.resize(AText.size());
    std::copy(AText.begin(), AText.end(), ATarget.begin());
}

// Keeps the buffer for the next text (clear would free it).
void EmptyInPlace(QString &AText)
{
    if (!AText.isEmpty())
        AText.resize(0);
}

// Values that look like links but lead nowhere.
bool IsNonLink(QStringView AUrl)
{
    if (AUrl.size() < 8 && StartsWithText(AUrl, QLatin1StringView("http:")))
        return true;
    for (const char *nonLink : {"\\", "/", "#", "javascript:void(0)", "javascript:void(0);", "javascript:",
                                "javascript:;"}) {
        if (SameText(AUrl, QLatin1StringView(nonLink)))
            return true;
    }
    return false;
}

// The text between AQuote at the start and its closing AQuote, a doubled quote standing for
// one; AText itself when it does not start with AQuote or the quote is never closed.
QStringView Dequoted(QStringView AText, QChar AQuote, QString &AStorage)
{
    if (AText.isEmpty() || AText[0] != AQuote)
        return AText;
    bool doubled = false;
    qsizetype close = 1;
    for (; close < AText.size(); ++close) {
        if (AText[close] != AQuote)
            continue;
        if (close + 1 < AText.size() && AText[close + 1] == AQuote) {
            doubled = true;
            ++close;
            continue;
        }
        break;
    }
    if (close >= AText.size())
        return AText;
    const QStringView inner = AText.sliced(1, close - 1);
    if (!doubled)
        return inner;
    AStorage = inner.toString();
    AStorage.replace(QString(2, AQuote), QString(AQuote));
    return AStorage;
}

}

TyaUrlParser::TyaUrlParser() = default;

TyaUrlParser::~TyaUrlParser() = default;

void TyaUrlParser::ParseString(const QString &AText)
{
    FResultList.clear();
    FResultSet.Clear();
    THtmlReader reader;
    reader.OnAttributeStart = [this](THtmlReader *ASender) { DoAttributeStart(ASender); };
    reader.OnAttributeEnd = [this](THtmlReader *ASender) { DoAttributeEnd(ASender); };
    reader.OnTextNode = [this](THtmlReader *ASender) { DoTextNode(ASender); };
    reader.OnElementStart = [this](THtmlReader *ASender) { DoElementStart(ASender); };
    reader.OnElementEnd = [this](THtmlReader *ASender) { DoElementEnd(ASender); };
    reader.OnEndElement = [this](THtmlReader *ASender) { DoEndElement(ASender); };
    if (!AText.isEmpty())
        FDocText = AText;
    reader.htmlStr(FDocText);
    while (reader.read()) {
    }
    FResultList = FResultSet.SortedTexts();
    FResultSet.Clear();
}

QString TyaUrlParser::DocText() const
{
    return FDocText;
}

void TyaUrlParser::SetDocText(const QString &AValue)
{
    FDocText = AValue;
}

bool TyaUrlParser::UrlOnly() const
{
    return FUrlOnly;
}

void TyaUrlParser::SetUrlOnly(bool AValue)
{
    FUrlOnly = AValue;
}

bool TyaUrlParser::Uniqued() const
{
    return FUniqued;
}

void TyaUrlParser::SetUniqued(bool AValue)
{
    FUniqued = AValue;
}

const QStringList &TyaUrlParser::ResultList() const
{
    return FResultList;
}

QString TyaUrlParser::EntryUrl(const QString &AEntry)
{
    const qsizetype separator = AEntry.indexOf(NameValueSeparator);
    return separator < 0 ? AEntry : AEntry.first(separator);
}

QString TyaUrlParser::EntryTitle(const QString &AEntry)
{
    const qsizetype separator = AEntry.indexOf(NameValueSeparator);
    return separator < 0 ? QString() : AEntry.sliced(separator + 1);
}

bool TyaUrlParser::IsUrlAttribute() const
{
    return SameText(FAttrName, QLatin1StringView("href")) || SameText(FAttrName, QLatin1StringView("src"))
           || SameText(FAttrName, QLatin1StringView("real_src"));
}

bool TyaUrlParser::CheckScriptUrl(QStringView AText)
{
    QString doubleStorage;
    QString singleStorage;
    QStringView text = Dequoted(AText, u'"', doubleStorage);
    if (TrimBlanks(text).isEmpty())
        return false;
    text = Dequoted(text, u'\'', singleStorage);
    if (TrimBlanks(text).isEmpty())
        return false;
    if (!StartsWithText(text, QLatin1StringView("http://")) && !StartsWithText(text, QLatin1StringView("www.")))
        return false;
    AddResultUrl(text, QStringView());
    return true;
}

// A quote of either kind opens a string and the next quote of either kind closes it; the
// string keeps both quotes.
void TyaUrlParser::ParseScriptStatement(QStringView AStatement)
{
    const auto isQuote = [](QChar AChar) { return AChar == u'"' || AChar == u'\''; };
    const auto end = AStatement.end();
    auto open = std::find_if(AStatement.begin(), end, isQuote);
    while (open != end) {
        const auto close = std::find_if(open + 1, end, isQuote);
        if (close == end)
            return;
        const QStringView quoted = TrimBlanks(QStringView(open, close + 1));
        if (IsUrlAttribute())
            AddResultUrl(quoted, QStringView());
        else
            CheckScriptUrl(quoted);
        open = std::find_if(close + 1, end, isQuote);
    }
}

// Statements end at ';' and line breaks outside quotes; a quote is closed only by the same
// quote character.
void TyaUrlParser::ParseScript(QStringView AText)
{
    const auto flush = [this](QStringView AStatement) {
        const QStringView statement = TrimBlanks(AStatement);
        if (!statement.isEmpty())
            ParseScriptStatement(statement);
    };
    char16_t quote = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';' || c == u'\r' || c == u'\n') {
            flush(AText.sliced(start, i - start));
            start = i + 1;
        }
    }
    flush(AText.sliced(start));
}

void TyaUrlParser::DoTextNode(THtmlReader *ASender)
{
    const QStringView text = ASender->nodeValue();
    if (SameText(FElementName, QLatin1StringView("script"))) {
        // Covers the script's own attributes too, so the file of its src is not a link.
        ParseScript(text);
    } else if (SameText(FAttrName, QLatin1StringView("title"))) {
        AssignText(FTitle, text);
    } else if (IsUrlAttribute()) {
        FUrl = TrimBlanks(text).toString();
        if (!FUrl.isEmpty())
            FGetUrlList.append(FUrl);
    }
}

void TyaUrlParser::AddResultUrl(QStringView AUrl, QStringView ATitle)
{
    const QStringView url = TrimBlanks(AUrl);
    if (url.isEmpty() || IsNonLink(url))
        return;
    if (OnUrlNotify) {
        bool handled = false;
        OnUrlNotify(url.toString(), QString(), ATitle.toString(), handled);
        if (handled)
            return;
    }
    FResultSet.Add(url, ATitle, FUniqued, FUrlOnly);
}

void TyaUrlParser::DoAttributeStart(THtmlReader *ASender)
{
    AssignText(FAttrName, ASender->nodeName());
}

void TyaUrlParser::DoAttributeEnd(THtmlReader *)
{
    EmptyInPlace(FAttrName);
}

void TyaUrlParser::DoElementStart(THtmlReader *ASender)
{
    ResetTagState();
    AssignText(FElementName, ASender->nodeName());
}

// The start tag closed: a title counts wherever it stands in the tag and serves every link
// attribute of it.
void TyaUrlParser::DoElementEnd(THtmlReader *)
{
    for (qsizetype i = 0; i < FGetUrlList.size(); ++i)
        AddResultUrl(FGetUrlList.at(i), FTitle);
    ResetTagState();
}

void TyaUrlParser::DoEndElement(THtmlReader *)
{
    ResetTagState();
    EmptyInPlace(FElementName);
}

void TyaUrlParser::ResetTagState()
{
    EmptyInPlace(FAttrName);
    EmptyInPlace(FTitle);
    FUrl.clear();
    FGetUrlList.clear();
}
