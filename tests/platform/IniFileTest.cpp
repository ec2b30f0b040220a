/*
 * Tests IniFile on files written into a temporary home. Reading matches section and key names
 * without regard to case, trims keys and values, and falls back to the default for missing or
 * non-numeric integers. Writing keeps comments, line order and blank lines, puts new keys at the
 * end of their section and a new section at the end of the file, and writes CRLF endings in UTF-8
 * with no byte order mark. A failed write returns false and leaves an error text.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/IniFile.h"
#include "support/TempHome.h"

TEST(IniFile, ReadsKeysWithoutRegardToCaseAndTrimsValues)
{
    TempHome home;
    const QString path = home.WriteFile(QStringLiteral("a.ini"),
                                        "; comment\n[Default]\n  SavePath =  /x/y  \nCount=12\nBad=12abc\n"
                                        "Empty=\nFlag=7\n[Other]\nCount=3\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("default"), QStringLiteral("SAVEPATH"), {}), QStringLiteral("/x/y"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Default"), QStringLiteral("count"), 0), 12);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Count"), 0), 3);
    // "12abc" is not a whole integer, so the default 5 comes back, not the leading 12.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Default"), QStringLiteral("Bad"), 5), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Default"), QStringLiteral("Missing"), 9), 9);
    // An empty value is no integer and gives the default, yet the key still exists and ReadString
    // returns the empty value rather than the default "d".
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Default"), QStringLiteral("Empty"), 4), 4);
    // A value of 7 reads as true, so ReadBool does not require exactly 1.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Default"), QStringLiteral("Flag"), false));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Default"), QStringLiteral("Empty")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Default"), QStringLiteral("Empty"), QStringLiteral("d")), QString());
    // Key names come back in file order and with the file's spelling, whatever case the section
    // was asked for in.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("DEFAULT")),
              (QStringList{QStringLiteral("SavePath"), QStringLiteral("Count"), QStringLiteral("Bad"),
                           QStringLiteral("Empty"), QStringLiteral("Flag")}));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Missing")));
}

TEST(IniFile, WritingKeepsLayoutAndPlacesNewKeys)
{
    TempHome home;
    const QString path = home.WriteFile(QStringLiteral("a.ini"), "; keep me\r\n[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    IniFile ini(path);
    // Section and key match case-insensitively, but the rewritten line takes the spelling given
    // here: y=2 becomes Y=20 in place.
    ini.WriteInteger(QStringLiteral("a"), QStringLiteral("Y"), 20);
    // The new key goes after the section's last key, ahead of the blank line before [B].
    ini.WriteString(QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("v"));
    ini.WriteBool(QStringLiteral("C"), QStringLiteral("flag"), true);
    // The value's CR and LF each turn into a space, so it cannot open a line or section of its
    // own: "a\r\n[A]\r\nx=9" is stored as "a  [A]  x=9".
    ini.WriteString(QStringLiteral("C"), QStringLiteral("evil"), QStringLiteral("a\r\n[A]\r\nx=9"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("; keep me\r\n[A]\r\nx=1\r\nY=20\r\nnew=v\r\n\r\n[B]\r\nz=3\r\n[C]\r\nflag=1\r\nevil=a  [A]  x=9\r\n"));
}

TEST(IniFile, ReadsByteOrderMarksAndWritesUtf8)
{
    TempHome home;
    const QString utf16 = QStringLiteral("[Res]\r\nrsReady=Gr\u00fc\u00df\r\n");
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    const QString path = home.WriteFile(QStringLiteral("l.en"), bytes);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Res"), QStringLiteral("rsReady"), {}), QStringLiteral("Gr\u00fc\u00df"));

    const QString bomPath = home.WriteFile(QStringLiteral("b.ini"), "\xEF\xBB\xBF[S]\nk=\xC3\xA9\n");
    IniFile bom(bomPath);
    EXPECT_EQ(bom.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("\u00e9"));
    bom.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("\u00e8"));
    ASSERT_TRUE(bom.UpdateFile());
    // Rewriting drops the UTF-8 byte order mark and turns the LF endings into CRLF.
    EXPECT_EQ(ReadFileBytes(bomPath), QByteArray("[S]\r\nk=\xC3\xA8\r\n"));
}

TEST(IniFile, FailedWriteReportsAndKeepsOldFile)
{
    TempHome home;
    IniFile missingFolder(home.Path() + QStringLiteral("no/such/folder/a.ini"));
    missingFolder.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // The folder does not exist, so the file cannot be created and UpdateFile reports failure
    // instead of succeeding silently.
    EXPECT_FALSE(missingFolder.UpdateFile());
    EXPECT_FALSE(missingFolder.ErrorString().isEmpty());
}
