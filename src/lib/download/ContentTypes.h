#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// Maps file extensions to content types and back. A row is the text extension, "=", content
// type (".avi=video/avi"); the extension keeps its dot, the content type is everything after
// the first "=". A row without "=" names nothing and answers no lookup.

// One table of rows, kept sorted by the whole row text without regard to case, punctuation and
// symbols before digits, digits before letters. Several rows can answer a lookup; every lookup
// takes the first in that order, so the order is part of the answers. The plain class starts
// empty.
class TyaCustomHttpFileInfo
{
public:
    TyaCustomHttpFileInfo();
    TyaCustomHttpFileInfo(const TyaCustomHttpFileInfo &) = delete;
    TyaCustomHttpFileInfo &operator=(const TyaCustomHttpFileInfo &) = delete;
    virtual ~TyaCustomHttpFileInfo();

    int Count() const;
    void Clear();
    // Inserts the row at its sorted place; nothing when an equal row (ignoring case) exists.
    void AddItem(const QString &AText);
    // The extension is compared ignoring case; empty when no row has it.
    QString GetContentTypeByFileExt(const QString &AFileExt) const;
    // The whole content type is compared ignoring ASCII case, so one with parameters
    // ("text/html; charset=utf-8") finds nothing; empty when no row has it.
    QString GetFileExtByContentType(const QString &AContentType) const;
    int IndexOfFileExt(const QString &AFileExt) const;
    // The rows in sorted order.
    const QStringList &Items() const;

protected:
    // Fills the table. A virtual call from a base constructor never reaches the subclass, so
    // each built-in table's constructor calls its own.
    virtual void LoadItems();

    QStringList FList;

private:
    // Made on the first lookup after a change: every file saved asks several tables, and a
    // lookup is then one hash find instead of a search or scan of the rows.
    void BuildIndexes() const;

    // Case-folded extension and ASCII-lowered content type, each to its first row.
    mutable QHash<QString, int> FExtIndex;
    mutable QHash<QString, int> FContentTypeIndex;
    mutable bool FIndexed = false;
};

// The full built-in table: 349 rows, 17 extensions with two rows each.
class TyaHttpFileInfo : public TyaCustomHttpFileInfo
{
public:
    TyaHttpFileInfo();

protected:
    void LoadItems() override;
};

// The short built-in table of the preferred row of 25 common extensions.
class TyaCommonHttpFileInfo : public TyaCustomHttpFileInfo
{
public:
    TyaCommonHttpFileInfo();

protected:
    void LoadItems() override;
};

// Owns the full, the short and the custom table (each made on first use) and answers by asking
// them in a fixed order. Used from the main thread only: the tables have no lock.
class TyaHttpInfoController
{
public:
    TyaHttpInfoController();
    TyaHttpInfoController(const TyaHttpInfoController &) = delete;
    TyaHttpInfoController &operator=(const TyaHttpInfoController &) = delete;
    ~TyaHttpInfoController();

    // The short table first, so common types get their usual extension (image/jpeg gives
    // .jpg); then the wanted extensions of the custom table; then the full table; then the
    // system's preferred extension (SystemFileExts).
    QString GetFileExtByContentType(const QString &AContentType);
    // The extensions, each with its dot, that the system's MIME database (shared-mime-info) gives
    // a content type, its preferred one first; aliases such as nginx's image/x-ms-bmp are
    // resolved. None for a type it does not know or with parameters, as for the tables. For the
    // types the tables lack (image/heic, image/jxl). Any thread.
    static QStringList SystemFileExts(const QString &AContentType);
    // The custom table first, then the short table, then the full table.
    QString GetContentTypeByFileExt(const QString &AFileExt);
    // Copies every row of the full table for AFileExt into the custom table, unless the custom
    // table already has that extension. An extension the full table lacks adds nothing.
    void AddCustomFileExt(const QString &AFileExt);

    const TyaHttpFileInfo *HttpFileInfo();
    const TyaCommonHttpFileInfo *CommonHttpFileInfo();
    TyaCustomHttpFileInfo *CustomHttpFileInfo();

private:
    std::unique_ptr<TyaHttpFileInfo> FHttpFileInfo;
    std::unique_ptr<TyaCommonHttpFileInfo> FCommonHttpFileInfo;
    std::unique_ptr<TyaCustomHttpFileInfo> FCustomHttpFileInfo;
};

// The one controller of the program, made on the first call.
TyaHttpInfoController *GetHttpInfoController();
