// The key tables of the pattern view and the full-screen window, the mouse,
// and the low-colour warning.
#include "app/command_ids.h"
#include "app/full_screen_wnd.h"
#include "app/main_frame.h"
#include "app/quelvarin_view.h"
#include "modal_dialogs.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolBar>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace app;
using testing_support::FullScreenWindows;
using render::DisplaySettings;
using testing_support::Differences;
using testing_support::ScreenNamed;
using testing_support::Settle;

Q_DECLARE_METATYPE(render::DisplaySettings)

namespace {


void CloseFullScreenWindows()
{
    for (CFullScreenWnd* w : FullScreenWindows()) w->close();
    QTRY_VERIFY(FullScreenWindows().isEmpty());
}

DisplaySettings With(std::function<void(DisplaySettings&)> change)
{
    DisplaySettings s;
    change(s);
    return s;
}

enum class After { Repaint, Nothing, OpenFullScreen, Close };

// A key pressed and released, with its modifier keys pressed first. A key
// without a code of its own arrives as one press of Qt::Key_unknown.
void Press(QWidget* widget, int key, int modifiers)
{
    if (key == Qt::Key_unknown) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        return;
    }
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

}  // namespace

class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void init() { render::Settings() = DisplaySettings{}; }
    void cleanup() { CloseFullScreenWindows(); }

    void viewKeys_data();
    void viewKeys();
    void fullScreenKeys_data();
    void fullScreenKeys();
    void autoRepeatActsAgain();
    void fullScreenMouse();
    void doubleClickOpensFullScreen();
    void changesInFullScreenShowInTheView();
    void lowColourWarning_data();
    void lowColourWarning();
    void keyboardComesBackAfterFullScreen();
    void keyboardStaysWithFullScreenOpenedAtOnce();
    void keyboardComesBackAfterDialog_data();
    void keyboardComesBackAfterDialog();

private:
    void addKeyColumns();
    void addSharedRows();
};

void TestKeys::addKeyColumns()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<DisplaySettings>("before");
    QTest::addColumn<DisplaySettings>("after");
    QTest::addColumn<int>("result");
}

// Rows that act alike in both windows: the settings part of the tables.
void TestKeys::addSharedRows()
{
    const int none = Qt::NoModifier;
    const int rp = int(After::Repaint);
    const DisplaySettings initial;
    auto row = [&](const char* name, int key, int mods, DisplaySettings before, DisplaySettings after) {
        QTest::newRow(name) << key << mods << before << after << rp;
    };
    row("A text on to off", Qt::Key_A, none, initial, With([](auto& s) { s.showText = 0; }));
    row("A text off to on", Qt::Key_A, none, With([](auto& s) { s.showText = 0; }), initial);
    row("T text on to off", Qt::Key_T, none, initial, With([](auto& s) { s.showText = 0; }));
    row("T text 2 to on", Qt::Key_T, none, With([](auto& s) { s.showText = 2; }), initial);
    row("B blue off", Qt::Key_B, none, initial, With([](auto& s) { s.blueMask = 0; }));
    row("B blue on", Qt::Key_B, none, With([](auto& s) { s.blueMask = 0; }), initial);
    row("G green off", Qt::Key_G, none, initial, With([](auto& s) { s.greenMask = 0; }));
    row("R red off", Qt::Key_R, none, initial, With([](auto& s) { s.redMask = 0; }));
    row("R red 7 to on", Qt::Key_R, none, With([](auto& s) { s.redMask = 7; }), initial);
    row("L thin to thick", Qt::Key_L, none, initial, With([](auto& s) { s.thickLines = 1; }));
    row("L thick to thin", Qt::Key_L, none, With([](auto& s) { s.thickLines = 1; }), initial);
    row("L 2 to thin", Qt::Key_L, none, With([](auto& s) { s.thickLines = 2; }), initial);
    auto pattern = [&](const char* name, int key, std::int32_t code) {
        row(name, key, none, With([](auto& s) { s.pattern = 8; }),
            With([code](auto& s) { s.pattern = code; }));
    };
    pattern("F1 grid", Qt::Key_F1, render::PATTERN_GRID);
    pattern("F2 grid and circle", Qt::Key_F2, render::PATTERN_GRID_CIRCLE);
    pattern("F3 test card", Qt::Key_F3, render::PATTERN_TESTCARD);
    pattern("F4 bars 75", Qt::Key_F4, render::PATTERN_BARS75);
    pattern("F5 bars 100", Qt::Key_F5, render::PATTERN_BARS100);
    pattern("F6 bars grey", Qt::Key_F6, render::PATTERN_BARS75_GREY);
    pattern("F7 bars red", Qt::Key_F7, render::PATTERN_BARS75_RED);
    pattern("F8 saw", Qt::Key_F8, render::PATTERN_SAW);
    pattern("F9 steps", Qt::Key_F9, render::PATTERN_STEPS);
    // Choosing the pattern already shown repaints all the same.
    row("F3 again", Qt::Key_F3, none, initial, initial);

    const DisplaySettings low = With([](auto& s) { s.lowColour = 1; });
    QTest::newRow("F8 in the low-colour state") << int(Qt::Key_F8) << none << low << low
                                                << int(After::Nothing);
    // System keys reach neither table.
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << initial << initial
                               << int(After::Nothing);
    QTest::newRow("F10") << int(Qt::Key_F10) << none << initial << initial << int(After::Nothing);
    QTest::newRow("Alt+R") << int(Qt::Key_R) << int(Qt::AltModifier) << initial << initial
                           << int(After::Nothing);
}

void TestKeys::viewKeys_data()
{
    addKeyColumns();
    addSharedRows();
    const DisplaySettings initial;
    const int nothing = int(After::Nothing);
    for (auto [name, key] : {std::pair{"Escape", Qt::Key_Escape}, {"Space", Qt::Key_Space},
                             {"X", Qt::Key_X}, {"digit 1", Qt::Key_1}, {"Left", Qt::Key_Left},
                             {"F11", Qt::Key_F11}, {"F12", Qt::Key_F12}, {"Tab", Qt::Key_Tab},
                             {"Shift alone", Qt::Key_Shift}, {"Ctrl alone", Qt::Key_Control}}) {
        QTest::newRow(name) << int(key) << int(Qt::NoModifier) << initial << initial << nothing;
    }
    // Shift and Ctrl are not looked at. (In full screen their own press
    // comes first and closes the window.)
    const int rp = int(After::Repaint);
    QTest::newRow("Shift+R acts as R") << int(Qt::Key_R) << int(Qt::ShiftModifier) << initial
                                       << With([](auto& s) { s.redMask = 0; }) << rp;
    QTest::newRow("Ctrl+G acts as G") << int(Qt::Key_G) << int(Qt::ControlModifier) << initial
                                      << With([](auto& s) { s.greenMask = 0; }) << rp;
    QTest::newRow("Shift+F4 acts as F4")
        << int(Qt::Key_F4) << int(Qt::ShiftModifier) << initial
        << With([](auto& s) { s.pattern = render::PATTERN_BARS75; }) << rp;
    QTest::newRow("F opens the full screen") << int(Qt::Key_F) << int(Qt::NoModifier) << initial
                                             << initial << int(After::OpenFullScreen);
}

void TestKeys::viewKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(DisplaySettings, before);
    QFETCH(DisplaySettings, after);
    QFETCH(int, result);

    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    Settle();
    render::Settings() = before;
    frame.UpdateActions();
    CQuelvarinView* view = frame.view();
    const int paints = view->paintCount();

    Press(view, key, modifiers);
    Settle();

    const QStringList differences = Differences(render::Settings(), after);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u", ")));
    switch (After(result)) {
    case After::Repaint:
        QVERIFY(view->paintCount() > paints);
        break;
    case After::Nothing:
        QCOMPARE(view->paintCount(), paints);
        QVERIFY(FullScreenWindows().isEmpty());
        break;
    case After::OpenFullScreen:
        QTRY_COMPARE(FullScreenWindows().size(), 1);
        break;
    case After::Close:
        QFAIL("the view never closes");
    }
    // The check marks follow the settings after every key.
    QCOMPARE(frame.action(ID_CHANNEL_RED)->isChecked(), after.redMask != 0);
    QCOMPARE(frame.action(ID_OPTIONS_TEXT)->isChecked(), after.showText != 0);
    QCOMPARE(frame.action(ID_OPTIONS_THICK_LINES)->isChecked(), after.thickLines != 0);
}

void TestKeys::fullScreenKeys_data()
{
    addKeyColumns();
    addSharedRows();
    const DisplaySettings initial;
    const int close = int(After::Close);
    for (auto [name, key] : {std::pair{"F closes", Qt::Key_F}, {"Escape", Qt::Key_Escape},
                             {"Space", Qt::Key_Space}, {"X", Qt::Key_X}, {"digit 1", Qt::Key_1},
                             {"Left", Qt::Key_Left}, {"F11", Qt::Key_F11}, {"F12", Qt::Key_F12},
                             {"Tab", Qt::Key_Tab}, {"Shift alone", Qt::Key_Shift},
                             {"Ctrl alone", Qt::Key_Control}, {"no key code", Qt::Key_unknown}}) {
        QTest::newRow(name) << int(key) << int(Qt::NoModifier) << initial << initial << close;
    }
}

void TestKeys::fullScreenKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(DisplaySettings, before);
    QFETCH(DisplaySettings, after);
    QFETCH(int, result);

    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    render::Settings() = before;
    frame.view()->OpenFullScreen();
    QCOMPARE(FullScreenWindows().size(), 1);
    CFullScreenWnd* window = FullScreenWindows().first();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Settle();
    const int paints = window->paintCount();
    const int viewPaints = frame.view()->paintCount();

    Press(window, key, modifiers);
    Settle();

    const QStringList differences = Differences(render::Settings(), after);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u", ")));
    switch (After(result)) {
    case After::Repaint:
        QCOMPARE(FullScreenWindows().size(), 1);
        QVERIFY(window->paintCount() > paints);
        // Only this window repaints while it is open.
        QCOMPARE(frame.view()->paintCount(), viewPaints);
        break;
    case After::Nothing:
        QCOMPARE(FullScreenWindows().size(), 1);
        QCOMPARE(window->paintCount(), paints);
        break;
    case After::Close:
        QTRY_VERIFY(FullScreenWindows().isEmpty());
        break;
    case After::OpenFullScreen:
        QFAIL("the full-screen window opens nothing");
    }
}

void TestKeys::autoRepeatActsAgain()
{
    CQuelvarinView view;
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Held down: one press, then three repeats. Each toggles, so red ends
    // up on again; a view that ignored the repeats would leave it off.
    for (bool repeat : {false, true, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"), repeat);
        QApplication::sendEvent(&view, &press);
    }
    QCOMPARE(render::Settings().redMask, 255);
}

void TestKeys::fullScreenMouse()
{
    CQuelvarinView view;
    view.show();
    view.OpenFullScreen();
    CFullScreenWnd* window = FullScreenWindows().value(0);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The pointer is invisible over the window: a 32 x 32 image, all clear.
    const QCursor cursor = window->cursor();
    QCOMPARE(cursor.hotSpot(), QPoint(0, 0));
    const QImage pointer = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(pointer.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) QCOMPARE(qAlpha(pointer.pixel(x, y)), 0);
    }

    QTest::mouseMove(window, QPoint(100, 100));
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    Settle();
    QCOMPARE(FullScreenWindows().size(), 1);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTRY_VERIFY(FullScreenWindows().isEmpty());
}

void TestKeys::doubleClickOpensFullScreen()
{
    CQuelvarinView view;
    view.resize(320, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseDClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    Settle();
    QVERIFY(FullScreenWindows().isEmpty());
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_COMPARE(FullScreenWindows().size(), 1);
}

void TestKeys::changesInFullScreenShowInTheView()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.action(ID_VIEW_FULLSCREEN)->trigger();
    CFullScreenWnd* window = FullScreenWindows().value(0);
    QVERIFY(window != nullptr);
    Settle();
    const int viewPaints = frame.view()->paintCount();

    QTest::keyClick(window, Qt::Key_F3);
    QTest::keyClick(window, Qt::Key_R);
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(FullScreenWindows().isEmpty());

    QCOMPARE(render::Settings().pattern, render::PATTERN_TESTCARD);
    QCOMPARE(render::Settings().redMask, 0);
    QTRY_VERIFY(frame.view()->paintCount() > viewPaints);
    QVERIFY(!frame.action(ID_CHANNEL_RED)->isChecked());
    auto* redButton = qobject_cast<QAbstractButton*>(
        frame.toolBar()->widgetForAction(frame.action(ID_CHANNEL_RED)));
    QVERIFY(redButton != nullptr);
    QVERIFY(!redButton->isChecked());
}

void TestKeys::lowColourWarning_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("warns");

    QTest::newRow("16 colours") << 4 << true;
    QTest::newRow("256 colours") << 8 << true;
    QTest::newRow("high colour") << 16 << false;
    QTest::newRow("true colour") << 24 << false;
    QTest::newRow("no depth reported") << 0 << false;
}

void TestKeys::lowColourWarning()
{
    QFETCH(int, depth);
    QFETCH(bool, warns);

    CMainFrame frame(ScreenNamed("h768"));
    frame.view()->SetDepthProbe([depth](const QWidget&) { return depth; });

    int boxes = 0;
    QString text, caption;
    bool backgroundOnly = false;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        ++boxes;
        text = box->text();
        caption = box->windowTitle();
        backgroundOnly = render::Settings().lowColour == 0;
        box->accept();
    });
    closer.start();

    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    Settle();
    if (!warns) {
        // A warning is posted by the paint; whatever the paint posted runs here.
        QTRY_VERIFY(frame.view()->paintCount() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(boxes, 0);
        QCOMPARE(render::Settings().lowColour, 0);
        QVERIFY(frame.action(ID_PATTERN_SAW)->isEnabled());
        return;
    }
    QTRY_COMPARE(render::Settings().lowColour, 1);
    QCOMPARE(boxes, 1);
    QCOMPARE(text, QStringLiteral("You need at least 16 bit high color\nfor proper program operation"));
    QCOMPARE(caption, QStringLiteral("Just want you to know"));
    QVERIFY(backgroundOnly);
    QVERIFY(!frame.action(ID_PATTERN_SAW)->isEnabled());
    // The keyboard is back in the main window once the box has gone.
    QTRY_COMPARE(QApplication::activeWindow(), &frame);

    // Once per process: later paints do not warn again, F8 does nothing.
    const int paints = frame.view()->paintCount();
    frame.view()->update();
    QTRY_VERIFY(frame.view()->paintCount() > paints);
    QCoreApplication::processEvents();
    QTest::keyClick(frame.view(), Qt::Key_F8);
    QCoreApplication::processEvents();
    QCOMPARE(boxes, 1);
    QCOMPARE(render::Settings().pattern, render::PATTERN_TESTCARD);
    // Every other key works as before.
    QTest::keyClick(frame.view(), Qt::Key_F9);
    QCOMPARE(render::Settings().pattern, render::PATTERN_STEPS);
}

void TestKeys::keyboardComesBackAfterFullScreen()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.action(ID_VIEW_FULLSCREEN)->trigger();
    CFullScreenWnd* window = FullScreenWindows().value(0);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(FullScreenWindows().isEmpty());
    QTRY_COMPARE(QApplication::activeWindow(), &frame);
    QCOMPARE(QApplication::focusWidget(), frame.view());
}

// Keys typed fast: one full-screen window closes, and F opens the next
// before the main window has taken the keyboard back. The new window, on
// top, keeps the keyboard; the main window beneath does not take it.
void TestKeys::keyboardStaysWithFullScreenOpenedAtOnce()
{
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.action(ID_VIEW_FULLSCREEN)->trigger();
    CFullScreenWnd* first = FullScreenWindows().value(0);
    QVERIFY(first != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(first));

    first->close();
    frame.action(ID_VIEW_FULLSCREEN)->trigger();
    const QList<CFullScreenWnd*> open = FullScreenWindows();
    QCOMPARE(open.size(), 1);
    CFullScreenWnd* second = open.value(0);
    QVERIFY(second != first);
    Settle();
    QTRY_COMPARE(QApplication::activeWindow(), second);
    Settle();
    QCOMPARE(QApplication::activeWindow(), second);
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_VERIFY(FullScreenWindows().isEmpty());
    QTRY_COMPARE(QApplication::activeWindow(), &frame);
}

void TestKeys::keyboardComesBackAfterDialog_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("About") << int(ID_APP_ABOUT);
    QTest::newRow("Change text") << int(ID_OPTIONS_CHANGE_TEXT);
    QTest::newRow("Welcome, agreed") << int(ID_HELP_WELCOME);
}

void TestKeys::keyboardComesBackAfterDialog()
{
    QFETCH(int, command);
    CMainFrame frame(ScreenNamed("h768"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    QWidget* shown = nullptr;
    modal_dialogs::WhenOpen<QDialog>([&](QDialog* dialog) {
        shown = dialog;
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        dialog->accept();
    });
    frame.action(command)->trigger();
    QVERIFY(shown != nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), &frame);
    QCOMPARE(QApplication::focusWidget(), frame.view());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
