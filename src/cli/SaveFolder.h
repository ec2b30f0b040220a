#pragma once

#include <QString>

// The folder a run of trovex-cli saves into: -o taken relative to the current folder ("~"
// being the home), the current folder without -o. It is made before anything is fetched, so
// a folder that cannot be made fails at once; the folders made for the run go again when
// the run leaves them empty.
class SaveFolder
{
public:
    explicit SaveFolder(const QString &AOutput);
    SaveFolder(const SaveFolder &) = delete;
    SaveFolder &operator=(const SaveFolder &) = delete;

    // The absolute path, without a trailing delimiter.
    QString Path() const;
    // Makes the folder and its missing parents; false, with the reason in AError, when it
    // cannot be made or no file can be written into it.
    bool Make(QString &AError);
    // Removes the folders Make made, from the innermost out, as long as they are empty.
    void RemoveIfEmpty() const;

private:
    QString FPath;
    QString FFirstMade; // the outermost folder Make had to make; empty when none
};
