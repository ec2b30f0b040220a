#pragma once

#include <QWidget>

// Gives AWidget the common master's font name and size; dialogs that cannot derive from
// TfrmBase follow the program-wide font through this.
void ApplyCommonFont(QWidget *AWidget);

// Base of the windows and views that follow the program-wide font.
class TfrmBase : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmBase(QWidget *AParent = nullptr);

    bool UseCommonFont() const;
    // Takes the common master's font now (also done on every show).
    void ApplyCommonFont();

protected:
    void showEvent(QShowEvent *AEvent) override;
};
