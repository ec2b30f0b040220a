#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TyaDownloadController;

// What saving the chosen files did.
struct TyaChosenSave
{
    // Files moved into the save folder.
    int Saved = 0;
    // Files whose bytes were in the save folder already ("already there", "same as NAME").
    int Kept = 0;
    // Why a file could not be saved, one text each.
    QStringList Errors;
};

// Moves the files of the rows at AIndexes that a run fetched into ACacheFolder (ChooseCache)
// into ASaveFolder, without fetching them again, named as a download into that folder would be:
// the name the file had in the cache, made unique there, over a file Trovex saved before from the
// same address, no second copy of bytes saved already. The record of the save folder in
// ARecordsFolder learns them as it learns downloaded files, so a later run asks only whether they
// changed. The rows then name the saved files; other rows are left as they are. The run's
// ReplaceFiles applies; with AKeepDuplicates, bytes saved already are moved all the same. Main
// thread, while no download runs.
TyaChosenSave SaveChosenFiles(TyaDownloadController &ADownload, const QList<int> &AIndexes,
                              const QString &ACacheFolder, const QString &ASaveFolder, const QString &ARecordsFolder,
                              bool AKeepDuplicates);
