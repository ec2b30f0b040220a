#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QWidget>

#include <memory>

#include "WindowFixture.h"
#include "app/uMain.h"
#include "app/uOptions.h"
#include "data/Settings.h"

// Every control a screen reader reaches is named after its label, in the accessibility tree Qt
// hands to AT-SPI: the main window's and the Options dialog's.

namespace {

bool IsControl(QAccessible::Role ARole)
{
    switch (ARole) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::ProgressBar:
        return true;
    default:
        return false;
    }
}

// "ClassName objectName" of each visible control without a name, or named by its value.
void CollectUnnamed(QAccessibleInterface *AItem, QStringList &AUnnamed)
{
    if (!AItem || AItem->state().invisible)
        return;
    QWidget *widget = qobject_cast<QWidget *>(AItem->object());
    const QString name = AItem->text(QAccessible::Name).trimmed();
    // A combo box names what it is, not what it holds; an editable one inside it is its own.
    const bool namedByValue = qobject_cast<QComboBox *>(widget) && !name.isEmpty()
                              && name == AItem->text(QAccessible::Value).trimmed();
    const bool insideCombo = widget && qobject_cast<QComboBox *>(widget->parentWidget());
    const bool hasMarker = name.contains(u'&') && !name.contains(QStringLiteral("&&"));
    if (IsControl(AItem->role()) && !insideCombo && (name.isEmpty() || namedByValue || hasMarker)) {
        const QObject *object = AItem->object();
        AUnnamed.append(QStringLiteral("%1 %2 \"%3\"")
                            .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
                                 object ? object->objectName() : QString(), name));
    }
    for (int i = 0; i < AItem->childCount(); ++i)
        CollectUnnamed(AItem->child(i), AUnnamed);
}

QStringList Unnamed(QWidget *AWindow)
{
    QStringList unnamed;
    CollectUnnamed(QAccessible::queryAccessibleInterface(AWindow), unnamed);
    return unnamed;
}

}

// Each label of an Options page, each check box and each of the dialog's buttons beside it has
// its own Alt key, in every language; the dialog opens with the focus on its first control.
TEST_F(WindowTest, OptionsHasAMnemonicForEachLabelAndOpensOnItsFirstControl)
{
    for (const char *language : {"Default", "Deutsch"}) {
        FWindow->Settings()->SetLanguage(QString::fromLatin1(language));
        FWindow->Settings()->Change();
        TfrmOption dialog(FWindow->Settings(), FWindow.get());
        dialog.show();
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget *>(QStringLiteral("edtPath"))) << language;
        QStringList buttons;
        for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
            if (button->objectName() == u"btnApply" || button->objectName() == u"btnClose")
                buttons.append(button->text());
        }
        const QTabWidget *pages = dialog.findChild<QTabWidget *>();
        for (int page = 0; page < pages->count(); ++page) {
            QStringList captions = buttons;
            for (const QLabel *label : pages->widget(page)->findChildren<QLabel *>()) {
                if (label->buddy())
                    captions.append(label->text());
            }
            for (const QCheckBox *box : pages->widget(page)->findChildren<QCheckBox *>())
                captions.append(box->text());
            QSet<QChar> keys;
            for (const QString &caption : std::as_const(captions)) {
                const qsizetype mark = caption.indexOf(u'&');
                ASSERT_TRUE(mark >= 0 && mark + 1 < caption.size()) << language << ": " << caption.toStdString();
                const QChar key = caption[mark + 1].toLower();
                EXPECT_FALSE(keys.contains(key)) << language << ": " << caption.toStdString();
                keys.insert(key);
            }
        }
    }
}

TEST_F(WindowTest, EveryControlHasAnAccessibleName)
{
    // A chosen font is a value, not the font box's name.
    FWindow->Settings()->SetFontName(QStringLiteral("DejaVu Sans"));
    for (const char *language : {"Default", "Deutsch"}) {
        FWindow->Settings()->SetLanguage(QString::fromLatin1(language));
        FWindow->Settings()->Change();
        EXPECT_EQ(Unnamed(FWindow.get()), QStringList()) << language;
        TfrmOption dialog(FWindow->Settings(), FWindow.get());
        dialog.show();
        for (int page = 0; page < 2; ++page) {
            dialog.findChild<QTabWidget *>()->setCurrentIndex(page);
            EXPECT_EQ(Unnamed(&dialog), QStringList()) << language << " page " << page;
        }
    }
}
