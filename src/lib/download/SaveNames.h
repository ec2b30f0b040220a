#pragma once

#include <QString>

// Save schemes of a download.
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

    virtual QString GetFlatSaveFileName(const QString &AUrl, const QString &AOutputPath);
    virtual QString GetPathSaveFileName(const QString &AUrl, const QString &AOutputPath);
    virtual QString GetTagSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath);
    virtual QString GetSaveFileName(const QString &AUrl, const QString &ATagText, const QString &AOutputPath,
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

// A relative path made safe below an output folder: "." and ".." segments neutralised, empty
// segments collapsed (a trailing delimiter stays), each segment cut to 255 bytes of UTF-8
// keeping its extension, the last one leaving room for a "(n)" uniqueness number.
QString SafeRelativePath(const QString &APath);
