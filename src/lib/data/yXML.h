#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

// The program's own small XML format (App.xml). Not a general XML parser: it knows one header,
// comments, elements, the raw attribute text of an element and simple element text. An element
// keeps its attributes as the text that follows its name in the start tag (Name="x" Version="2"),
// so unknown attributes survive a load and a save in their place. Main thread only.

// Raised for input that is not in the format: "Invalid file format".
class TyaInvalidXMLException : public std::runtime_error
{
public:
    TyaInvalidXMLException();
};

// LF, CR, '"', '&', '<' and '>' as decimal character references; "&quot;" counts as an already
// escaped quote and becomes "&#34;".
QString EncodeXMLValue(const QString &AValue);
// Decimal references and &quot; &amp; &lt; &gt; become their characters; anything else
// (a reference without ';' or with a non-decimal or out-of-range number included) stays as it is.
QString DecodeXMLValue(const QString &AText);

// One element. Owns its children; deleting an item deletes its subtree and removes it from its
// parent. An unloadable item's children may stay on disk (not Loaded) until the document reads
// them back. On disk an unloadable element carries the attribute ld="0" last in its start tag;
// in an element with children the reader takes the last such attribute as the mark wherever it
// stands, so it is no name for an attribute of the caller's own.
class TyaXMLItem
{
public:
    TyaXMLItem();
    TyaXMLItem(const TyaXMLItem &) = delete;
    TyaXMLItem &operator=(const TyaXMLItem &) = delete;
    virtual ~TyaXMLItem();

    // Deletes every child; an unloadable item becomes not loaded.
    void Clear();
    int Count() const;
    TyaXMLItem *Items(int AIndex) const;
    // A new last child.
    TyaXMLItem *Add();
    // Takes AItem (from its old parent, if any) as the last child.
    void AddItem(TyaXMLItem *AItem);
    // Takes AItem as the child at AIndex.
    void InsertItem(int AIndex, TyaXMLItem *AItem);
    int IndexOf(const TyaXMLItem *AItem) const;
    // The first child named AName without regard to case, or -1.
    int Find(const QString &AName) const;
    // That child, or a new last child of that name.
    TyaXMLItem *FindItem(const QString &AName);
    // The topmost ancestor (this item when it has no parent).
    TyaXMLItem *Root();

    // Attributes are found by whole name without regard to case; only name="value" is seen.
    QString GetProp(const QString &AName) const;
    // Replaces the value in place, or appends the attribute after one space.
    void SetProp(const QString &AName, const QString &AValue);
    bool PropExists(const QString &AName) const;
    void DeleteProp(const QString &AName);

    void *Data() const;
    void SetData(void *AData);
    bool Loaded() const;
    bool Modified() const;
    void SetModified(bool AValue);
    QString Name() const;
    void SetName(const QString &AValue);
    // Where reading of an element marked unloadable began in the stream it came from (its
    // children are read back from there); -1 when nothing of the element is stored.
    qint64 Offset() const;
    void SetOffset(qint64 AValue);
    TyaXMLItem *Parent() const;
    // The attribute text.
    QString Text() const;
    void SetText(const QString &AValue);
    bool Unloadable() const;
    void SetUnloadable(bool AValue);
    // The element text.
    QString Value() const;
    void SetValue(const QString &AValue);

private:
    friend class TyaXMLReader;
    friend class TyaXMLDocument;

    // Index of " name=\"" in " " + FText without regard to case, or -1; that index is also the
    // position of the name in FText.
    qsizetype PropPos(const QString &AName) const;

    void *FData = nullptr;
    QList<TyaXMLItem *> FItems;
    bool FLoaded = true;
    qint64 FOffset = -1;
    bool FModified = false;
    QString FName;
    TyaXMLItem *FParent = nullptr;
    QString FText;
    bool FUnloadable = false;
    QString FValue;
};

// Reads tags from a seekable stream through a 4096-byte buffer. Does not own the stream; on
// destruction the stream stands just after the last byte consumed.
class TyaXMLReader
{
public:
    explicit TyaXMLReader(QIODevice &AStream);
    TyaXMLReader(const TyaXMLReader &) = delete;
    TyaXMLReader &operator=(const TyaXMLReader &) = delete;
    ~TyaXMLReader();

    qint64 Position() const;
    // Moves the stream there and empties the buffer.
    void SetPosition(qint64 AValue);
    qint64 Size() const;
    // Old-format documents hold their texts in the legacy code page instead of UTF-8.
    bool OldFormat() const;
    void SetOldFormat(bool AValue);

    void ReadHeader();
    // Reads one element with its subtree into AItem. Without AReadChildren an element marked
    // unloadable keeps its children on disk. False when the data held no element there.
    bool ReadRootItem(TyaXMLItem &AItem, bool AReadChildren);

private:
    struct Tag
    {
        QByteArray Name;
        QByteArray Text;
        QByteArray Value;
    };

    bool NextByte(char &AByte);
    // Skips to the next '<' and reads the tag it opens, comments skipped; an empty name when
    // the data ended outside a tag.
    Tag ReadTag();
    void SkipComment();
    QByteArray PeekElementText();
    QString DecodeText(const QByteArray &ABytes) const;
    bool ReadItem(TyaXMLItem &AItem, bool AReadChildren, int ADepth);

    QByteArray FBuffer;
    int FBufPos = 0;
    int FBufEnd = 0;
    qint64 FPosition = 0;
    qint64 FSize = 0;
    QIODevice &FStream;
    bool FOldFormat = false;
    QString FLastName;
};

// Writes a document to a stream in chunks of about 4096 bytes. Does not own the stream.
// Throws FileError when the stream refuses bytes.
class TyaXMLWriter
{
public:
    explicit TyaXMLWriter(QIODevice &AStream);
    TyaXMLWriter(const TyaXMLWriter &) = delete;
    TyaXMLWriter &operator=(const TyaXMLWriter &) = delete;

    bool AutoIndent() const;
    void SetAutoIndent(bool AValue);
    // The document's backing stream, from which items whose children are still on disk are
    // copied; none by default.
    QIODevice *TempStream() const;
    void SetTempStream(QIODevice *AValue, bool AOldFormat);

    void WriteHeader();
    // Writes the element and its subtree, then flushes everything.
    void WriteRootItem(const TyaXMLItem &ARootItem);

private:
    void WriteItem(const TyaXMLItem &AItem, int ADepth);
    void WriteLine(int ADepth, const QByteArray &ALine);
    void Flush();

    bool FAutoIndent = false;
    QByteArray FBuffer;
    QIODevice &FStream;
    QIODevice *FTempStream = nullptr;
    bool FTempStreamOldFormat = false;
};

// A document: one root element, read from and written to files or streams. With partial
// loading the document keeps the stream it was read from (its backing stream) open, because
// unloadable elements read their children from there on demand.
class TyaXMLDocument
{
public:
    TyaXMLDocument();
    TyaXMLDocument(const TyaXMLDocument &) = delete;
    TyaXMLDocument &operator=(const TyaXMLDocument &) = delete;
    virtual ~TyaXMLDocument();

    // Empties the root and closes the backing stream.
    void Clear();
    // Reads the whole document; the caller keeps the stream.
    void LoadFromStream(QIODevice &AStream);
    // Partial loading: elements marked unloadable keep their children in the stream, which the
    // document owns from now on (and frees at once when the load fails).
    void LoadFromStream(std::unique_ptr<QIODevice> AStream);
    // Partial loading from the file, which stays open as the backing stream.
    // Throws FileError when it cannot be opened, TyaInvalidXMLException for bad content.
    void LoadFromFile(const QString &AFileName);
    void SaveToStream(QIODevice &AStream);
    // Writes a temporary file in the same folder and reads it back before it is renamed over
    // the old file; the new file then backs the document. Throws FileError; the old file and
    // the document are then as they were.
    void SaveToFile(const QString &AFileName);
    // Reads the children of an unloadable item back from the backing stream.
    void LoadItem(TyaXMLItem *AItem);
    // Moves the children of a loaded unloadable item to the swap file.
    void UnloadItem(TyaXMLItem *AItem);

    bool AutoIndent() const;
    void SetAutoIndent(bool AValue);
    TyaXMLItem *Root() const;
    // Folder of the swap file; empty (or missing) means the system's temporary folder.
    QString TempDir() const;
    void SetTempDir(const QString &AValue);
    // The last document read had a header without "standalone=" (legacy code page texts).
    bool OldVersion() const;

private:
    void Read(QIODevice &AStream, bool AReadChildren);
    void CloseTempStream();
    void MakeSwapFile();
    // Reads in every item still waiting in the loaded stream, so that the backing stream can
    // be replaced by the swap file without leaving offsets into a closed stream.
    void LoadAllItems(TyaXMLItem &AItem);
    bool TempStreamOldFormat() const;

    bool FAutoIndent = false;
    std::unique_ptr<TyaXMLItem> FRoot;
    QString FTempDir;
    QString FTempFile;
    std::unique_ptr<QIODevice> FTempStream;
    bool FTempFileCreated = false;
    bool FOldVersion = false;
};
