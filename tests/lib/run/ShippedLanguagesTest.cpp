/*
 * Reads the packs from the source tree itself. PackTexts loads section Res through IniFile with
 * case-folded keys, and Placeholders lists the format marks of a text in order. Both feed the
 * comparisons of the German pack against the English one. Further checks scan the source files for
 * keys, test the sentence case of the English texts, and load both packs through
 * TyaLanguageMaster.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "foundation/yLanguage.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

// The language packs in Languages/ ship with the program: every text the code looks up has an
// English entry, and a translation holds exactly the same keys with the same placeholders.

namespace {

// TROVEX_SOURCE_DIR has to expand to a string literal, as QStringLiteral needs. Both the packs and
// the scanned sources are read below this folder.
const QString SourceDir = QStringLiteral(TROVEX_SOURCE_DIR);

QString PackFile(const char *AName)
{
    return SourceDir + QStringLiteral("/Languages/") + QString::fromUtf8(AName);
}

// The section "Res" of a pack, keys case-folded since lookups ignore case.
QHash<QString, QString> PackTexts(const QString &AFileName)
{
    const IniFile ini(AFileName);
    QHash<QString, QString> texts;
    for (const QString &key : ini.ReadSection(QStringLiteral("Res"))) {
        // A key that folds to one already read fails the test, since a lookup that ignores case
        // could reach only one of the two.
        EXPECT_FALSE(texts.contains(key.toCaseFolded())) << key.toStdString();
        texts.insert(key.toCaseFolded(), ini.ReadString(QStringLiteral("Res"), key, QString()));
    }
    return texts;
}

// "%s" and "%1" in the order they stand.
QStringList Placeholders(const QString &AText)
{
    QStringList found;
    // Matches %s, or % followed by a single digit, so "%10" yields just "%1". Since lists are
    // compared in order, swapped placeholders count as a difference.
    static const QRegularExpression placeholder(QStringLiteral("%(s|\\d)"));
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(AText))
        found.append(match.captured());
    return found;
}

}

TEST(ShippedLanguages, TranslationMatchesTheDefaultPack)
{
    const QHash<QString, QString> english = PackTexts(PackFile("Default.en"));
    const QHash<QString, QString> german = PackTexts(PackFile("Deutsch.en"));
    ASSERT_FALSE(english.isEmpty());
    // The key sets are compared in both directions, so a missing German key and an extra one each
    // fail.
    EXPECT_EQ(QSet<QString>(german.keyBegin(), german.keyEnd()), QSet<QString>(english.keyBegin(), english.keyEnd()));
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
        EXPECT_FALSE(german.value(it.key()).isEmpty()) << it.key().toStdString();
        EXPECT_EQ(Placeholders(german.value(it.key())), Placeholders(it.value())) << it.key().toStdString();
    }
}

// The English texts are in sentence case: within a sentence only names and abbreviations
// ("URL", "X11", "MiB") start with a capital, so "Restart all" stands beside "Retry failed".
TEST(ShippedLanguages, EnglishTextsAreInSentenceCase)
{
    const QSet<QString> names{QStringLiteral("Trovex"), QStringLiteral("Chromium"), QStringLiteral("JavaScript"),
                              QStringLiteral("Esc"), QStringLiteral("MiB")};
    // Splitting at these marks makes each clause its own sentence, whose first word may start with
    // a capital.
    static const QRegularExpression sentenceEnd(QStringLiteral("[.:;|!?()\\[\\]]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9'-]*"));
    const QHash<QString, QString> english = PackTexts(PackFile("Default.en"));
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        for (const QString &sentence : it.value().split(sentenceEnd)) {
            bool first = true;
            // An Alt key's mark is not part of its word ("UR&L").
            for (const QRegularExpressionMatch &match : word.globalMatch(QString(sentence).remove(u'&'))) {
                const QString w = match.captured();
                // A word counts as capitalized only if its first letter is upper case and its
                // second is neither upper case nor a digit. So URL and X11 pass as abbreviations,
                // while Restart does not.
                const bool capital = w.front().isUpper() && !(w.size() > 1 && (w[1].isUpper() || w[1].isDigit()));
                // For example, "Retry Failed" fails on Failed, while "Press Esc" passes because
                // Esc is a listed name.
                EXPECT_FALSE(!first && capital && !names.contains(w))
                    << it.key().toStdString() << ": " << it.value().toStdString();
                first = false;
            }
        }
    }
}

TEST(ShippedLanguages, EveryKeyOfTheCodeIsInTheDefaultPack)
{
    const QHash<QString, QString> english = PackTexts(PackFile("Default.en"));
    // Every quoted literal of rs followed by letters in the sources counts as a lookup key and is
    // checked, case-folded, against the English pack.
    static const QRegularExpression key(QStringLiteral("\"(rs[A-Za-z]+)\""));
    QDirIterator files(SourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int found = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        for (const QRegularExpressionMatch &match : key.globalMatch(QString::fromUtf8(file.readAll()))) {
            ++found;
            EXPECT_TRUE(english.contains(match.captured(1).toCaseFolded())) << match.captured(1).toStdString() << " in "
                << file.fileName().toStdString();
        }
    }
    // This guards against a wrong source path or pattern, which would let the loop above pass by
    // finding nothing.
    EXPECT_GT(found, 0);
}

TEST(ShippedLanguages, PacksLoadByName)
{
    TempHome home;
    const struct {
        const char *File;
        QString Title;
        QString Ready;
    } packs[] = {
        {"Default.en", QStringLiteral("English"), QStringLiteral("Ready")},
        {"Deutsch.en", QStringLiteral("Deutsch"), QStringLiteral("Bereit")},
    };
    for (const auto &p : packs)
        home.WriteFile(QStringLiteral("Languages/") + QString::fromUtf8(p.File), ReadFileBytes(PackFile(p.File)));
    TyaLanguageMaster master;
    for (const auto &p : packs) {
        // Drops the 3-character extension, so Deutsch.en gives the name Deutsch.
        const QString name = QString::fromUtf8(p.File).chopped(3);
        EXPECT_EQ(master.GetTitleByName(name), p.Title);
        master.Load(name);
        // Load switches the global strings that GetLanguageString reads, so rsReady comes back in
        // the loaded language.
        EXPECT_EQ(GetLanguageString(QStringLiteral("rsReady"), QString()), p.Ready) << p.File;
    }
    // Clears the global strings so later tests do not see the last pack loaded.
    GetLanguageStrings()->Clear();
}
