#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QWidget *Owner()
{
    return QApplication::activeWindow();
}

QString Title()
{
    return QApplication::applicationDisplayName();
}

}

bool AskConfirm(const QString &AText)
{
    return QMessageBox::question(Owner(), Title(), AText, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
           == QMessageBox::Ok;
}

void ShowInfo(const QString &AText)
{
    QMessageBox::information(Owner(), Title(), AText);
}
