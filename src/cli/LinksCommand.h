#pragma once

#include <QString>

// trovex-cli --links FILE: the links of an HTML file ("-" for standard input), one a line as
// URL, TAB, title, in the order of the link extractor's result; only the plain links with
// APlainLinks or the setting WideLinkSearch off. The file is read as UTF-8; invalid bytes
// become U+FFFD. Returns the exit code.
int RunLinksCommand(const QString &AFileName, bool APlainLinks);
