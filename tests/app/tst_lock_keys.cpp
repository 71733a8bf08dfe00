// The lock keys in the status bar on a real X server with no window
// manager: keys pressed as a user presses them (xdotool), lights lit by
// name (xset), and keyboard maps loaded while the program runs (xkbcomp),
// among them one whose lights the server numbers otherwise.
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/platform/window_system.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/XKBlib.h>
#include <xcb/xcb.h>

using namespace app;

namespace {

// Runs a tool to its end; empty when it succeeded, else what went wrong.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) return program + QStringLiteral(" did not end");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return QString();
}

QString Panes(const CMainFrame& frame)
{
    QStringList texts;
    for (int indicator : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL})
        texts << frame.indicatorPane(indicator)->text();
    return texts.join(QLatin1Char('|'));
}

const QNativeInterface::QX11Application* X11()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

Display* XDisplay() { return X11() != nullptr ? X11()->display() : nullptr; }

}  // namespace

class TestLockKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void statusBarShowsTheLights_data();
    void statusBarShowsTheLights();
    void oneRequestForAllThree();

private:
    // Carries out a step: "key K" presses and releases key K in the window
    // with the keyboard, "light NAME" lights the named light, "map FILE"
    // loads a keyboard map.
    QString Step(const QString& step);

    QTemporaryDir folder_;
    QString usualMap_;
    QString otherMap_;
};

void TestLockKeys::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "these tests run on an X server");
    QVERIFY(XDisplay() != nullptr);
    QVERIFY(folder_.isValid());
    // The server's own map, and the same with Caps Lock as the third light
    // and Scroll Lock as the first.
    usualMap_ = folder_.filePath(QStringLiteral("usual.xkb"));
    otherMap_ = folder_.filePath(QStringLiteral("other.xkb"));
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    QCOMPARE(Run(QStringLiteral("xkbcomp"), {QStringLiteral("-xkb"), display, usualMap_}), QString());
    QFile usual(usualMap_);
    QVERIFY(usual.open(QIODevice::ReadOnly));
    QByteArray text = usual.readAll();
    QVERIFY(text.contains("indicator 1 = \"Caps Lock\";"));
    QVERIFY(text.contains("indicator 3 = \"Scroll Lock\";"));
    text.replace("indicator 1 = \"Caps Lock\";", "indicator 3 = \"Caps Lock\";");
    text.replace("indicator 3 = \"Scroll Lock\";", "indicator 1 = \"Scroll Lock\";");
    QFile other(otherMap_);
    QVERIFY(other.open(QIODevice::WriteOnly));
    QCOMPARE(other.write(text), text.size());
}

void TestLockKeys::init()
{
    // Every lock off, under the map before and the server's own map.
    Display* display = XDisplay();
    auto allOff = [display] {
        XkbLockModifiers(display, XkbUseCoreKbd, 0xFF, 0);
        for (const char* name : {"Caps Lock", "Num Lock", "Scroll Lock"})
            XkbSetNamedIndicator(display, XInternAtom(display, name, False), True, False, False, nullptr);
        XSync(display, False);
    };
    allOff();
    QCOMPARE(Step(QStringLiteral("map ") + usualMap_), QString());
    allOff();
    unsigned lights = 0xFFFFFFFF;
    XkbGetIndicatorState(display, XkbUseCoreKbd, &lights);
    QCOMPARE(lights & 0x7, 0u);
}

QString TestLockKeys::Step(const QString& step)
{
    const QString argument = step.section(QLatin1Char(' '), 1);
    if (step.startsWith(QLatin1String("key ")))
        return Run(QStringLiteral("xdotool"), {QStringLiteral("key"), argument});
    if (step.startsWith(QLatin1String("light ")))
        return Run(QStringLiteral("xset"), {QStringLiteral("led"), QStringLiteral("named"), argument});
    if (step.startsWith(QLatin1String("map "))) {
        const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        return Run(QStringLiteral("xkbcomp"), {QStringLiteral("-w"), QStringLiteral("0"), argument, display});
    }
    return QStringLiteral("unknown step ") + step;
}

void TestLockKeys::statusBarShowsTheLights_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("panes");  // Caps, Num and Scroll Lock's panes

    // A light lit by name shows at the next key.
    for (const bool other : {false, true}) {
        const QString map = other ? QStringLiteral("other map: ") : QString();
        const QStringList load = other ? QStringList{QStringLiteral("map other")} : QStringList{};
        QTest::addRow("%sCaps Lock", qPrintable(map)) << load + QStringList{"key Caps_Lock"} << "CAP||";
        QTest::addRow("%sNum Lock", qPrintable(map)) << load + QStringList{"key Num_Lock"} << "|NUM|";
        QTest::addRow("%sScroll Lock", qPrintable(map))
            << load + QStringList{"light Scroll Lock", "key shift"} << "||SCRL";
        QTest::addRow("%sall three, then Caps Lock off", qPrintable(map))
            << load + QStringList{"key Caps_Lock", "key Num_Lock", "light Scroll Lock", "key Caps_Lock"}
            << "|NUM|SCRL";
    }
}

void TestLockKeys::statusBarShowsTheLights()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, panes);
    CMainFrame frame(QGuiApplication::primaryScreen());
    frame.show();
    // The program takes the keyboard itself: there is no window manager.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTRY_COMPARE(Panes(frame), QStringLiteral("||"));
    for (QString step : steps) {
        if (step == QLatin1String("map other")) step = QStringLiteral("map ") + otherMap_;
        QCOMPARE(Step(step), QString());
    }
    QTRY_COMPARE(Panes(frame), panes);
}

// Every key pressed and released asks for the lights: one request for all
// three, once the keyboard map is at hand.
void TestLockKeys::oneRequestForAllThree()
{
    CMainFrame frame(QGuiApplication::primaryScreen());
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    for (const char* step : {"key Num_Lock", "light Scroll Lock", "key shift"})
        QCOMPARE(Step(QLatin1String(step)), QString());
    QTRY_COMPARE(Panes(frame), QStringLiteral("|NUM|SCRL"));
    xcb_connection_t* connection = X11()->connection();
    const unsigned before = xcb_no_operation(connection).sequence;
    const std::optional<LockKeys> keys = QueryLockKeys();
    const unsigned after = xcb_no_operation(connection).sequence;
    QVERIFY(keys.has_value());
    QCOMPARE(*keys, (LockKeys{false, true, true}));
    QCOMPARE(after - before - 1, 1u);
}

QTEST_MAIN(TestLockKeys)
#include "tst_lock_keys.moc"
