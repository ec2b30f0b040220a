#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

class THtmlReader;

// Raised from inside read, after the node's properties are set, with the reader as the sender.
using THtmlReaderEvent = std::function<void(THtmlReader *ASender)>;

// Where the reader stands inside a start tag.
enum TReaderState : std::uint8_t {
    rsInitial,       // between tags
    rsBeforeAttr,    // inside a start tag, before an attribute name
    rsBeforeValue,   // after an attribute name
    rsInValue,       // inside an unquoted value
    rsInQuotedValue, // inside a quoted value
};

// The codes nodeType reports.
enum THtmlNodeType : int {
    ntNone = 0,            // nothing, an attribute start (name set) or a DOCTYPE (name and identifiers set)
    ntElement = 1,         // a start tag's name was read, or the start tag was closed
    ntAttribute = 2,       // an attribute ended
    ntText = 3,            // text, a piece of an attribute value, a decoded numeric reference
    ntCDataSection = 4,
    ntEntityReference = 5, // name set; also left behind by a numeric reference
    ntComment = 8,
    ntEndElement = 255,
};

// A tolerant pull tokenizer for HTML: every input, however broken, becomes some sequence of
// nodes, and reading ends when the text is used up. It builds no tree and validates nothing.
//
// The text views it hands out (names, values, identifiers) point into the document or into
// the reader's own buffers: they stay valid until the next read and as long as the reader.
// One reader serves one document: set htmlStr, wire the events, read until false.
class THtmlReader
{
public:
    THtmlReader();
    THtmlReader(const THtmlReader &) = delete;
    THtmlReader &operator=(const THtmlReader &) = delete;

    // Stores the document and moves to its start. The state is kept.
    void htmlStr(const QString &AHtmlStr);
    // Reads the next node; false when the position was past the end before anything was read.
    bool read();

    int nodeType() const;
    QStringView prefix() const;
    QStringView localName() const;
    // prefix:localName, or localName when there is no prefix.
    QStringView nodeName() const;
    QStringView nodeValue() const;
    QStringView publicID() const;
    QStringView systemID() const;
    bool isEmptyElement() const;
    // 1-based; past the end of the document once it is used up.
    qsizetype position() const;
    TReaderState state() const;

    THtmlReaderEvent OnAttributeEnd;
    THtmlReaderEvent OnAttributeStart;
    THtmlReaderEvent OnCDataSection;
    THtmlReaderEvent OnComment;
    THtmlReaderEvent OnElementEnd;
    THtmlReaderEvent OnElementStart;
    THtmlReaderEvent OnEndElement;
    THtmlReaderEvent OnEntityReference;
    THtmlReaderEvent OnTextNode;

private:
    char16_t CharAt(qsizetype APosition) const;
    bool AtEnd() const;
    qsizetype Find(char16_t ACharacter) const;
    void Raise(const THtmlReaderEvent &AEvent);

    void SkipWhiteSpace();
    qsizetype NameEnd(qsizetype AFrom, std::uint8_t ADelimiters);
    bool MatchText(QLatin1StringView ALiteral) const;
    bool MatchIgnoringCase(QLatin1StringView ALiteral) const;
    bool SkipPast(char16_t ACharacter);
    bool ReadQuoted(char16_t AQuote, QStringView &AText);
    bool SkipPastGreater();
    bool SkipPastLiteral(QStringView ALiteral, qsizetype &AMissingFrom);
    void SetName(qsizetype AFrom, qsizetype ATo, bool ALowerCase);
    void SetName(QStringView AName, qsizetype AColon);

    bool MarkupStep();
    bool EndTagStep();
    bool DeclarationStep();
    bool DoctypeStep();
    bool StartTagStep();
    bool ReferenceStep();
    void ReportEntity(QStringView AName);
    bool AttributeNameStep();
    void TagCloseStep();
    bool AttributeValueStep();

    QString FHtmlStr;
    qsizetype FHtmlLen = 0;
    qsizetype FPosition = 1;
    int FNodeType = ntNone;
    QStringView FPrefix;
    QStringView FLocalName;
    QStringView FNodeValue;
    QStringView FPublicID;
    QStringView FSystemID;
    bool FIsEmptyElement = false;
    TReaderState FState = rsInitial;
    char16_t FQuotation = 0;

    // Working storage: the document's characters, the whole stored name (which nodeName
    // returns when it has a prefix), lower-cased names, the character of a numeric reference.
    const char16_t *FText = nullptr;
    QStringView FName;
    QString FNameBuffer;
    char16_t FCharacter = 0;

    // Memory of searches, so that broken markup repeated many times is not scanned again for
    // every '<' that starts it: the last name scanned, and for each terminator looked for in
    // vain the position from which it is known to be missing.
    qsizetype FNameFrom = 0;
    qsizetype FNameTo = 0;
    std::uint8_t FNameDelimiters = 0;
    qsizetype FGreaterMissingFrom = 0;
    qsizetype FCommentEndMissingFrom = 0;
    qsizetype FCDataEndMissingFrom = 0;
    QHash<char16_t, qsizetype> FCharacterMissingFrom;
    qsizetype FDoctypeFailedAt = 0;
};
