#pragma once

#include <QString>

// Who Trovex's browser extension is, as the browsers name it: the only caller the native
// messaging host serves. The Chromium id follows from the "key" in browser/manifest.json.
inline const QString BrowserExtensionId = QStringLiteral("oaekignnoaeaclodlnppjmencckjedbf");
inline const QString BrowserExtensionOrigin = QStringLiteral("chrome-extension://oaekignnoaeaclodlnppjmencckjedbf/");
inline const QString BrowserGeckoId = QStringLiteral("browser@trovex.example");
// The host's name in the extension's connectNative and in its manifests' file names.
inline const QString BrowserHostName = QStringLiteral("example.trovex.browser");
