#pragma once

#include <QString>

#include <cstdint>

// What a download makes of a web page the server answers with where a file was linked (a log-in
// page, a soft 404, a wiki's page about an image): saved like any file when the run wants pages,
// else the file fails. Decided once per run, from the wanted file types.
enum TyaPageAnswer : std::uint8_t {
    ypaSave,       // pages are wanted (a type of the HTML set, .htm .html .php ..., or every link)
    ypaNotAnImage, // the wanted types are images
    ypaNotWanted,  // other types are wanted
};

// The answer to pages of a run wanting AFileTypes: ";"-joined extensions with their dots, empty
// for every link. Main thread only.
TyaPageAnswer PageAnswerFor(const QString &AFileTypes);
// Why an answer of AContentType (as the server sent it) fails the file; empty when it does not.
QString PageAnswerFailure(TyaPageAnswer APageAnswer, const QString &AContentType);
