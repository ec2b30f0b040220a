#include "ui/AboutBox.h"

#include <QDialogButtonBox>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "data/yApp.h"
#include "foundation/yLanguage.h"

TaxfrmAbout::TaxfrmAbout(QWidget *AParent)
    : QDialog(AParent)
{
    const TyaAppInfo *info = GetAppInfo();
    setWindowTitle(GetLanguageString(QStringLiteral("rsAbout"), QStringLiteral("About")));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *logo = new QLabel(this);
    logo->setPixmap(QApplication::windowIcon().pixmap(64));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    const QString name = info->DisplayName().isEmpty() ? QStringLiteral("Trovex") : info->DisplayName();
    auto *title = new QLabel(QStringLiteral("<h2>%1</h2>").arg(name.toHtmlEscaped()), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    const QString version = info->Version().isEmpty() ? QStringLiteral(TROVEX_VERSION) : info->Version();
    auto *text = new QLabel(this);
    text->setAlignment(Qt::AlignCenter);
    text->setOpenExternalLinks(true);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("Version: %1<br><br>Saves the files a web page links to.<br><br>"
                                 "<a href=\"mailto:%2?subject=For%20Tech%20Support\">%2</a><br>"
                                 "<a href=\"%3\">%3</a>")
                      .arg(version.toHtmlEscaped(), info->Mail().toHtmlEscaped(), info->HomePage().toHtmlEscaped()));
    layout->addWidget(text);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
