/*
 * Turns the stored document into nodes one read at a time, driven by FState. Between tags, read
 * picks a text run, a markup construct after '<' or a reference after '&'. Inside a start tag,
 * each read yields an attribute name, one piece of a value, the attribute's end or the tag's
 * close. Each Step method consumes one construct, sets the node's properties and raises its event
 * where it has one; MarkupStep and ReferenceStep put the position back on failure, so read reports
 * the lone '<' or '&' as the reference lt or amp. Positions are 1-based over FText, which points
 * into FHtmlStr. The search memories hold only for the current document, so htmlStr resets them
 * all.
 */
#include "html/HtmlReader.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/AsciiText.h"

namespace {

// Character classes, as bits of one table entry per Latin-1 code; characters above 255
// belong to no class.
enum : std::uint8_t {
    ccWhite = 1,
    ccElementDelimiter = 2,   // names of elements, end tags and DOCTYPE words
    ccAttributeDelimiter = 4, // attribute names
    ccValueDelimiter = 8,     // unquoted attribute values: only white space and '>' end one
    ccReferenceStop = 16,     // the end of a named entity reference
};

// White space ends every kind of token. '/' and '>' end names but not unquoted values, '=' ends
// only attribute names, and '&', ';' and '<' end only reference names.
constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (char16_t c : {u'\t', u'\n', u'\r', u' '})
        classes[c] = ccWhite | ccElementDelimiter | ccAttributeDelimiter | ccValueDelimiter | ccReferenceStop;
    classes[u'/'] = ccElementDelimiter | ccAttributeDelimiter;
    classes[u'>'] = ccElementDelimiter | ccAttributeDelimiter | ccValueDelimiter;
    classes[u'='] = ccAttributeDelimiter;
    classes[u'&'] = ccReferenceStop;
    classes[u';'] = ccReferenceStop;
    classes[u'<'] = ccReferenceStop;
    return classes;
}

constexpr std::array<std::uint8_t, 256> Classes = MakeClasses();

// The bound check comes first because Classes has 256 entries; any character from 256 up is in no
// class, so it always continues a name or value.
inline bool IsOfClass(char16_t AChar, std::uint8_t AClass)
{
    return AChar < 256 && (Classes[AChar] & AClass) != 0;
}

// The digit's worth in the base, or -1.
inline int DigitValue(char16_t AChar, bool AHex)
{
    if (AChar >= u'0' && AChar <= u'9')
        return AChar - u'0';
    if (AHex && AChar >= u'a' && AChar <= u'f')
        return AChar - u'a' + 10;
    if (AHex && AChar >= u'A' && AChar <= u'F')
        return AChar - u'A' + 10;
    return -1;
}

// The index of the first ACharacter in [AFrom, ALength), or -1. Most searches end within a
// few characters, too soon for a library call to pay, so the search is inline.
inline qsizetype IndexOfChar(const char16_t *AText, qsizetype AFrom, qsizetype ALength, char16_t ACharacter)
{
    qsizetype i = AFrom;
#if defined(__SSE2__)
    // Eight UTF-16 units are compared at a time, and the byte mask sets two bits per equal unit,
    // so half the count of trailing zeros is the unit's index: a match in the fourth unit sets
    // bits 6 and 7 and gives i + 3.
    const __m128i needle = _mm_set1_epi16(short(ACharacter));
    for (; i + 8 <= ALength; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(AText + i));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, needle)));
        if (mask != 0)
            return i + std::countr_zero(mask) / 2;
    }
#endif
    // Finishes the fewer than eight units left, or all of them without SSE2.
    for (; i < ALength; ++i) {
        if (AText[i] == ACharacter)
            return i;
    }
    return -1;
}

constexpr char16_t CommentEnd[] = u"-->";
constexpr char16_t CDataEnd[] = u"]]>";
constexpr char16_t EntityLt[] = u"lt";
constexpr char16_t EntityAmp[] = u"amp";

}

// Position 1 is FText[0]; there is no bound check, so callers test AtEnd or the length first.
inline char16_t THtmlReader::CharAt(qsizetype APosition) const
{
    return FText[APosition - 1];
}

// The text is used up once the position reaches FHtmlLen + 1.
inline bool THtmlReader::AtEnd() const
{
    return FPosition > FHtmlLen;
}

// The position of the next ACharacter at or after the current one, or 0.
inline qsizetype THtmlReader::Find(char16_t ACharacter) const
{
    // Converts to IndexOfChar's 0-based index and back: a hit at index 4 is position 5, and a
    // miss, -1, becomes 0.
    return IndexOfChar(FText, FPosition - 1, FHtmlLen, ACharacter) + 1;
}

THtmlReader::THtmlReader()
{
    // Points FText at an empty string's data, so every field is consistent before a document is
    // set.
    htmlStr(QString());
}

void THtmlReader::htmlStr(const QString &AHtmlStr)
{
    FHtmlStr = AHtmlStr;
    FText = reinterpret_cast<const char16_t *>(FHtmlStr.constData());
    FHtmlLen = FHtmlStr.size();
    FPosition = 1;
    // NameEnd is never asked for delimiter class 0, so the name cache cannot match until a scan
    // fills it.
    FNameFrom = FNameTo = 0;
    FNameDelimiters = 0;
    // FHtmlLen + 2 lies beyond any position the reader reaches (at most FHtmlLen + 1), so no
    // terminator counts as known missing yet.
    FGreaterMissingFrom = FCommentEndMissingFrom = FCDataEndMissingFrom = FHtmlLen + 2;
    // Positions remembered here belong to the previous document.
    FCharacterMissingFrom.clear();
    FDoctypeFailedAt = 0;
}

bool THtmlReader::read()
{
    // Every property is cleared first, so a node reports only what its own step set.
    FNodeType = ntNone;
    FName = FPrefix = FLocalName = FNodeValue = FPublicID = FSystemID = QStringView();
    FIsEmptyElement = false;
    if (AtEnd())
        return false;
    switch (FState) {
    case rsBeforeValue:
    case rsInValue:
    case rsInQuotedValue:
        // A value gives one node per read, a text piece or a reference; when nothing is left of
        // it, the attribute ends here.
        if (AttributeValueStep())
            return true;
        // Only a quoted value has a closing character to step over; an unquoted one stops at white
        // space or '>', which is left for what follows.
        if (FState == rsInQuotedValue && !AtEnd())
            ++FPosition;
        FNodeType = ntAttribute;
        Raise(OnAttributeEnd);
        FState = rsBeforeAttr;
        return true;
    case rsBeforeAttr:
        // No name where one should start (at '/', '>', '=' or the end) closes the tag, and
        // TagCloseStep skips anything up to the next '>'.
        if (!AttributeNameStep()) {
            TagCloseStep();
            FState = rsInitial;
        }
        return true;
    case rsInitial:
        break;
    }
    const char16_t c = CharAt(FPosition);
    if (c == u'<') {
        // A '<' that starts no tag, end tag, comment, CDATA section or DOCTYPE becomes the
        // reference lt: "a < b" gives text "a ", reference lt, text " b".
        if (!MarkupStep()) {
            ++FPosition;
            ReportEntity(EntityLt);
        }
    } else if (c == u'&') {
        // Likewise, a '&' that begins no reference ending in ';' is reported as amp, and the text
        // after it follows as its own run.
        if (!ReferenceStep()) {
            ++FPosition;
            ReportEntity(EntityAmp);
        }
    } else {
        // A text run is never split at '&': references are only seen where a run would start.
        const qsizetype from = FPosition;
        const qsizetype next = Find(u'<');
        FPosition = next == 0 ? FHtmlLen + 1 : next;
        FNodeType = ntText;
        FNodeValue = QStringView(FText + from - 1, FPosition - from);
        Raise(OnTextNode);
    }
    return true;
}

int THtmlReader::nodeType() const
{
    return FNodeType;
}

QStringView THtmlReader::prefix() const
{
    return FPrefix;
}

QStringView THtmlReader::localName() const
{
    return FLocalName;
}

QStringView THtmlReader::nodeName() const
{
    return FPrefix.isEmpty() ? FLocalName : FName;
}

QStringView THtmlReader::nodeValue() const
{
    return FNodeValue;
}

QStringView THtmlReader::publicID() const
{
    return FPublicID;
}

QStringView THtmlReader::systemID() const
{
    return FSystemID;
}

bool THtmlReader::isEmptyElement() const
{
    return FIsEmptyElement;
}

qsizetype THtmlReader::position() const
{
    return FPosition;
}

TReaderState THtmlReader::state() const
{
    return FState;
}

void THtmlReader::Raise(const THtmlReaderEvent &AEvent)
{
    if (AEvent)
        AEvent(this);
}

void THtmlReader::SkipWhiteSpace()
{
    while (!AtEnd() && IsOfClass(CharAt(FPosition), ccWhite))
        ++FPosition;
}

// The position of the first delimiter of the class at or after AFrom, or the end of text.
qsizetype THtmlReader::NameEnd(qsizetype AFrom, std::uint8_t ADelimiters)
{
    // A scan that met no delimiter between FNameFrom and FNameTo proves the same for any start in
    // between: after scanning "abc>" from the 'a', a start at the 'b' gets the '>' at once.
    if (ADelimiters == FNameDelimiters && AFrom >= FNameFrom && AFrom <= FNameTo)
        return FNameTo;
    qsizetype to = AFrom;
    // Without a delimiter the name runs to FHtmlLen + 1.
    while (to <= FHtmlLen && !IsOfClass(CharAt(to), ADelimiters))
        ++to;
    FNameFrom = AFrom;
    FNameTo = to;
    FNameDelimiters = ADelimiters;
    return to;
}

bool THtmlReader::MatchText(QLatin1StringView ALiteral) const
{
    // The length test keeps the view inside the text; the comparison is case-sensitive.
    return FHtmlLen - FPosition + 1 >= ALiteral.size()
           && QStringView(FText + FPosition - 1, ALiteral.size()) == ALiteral;
}

bool THtmlReader::MatchIgnoringCase(QLatin1StringView ALiteral) const
{
    // Only the text's lower-case ASCII letters are raised, so ALiteral must be upper case:
    // "DOCTYPE" matches "doctype" and "DocType".
    if (FHtmlLen - FPosition + 1 < ALiteral.size())
        return false;
    for (qsizetype i = 0; i < ALiteral.size(); ++i) {
        char16_t c = CharAt(FPosition + i);
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        if (c != char16_t(ALiteral[i].unicode()))
            return false;
    }
    return true;
}

// Moves past the next occurrence of the character; at the end of text when there is none.
bool THtmlReader::SkipPast(char16_t ACharacter)
{
    const auto known = FCharacterMissingFrom.constFind(ACharacter);
    // A character missing from an earlier position is missing from every later one too, so the
    // scan is skipped and the reader jumps to the end.
    if (known == FCharacterMissingFrom.cend() || FPosition < *known) {
        const qsizetype found = Find(ACharacter);
        if (found != 0) {
            FPosition = found + 1;
            return true;
        }
        // Records where the search began: no ACharacter lies at or after it.
        FCharacterMissingFrom.insert(ACharacter, FPosition);
    }
    FPosition = FHtmlLen + 1;
    return false;
}

bool THtmlReader::SkipPastGreater()
{
    // The same memory as in SkipPast, kept apart for '>'.
    if (FPosition < FGreaterMissingFrom) {
        const qsizetype found = Find(u'>');
        if (found != 0) {
            FPosition = found + 1;
            return true;
        }
        FGreaterMissingFrom = FPosition;
    }
    FPosition = FHtmlLen + 1;
    return false;
}

bool THtmlReader::SkipPastLiteral(QStringView ALiteral, qsizetype &AMissingFrom)
{
    if (FPosition < AMissingFrom) {
        // indexOf takes and gives 0-based indexes, so found + 1 is the literal's position, and
        // adding its length moves past it.
        const qsizetype found = QStringView(FHtmlStr).indexOf(ALiteral, FPosition - 1);
        if (found >= 0) {
            FPosition = found + 1 + ALiteral.size();
            return true;
        }
        AMissingFrom = FPosition;
    }
    FPosition = FHtmlLen + 1;
    return false;
}

// Stores the text between the positions as the node's name, lower-casing ASCII letters
// into the reader's own buffer when there are any to lower.
void THtmlReader::SetName(qsizetype AFrom, qsizetype ATo, bool ALowerCase)
{
    const char16_t *name = FText + AFrom - 1;
    const qsizetype length = ATo - AFrom;
    qsizetype colon = -1;
    bool upper = false;
    // The first colon is found in the original characters; lowering changes no colon, so its index
    // holds in the copy too.
    for (qsizetype i = 0; i < length; ++i) {
        upper = upper || IsUpperAscii(name[i]);
        if (colon < 0 && name[i] == u':')
            colon = i;
    }
    // Copying only when an upper-case letter occurs lets most names stay views into the document;
    // the buffer is reused, so a lowered name lasts only until the next name is lowered.
    if (ALowerCase && upper) {
        FNameBuffer.resize(length);
        char16_t *lowered = reinterpret_cast<char16_t *>(FNameBuffer.data());
        std::transform(name, name + length, lowered, LowerAscii);
        name = lowered;
    }
    SetName(QStringView(name, length), colon);
}

void THtmlReader::SetName(QStringView AName, qsizetype AColon)
{
    FName = AName;
    if (AColon < 0) {
        FPrefix = QStringView();
        FLocalName = AName;
    } else {
        // "xlink:href" gives prefix "xlink" and local name "href"; any later colon stays in the
        // local name.
        FPrefix = AName.first(AColon);
        FLocalName = AName.sliced(AColon + 1);
    }
}

// Position at '<'. On failure the position is back at the '<'.
bool THtmlReader::MarkupStep()
{
    const qsizetype start = FPosition;
    ++FPosition;
    bool done = false;
    // A '<' as the last character starts nothing.
    if (!AtEnd()) {
        const char16_t c = CharAt(FPosition);
        if (c == u'/')
            done = EndTagStep();
        else if (c == u'!')
            done = DeclarationStep();
        else
            done = StartTagStep();
    }
    // Going back to the '<' lets read report it as lt and read the text after it.
    if (!done)
        FPosition = start;
    return done;
}

bool THtmlReader::EndTagStep()
{
    ++FPosition;
    if (AtEnd())
        return false;
    const qsizetype from = FPosition;
    const qsizetype to = NameEnd(from, ccElementDelimiter);
    // An empty name, as in "</>" or "</ x>", makes this no end tag.
    if (to == from)
        return false;
    FPosition = to;
    // Anything after the name up to '>' is skipped, so "</div class=x>" ends div; with no '>'
    // left, the whole end tag fails.
    if (!SkipPastGreater())
        return false;
    // The name is set only once the tag is complete, lower-cased like a start tag's.
    SetName(from, to, true);
    FNodeType = ntEndElement;
    Raise(OnEndElement);
    return true;
}

bool THtmlReader::DeclarationStep()
{
    ++FPosition;
    if (AtEnd())
        return false;
    if (MatchIgnoringCase(QLatin1StringView("DOCTYPE")))
        return DoctypeStep();
    // CDATA is matched case-sensitively, unlike DOCTYPE.
    if (MatchText(QLatin1StringView("[CDATA["))) {
        FPosition += 7;
        const qsizetype from = FPosition;
        if (!SkipPastLiteral(CDataEnd, FCDataEndMissingFrom))
            return false;
        FNodeType = ntCDataSection;
        // FPosition is past "]]>", so for "<![CDATA[ab]]>" from is 10, the position 15 and the
        // length 15 - 3 - 10 = 2.
        FNodeValue = QStringView(FText + from - 1, FPosition - 3 - from);
        Raise(OnCDataSection);
        return true;
    }
    if (MatchText(QLatin1StringView("--"))) {
        FPosition += 2;
        const qsizetype from = FPosition;
        if (!SkipPastLiteral(CommentEnd, FCommentEndMissingFrom))
            return false;
        FNodeType = ntComment;
        // Worked as for CDATA: "<!--ab-->" gives "ab".
        FNodeValue = QStringView(FText + from - 1, FPosition - 3 - from);
        Raise(OnComment);
        return true;
    }
    // Any other "<!" construct is no markup, and its '<' becomes lt.
    return false;
}

// Position at "DOCTYPE". A declaration without quoted identifiers takes '>' as its quote
// character and so swallows what follows up to the second '>' after it, and on to the next.
bool THtmlReader::DoctypeStep()
{
    FPosition += 7;
    SkipWhiteSpace();
    const qsizetype nameFrom = FPosition;
    const qsizetype nameTo = NameEnd(nameFrom, ccElementDelimiter);
    // Whatever follows the name decides the outcome alone, so a declaration that failed
    // after this name fails again without a second scan.
    if (nameTo == nameFrom || nameTo == FDoctypeFailedAt)
        return false;
    FPosition = nameTo;
    SkipWhiteSpace();
    // The word after the name, such as PUBLIC or SYSTEM, is passed over unread.
    FPosition = NameEnd(FPosition, ccElementDelimiter);
    SkipWhiteSpace();
    QStringView publicID;
    QStringView systemID;
    bool done = !AtEnd() && ReadQuoted(CharAt(FPosition), publicID);
    if (done) {
        SkipWhiteSpace();
        // A second identifier is read only in double quotes.
        if (!AtEnd() && CharAt(FPosition) == u'"')
            done = ReadQuoted(u'"', systemID);
    }
    if (done)
        done = SkipPastGreater();
    if (!done) {
        FDoctypeFailedAt = nameTo;
        return false;
    }
    // A DOCTYPE raises no event; read reports it with nodeType ntNone and the name, kept as
    // written, and identifiers set.
    SetName(nameFrom, nameTo, false);
    FPublicID = publicID;
    FSystemID = systemID;
    return true;
}

// Position at the opening quote: moves past the closing one and gives the text between.
bool THtmlReader::ReadQuoted(char16_t AQuote, QStringView &AText)
{
    // from is the first character inside the quotes: for quotes at 10 and 13, from is 11, SkipPast
    // leaves the position at 14, and the length is 2.
    const qsizetype from = ++FPosition;
    if (!SkipPast(AQuote))
        return false;
    AText = QStringView(FText + from - 1, FPosition - 1 - from);
    return true;
}

bool THtmlReader::StartTagStep()
{
    // The character after '<' must not be the last of the text: "<a" at the end gives lt, then the
    // text "a".
    if (FPosition >= FHtmlLen)
        return false;
    const qsizetype from = FPosition;
    FPosition = NameEnd(from, ccElementDelimiter);
    // A delimiter right after '<', as in "< " or "<>", gives no name.
    if (FPosition == from)
        return false;
    // No '>' is looked for here: the attributes come in the reads that follow, and TagCloseStep
    // ends the tag.
    SetName(from, FPosition, true);
    FNodeType = ntElement;
    FState = rsBeforeAttr;
    Raise(OnElementStart);
    return true;
}

// Position at '&'. On failure the position is back at the '&'.
bool THtmlReader::ReferenceStep()
{
    const qsizetype start = FPosition;
    ++FPosition;
    if (AtEnd()) {
        FPosition = start;
        return false;
    }
    // A numeric reference becomes a one-character text node.
    if (CharAt(FPosition) == u'#') {
        ++FPosition;
        bool hex = false;
        if (!AtEnd() && (CharAt(FPosition) == u'x' || CharAt(FPosition) == u'X')) {
            hex = true;
            ++FPosition;
        }
        std::uint16_t code = 0;
        int digit = 0;
        // Digits build up in the base: "&#x41;" gives 4 × 16 + 1 = 65.
        while (!AtEnd() && (digit = DigitValue(CharAt(FPosition), hex)) >= 0) {
            code = std::uint16_t(code * (hex ? 16 : 10) + digit);
            ++FPosition;
        }
        // Without a closing ';' the reference fails, and read reports the '&' as amp.
        if (AtEnd() || CharAt(FPosition) != u';') {
            FPosition = start;
            return false;
        }
        ++FPosition;
        // The character is kept in the reader so its one-character view outlives this call;
        // listeners see text, while a pull caller finds nodeType ntEntityReference with that
        // value.
        FCharacter = code;
        FNodeType = ntText;
        FNodeValue = QStringView(&FCharacter, 1);
        Raise(OnTextNode);
        FNodeType = ntEntityReference;
        return true;
    }
    const qsizetype from = FPosition;
    // A named reference runs to white space, '&', ';' or '<', and only a ';' completes it: "&amp;"
    // names amp, while "&amp " fails.
    while (!AtEnd() && !IsOfClass(CharAt(FPosition), ccReferenceStop))
        ++FPosition;
    if (AtEnd() || CharAt(FPosition) != u';') {
        FPosition = start;
        return false;
    }
    SetName(from, FPosition, false);
    ++FPosition;
    FNodeType = ntEntityReference;
    Raise(OnEntityReference);
    return true;
}

void THtmlReader::ReportEntity(QStringView AName)
{
    // The names come from constant arrays, so these views never dangle; a colon index of -1 means
    // no prefix.
    SetName(AName, -1);
    FNodeType = ntEntityReference;
    Raise(OnEntityReference);
}

bool THtmlReader::AttributeNameStep()
{
    SkipWhiteSpace();
    const qsizetype from = FPosition;
    // The name ends at white space, '/', '>' or '='; nodeType stays ntNone.
    FPosition = NameEnd(from, ccAttributeDelimiter);
    if (FPosition == from)
        return false;
    SetName(from, FPosition, true);
    Raise(OnAttributeStart);
    FState = rsBeforeValue;
    // AttributeValueStep sets the quote when the value opens.
    FQuotation = 0;
    return true;
}

void THtmlReader::TagCloseStep()
{
    SkipWhiteSpace();
    // A '/' after the attributes marks the element empty, as in "<br/>" or "<br />"; whatever lies
    // between it and '>' is skipped.
    if (!AtEnd() && CharAt(FPosition) == u'/') {
        FIsEmptyElement = true;
        ++FPosition;
    }
    // With no '>' left, the position goes to the end and the element still ends.
    SkipPastGreater();
    FNodeType = ntElement;
    Raise(OnElementEnd);
}

// True when a node was produced; false when the attribute is over.
bool THtmlReader::AttributeValueStep()
{
    // Runs once per attribute: it looks for '=', skips white space around it and notes the quote;
    // an attribute without '=' ends with no value.
    if (FState == rsBeforeValue) {
        SkipWhiteSpace();
        if (AtEnd() || CharAt(FPosition) != u'=')
            return false;
        ++FPosition;
        SkipWhiteSpace();
        if (AtEnd())
            return false;
        const char16_t c = CharAt(FPosition);
        if (c == u'"' || c == u'\'') {
            FQuotation = c;
            ++FPosition;
            FState = rsInQuotedValue;
        } else {
            FState = rsInValue;
        }
    }
    if (AtEnd())
        return false;
    // A reference is seen only where a piece starts: in "a&amp;b" the whole is one text piece,
    // while "&amp;b" gives the reference amp, then the text "b".
    if (CharAt(FPosition) == u'&') {
        if (!ReferenceStep()) {
            ++FPosition;
            ReportEntity(EntityAmp);
        }
        return true;
    }
    const qsizetype from = FPosition;
    if (FState == rsInQuotedValue) {
        // A quoted value runs to its closing quote, '>' and white space included; without one, it
        // takes the rest of the text.
        const qsizetype quote = Find(FQuotation);
        FPosition = quote == 0 ? FHtmlLen + 1 : quote;
    } else {
        // An unquoted value ends only at white space or '>', so "<a href=x/>" gives the value
        // "x/".
        while (!AtEnd() && !IsOfClass(CharAt(FPosition), ccValueDelimiter))
            ++FPosition;
    }
    // Nothing read, as for "" or when standing on the closing quote, means the value is over.
    if (FPosition == from)
        return false;
    FNodeType = ntText;
    FNodeValue = QStringView(FText + from - 1, FPosition - from);
    Raise(OnTextNode);
    return true;
}
