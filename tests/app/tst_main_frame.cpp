// The main window: its place and size, menu, toolbar, status bar, check marks.
#include "app/command_ids.h"
#include "app/full_screen_wnd.h"
#include "app/main_frame.h"
#include "app/quelvarin_view.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>

using namespace app;
using testing_support::ScreenNamed;

class TestMainFrame : public QObject {
    Q_OBJECT

private slots:
    void init() { render::Settings() = render::DisplaySettings{}; }

    void frameGeometry_data();
    void frameGeometry();
    void menuTexts_data();
    void menuTexts();
    void promptsAndToolTips_data();
    void promptsAndToolTips();
    void toolBarButtons();
    void statusBarPrompt();
    void lockKeyIndicators();
    void lockKeysAskedOncePerKeyEvent();
    void checkMarks_data();
    void checkMarks();
    void menuCommandsRepaint_data();
    void menuCommandsRepaint();
    void sawDisabledInLowColour();
    void barsShowAndHide();
    void titleAfterEveryPaint();
    void exitRunsTheCloseStepOnce();
    void icon();
    void menusShowTextAndCheckMarksOnly();
};

void TestMainFrame::frameGeometry_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("expected");  // relative to the screen's top-left corner

    // x = y = H / 10, width = H * 40 / 48 + 12, height = H * 10 / 16 + 98.
    QTest::newRow("480") << "h480" << QRect(48, 48, 412, 398);
    QTest::newRow("600") << "h600" << QRect(60, 60, 512, 473);
    QTest::newRow("768") << "h768" << QRect(76, 76, 652, 578);
    QTest::newRow("1024") << "h1024" << QRect(102, 102, 865, 738);
    QTest::newRow("1600x900, the width plays no part") << "h900" << QRect(90, 90, 762, 660);
}

void TestMainFrame::frameGeometry()
{
    QFETCH(QString, screen);
    QFETCH(QRect, expected);
    QScreen* s = ScreenNamed(screen);
    QVERIFY2(s != nullptr, "run with QT_QPA_PLATFORM=offscreen:configfile=screens.json");

    CMainFrame frame(s);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.frameGeometry().translated(-s->geometry().topLeft()), expected);
}

void TestMainFrame::menuTexts_data()
{
    QTest::addColumn<int>("popup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");  // "-" is a separator

    QTest::newRow("File") << 0 << "&File" << QStringList{"E&xit"};
    QTest::newRow("View") << 1 << "&View"
                          << QStringList{"&Toolbar", "&Status Bar", "-", "&Full screen", "-",
                                         "F1  Grid", "F2  Grid + circle", "F3  Testcard",
                                         "F4  Colorbar 75%", "F5  Colorbar 100%",
                                         "F6  Colorbar + gray 75%", "F7  Colorbar + red 75%",
                                         "F8  Saw", "F9  B&&W Bar"};
    QTest::newRow("RGB") << 2 << "&RGB" << QStringList{"&Red", "&Green", "&Blue"};
    QTest::newRow("Options") << 3 << "&Options"
                             << QStringList{"&Change text...", "&Text", "&Line thickness"};
    QTest::newRow("Help") << 4 << "&Help" << QStringList{"&About quelvarin...", "&Welcome..."};
}

void TestMainFrame::menuTexts()
{
    QFETCH(int, popup);
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    CMainFrame frame(ScreenNamed("h768"));
    const QList<QAction*> popups = frame.menuBar()->actions();
    QCOMPARE(popups.size(), 5);
    QCOMPARE(popups[popup]->text(), title);
    QStringList shown;
    for (const QAction* item : popups[popup]->menu()->actions()) {
        shown << (item->isSeparator() ? QStringLiteral("-") : item->text());
        // No item starts with a check mark or disabled, and no key
        // combination issues a command.
        if (!item->isSeparator()) {
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
            QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->text()));
        }
    }
    QCOMPARE(shown, items);
}

void TestMainFrame::promptsAndToolTips_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("Full screen") << int(ID_VIEW_FULLSCREEN) << "Press mouse or keyboard to return"
                                 << "View full screen";
    QTest::newRow("Testcard") << int(ID_PATTERN_TESTCARD) << "Testcard" << "Testcard";
    QTest::newRow("Grid") << int(ID_PATTERN_GRID) << "Grid" << "Grid";
    QTest::newRow("Red") << int(ID_CHANNEL_RED) << "Toggles red on/off" << "Red";
    QTest::newRow("Green") << int(ID_CHANNEL_GREEN) << "Toggles green on/off" << "Green";
    QTest::newRow("Blue") << int(ID_CHANNEL_BLUE) << "Toggles blue on/off" << "Blue";
    QTest::newRow("Colorbar 75%") << int(ID_PATTERN_BARS75) << "Colorbar 75%" << "Colorbar 75%";
    QTest::newRow("Colorbar + red") << int(ID_PATTERN_BARS75_RED) << "Colorbar + red 75%"
                                    << "Colorbar + red 75%";
    QTest::newRow("Grid + circle") << int(ID_PATTERN_GRID_CIRCLE) << "Grid + circle"
                                   << "Grid + circle";
    QTest::newRow("Saw") << int(ID_PATTERN_SAW) << "Saw" << "Saw";
    QTest::newRow("Text") << int(ID_OPTIONS_TEXT) << "Toggles text on/off" << "Text";
    QTest::newRow("Thick lines") << int(ID_OPTIONS_THICK_LINES) << "Thick lines" << "Thick lines";
    // The tooltip's "&&" shows as one ampersand.
    QTest::newRow("B&W Bar") << int(ID_PATTERN_STEPS) << "B&W Bar" << "B&W Bar";
    QTest::newRow("Colorbar + gray") << int(ID_PATTERN_BARS75_GREY) << "Colorbar + gray 75%"
                                     << "Colorbar + gray 75%";
    QTest::newRow("Colorbar 100%") << int(ID_PATTERN_BARS100) << "Colorbar 100%"
                                   << "Colorbar 100%";
    QTest::newRow("About") << int(ID_APP_ABOUT)
                           << "Display program information, version number and copyright"
                           << "About";
    QTest::newRow("Exit") << int(ID_APP_EXIT) << "Quit the application; prompts to save documents"
                          << "Exit";
    QTest::newRow("Toolbar") << int(ID_VIEW_TOOLBAR) << "Show or hide the toolbar"
                             << "Toggle ToolBar";
    QTest::newRow("Status Bar") << int(ID_VIEW_STATUS_BAR) << "Show or hide the status bar"
                                << "Toggle StatusBar";
    QTest::newRow("Change text: no string") << int(ID_OPTIONS_CHANGE_TEXT) << "" << "";
    QTest::newRow("Welcome: no string") << int(ID_HELP_WELCOME) << "" << "";
}

void TestMainFrame::promptsAndToolTips()
{
    QFETCH(int, command);
    QFETCH(QString, prompt);
    QFETCH(QString, toolTip);

    CMainFrame frame(ScreenNamed("h768"));
    QAction* action = frame.action(command);
    QVERIFY(action != nullptr);
    QCOMPARE(action->statusTip(), prompt);
    if (!toolTip.isEmpty()) QCOMPARE(action->toolTip(), toolTip);
}

void TestMainFrame::toolBarButtons()
{
    CMainFrame frame(ScreenNamed("h768"));
    const QList<int> expected{
        ID_PATTERN_GRID, ID_PATTERN_GRID_CIRCLE, ID_PATTERN_TESTCARD, ID_PATTERN_BARS75,
        ID_PATTERN_BARS100, ID_PATTERN_BARS75_GREY, ID_PATTERN_BARS75_RED, ID_PATTERN_SAW,
        ID_PATTERN_STEPS, 0, ID_VIEW_FULLSCREEN, 0, ID_OPTIONS_TEXT, 0, ID_CHANNEL_RED,
        ID_CHANNEL_GREEN, ID_CHANNEL_BLUE, 0, ID_APP_ABOUT};
    const QList<QAction*> buttons = frame.toolBar()->actions();
    QCOMPARE(buttons.size(), expected.size());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (expected[i] == 0) {
            QVERIFY2(buttons[i]->isSeparator(), qPrintable(QString::number(i)));
            continue;
        }
        // The button is the menu item's own action, with its 16 x 15 image.
        QCOMPARE(buttons[i], frame.action(expected[i]));
        const QPixmap image = buttons[i]->icon().pixmap(QSize(16, 15), 1.0);
        QCOMPARE(image.size(), QSize(16, 15));
        QVERIFY(buttons[i]->icon().availableSizes().contains(QSize(16, 15)));
    }
    QVERIFY(frame.toolBar()->isMovable());
    QVERIFY(frame.toolBar()->isFloatable());
    QCOMPARE(frame.toolBar()->allowedAreas(), Qt::AllToolBarAreas);
    QCOMPARE(frame.toolBarArea(frame.toolBar()), Qt::TopToolBarArea);
}

void TestMainFrame::statusBarPrompt()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.promptPane()->text(), QStringLiteral("Ready"));

    // The pointer rests on the full-screen button.
    QAction* fullScreen = frame.action(ID_VIEW_FULLSCREEN);
    QWidget* button = frame.toolBar()->widgetForAction(fullScreen);
    QVERIFY(button != nullptr);
    QStatusTipEvent rest(fullScreen->statusTip());
    QApplication::sendEvent(button, &rest);
    QCOMPARE(frame.promptPane()->text(), QStringLiteral("Press mouse or keyboard to return"));
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(button, &leave);
    QCOMPARE(frame.promptPane()->text(), QStringLiteral("Ready"));

    // Options, Change text... highlighted in the open menu: an empty pane.
    QMenu* options = frame.menuBar()->actions()[3]->menu();
    options->popup(frame.mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(options));
    options->setActiveAction(frame.action(ID_OPTIONS_TEXT));
    QCOMPARE(frame.promptPane()->text(), QStringLiteral("Toggles text on/off"));
    options->setActiveAction(frame.action(ID_OPTIONS_CHANGE_TEXT));
    QCOMPARE(frame.promptPane()->text(), QString());
    options->close();
    QTRY_COMPARE(frame.promptPane()->text(), QStringLiteral("Ready"));
}

void TestMainFrame::lockKeyIndicators()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.ShowLockKeys({true, false, true});
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_CAPS)->text(), QStringLiteral("CAP"));
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_NUM)->text(), QString());
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_SCRL)->text(), QStringLiteral("SCRL"));
    frame.ShowLockKeys({false, true, false});
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_CAPS)->text(), QString());
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_NUM)->text(), QStringLiteral("NUM"));
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_SCRL)->text(), QString());
}

// Keys arrive from the window system at a window of the program, as here:
// the lock keys' states are asked once for each press and each release,
// in the main window and in the full-screen window, and shown.
void TestMainFrame::lockKeysAskedOncePerKeyEvent()
{
    CMainFrame frame(ScreenNamed("h768"));
    int asked = 0;
    LockKeys keys;
    frame.SetLockKeyProbe([&] {
        ++asked;
        return std::optional<LockKeys>(keys);
    });
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    testing_support::Settle();

    asked = 0;
    keys.caps = true;
    QTest::keyClick(frame.windowHandle(), Qt::Key_R);
    QCOMPARE(render::Settings().redMask, 0);  // the key reached the view
    QCOMPARE(asked, 2);
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_CAPS)->text(), QStringLiteral("CAP"));

    frame.view()->OpenFullScreen();
    CFullScreenWnd* full = testing_support::FullScreenWindows().value(0);
    QVERIFY(full != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(full));
    testing_support::Settle();
    asked = 0;
    keys = {false, true, false};
    QTest::keyClick(full->windowHandle(), Qt::Key_G);
    QCOMPARE(render::Settings().greenMask, 0);
    QCOMPARE(asked, 2);
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_CAPS)->text(), QString());
    QCOMPARE(frame.indicatorPane(ID_INDICATOR_NUM)->text(), QStringLiteral("NUM"));
    full->close();
    QTRY_VERIFY(testing_support::FullScreenWindows().isEmpty());
}

void TestMainFrame::checkMarks_data()
{
    QTest::addColumn<int>("command");  // chosen from the menu
    QTest::addColumn<int>("checked");  // the command whose mark is looked at
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("Red off") << int(ID_CHANNEL_RED) << int(ID_CHANNEL_RED) << true << false;
    QTest::newRow("Green off") << int(ID_CHANNEL_GREEN) << int(ID_CHANNEL_GREEN) << true << false;
    QTest::newRow("Blue off") << int(ID_CHANNEL_BLUE) << int(ID_CHANNEL_BLUE) << true << false;
    QTest::newRow("Text off") << int(ID_OPTIONS_TEXT) << int(ID_OPTIONS_TEXT) << true << false;
    QTest::newRow("Line thickness on")
        << int(ID_OPTIONS_THICK_LINES) << int(ID_OPTIONS_THICK_LINES) << false << true;
    QTest::newRow("Red leaves Green alone") << int(ID_CHANNEL_RED) << int(ID_CHANNEL_GREEN) << true
                                            << true;
    // No pattern command carries a mark of the current pattern.
    QTest::newRow("Grid leaves Text alone") << int(ID_PATTERN_GRID) << int(ID_OPTIONS_TEXT) << true
                                            << true;
}

void TestMainFrame::checkMarks()
{
    QFETCH(int, command);
    QFETCH(int, checked);
    QFETCH(bool, before);
    QFETCH(bool, after);

    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.action(checked)->isChecked(), before);
    frame.action(command)->trigger();
    QCOMPARE(frame.action(checked)->isChecked(), after);
    frame.action(command)->trigger();
    QCOMPARE(frame.action(checked)->isChecked(), before);
    QVERIFY(!frame.action(ID_PATTERN_GRID)->isCheckable());
}

void TestMainFrame::menuCommandsRepaint_data()
{
    QTest::addColumn<int>("command");  // chosen from the menu
    QTest::addColumn<int>("pattern");  // shown before
    QTest::addColumn<bool>("changes");  // whether the picture changes

    const int testcard = render::PATTERN_TESTCARD;
    QTest::newRow("F1 Grid") << int(ID_PATTERN_GRID) << testcard << true;
    QTest::newRow("F2 Grid + circle") << int(ID_PATTERN_GRID_CIRCLE) << testcard << true;
    QTest::newRow("F3 Testcard") << int(ID_PATTERN_TESTCARD) << int(render::PATTERN_GRID) << true;
    QTest::newRow("F3 Testcard again") << int(ID_PATTERN_TESTCARD) << testcard << false;
    QTest::newRow("F4 Colorbar 75%") << int(ID_PATTERN_BARS75) << testcard << true;
    QTest::newRow("F5 Colorbar 100%") << int(ID_PATTERN_BARS100) << testcard << true;
    QTest::newRow("F6 Colorbar + gray 75%") << int(ID_PATTERN_BARS75_GREY) << testcard << true;
    QTest::newRow("F7 Colorbar + red 75%") << int(ID_PATTERN_BARS75_RED) << testcard << true;
    QTest::newRow("F8 Saw") << int(ID_PATTERN_SAW) << testcard << true;
    QTest::newRow("F9 B&W Bar") << int(ID_PATTERN_STEPS) << testcard << true;
    QTest::newRow("Red") << int(ID_CHANNEL_RED) << testcard << true;
    QTest::newRow("Green") << int(ID_CHANNEL_GREEN) << testcard << true;
    QTest::newRow("Blue") << int(ID_CHANNEL_BLUE) << testcard << true;
    QTest::newRow("Text") << int(ID_OPTIONS_TEXT) << testcard << true;
    QTest::newRow("Line thickness") << int(ID_OPTIONS_THICK_LINES) << testcard << true;
}

void TestMainFrame::menuCommandsRepaint()
{
    QFETCH(int, command);
    QFETCH(int, pattern);
    QFETCH(bool, changes);

    render::Settings().pattern = pattern;
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    CQuelvarinView* view = frame.view();
    // Until the paints of the start are over.
    for (int seen = -1; seen != view->paintCount();) {
        seen = view->paintCount();
        QTest::qWait(20);
    }
    QVERIFY(view->paintCount() > 0);
    const QImage before = view->buffer().Picture(1.0).copy();
    const int paints = view->paintCount();

    frame.action(command)->trigger();
    QTRY_VERIFY2(view->paintCount() > paints, "the view was not repainted");
    QCOMPARE(view->buffer().Picture(1.0) != before, changes);
}

void TestMainFrame::sawDisabledInLowColour()
{
    CMainFrame frame(ScreenNamed("h768"));
    QAction* saw = frame.action(ID_PATTERN_SAW);
    QVERIFY(saw->isEnabled());
    render::Settings().lowColour = 1;
    frame.UpdateActions();
    QVERIFY(!saw->isEnabled());
    QVERIFY(!frame.toolBar()->widgetForAction(saw)->isEnabled());
    QVERIFY(frame.action(ID_PATTERN_STEPS)->isEnabled());
    // Choosing the disabled item does nothing.
    render::Settings().pattern = render::PATTERN_GRID;
    saw->trigger();
    QCOMPARE(render::Settings().pattern, render::PATTERN_GRID);
}

void TestMainFrame::barsShowAndHide()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QAction* toolbar = frame.action(ID_VIEW_TOOLBAR);
    QAction* statusBar = frame.action(ID_VIEW_STATUS_BAR);
    QVERIFY(toolbar->isChecked());
    QVERIFY(statusBar->isChecked());

    toolbar->trigger();
    QVERIFY(!frame.toolBar()->isVisible());
    QVERIFY(!toolbar->isChecked());
    statusBar->trigger();
    QVERIFY(!frame.statusBar()->isVisible());
    QVERIFY(!statusBar->isChecked());

    toolbar->trigger();
    statusBar->trigger();
    QVERIFY(frame.toolBar()->isVisible());
    QVERIFY(frame.statusBar()->isVisible());
    QVERIFY(toolbar->isChecked());
    QVERIFY(statusBar->isChecked());
}

void TestMainFrame::titleAfterEveryPaint()
{
    CMainFrame frame(ScreenNamed("h768"));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled - quelvarin"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_COMPARE(frame.windowTitle(), QStringLiteral("Quelvarin"));
    frame.setWindowTitle(QStringLiteral("something else"));
    frame.view()->update();
    QTRY_COMPARE(frame.windowTitle(), QStringLiteral("Quelvarin"));
}

void TestMainFrame::exitRunsTheCloseStepOnce()
{
    int closeSteps = 0;
    CMainFrame frame(ScreenNamed("h768"), [&] { ++closeSteps; });
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(closeSteps, 0);
    frame.action(ID_APP_EXIT)->trigger();
    QCOMPARE(closeSteps, 1);
    QVERIFY(!frame.isVisible());
}

void TestMainFrame::icon()
{
    CMainFrame frame(ScreenNamed("h768"));
    const QIcon icon = frame.windowIcon();
    for (int size : {16, 32}) {
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // Eight bars, white at the left and black at the right, over red.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(size - 1, 0), QColor(Qt::black));
        QCOMPARE(image.pixelColor(size / 8, 0), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(0, size - 1), QColor(Qt::red));
        QCOMPARE(image.pixelColor(size - 1, size - 1), QColor(Qt::red));
    }
}

// The menus show text and check marks; the images are the toolbar's alone.
// Each toolbar image has full red, green or blue in it, which the menu's own
// colours never have.
void TestMainFrame::menusShowTextAndCheckMarksOnly()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto saturated = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() == 255 && c.green() == 0 && c.blue() == 0) ++count;
                if (c.red() == 0 && c.green() == 255 && c.blue() == 0) ++count;
                if (c.red() == 0 && c.green() == 0 && c.blue() == 255) ++count;
            }
        }
        return count;
    };
    // The toolbar shows its images: the check can see them.
    QVERIFY(saturated(frame.toolBar()->grab().toImage()) > 0);

    for (QAction* popup : frame.menuBar()->actions()) {
        QMenu* menu = popup->menu();
        menu->popup(frame.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage shown = menu->grab().toImage();
        menu->hide();
        QVERIFY2(saturated(shown) == 0, qPrintable(popup->text()));
    }

    // Red on and off: the Red item shows the change, nothing else does.
    QMenu* rgb = frame.menuBar()->actions()[2]->menu();
    QAction* red = frame.action(ID_CHANNEL_RED);
    auto shot = [&] {
        rgb->popup(frame.mapToGlobal(QPoint(0, 0)));
        const QImage image = QTest::qWaitForWindowExposed(rgb) ? rgb->grab().toImage() : QImage();
        rgb->hide();
        return image;
    };
    const QImage on = shot();
    red->trigger();
    QVERIFY(!red->isChecked());
    const QImage off = shot();
    QCOMPARE(on.size(), off.size());
    const QRect item = rgb->actionGeometry(red);
    int differing = 0;
    for (int y = 0; y < on.height(); ++y) {
        for (int x = 0; x < on.width(); ++x) {
            if (on.pixel(x, y) == off.pixel(x, y)) continue;
            ++differing;
            QVERIFY2(item.contains(x, y), "outside the Red item");
        }
    }
    QVERIFY(differing > 0);
}

QTEST_MAIN(TestMainFrame)
#include "tst_main_frame.moc"
