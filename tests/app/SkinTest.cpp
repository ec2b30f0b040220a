/*
 * Checks the skins: that each shipped style sheet is installed on the application when the skin
 * setting changes, that unknown or oversized skins are refused, and how the window, the Options
 * dialog and a gallery of common widgets look and fit under each skin. SwitchSkin sets the name
 * and applies the settings, and ShippedSkin reads the expected sheet from the build's skin folder
 * for comparison. StyleSheetWarnings captures Qt's style sheet complaints while it is in scope.
 * ShownPart and WholeRect compare the part of a widget its parents leave visible with its full
 * rectangle, both in window coordinates, to tell whether anything is clipped.
 */
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "WindowFixture.h"
#include "app/FilterBar.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "app/uOptions.h"
#include "data/Settings.h"
#include "support/TestNginx.h"

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace {

QString ShippedSkin(const QString &AName)
{
    QFile file(QStringLiteral(TROVEX_SKINS_DIR "/") + AName + QStringLiteral(".skinres"));
    // An unreadable file gives "(missing)" rather than empty text, so it can never match the empty
    // sheet of the System skin.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(missing)");
}

// The mean lightness (0 to 255) of the pixels an icon covers.
int InkLightness(const QIcon &AIcon, int ASize)
{
    const QImage image = AIcon.pixmap(ASize).toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only mostly opaque pixels count as ink. For example, two such pixels with lightness
            // 250 and 10 give 130, and an icon with none gives -1, which fails any "> 128" check.
            if (pixel.alpha() > 128) {
                sum += pixel.lightness();
                ++count;
            }
        }
    }
    return count ? int(sum / count) : -1;
}

void SwitchSkin(TfrmMain &AWindow, const QString &AName)
{
    // Setting the name alone restyles nothing; ApplySettings puts it on.
    AWindow.Settings()->SetSkinName(AName);
    AWindow.ApplySettings();
}

// Qt's complaints about style sheets while it is alive: a sheet Qt cannot parse is only
// reported so.
class StyleSheetWarnings
{
public:
    StyleSheetWarnings()
    {
        // Messages is static because a Qt message handler is a plain function with no instance, so
        // entries from an earlier use are cleared here.
        Messages.clear();
        FPrevious = qInstallMessageHandler(&StyleSheetWarnings::Collect);
    }
    // Copying is deleted so the previous handler is restored exactly once.
    ~StyleSheetWarnings() { qInstallMessageHandler(FPrevious); }
    StyleSheetWarnings(const StyleSheetWarnings &) = delete;
    StyleSheetWarnings &operator=(const StyleSheetWarnings &) = delete;

    static inline QStringList Messages;

private:
    static void Collect(QtMsgType AType, const QMessageLogContext &, const QString &AText)
    {
        // Only warnings and worse that mention style sheets, in any case, are kept. While the
        // handler is installed, no message is passed on to the previous handler.
        if (AType != QtDebugMsg && AType != QtInfoMsg && AText.contains(u"stylesheet", Qt::CaseInsensitive))
            Messages.append(AText);
    }

    QtMessageHandler FPrevious;
};

// One of every kind of widget the program's dialogs are made of, in normal and disabled states.
std::unique_ptr<QDialog> WidgetGallery()
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(QStringLiteral("Options"));
    auto *layout = new QVBoxLayout(dialog.get());
    auto *tabs = new QTabWidget(dialog.get());
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("General"));
    tabs->addTab(new QWidget(tabs), QStringLiteral("Connection"));
    tabs->addTab(new QWidget(tabs), QStringLiteral("Shortcuts"));
    // A disabled tab, a read-only edit and disabled boxes give each skin's disabled look something
    // to draw.
    tabs->setTabEnabled(2, false);
    auto *columns = new QHBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("Downloads"), page);
    auto *form = new QFormLayout(box);
    auto *folder = new QLineEdit(QStringLiteral("/home/user/Downloads"), box);
    auto *locked = new QLineEdit(QStringLiteral("read-only text"), box);
    locked->setReadOnly(true);
    auto *off = new QLineEdit(QStringLiteral("disabled text"), box);
    off->setEnabled(false);
    auto *skin = new QComboBox(box);
    skin->addItems({QStringLiteral("Black"), QStringLiteral("Light"), QStringLiteral("System")});
    auto *font = new QFontComboBox(box);
    auto *count = new QSpinBox(box);
    count->setRange(1, 20);
    count->setValue(10);
    auto *retries = new QSpinBox(box);
    retries->setEnabled(false);
    auto *key = new QKeySequenceEdit(QKeySequence(Qt::Key_F5), box);
    auto *progress = new QProgressBar(box);
    progress->setValue(62);
    form->addRow(QStringLiteral("Save folder"), folder);
    form->addRow(QStringLiteral("Read-only"), locked);
    form->addRow(QStringLiteral("Disabled"), off);
    form->addRow(QStringLiteral("Skin"), skin);
    form->addRow(QStringLiteral("Font"), font);
    form->addRow(QStringLiteral("Downloads at once"), count);
    form->addRow(QStringLiteral("Retries"), retries);
    form->addRow(QStringLiteral("Download key"), key);
    form->addRow(QStringLiteral("Progress"), progress);
    columns->addWidget(box, 1);

    auto *side = new QVBoxLayout;
    for (const auto &[text, checked, enabled] : {std::tuple{"Save the window layout", true, true},
                                                 std::tuple{"Write a log", false, true},
                                                 std::tuple{"Locked option", true, false}}) {
        auto *check = new QCheckBox(QString::fromUtf8(text), page);
        check->setChecked(checked);
        check->setEnabled(enabled);
        side->addWidget(check);
    }
    auto *radio = new QRadioButton(QStringLiteral("Site as folder"), page);
    radio->setChecked(true);
    side->addWidget(radio);
    side->addWidget(new QRadioButton(QStringLiteral("One folder"), page));
    auto *list = new QListWidget(page);
    // Thirty rows make the list scroll, so the skin's scroll bar shows.
    for (int i = 0; i < 30; ++i)
        list->addItem(QStringLiteral("Language pack %1").arg(i));
    list->setCurrentRow(1);
    side->addWidget(list, 1);
    columns->addLayout(side);
    layout->addWidget(tabs);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
    // A disabled Apply and a default OK show both button states.
    buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole)->setEnabled(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    dialog->resize(760, 460);
    return dialog;
}

// The part of AWidget its parents leave in sight, in the window's coordinates.
QRect ShownPart(const QWidget *AWidget)
{
    QRect shown = AWidget->rect();
    for (const QWidget *widget = AWidget; !widget->isWindow(); widget = widget->parentWidget())
        shown = shown.translated(widget->pos()).intersected(widget->parentWidget()->rect());
    return shown;
}

QRect WholeRect(const QWidget *AWidget)
{
    // The full rectangle in window coordinates; it equals ShownPart only when no parent clips the
    // widget.
    return {AWidget->mapTo(AWidget->window(), QPoint()), AWidget->size()};
}

}

TEST_F(WindowTest, TheSkinSettingRestylesTheWholeProgram)
{
    EXPECT_THAT(FWindow->SkinNames(), UnorderedElementsAre(u"Black", u"Light", u"System"));
    // No sheet is installed before the first switch.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    const struct
    {
        const char *Setting;
        const char *Shown;
    } steps[] = {
        {"Black", "Black"},
        {"nowhere", "Black"},
        {"light", "Light"},
        {"", "Light"},
        {"System", "System"},
    };
    for (const auto &step : steps) {
        SwitchSkin(*FWindow, QString::fromUtf8(step.Setting));
        EXPECT_EQ(qApp->styleSheet(), ShippedSkin(QString::fromUtf8(step.Shown))) << step.Setting;
    }
    // The System skin's file is empty, so choosing it removes the sheet.
    EXPECT_TRUE(ShippedSkin(QStringLiteral("System")).isEmpty());

    // A saved skin is put on when the window first shows.
    SwitchSkin(*FWindow, QStringLiteral("Black"));
    // Light is only stored, not applied, so Reopen must put on the saved skin by itself.
    FWindow->Settings()->SetSkinName(QStringLiteral("Light"));
    Reopen();
    EXPECT_EQ(qApp->styleSheet(), ShippedSkin(QStringLiteral("Light")));
}

TEST_F(WindowTest, EveryShippedSkinStylesTheListAndTheDialogWidgets)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    QStringList urls;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("/photo-%1.jpg").arg(i);
        // Files of 3000 to 9300 bytes, plus a missing one, give the list finished rows of
        // different sizes and a failed row to style.
        nginx.AddFile(path, QByteArray(3000 + i * 900, 'x'));
        urls.append(nginx.Url(path));
    }
    urls.append(nginx.Url(QStringLiteral("/missing.jpg")));
    FWindow->SetEditAUrl(nginx.Url(QStringLiteral("/gallery.html")));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    FWindow->AddUrls(urls);
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone; }));
    // A selected row makes each skin's selection colours show in the screenshot.
    FWindow->DownloadListClient()->TableView()->selectRow(2);

    // Collection starts before any switch, so a complaint about any skin's sheet fails the final
    // check.
    StyleSheetWarnings warnings;
    const std::unique_ptr<QDialog> gallery = WidgetGallery();
    gallery->show();
    QMenu *popup = FWindow->DownloadListClient()->PopupMenu();
    for (const QString &name : FWindow->SkinNames()) {
        SwitchSkin(*FWindow, name);
        EXPECT_EQ(qApp->styleSheet(), ShippedSkin(name));
        Screenshot(QStringLiteral("skin-") + name);
        Screenshot(QStringLiteral("skin-%1-widgets").arg(name), gallery.get());
        // The menu is sized without being shown, so it can be grabbed for each skin.
        popup->adjustSize();
        Screenshot(QStringLiteral("skin-%1-menu").arg(name), popup);
    }
    EXPECT_THAT(StyleSheetWarnings::Messages, IsEmpty());
}

TEST_F(WindowTest, AHugeSkinIsRefusedAndSaysSo)
{
    // Twice the limit: Qt would parse it for seconds while the window hangs.
    FHome.WriteFile(QStringLiteral("Skins/Huge.skinres"), ShippedSkin(QStringLiteral("Black")).toUtf8().repeated(150));
    FWindow->Settings()->SetSkinName(QStringLiteral("Huge"));
    Reopen();
    // A refused skin at start leaves no sheet, and the window's message names it.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(FWindow->MessageText().contains(u"Huge")) << FWindow->MessageText().toStdString();

    SwitchSkin(*FWindow, QStringLiteral("Light"));
    SwitchSkin(*FWindow, QStringLiteral("Huge"));
    // Refused while Light is on, Light stays.
    EXPECT_EQ(qApp->styleSheet(), ShippedSkin(QStringLiteral("Light")));
    EXPECT_TRUE(FWindow->MessageText().contains(u"Huge")) << FWindow->MessageText().toStdString();
}

// A window too narrow for its tool bar shows the button that opens the rest, in every skin,
// light on dark in the Black skin and dark on light in the others, also after the Black one.
TEST_F(WindowTest, ANarrowWindowShowsTheToolBarsOverflowButton)
{
    // 500 pixels is narrower than the tool bar, so Qt's extension button, found by its Qt object
    // name below, must appear.
    FWindow->resize(500, 400);
    EXPECT_THAT(FWindow->SkinNames(),
                UnorderedElementsAre(QStringLiteral("Black"), QStringLiteral("Light"), QStringLiteral("System")));
    // Black comes first so that System and Light are checked after leaving it.
    for (const QString &name : {QStringLiteral("Black"), QStringLiteral("System"), QStringLiteral("Light")}) {
        SwitchSkin(*FWindow, name);
        QApplication::processEvents();
        auto *more = FWindow->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(more->isVisible()) << name.toStdString();
        const QImage image = more->grab().toImage();
        // Something is drawn on the button: not all its pixels are its background's.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixel(x, y) != image.pixel(0, 0);
        }
        EXPECT_TRUE(drawn) << name.toStdString();
        // The icon's ink must be light only in the Black skin.
        EXPECT_EQ(InkLightness(more->icon(), 12) > 128, name == u"Black") << name.toStdString();
        Screenshot(QStringLiteral("narrow-") + name);
    }
}

// The filter's boxes fit the window at 800x600 and at 500x400 in every skin: the window keeps
// the width it was given, the side panel the width it had without them, no box reaches past
// the bar's edge, the list keeps a usable height, and Tab brings every box into sight.
TEST_F(WindowTest, TheFilterBarFitsANarrowWindowInEverySkin)
{
    auto *panel = FWindow->findChild<QListWidget *>(QStringLiteral("dbgQuickLaunch"));
    QWidget *bar = FWindow->DownloadListClient()->FilterBar();
    const QTableView *table = FWindow->DownloadListClient()->TableView();
    QList<QWidget *> boxes;
    for (const char *name : {"edtFilterUrl", "edtFilterHost", "edtFilterTypes", "seFilterMinWidth", "seFilterMinHeight",
                             "seFilterMinSize", "seFilterMaxSize"})
        boxes.append(bar->findChild<QWidget *>(QString::fromLatin1(name)));
    ASSERT_THAT(boxes, Not(Contains(nullptr)));
    // The window is activated so that setFocus below can take effect; the wait for focus allows up
    // to 2000 ms.
    FWindow->activateWindow();
    for (const QString &name : {QStringLiteral("System"), QStringLiteral("Black"), QStringLiteral("Light")}) {
        SwitchSkin(*FWindow, name);
        for (const QSize size : {QSize(800, 600), QSize(500, 400)}) {
            const std::string where = name.toStdString() + " at " + std::to_string(size.width());
            // The side panel's width is measured with the filter bar off, then compared with the
            // bar on at the same size.
            FWindow->Command(QStringLiteral("dbbFilter"))->setChecked(false);
            FWindow->resize(size);
            QApplication::processEvents();
            const int panelWidth = panel->width();
            FWindow->Command(QStringLiteral("dbbFilter"))->setChecked(true);
            FWindow->resize(size);
            QApplication::processEvents();
            EXPECT_EQ(FWindow->width(), size.width()) << where;
            EXPECT_EQ(panel->width(), panelWidth) << where;
            for (const QWidget *box : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                EXPECT_TRUE(!box->isVisible() || box->geometry().right() <= bar->rect().right())
                    << where << ' ' << box->objectName().toStdString();
            }
            // The list keeps room for its header and at least one whole row below the bar, which
            // shows all its lines where the window is tall enough.
            EXPECT_GE(table->viewport()->height(), table->verticalHeader()->defaultSectionSize()) << where;
            for (const QWidget *box : boxes) {
                // At 600 pixels high every box must be wholly in sight; at 400 only the Tab walk
                // below requires it.
                EXPECT_TRUE(size.height() < 600 || ShownPart(box) == WholeRect(box))
                    << where << ' ' << box->objectName().toStdString();
            }
            Screenshot(QStringLiteral("filter-%1-%2").arg(name).arg(size.width()));

            // Tab goes from box to box, and each is in sight, off the list, while it has the focus.
            boxes.first()->setFocus();
            ASSERT_TRUE(WaitFor([&] { return boxes.first()->hasFocus(); }, 2000)) << where;
            QList<const QWidget *> reached;
            // One more step than there are boxes, so a walk that reaches every box ends on a Tab
            // past the last one.
            for (int i = 0; i <= boxes.size(); ++i) {
                QWidget *focused = QApplication::focusWidget();
                for (const QWidget *box : boxes) {
                    // A spin box is reached when focus is on it or on its inner editor, hence the
                    // ancestor check.
                    if (box != focused && !box->isAncestorOf(focused))
                        continue;
                    reached.append(box);
                    EXPECT_EQ(ShownPart(box), WholeRect(box)) << where << ' ' << box->objectName().toStdString();
                    // A focused box must not cover any visible part of the list.
                    EXPECT_FALSE(WholeRect(box).intersects(ShownPart(table)))
                        << where << ' ' << box->objectName().toStdString();
                }
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(focused, &tab);
                QApplication::processEvents();
            }
            EXPECT_EQ(reached.size(), boxes.size()) << where;
        }
    }
}

// In the Black skin the clear buttons of the shortcut editors are light on the dark editors.
TEST_F(WindowTest, TheBlackSkinDrawsTheClearButtonsLight)
{
    SwitchSkin(*FWindow, QStringLiteral("Black"));
    // The dialog is built directly, not through the command, so no modal loop is needed.
    TfrmOption dialog(FWindow->Settings(), FWindow.get());
    dialog.show();
    dialog.findChild<QTabWidget *>()->setCurrentIndex(1);
    // The clear buttons fade in: the picture shows them once they have.
    WaitFor([] { return false; }, 500);
    Screenshot(QStringLiteral("skin-Black-options-shortcuts"), &dialog);
    const auto *edit = dialog.findChild<QKeySequenceEdit *>();
    ASSERT_NE(edit, nullptr);
    // The clear buttons are the tool buttons inside the editor's line edit.
    for (const QToolButton *clear : edit->findChild<QLineEdit *>()->findChildren<QToolButton *>())
        EXPECT_GT(InkLightness(clear->icon(), 16), 128);
}
