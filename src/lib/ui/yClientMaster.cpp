/*
 * Counts the master's surviving views and docks each new view into its parent's layout.
 */
#include "ui/yClientMaster.h"

#include <QLayout>
#include <QVBoxLayout>

TyaCustomClientMaster::~TyaCustomClientMaster() = default;

int TyaCustomClientMaster::Count() const
{
    int count = 0;
    // Views deleted with their parent leave null QPointers behind; only live ones count.
    for (const QPointer<QWidget> &view : FClientList)
        count += view ? 1 : 0;
    return count;
}

void TyaCustomClientMaster::Embed(QWidget *AView, QWidget *AParent)
{
    if (!AParent)
        return;
    QLayout *layout = AParent->layout();
    if (!layout) {
        layout = new QVBoxLayout(AParent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(AView);
}
