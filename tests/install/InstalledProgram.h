#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

struct ProgramRun
{
    int ExitCode = -1;
    QStringList Lines;
    QByteArray Err;
};

// The build installed as the package installs it, into a temporary root, and a user whose
// home is a temporary folder too.
class InstalledProgram : public ::testing::Test
{
protected:
    void SetUp() override;

    // APath below the installation's /usr.
    QString Installed(const QString &APath) const;
    QString UserFolder() const;
    // Runs an installed program (or AProgram as given when it is a path) in the user's home,
    // with the installed programs first on PATH.
    ProgramRun Start(const QString &AProgram, const QStringList &AArguments,
                     const QList<std::pair<QString, QString>> &AEnvironment = {}) const;

    QTemporaryDir FRoot;
    QTemporaryDir FUser;
};
