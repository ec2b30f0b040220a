#pragma once

#include <QString>

// The -t text as the analysis takes it (".jpg;.png"): items split at ";" or ",", each an
// extension with or without its dot ("png", ".png", "*.png"), a set name ("image", "audio",
// "video", "html", "archive", "docs", "executables", "graphic") or "all" (every link, which
// is the empty list). A bare word that is neither a set nor an extension the program knows
// is taken for a mistake: empty result and the reason in AError.
bool ParseFileTypeList(const QString &AText, QString &ATypes, QString &AError);
