#include "app/FilterBar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include <tuple>

#include "app/FlowLayout.h"
#include "app/Icons.h"
#include "app/PackText.h"

namespace {

// The largest values the boxes take, kept short so that the boxes stay narrow: no image is
// 100,000 pixels wide, and about 1 GB is past any image or page a list holds.
constexpr int MaxPixels = 99999;
constexpr int MaxKiloBytes = 999999;
// Between two label and box pairs, and between two lines of them.
constexpr int FieldGap = 6;
constexpr qint64 KiloByte = 1024;

}

TyaFilterBar::TyaFilterBar(QWidget *AParent)
    : QScrollArea(AParent)
    , FUrlTextLabel(new QLabel(this))
    , FUrlText(NewEdit("edtFilterUrl"))
    , FHostLabel(new QLabel(this))
    , FHost(NewEdit("edtFilterHost"))
    , FTypesLabel(new QLabel(this))
    , FTypes(NewEdit("edtFilterTypes"))
    , FWidthLabel(new QLabel(this))
    , FMinWidth(NewSpin("seFilterMinWidth", MaxPixels))
    , FHeightLabel(new QLabel(this))
    , FMinHeight(NewSpin("seFilterMinHeight", MaxPixels))
    , FSizeLabel(new QLabel(this))
    , FMinSize(NewSpin("seFilterMinSize", MaxKiloBytes))
    , FToLabel(new QLabel(this))
    , FMaxSize(NewSpin("seFilterMaxSize", MaxKiloBytes))
    , FClear(new QToolButton(this))
    , FLines(new TyaFlowLayout(new QWidget(this), FieldGap))
{
    setObjectName(QStringLiteral("FilterBar"));
    FUrlTextLabel->setBuddy(FUrlText);
    FHostLabel->setBuddy(FHost);
    FTypesLabel->setBuddy(FTypes);
    FWidthLabel->setBuddy(FMinWidth);
    FHeightLabel->setBuddy(FMinHeight);
    FSizeLabel->setBuddy(FMinSize);
    FToLabel->setBuddy(FMaxSize);
    FClear->setObjectName(QStringLiteral("btnFilterClear"));
    FClear->setIcon(ThemeIcon(QStringLiteral("edit-clear")));
    FClear->setAutoRaise(true);
    connect(FClear, &QToolButton::clicked, this, &TyaFilterBar::Clear);

    // Each label stays beside its box; the pairs wrap onto more lines as the window narrows.
    FLines->setContentsMargins(0, 0, 0, 0);
    const QList<std::tuple<QLabel *, QWidget *, int>> fields = {
        {FUrlTextLabel, FUrlText, 2}, {FHostLabel, FHost, 1},        {FTypesLabel, FTypes, 1},
        {FWidthLabel, FMinWidth, 0},  {FHeightLabel, FMinHeight, 0}, {FSizeLabel, FMinSize, 0},
        {FToLabel, FMaxSize, 0},
    };
    QHBoxLayout *pair = nullptr;
    for (const auto &[label, box, stretch] : fields) {
        auto *field = new QWidget(FLines->parentWidget());
        pair = new QHBoxLayout(field);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(FieldGap / 2);
        pair->addWidget(label);
        // Only the text boxes take the room a line has left.
        pair->addWidget(box, stretch);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHorizontalStretch(stretch);
        field->setSizePolicy(policy);
        FLines->addWidget(field);
    }
    // At the end of the last pair, never on a line of its own.
    pair->addWidget(FClear);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(FLines->parentWidget());
    // A box that Tab, a click or its label's key gives the focus to may be out of sight: its
    // pair comes into it whole (ensureWidgetVisible would bring only the text cursor).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ANow) {
        QWidget *pair = ANow;
        while (pair && pair->parentWidget() != widget())
            pair = pair->parentWidget();
        if (!pair)
            return;
        // Its line on top, so that the lines below it show whole.
        if (!viewport()->rect().contains(pair->geometry().translated(widget()->pos())))
            verticalScrollBar()->setValue(pair->y());
    });
    ApplyCaptions();
}

void TyaFilterBar::SetRoom(int AHeight)
{
    if (AHeight == FRoom)
        return;
    FRoom = AHeight;
    updateGeometry();
}

QSize TyaFilterBar::sizeHint() const
{
    const int frame = 2 * frameWidth();
    int linesWidth = width() - frame;
    int height = FLines->heightForWidth(linesWidth);
    if (height > FRoom - frame) {
        // Whole lines beside the scroll bar they need.
        linesWidth -= verticalScrollBar()->sizeHint().width();
        height = FLines->HeightOfLines(linesWidth, FRoom - frame);
    }
    return {widget()->sizeHint().width() + frame, qMax(minimumSizeHint().height(), height + frame)};
}

QSize TyaFilterBar::minimumSizeHint() const
{
    // The widest pair beside the scroll bar, and one line.
    const int frame = 2 * frameWidth();
    return {widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + frame,
            widget()->sizeHint().height() + frame};
}

void TyaFilterBar::resizeEvent(QResizeEvent *AEvent)
{
    QScrollArea::resizeEvent(AEvent);
    // The lines it needs, and so the height it asks for, follow its width.
    if (AEvent->size().width() != AEvent->oldSize().width())
        updateGeometry();
}

QLineEdit *TyaFilterBar::NewEdit(const char *AName)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(AName));
    edit->setClearButtonEnabled(true);
    connect(edit, &QLineEdit::textChanged, this, [this] { emit FilterChanged(Filter()); });
    return edit;
}

QSpinBox *TyaFilterBar::NewSpin(const char *AName, int AMaximum)
{
    auto *spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(AName));
    spin->setRange(0, AMaximum);
    spin->setAccelerated(true);
    connect(spin, &QSpinBox::valueChanged, this, [this] { emit FilterChanged(Filter()); });
    return spin;
}

TyaListFilter TyaFilterBar::Filter() const
{
    TyaListFilter filter;
    filter.UrlText = FUrlText->text().trimmed();
    filter.Host = FHost->text().trimmed();
    static const QRegularExpression Separators(QStringLiteral("[\\s,;]+"));
    for (QString type : FTypes->text().toLower().split(Separators, Qt::SkipEmptyParts)) {
        while (type.startsWith(u'.') || type.startsWith(u'*'))
            type.remove(0, 1);
        if (!type.isEmpty())
            filter.Types.append(type);
    }
    filter.MinWidth = FMinWidth->value();
    filter.MinHeight = FMinHeight->value();
    filter.MinSize = FMinSize->value() * KiloByte;
    filter.MaxSize = FMaxSize->value() * KiloByte;
    return filter;
}

void TyaFilterBar::Clear()
{
    // One notice for the whole change, not one per box.
    blockSignals(true);
    for (QLineEdit *edit : {FUrlText, FHost, FTypes})
        edit->clear();
    for (QSpinBox *spin : {FMinWidth, FMinHeight, FMinSize, FMaxSize})
        spin->setValue(0);
    blockSignals(false);
    emit FilterChanged(Filter());
}

void TyaFilterBar::ApplyCaptions()
{
    FUrlTextLabel->setText(PackText("rsFilterUrl", "Text in UR&L"));
    FHostLabel->setText(PackText("rsFilterHost", "H&ost"));
    FTypesLabel->setText(PackText("rsFilterTypes", "T&ypes"));
    FTypes->setPlaceholderText(PackText("rsFilterTypesHint", "jpg png"));
    FWidthLabel->setText(PackText("rsFilterMinWidth", "Min. wi&dth"));
    FHeightLabel->setText(PackText("rsFilterMinHeight", "Min. hei&ght"));
    FSizeLabel->setText(PackText("rsFilterSize", "Si&ze from"));
    FToLabel->setText(PackText("rsFilterSizeTo", "to"));
    const QString any = PackText("rsFilterAny", "any");
    const QString pixels = u' ' + PackText("rsFilterPixels", "px");
    const QString kilobytes = u' ' + PackText("rsFilterKB", "KB");
    for (QSpinBox *spin : {FMinWidth, FMinHeight, FMinSize, FMaxSize}) {
        spin->setSpecialValueText(any);
        spin->setSuffix(spin == FMinWidth || spin == FMinHeight ? pixels : kilobytes);
    }
    FClear->setToolTip(PackText("rsFilterClear", "Show all files"));
    FClear->setAccessibleName(FClear->toolTip());
    for (QLabel *label : {FUrlTextLabel, FHostLabel, FTypesLabel, FWidthLabel, FHeightLabel, FSizeLabel, FToLabel})
        label->buddy()->setAccessibleName(WithoutMnemonic(label->text()));
}
