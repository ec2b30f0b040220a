#include "app/NamedComboBox.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFontComboBox>
#include <QLineEdit>

namespace {

// The widget interface with the combo box's role, value and popup action: what a screen reader
// needs of it.
class NamedComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit NamedComboBoxAccessible(QComboBox *ABox)
        : QAccessibleWidget(ABox, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Value)
            return Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText();
        return QAccessibleWidget::text(AText);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Box()->view()->isVisible();
        state.editable = Box()->isEditable();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &AName) override
    {
        if (AName == showMenuAction())
            Box()->showPopup();
        else
            QAccessibleWidget::doAction(AName);
    }

private:
    QComboBox *Box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *NamedComboBoxFactory(const QString &AClassName, QObject *AObject)
{
    // Qt's font combo box is a class of its own too, and named by the font it shows.
    auto *box = qobject_cast<QComboBox *>(AObject);
    const bool named = qobject_cast<NamedComboBox *>(AObject) || qobject_cast<QFontComboBox *>(AObject);
    // Asked per class up the hierarchy, from the object's own: answered for that one.
    if (!box || !named || AClassName != QLatin1String(AObject->metaObject()->className()))
        return nullptr;
    return new NamedComboBoxAccessible(box);
}

}

NamedComboBox::NamedComboBox(QWidget *AParent)
    : QComboBox(AParent)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(NamedComboBoxFactory);
    }
}
