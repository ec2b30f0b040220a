#include "data/yXML.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/FileError.h"
#include "platform/TextCodec.h"

namespace {

constexpr int BufferSize = 4096;
// Far deeper than any document the program writes; bounds the recursion of reading, writing
// and freeing, so that hostile input cannot exhaust the stack.
constexpr int MaxDepth = 1024;

const QByteArray Header = QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)");
const QByteArray UnloadableMark = QByteArrayLiteral(R"( ld="0")");

// Element names, and all texts of old-format documents, were written in the Windows code page
// of their day: UTF-8 when the bytes are valid UTF-8, else windows-1252.
QString DecodeLegacy(const QByteArray &ABytes)
{
    if (const auto text = TextCodec::DecodeUtf8(ABytes))
        return *text;
    return TextCodec::DecodeWindows1252(ABytes);
}

// Position in " " + AText of the last attribute ld="0" as a whole attribute (after a space or at
// the start, followed by a space or the end), without regard to case; -1 when absent. The last,
// as the writer appends the mark: any before it is attribute text that reads back as it was.
qsizetype FindUnloadableMark(const QString &AText)
{
    const QString haystack = u' ' + AText;
    const QLatin1StringView mark(UnloadableMark);
    for (qsizetype at = haystack.lastIndexOf(mark, -1, Qt::CaseInsensitive); at >= 0;
         at = at > 0 ? haystack.lastIndexOf(mark, at - 1, Qt::CaseInsensitive) : -1) {
        const qsizetype end = at + mark.size();
        if (end == haystack.size() || haystack[end] == u' ')
            return at;
    }
    return -1;
}

void AppendReference(QString &AResult, QChar AChar)
{
    AResult += QStringLiteral("&#") + QString::number(AChar.unicode()) + u';';
}

bool IsDecimal(QStringView AText)
{
    return !AText.isEmpty() && std::all_of(AText.begin(), AText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The element stored at AOffset of AStream, read in full.
std::unique_ptr<TyaXMLItem> ReadStoredItem(QIODevice &AStream, bool AOldFormat, qint64 AOffset)
{
    auto item = std::make_unique<TyaXMLItem>();
    TyaXMLReader reader(AStream);
    reader.SetOldFormat(AOldFormat);
    reader.SetPosition(AOffset);
    if (!reader.ReadRootItem(*item, true))
        throw TyaInvalidXMLException();
    return item;
}

}

TyaInvalidXMLException::TyaInvalidXMLException()
    : std::runtime_error("Invalid file format")
{
}

QString EncodeXMLValue(const QString &AValue)
{
    static const QString EscapedQuote = QStringLiteral("&quot;");
    QString result;
    result.reserve(AValue.size());
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        const QChar c = AValue[i];
        switch (c.unicode()) {
        case u'&':
            if (QStringView(AValue).mid(i).startsWith(EscapedQuote)) {
                AppendReference(result, u'"');
                i += EscapedQuote.size() - 1;
            } else {
                AppendReference(result, c);
            }
            break;
        case u'\n':
        case u'\r':
        case u'"':
        case u'<':
        case u'>':
            AppendReference(result, c);
            break;
        default:
            result += c;
        }
    }
    return result;
}

QString DecodeXMLValue(const QString &AText)
{
    static const struct
    {
        QString Name;
        QChar Char;
    } Entities[] = {
        {QStringLiteral("quot;"), u'"'},
        {QStringLiteral("amp;"), u'&'},
        {QStringLiteral("lt;"), u'<'},
        {QStringLiteral("gt;"), u'>'},
    };
    QString result;
    result.reserve(AText.size());
    const qsizetype n = AText.size();
    qsizetype i = 0;
    while (i < n) {
        if (AText[i] != u'&') {
            result += AText[i++];
            continue;
        }
        const QStringView rest = QStringView(AText).mid(i + 1);
        if (rest.startsWith(u'#')) {
            // At least two characters after '#'; the ';' is searched from the second one on.
            const qsizetype semi = rest.size() >= 3 ? rest.indexOf(u';', 2) : -1;
            const QStringView number = semi < 0 ? QStringView() : rest.mid(1, semi - 1);
            const uint code = IsDecimal(number) && number.size() <= 7 ? number.toUInt() : 0x110000;
            if (code <= 0x10FFFF) {
                const char32_t character = code;
                result += QString::fromUcs4(&character, 1);
                i += semi + 2;
                continue;
            }
        } else {
            const auto entity = std::find_if(std::begin(Entities), std::end(Entities),
                                             [&](const auto &e) { return rest.startsWith(e.Name); });
            if (entity != std::end(Entities)) {
                result += entity->Char;
                i += entity->Name.size() + 1;
                continue;
            }
        }
        result += AText[i++];
    }
    return result;
}

// --- TyaXMLItem ---

TyaXMLItem::TyaXMLItem() = default;

TyaXMLItem::~TyaXMLItem()
{
    Clear();
    if (FParent)
        FParent->FItems.removeOne(this);
}

void TyaXMLItem::Clear()
{
    // Detached first, so that each child's destructor does not search this list.
    const QList<TyaXMLItem *> items = std::exchange(FItems, {});
    for (TyaXMLItem *item : items) {
        item->FParent = nullptr;
        delete item;
    }
    if (FUnloadable)
        FLoaded = false;
}

int TyaXMLItem::Count() const
{
    return int(FItems.size());
}

TyaXMLItem *TyaXMLItem::Items(int AIndex) const
{
    return FItems.value(AIndex);
}

TyaXMLItem *TyaXMLItem::Add()
{
    auto *item = new TyaXMLItem;
    AddItem(item);
    return item;
}

void TyaXMLItem::AddItem(TyaXMLItem *AItem)
{
    if (!AItem)
        return;
    for (TyaXMLItem *ancestor = this; ancestor; ancestor = ancestor->FParent) {
        if (ancestor == AItem)
            throw std::logic_error("An XML item cannot hold itself or its ancestor");
    }
    if (AItem->FParent)
        AItem->FParent->FItems.removeOne(AItem);
    FItems.append(AItem);
    AItem->FParent = this;
}

void TyaXMLItem::InsertItem(int AIndex, TyaXMLItem *AItem)
{
    AddItem(AItem);
    if (AItem)
        FItems.move(FItems.size() - 1, std::clamp<qsizetype>(AIndex, 0, FItems.size() - 1));
}

int TyaXMLItem::IndexOf(const TyaXMLItem *AItem) const
{
    return int(FItems.indexOf(AItem));
}

int TyaXMLItem::Find(const QString &AName) const
{
    for (int i = 0; i < FItems.size(); ++i) {
        if (FItems[i]->FName.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TyaXMLItem *TyaXMLItem::FindItem(const QString &AName)
{
    const int index = Find(AName);
    if (index >= 0)
        return FItems[index];
    TyaXMLItem *item = Add();
    item->FName = AName;
    return item;
}

TyaXMLItem *TyaXMLItem::Root()
{
    TyaXMLItem *item = this;
    while (item->FParent)
        item = item->FParent;
    return item;
}

qsizetype TyaXMLItem::PropPos(const QString &AName) const
{
    // The leading space makes the search match whole names only ("Name" not in "DisplayName").
    const QString needle = u' ' + AName + QStringLiteral("=\"");
    return (u' ' + FText).indexOf(needle, 0, Qt::CaseInsensitive);
}

QString TyaXMLItem::GetProp(const QString &AName) const
{
    const qsizetype pos = PropPos(AName);
    if (pos < 0)
        return {};
    const qsizetype start = pos + AName.size() + 2;
    qsizetype end = FText.indexOf(u'"', start);
    if (end < 0)
        end = FText.size();
    return DecodeXMLValue(FText.mid(start, end - start));
}

void TyaXMLItem::SetProp(const QString &AName, const QString &AValue)
{
    qsizetype pos = PropPos(AName);
    if (pos >= 0) {
        const qsizetype close = FText.indexOf(u'"', pos + AName.size() + 2);
        const qsizetype end = close < 0 ? FText.size() : close + 1;
        FText.remove(pos, end - pos);
    } else {
        pos = FText.size();
    }
    QString entry = AName + QStringLiteral("=\"") + EncodeXMLValue(AValue) + u'"';
    if (pos > 0 && FText[pos - 1] != u' ')
        entry.prepend(u' ');
    FText.insert(pos, entry);
}

bool TyaXMLItem::PropExists(const QString &AName) const
{
    return PropPos(AName) >= 0;
}

void TyaXMLItem::DeleteProp(const QString &AName)
{
    const qsizetype pos = PropPos(AName);
    if (pos < 0)
        return;
    SetProp(AName, QString());
    // name="" and the separating space after it.
    FText.remove(pos, AName.size() + 4);
}

void *TyaXMLItem::Data() const
{
    return FData;
}

void TyaXMLItem::SetData(void *AData)
{
    FData = AData;
}

bool TyaXMLItem::Loaded() const
{
    return FLoaded;
}

bool TyaXMLItem::Modified() const
{
    return FModified;
}

void TyaXMLItem::SetModified(bool AValue)
{
    FModified = AValue;
}

QString TyaXMLItem::Name() const
{
    return FName;
}

void TyaXMLItem::SetName(const QString &AValue)
{
    FName = AValue;
}

qint64 TyaXMLItem::Offset() const
{
    return FOffset;
}

void TyaXMLItem::SetOffset(qint64 AValue)
{
    FOffset = AValue;
}

TyaXMLItem *TyaXMLItem::Parent() const
{
    return FParent;
}

QString TyaXMLItem::Text() const
{
    return FText;
}

void TyaXMLItem::SetText(const QString &AValue)
{
    FText = AValue;
}

bool TyaXMLItem::Unloadable() const
{
    return FUnloadable;
}

void TyaXMLItem::SetUnloadable(bool AValue)
{
    FUnloadable = AValue;
}

QString TyaXMLItem::Value() const
{
    return FValue;
}

void TyaXMLItem::SetValue(const QString &AValue)
{
    FValue = AValue;
}

// --- TyaXMLReader ---

TyaXMLReader::TyaXMLReader(QIODevice &AStream)
    : FBuffer(BufferSize, '\0')
    , FPosition(AStream.pos())
    , FSize(AStream.size())
    , FStream(AStream)
{
}

TyaXMLReader::~TyaXMLReader()
{
    FStream.seek(FPosition);
}

qint64 TyaXMLReader::Position() const
{
    return FPosition;
}

void TyaXMLReader::SetPosition(qint64 AValue)
{
    FPosition = std::clamp<qint64>(AValue, 0, FSize);
    FBufPos = 0;
    FBufEnd = 0;
    FStream.seek(FPosition);
}

qint64 TyaXMLReader::Size() const
{
    return FSize;
}

bool TyaXMLReader::OldFormat() const
{
    return FOldFormat;
}

void TyaXMLReader::SetOldFormat(bool AValue)
{
    FOldFormat = AValue;
}

bool TyaXMLReader::NextByte(char &AByte)
{
    if (FBufPos >= FBufEnd) {
        if (FPosition >= FSize)
            return false;
        // Another reader over the same stream may have moved it.
        if (FStream.pos() != FPosition)
            FStream.seek(FPosition);
        const qint64 got = FStream.read(FBuffer.data(), std::min<qint64>(BufferSize, FSize - FPosition));
        if (got <= 0) {
            // The stream is shorter than it was: its end is here.
            FSize = FPosition;
            return false;
        }
        FBufPos = 0;
        FBufEnd = int(got);
    }
    AByte = FBuffer[FBufPos++];
    ++FPosition;
    return true;
}

void TyaXMLReader::SkipComment()
{
    // A '>' ends the comment only right after exactly two '-'; any other byte at that point,
    // and anything but '-' before it, starts the count again.
    int dashes = 0;
    char byte = 0;
    while (true) {
        if (!NextByte(byte))
            throw TyaInvalidXMLException();
        if (dashes == 2) {
            if (byte == '>')
                return;
            dashes = 0;
        } else {
            dashes = byte == '-' ? dashes + 1 : 0;
        }
    }
}

QByteArray TyaXMLReader::PeekElementText()
{
    // The bytes are looked at, not consumed: the next tag read skips them as text again.
    const int bufPos = FBufPos;
    const int bufEnd = FBufEnd;
    const qint64 position = FPosition;
    bool refilled = false;
    bool closed = false;
    QByteArray text;
    char byte = 0;
    while (true) {
        refilled = refilled || FBufPos >= FBufEnd;
        if (!NextByte(byte) || byte == '\0')
            break;
        if (byte == '<') {
            closed = true;
            break;
        }
        if (byte != ' ' && byte != '\r' && byte != '\n')
            text += byte;
    }
    if (refilled) {
        SetPosition(position);
    } else {
        FBufPos = bufPos;
        FBufEnd = bufEnd;
        FPosition = position;
    }
    return closed ? text : QByteArray();
}

TyaXMLReader::Tag TyaXMLReader::ReadTag()
{
    Tag tag;
    char byte = 0;
    while (true) {
        do {
            if (!NextByte(byte))
                return tag;
        } while (byte != '<');

        QByteArray content;
        bool comment = false;
        while (true) {
            if (!NextByte(byte) || byte == '<')
                throw TyaInvalidXMLException();
            if (byte == '>')
                break;
            content += byte;
            if (content.size() == 3 && content == "!--") {
                SkipComment();
                comment = true;
                break;
            }
        }
        if (comment)
            continue;

        // Spaces after the name and before the tag's end only separate; none is kept, or the
        // attribute text would not read back as the writer puts it (after one space, and
        // before '/>' only on a leaf, whose spaces before the '/' do stay).
        while (content.endsWith(' '))
            content.chop(1);
        const qsizetype space = content.indexOf(' ');
        if (space < 0) {
            tag.Name = content;
            tag.Value = PeekElementText();
        } else {
            tag.Name = content.left(space);
            qsizetype text = space + 1;
            while (content.at(text) == ' ')
                ++text;
            tag.Text = content.mid(text);
        }
        return tag;
    }
}

QString TyaXMLReader::DecodeText(const QByteArray &ABytes) const
{
    return FOldFormat ? DecodeLegacy(ABytes) : QString::fromUtf8(ABytes);
}

void TyaXMLReader::ReadHeader()
{
    const Tag tag = ReadTag();
    if (!tag.Name.startsWith("?xml"))
        throw TyaInvalidXMLException();
    const qsizetype version = tag.Text.indexOf("version=");
    FOldFormat = version >= 0 && tag.Text.mid(version + 9, 3) == "1.0" && !tag.Text.contains("standalone=");
}

bool TyaXMLReader::ReadRootItem(TyaXMLItem &AItem, bool AReadChildren)
{
    FLastName.clear();
    if (!ReadItem(AItem, AReadChildren, 0))
        return true;
    // No element here: the data ended, or an end tag stood where an element should start.
    AItem.FName.clear();
    AItem.FText.clear();
    AItem.FValue.clear();
    return false;
}

bool TyaXMLReader::ReadItem(TyaXMLItem &AItem, bool AReadChildren, int ADepth)
{
    if (ADepth > MaxDepth)
        throw TyaInvalidXMLException();
    const qint64 start = FPosition;
    const Tag tag = ReadTag();
    AItem.FName = DecodeLegacy(tag.Name);
    AItem.FText = DecodeText(tag.Text);
    AItem.FValue = DecodeText(tag.Value);
    FLastName = AItem.FName;
    if (AItem.FName.isEmpty() || AItem.FName.startsWith(u'/'))
        return true;
    if (AItem.FName.endsWith(u'/')) {
        // Every '/' goes (<a//>): a name ending in one could not be written back.
        while (AItem.FName.endsWith(u'/'))
            AItem.FName.chop(1);
        return false;
    }
    if (AItem.FText.endsWith(u'/')) {
        AItem.FText.chop(1);
        return false;
    }

    while (true) {
        auto child = std::make_unique<TyaXMLItem>();
        if (ReadItem(*child, AReadChildren, ADepth + 1))
            break;
        AItem.AddItem(child.release());
    }
    // Text beside child elements is no part of the format and would not be written back.
    if (AItem.Count() > 0)
        AItem.FValue.clear();
    // An empty last name means the data simply ended: the element keeps what was read.
    if (!FLastName.isEmpty() && FLastName.compare(u'/' + AItem.FName, Qt::CaseInsensitive) != 0)
        throw TyaInvalidXMLException();

    // Only an element with children carries the mark. One without any, a malformed one left
    // unclosed included, is written back as a leaf, where the attribute is plain text.
    const qsizetype mark = AItem.Count() > 0 ? FindUnloadableMark(AItem.FText) : -1;
    if (mark >= 0) {
        // The mark and the spaces that set it apart: the one before it in between, all of them
        // at either end, where the text read keeps none.
        QString &text = AItem.FText;
        qsizetype from = mark;
        qsizetype to = mark + UnloadableMark.size() - 1;
        if (to == text.size()) {
            while (from > 0 && text[from - 1] == u' ')
                --from;
        } else if (from == 0) {
            while (to < text.size() && text[to] == u' ')
                ++to;
        } else {
            --from;
        }
        text.remove(from, to - from);
        // Marked even when read in full, so that a save writes the mark back.
        AItem.FUnloadable = true;
        AItem.FOffset = start;
        if (!AReadChildren)
            AItem.Clear();
    }
    return false;
}

// --- TyaXMLWriter ---

TyaXMLWriter::TyaXMLWriter(QIODevice &AStream)
    : FStream(AStream)
{
}

bool TyaXMLWriter::AutoIndent() const
{
    return FAutoIndent;
}

void TyaXMLWriter::SetAutoIndent(bool AValue)
{
    FAutoIndent = AValue;
}

QIODevice *TyaXMLWriter::TempStream() const
{
    return FTempStream;
}

void TyaXMLWriter::SetTempStream(QIODevice *AValue, bool AOldFormat)
{
    FTempStream = AValue;
    FTempStreamOldFormat = AOldFormat;
}

void TyaXMLWriter::WriteHeader()
{
    WriteLine(0, Header);
}

void TyaXMLWriter::WriteRootItem(const TyaXMLItem &ARootItem)
{
    WriteItem(ARootItem, 0);
    Flush();
}

void TyaXMLWriter::WriteItem(const TyaXMLItem &AItem, int ADepth)
{
    // The children of a not-loaded item are copied from the backing stream; its name and
    // attributes are the ones in memory, which may have changed since it was stored.
    const TyaXMLItem *source = &AItem;
    std::unique_ptr<TyaXMLItem> stored;
    if (AItem.Unloadable() && !AItem.Loaded() && FTempStream && AItem.Offset() >= 0) {
        stored = ReadStoredItem(*FTempStream, FTempStreamOldFormat, AItem.Offset());
        source = stored.get();
    }

    const QByteArray name = AItem.Name().toUtf8();
    QByteArray tag = '<' + name;
    const QString text = AItem.Text();
    if (!text.isEmpty()) {
        if (!text.startsWith(u' '))
            tag += ' ';
        tag += text.toUtf8();
    }
    if (AItem.Unloadable())
        tag += UnloadableMark;

    const QByteArray endTag = "</" + name + '>';
    if (source->Count() > 0) {
        WriteLine(ADepth, tag + '>');
        for (int i = 0; i < source->Count(); ++i)
            WriteItem(*source->Items(i), ADepth + 1);
        WriteLine(ADepth, endTag);
    } else if (!AItem.Value().isEmpty()) {
        WriteLine(ADepth, tag + '>' + AItem.Value().toUtf8() + endTag);
    } else {
        WriteLine(ADepth, tag + "/>");
    }
}

void TyaXMLWriter::WriteLine(int ADepth, const QByteArray &ALine)
{
    if (FAutoIndent)
        FBuffer += QByteArray(2 * ADepth, ' ');
    FBuffer += ALine;
    if (FAutoIndent)
        FBuffer += "\r\n";
    if (FBuffer.size() > BufferSize)
        Flush();
}

void TyaXMLWriter::Flush()
{
    if (FBuffer.isEmpty())
        return;
    // A short write (a full disk) comes without an error of the device: the count decides.
    const qint64 written = FStream.write(FBuffer);
    if (written != FBuffer.size())
        throw FileError(written < 0 ? FStream.errorString()
                                    : QStringLiteral("%1 of %2 bytes written").arg(written).arg(FBuffer.size()));
    FBuffer.clear();
}

// --- TyaXMLDocument ---

TyaXMLDocument::TyaXMLDocument()
    : FRoot(std::make_unique<TyaXMLItem>())
{
}

TyaXMLDocument::~TyaXMLDocument()
{
    CloseTempStream();
}

void TyaXMLDocument::Clear()
{
    FRoot->Clear();
    CloseTempStream();
}

void TyaXMLDocument::CloseTempStream()
{
    // A QTemporaryFile removes the swap file as it goes.
    FTempStream.reset();
    FTempFileCreated = false;
    FTempFile.clear();
}

bool TyaXMLDocument::TempStreamOldFormat() const
{
    return FOldVersion && !FTempFileCreated;
}

void TyaXMLDocument::Read(QIODevice &AStream, bool AReadChildren)
{
    FRoot->Clear();
    FRoot->FName.clear();
    FRoot->FText.clear();
    FRoot->FValue.clear();
    FRoot->FUnloadable = false;
    FRoot->FLoaded = true;
    FRoot->FOffset = -1;
    TyaXMLReader reader(AStream);
    reader.ReadHeader();
    FOldVersion = reader.OldFormat();
    reader.ReadRootItem(*FRoot, AReadChildren);
}

void TyaXMLDocument::LoadFromStream(QIODevice &AStream)
{
    CloseTempStream();
    Read(AStream, true);
}

void TyaXMLDocument::LoadFromStream(std::unique_ptr<QIODevice> AStream)
{
    CloseTempStream();
    Read(*AStream, false);
    FTempStream = std::move(AStream);
}

void TyaXMLDocument::LoadFromFile(const QString &AFileName)
{
    auto file = std::make_unique<QFile>(AFileName);
    if (!file->open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open %1: %2").arg(AFileName, file->errorString()));
    LoadFromStream(std::move(file));
}

void TyaXMLDocument::SaveToStream(QIODevice &AStream)
{
    TyaXMLWriter writer(AStream);
    writer.SetAutoIndent(FAutoIndent);
    writer.SetTempStream(FTempStream.get(), TempStreamOldFormat());
    writer.WriteHeader();
    writer.WriteRootItem(*FRoot);
}

void TyaXMLDocument::SaveToFile(const QString &AFileName)
{
    // The old file stays open and in place until the new one is on disk and reads back, so
    // that not-loaded elements can be copied from it and nothing is lost when either fails.
    const QFileInfo target(AFileName);
    auto file = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                                 + QStringLiteral(".XXXXXX"));
    if (!file->open())
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(AFileName, file->errorString()));
    TyaXMLDocument written;
    try {
        SaveToStream(*file);
        // A full disk may show only now, when the buffered end of the file is written.
        const qint64 size = file->pos();
        if (!file->flush() || file->size() != size || !file->seek(0))
            throw FileError(QStringLiteral("%1 of %2 bytes written").arg(file->size()).arg(size));
        written.Read(*file, false);
    } catch (const FileError &AError) {
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(AFileName, AError.Message()));
    } catch (const TyaInvalidXMLException &AError) {
        throw FileError(QStringLiteral("Cannot write %1: it does not read back (%2)")
                            .arg(AFileName, QString::fromUtf8(AError.what())));
    }
    if (std::rename(QFile::encodeName(file->fileName()).constData(), QFile::encodeName(AFileName).constData()) != 0)
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(AFileName, QString::fromLocal8Bit(std::strerror(errno))));
    file->setAutoRemove(false);
    // The new file, still open under its new name, backs the document from now on.
    CloseTempStream();
    std::swap(FRoot, written.FRoot);
    FOldVersion = written.FOldVersion;
    FTempStream = std::move(file);
}

void TyaXMLDocument::LoadItem(TyaXMLItem *AItem)
{
    if (!AItem || !FTempStream || !AItem->Unloadable() || AItem->Loaded() || AItem->Offset() < 0)
        return;
    std::unique_ptr<TyaXMLItem> stored = ReadStoredItem(*FTempStream, TempStreamOldFormat(), AItem->Offset());
    // Only the children come from disk; name and attributes stay as they are in memory.
    AItem->FItems = std::exchange(stored->FItems, {});
    for (TyaXMLItem *child : std::as_const(AItem->FItems))
        child->FParent = AItem;
    AItem->FLoaded = true;
}

void TyaXMLDocument::LoadAllItems(TyaXMLItem &AItem)
{
    LoadItem(&AItem);
    for (int i = 0; i < AItem.Count(); ++i)
        LoadAllItems(*AItem.Items(i));
}

void TyaXMLDocument::MakeSwapFile()
{
    // One backing stream at a time: what still waits in the loaded stream comes into memory
    // before that stream is replaced.
    LoadAllItems(*FRoot);
    CloseTempStream();
    const QString folder = !FTempDir.isEmpty() && QFileInfo(FTempDir).isDir() ? FTempDir : QDir::tempPath();
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("frXXXXXX")));
    if (!file->open())
        throw FileError(QStringLiteral("Cannot create a swap file in %1: %2").arg(folder, file->errorString()));
    FTempFile = file->fileName();
    FTempStream = std::move(file);
    FTempFileCreated = true;
}

void TyaXMLDocument::UnloadItem(TyaXMLItem *AItem)
{
    if (!AItem || !AItem->Unloadable() || !AItem->Loaded())
        return;
    if (!FTempFileCreated)
        MakeSwapFile();
    // Written to memory first: nested not-loaded items are read from the swap file itself.
    QBuffer element;
    element.open(QIODevice::WriteOnly);
    TyaXMLWriter writer(element);
    writer.SetTempStream(FTempStream.get(), false);
    writer.WriteRootItem(*AItem);
    const qint64 offset = FTempStream->size();
    if (!FTempStream->seek(offset) || FTempStream->write(element.data()) != element.size())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(FTempFile, FTempStream->errorString()));
    AItem->Clear();
    AItem->FOffset = offset;
}

bool TyaXMLDocument::AutoIndent() const
{
    return FAutoIndent;
}

void TyaXMLDocument::SetAutoIndent(bool AValue)
{
    FAutoIndent = AValue;
}

TyaXMLItem *TyaXMLDocument::Root() const
{
    return FRoot.get();
}

QString TyaXMLDocument::TempDir() const
{
    return FTempDir;
}

void TyaXMLDocument::SetTempDir(const QString &AValue)
{
    FTempDir = AValue;
}

bool TyaXMLDocument::OldVersion() const
{
    return FOldVersion;
}
