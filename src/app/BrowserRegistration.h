#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The native messaging host registered for one user, as "trovex --register-browser" does: a
// host manifest naming this program and, as its only caller, Trovex's extension, in the folder
// each browser reads ($XDG_CONFIG_HOME/chromium/NativeMessagingHosts/,
// $XDG_CONFIG_HOME/google-chrome/NativeMessagingHosts/, ~/.mozilla/native-messaging-hosts/).
// The package installs the same manifests system-wide.

// The manifests' full paths, Chromium's and Chrome's first, then Firefox's.
QStringList UserBrowserHostManifests();

// A host manifest for AProgram: Chromium's form (allowed_origins) or Firefox's
// (allowed_extensions).
QByteArray BrowserHostManifest(const QString &AProgram, bool AFirefox);

// Writes or removes the manifests; a message for each that failed.
QStringList RegisterBrowserHost(const QString &AProgram);
QStringList UnregisterBrowserHost();
