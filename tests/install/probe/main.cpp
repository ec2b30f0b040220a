// Copied beside an installed trovex, this prints what a program started from there finds, one
// item a line: its program folder, the file of every language pack, the name of every skin,
// and the style sheet the skin named by the argument applies.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "data/ySkin.h"
#include "foundation/yLanguage.h"
#include "platform/ProgramFolder.h"

namespace {

void Print(const char *AKind, const QString &AText)
{
    std::printf("%s %s\n", AKind, AText.toUtf8().constData());
}

class PrintingSkinController : public TyaSkinController
{
protected:
    void ApplyStyleSheet(const QString &AStyleSheet) override { Print("sheet", AStyleSheet); }
};

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Print("program-folder", ProgramFolder(ProgramFileKind::Data));
    Print("config-folder", ProgramFolder(ProgramFileKind::Config));
    TyaLanguageMaster *languages = GetLanguageMaster();
    for (int i = 0; i < languages->LanguageCount(); ++i)
        Print("language", languages->GetItem(i)->FileName());
    PrintingSkinController skins;
    QStringList names;
    skins.ToStrings(names);
    for (const QString &name : std::as_const(names))
        Print("skin", name);
    skins.ChangeSkin(QCoreApplication::arguments().value(1));
    return 0;
}
