#pragma once

#include <QString>

class QWidget;

// The program-wide font choice and the Help, Home Page and About commands.
class TyaCommonMaster
{
public:
    virtual ~TyaCommonMaster();

    // A blank name reads as the desktop's font family, a size of 0 or less as the desktop's size.
    QString FontName() const;
    void SetFontName(const QString &AValue);
    int FontSize() const;
    void SetFontSize(int AValue);

    void DoHelp();
    void DoGotoHomePage();
    void DoAbout(QWidget *AParent);

private:
    QString FFontName;
    int FFontSize = 0;
};

TyaCommonMaster *GetCommonMaster();

// Opens an http(s) address in the desktop's browser. Anything else (a file, a program, a
// script address) read from a data file is not opened: false.
bool OpenWebAddress(const QString &AUrl);
