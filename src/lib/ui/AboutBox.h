#pragma once

#include <QDialog>

// The about box: the program's name and version from the application info, the maker's
// notice, and the support mail and home page as links.
class TaxfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TaxfrmAbout(QWidget *AParent = nullptr);
};
