/*
 * Modal question and information boxes, titled with the application's display name and parented to
 * the active window. Their button captions come from the language pack, with a built-in text as
 * the fallback.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "foundation/yLanguage.h"

namespace {

QWidget *Owner()
{
    return QApplication::activeWindow();
}

QString Title()
{
    return QApplication::applicationDisplayName();
}

// The buttons say the pack's words, whether or not Qt has a translation of its own here.
void NameButton(QMessageBox &ABox, QMessageBox::StandardButton AButton, const char *AKey, const char *ABuiltIn)
{
    ABox.button(AButton)->setText(GetLanguageString(QLatin1String(AKey), QString::fromUtf8(ABuiltIn)));
}

}

bool AskConfirm(const QString &AText)
{
    QMessageBox box(QMessageBox::Question, Title(), AText, QMessageBox::Ok | QMessageBox::Cancel, Owner());
    box.setDefaultButton(QMessageBox::Ok);
    NameButton(box, QMessageBox::Ok, "rsOk", "OK");
    NameButton(box, QMessageBox::Cancel, "rsCancel", "&Cancel");
    // Only the OK button returns true; Cancel, Escape or closing the box give another result.
    return box.exec() == QMessageBox::Ok;
}

void ShowInfo(const QString &AText)
{
    QMessageBox box(QMessageBox::Information, Title(), AText, QMessageBox::Ok, Owner());
    NameButton(box, QMessageBox::Ok, "rsOk", "OK");
    box.exec();
}
