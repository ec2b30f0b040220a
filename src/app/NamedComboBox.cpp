#include "app/NamedComboBox.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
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
    auto *box = qobject_cast<NamedComboBox *>(AObject);
    // Asked per class up the hierarchy, from the object's own: answered for that one.
    if (!box || AClassName != QLatin1String(AObject->metaObject()->className()))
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
