#pragma once

#include <QComboBox>

// A combo box that a screen reader names after its label. On Linux, Qt's accessible combo box
// gives its current value as its name ("Deutsch"): the value is announced twice and the label
// never. Qt's own interface is chosen by class name, so this class of its own gets the one
// InstallComboBoxAccessibility provides: named by the accessible name (or the label whose buddy
// it is), with the current text as its value; so does a QFontComboBox. Main thread only.
class NamedComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit NamedComboBox(QWidget *AParent = nullptr);
};
