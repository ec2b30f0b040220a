#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The splash window shown while the main window loads its texts, task and list on its first
// showing: the program's picture, and a few lines of progress text over it.
class TfrmRun : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmRun(QWidget *AParent = nullptr);

    // Adds a line to the text shown; an empty message adds nothing.
    void DrawTextMessage(const QString &AMessage);

private:
    QLabel *FImage;
    QLabel *FOutput;
    QString FMessages;
};
