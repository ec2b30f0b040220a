#pragma once

#include <QString>

// Save schemes of a download. Every scheme names a file by the URL's path alone, without
// query and fragment, its percent escapes decoded (DecodeFileNamePercents).
enum : int {
    SaveSchemeFlat = 0,     // the URL's file name in the output folder
    SaveSchemeSitePath = 1, // the URL's path below the host, as folders
    SaveSchemeTagFolder = 2 // the file name in a folder named by the tag text
};

// Decides where a downloaded file is written and which folder names links get.
// Every save name stays inside the output folder, whatever the URL or the tag text holds.
// One shared instance: GetUrlHelper.
class TyaUrlHelper
{
public:
    TyaUrlHelper();
    TyaUrlHelper(const TyaUrlHelper &) = delete;
    TyaUrlHelper &operator=(const TyaUrlHelper &) = delete;
    virtual ~TyaUrlHelper();

    QString GetFlatSaveFileName(const QString &AUrl, const QString &AOutputPath);
    QString GetPathSaveFileName(const QString &AUrl, const QString &AOutputPath);
    QString GetTagSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath);
    QString GetSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath,
                                    int ASaveType);

    // The save name, or its first free numbered variant "name(1).ext"; empty when none is free.
    QString GetUniqueSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath,
                                  int ASaveType);
    // ATagText joined below AParentTag as a folder name.
    QString GetTagText(const QString &ATagText, const QString &AParentTag);
    // The folder name a link gives: empty for files, else the tag table's, the given or the URL's.
    QString GetUrlTagText(const QString &AUrl, const QString &ATagText);
};

TyaUrlHelper *GetUrlHelper();

// A relative path made safe below an output folder: hidden characters dropped or replaced
// (ReplaceHiddenChars), "." and ".." segments neutralised, empty segments collapsed (a trailing
// delimiter stays), a segment that begins as a part file's name (PartFilePrefix) begun with
// '#' instead, each segment cut to 255 bytes of UTF-8 keeping its extension, the last one
// leaving room for a "(n)" uniqueness number.
QString SafeRelativePath(const QString &APath);

// The file name an address shows: the last part of its path, without query, with percent
// escapes decoded and what a file name cannot hold replaced ("caf%C3%A9.png?w=8": "café.png").
QString UrlFileName(const QString &AUrl);
// The name a file of AUrl is saved under before its answer is known: GetSaveFileName's, with
// "index" as the file name when the address ends in a folder ("http://h/photos/"), so that
// a file never takes the name of a folder.
QString FileSaveName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath, int ASaveType);
// ASaveName with its file name replaced by the one a server gave (Content-Disposition): only
// its part after the last '/' or '\\', hidden and forbidden characters dropped or replaced, cut
// as by SafeRelativePath. ASaveName unchanged when nothing of the served name is left, or only
// dots.
QString WithServedFileName(const QString &ASaveName, const QString &AServedName);
// ASaveName with the extension of the media type AMediaType ("image/png", no parameters) when
// its file name has none, or one of a page or script that made the file ("img.php" as
// image/png gives "img.png"); any other extension stays ("notes.md" as text/plain). Plain
// text gets ".txt". A type the table does not know, or one it maps to ".*", leaves the name as
// it is. An empty file name gets the extension, or ".tmp" without one, so that a file can be
// written.
QString WithContentTypeExt(const QString &ASaveName, const QString &AMediaType);
