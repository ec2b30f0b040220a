/*
 * Builds the About dialog: the application icon, the name, a rich-text block with the version, a
 * description, a mail link and a home page link, then a Close button.
 */
#include "ui/AboutBox.h"

#include <QDialogButtonBox>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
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

    // Empty values from the app info fall back to built-in defaults: the name here, and the
    // build's version macro below.
    const QString name = info->DisplayName().isEmpty() ? QStringLiteral("Trovex") : info->DisplayName();
    auto *title = new QLabel(QStringLiteral("<h2>%1</h2>").arg(name.toHtmlEscaped()), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    const QString version = info->Version().isEmpty() ? QStringLiteral(TROVEX_VERSION) : info->Version();
    auto *text = new QLabel(this);
    text->setAlignment(Qt::AlignCenter);
    text->setOpenExternalLinks(true);
    text->setTextFormat(Qt::RichText);
    // Every inserted text is HTML-escaped because the label renders rich text; the mail address
    // and the home page each fill both the link target and the shown text, and open outside the
    // program when clicked.
    text->setText(
        QStringLiteral("%1<br><br>%2<br><br><a href=\"mailto:%3?subject=Trovex\">%3</a><br><a href=\"%4\">%4</a>")
            .arg(GetLanguageString(QStringLiteral("rsAboutVersion"), QStringLiteral("Version %1")).arg(version).toHtmlEscaped(),
                 GetLanguageString(QStringLiteral("rsAboutText"), QStringLiteral("Saves the files that a web page links to: images, documents, archives and more."))
                     .toHtmlEscaped(),
                 info->Mail().toHtmlEscaped(), info->HomePage().toHtmlEscaped()));
    layout->addWidget(text);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(GetLanguageString(QStringLiteral("rsClose"), QStringLiteral("&Close")));
    // Close rejects the dialog, as Escape also does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
