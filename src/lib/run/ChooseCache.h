#pragma once

#include <QString>

class TyaDownloadController;

// Where a run that lets the user choose before saving fetches its files: a folder of the current
// task in the program's cache folder ("Choose/Tasks/NAME"), with the record of what was fetched
// there in "Choose/Records". A run into the cache keeps duplicates, so that every row has a file of
// its own there, named as its download. The save folder and its record are not touched until the
// user saves what they chose (SaveChosenFiles). Only the current task's folder is ever in use:
// anything else there was left by an earlier task or by a program that did not end cleanly.

// The folder a run of the task ATaskName fetches into.
QString ChooseCacheFolder(const QString &ATaskName);
// The records folder (SaveRecord) of the cache folders.
QString ChooseRecordsFolder();
// Whether AFileName lies in a cache folder.
bool IsInChooseCache(const QString &AFileName);

// Forgets what the cache holds: the rows whose file lies in it lose it, and the finished ones go
// back to waiting, so that a later run fetches them again; then the cache is removed, records
// and all. Main thread, while no download runs.
void DiscardChooseCache(TyaDownloadController &ADownload);
