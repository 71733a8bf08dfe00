// The program's start-up as main() runs it: the monitor --screen names, and
// the icon that the Welcome and About dialogs show. Nothing here sets an
// icon or a screen of its own.
#include "app/dialogs/about_box.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/quelvarin_app.h"
#include "app/dialogs/welcome_dialog.h"
#include "modal_dialogs.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace app;
using modal_dialogs::RejectAllModals;
using modal_dialogs::WhenOpen;

namespace {

// What the label shows: the icon's colours at five places, as #rrggbb.
QStringList IconColours(const QLabel* label)
{
    const QImage image = label->pixmap().toImage();
    if (image.isNull()) return {QStringLiteral("no picture")};
    const int w = image.width(), h = image.height();
    QStringList colours;
    // The first, fourth and last of eight bars in the upper half; the red
    // lower half on the left and on the right.
    for (const QPoint p : {QPoint(w / 16, h / 4), QPoint(w * 7 / 16, h / 4), QPoint(w * 15 / 16, h / 4),
                           QPoint(w / 16, h * 3 / 4), QPoint(w * 15 / 16, h * 3 / 4)})
        colours << image.pixelColor(p).name();
    return colours;
}

const QStringList kIconColours{"#ffffff", "#00ff00", "#000000", "#ff0000", "#ff0000"};

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogsShowTheProgramIcon();
    void screenByNumberOrName_data();
    void screenByNumberOrName();
    void unknownScreenOpensNothing();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString previous_;
};

void TestStartUp::init()
{
    render::Settings() = render::DisplaySettings{};
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    previous_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void TestStartUp::cleanup()
{
    RejectAllModals();
    QDir::setCurrent(previous_);
    dir_.reset();
}

void TestStartUp::dialogsShowTheProgramIcon()
{
    // A first run: the Welcome dialog shows before any window.
    QStringList welcomeIcon, aboutIcon;
    WhenOpen<CWelcomeDialog>([&](CWelcomeDialog* dialog) {
        welcomeIcon = IconColours(dialog->findChild<QLabel*>(QStringLiteral("icon")));
        dialog->accept();
    });
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance({}), CQuelvarinApp::Start::Run);
    QCOMPARE(welcomeIcon, kIconColours);

    WhenOpen<CAboutBox>([&](CAboutBox* box) {
        aboutIcon = IconColours(box->findChild<QLabel*>(QStringLiteral("icon")));
        box->accept();
    });
    theApp.mainFrame()->action(ID_APP_ABOUT)->trigger();
    QCOMPARE(aboutIcon, kIconColours);
    theApp.mainFrame()->close();
}

void TestStartUp::screenByNumberOrName_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QPoint>("frameAt");  // relative to the screen's top-left corner

    QTest::newRow("a name") << "h600" << "h600" << QPoint(60, 60);
    QTest::newRow("a number") << "4" << "h1024" << QPoint(102, 102);
    // Numbers count in Qt's order of the screens, which for this platform
    // is the order of their names.
    QTest::newRow("another number") << "7" << "h768" << QPoint(76, 76);
}

void TestStartUp::screenByNumberOrName()
{
    QFETCH(QString, option);
    QFETCH(QString, screen);
    QFETCH(QPoint, frameAt);
    QScreen* expected = testing_support::ScreenNamed(screen);
    QVERIFY2(expected != nullptr, "run with QT_QPA_PLATFORM=offscreen:configfile=screens.json");
    {
        QFile file(QStringLiteral("settings.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(testing_support::kGridFile), testing_support::kGridFile.size());
    }

    StartOptions options;
    options.screen = option.toStdString();
    options.fullScreen = true;
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(options), CQuelvarinApp::Start::Run);
    CMainFrame* frame = theApp.mainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(frame->screen()->name(), screen);
    QCOMPARE(frame->frameGeometry().topLeft() - expected->geometry().topLeft(), frameAt);

    // The full-screen window covers the same monitor.
    const QList<CFullScreenWnd*> full = testing_support::FullScreenWindows();
    QCOMPARE(full.size(), 1);
    QCOMPARE(full[0]->screen()->name(), screen);
    QCOMPARE(full[0]->geometry(), expected->geometry());
    full[0]->close();
    frame->close();
}

void TestStartUp::unknownScreenOpensNothing()
{
    // A first run, so a Welcome dialog would show if start-up went on.
    bool welcomeShown = false;
    QObject scope;  // the check goes with this test
    QTimer::singleShot(0, &scope, [&] {
        welcomeShown = QApplication::activeModalWidget() != nullptr;
        RejectAllModals();
    });
    StartOptions options;
    options.screen = "HDMI-1";
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(options), CQuelvarinApp::Start::UsageError);
    QVERIFY(!welcomeShown);
    QVERIFY(theApp.mainFrame() == nullptr);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
