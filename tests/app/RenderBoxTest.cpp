#include <QAction>
#include <QCheckBox>
#include <QFile>

#include <optional>

#include "WindowFixture.h"
#include "app/uMain.h"
#include "data/Settings.h"
#include "support/ScopedEnvironment.h"

// The window's box for rendering pages in Chromium: off with its reason where Chromium cannot
// run, and where it can, the choice of the user for the window's runs, kept between starts.
TEST_F(WindowTest, TheRenderBoxSaysWhyItIsOffAndRendersTheRunsWhenTicked)
{
    std::optional<ScopedEnvironment> chromium;
    std::optional<ScopedEnvironment> flags;
    const auto box = [this] { return FWindow->findChild<QCheckBox *>(QStringLiteral("cbRenderPages")); };

    Reopen([&] { chromium.emplace("TROVEX_CHROMIUM", "/nonexistent/chromium"); });
    ASSERT_TRUE(box());
    EXPECT_FALSE(box()->isEnabled());
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(box()->toolTip(), u"Rendering pages needs Chromium (the chromium package)");

    // The box only looks for the program: a stand-in that could not render is enough here.
    const QString standIn = FHome.WriteFile(QStringLiteral("chromium"), "#!/bin/sh\nexit 1\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Reopen([&] {
        chromium.reset();
        chromium.emplace("TROVEX_CHROMIUM", QFile::encodeName(standIn));
        flags.emplace("TROVEX_CHROMIUM_FLAGS", "--no-sandbox");
    });
    ASSERT_TRUE(box()->isEnabled());
    EXPECT_FALSE(box()->isChecked());
    box()->setChecked(true);
    FWindow->SetEditAUrl(QStringLiteral("http://127.0.0.1:1/gallery.html"));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    EXPECT_TRUE(FWindow->RunFlow().Analysis().AnalysisInfo()->Render());
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone; }));

    Reopen();
    EXPECT_TRUE(box()->isChecked());
    EXPECT_TRUE(FWindow->Settings()->RenderPages());
}
