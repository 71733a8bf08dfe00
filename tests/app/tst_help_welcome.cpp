// Help, Welcome... declined: the program ends at once, and the settings file
// stays as it was before the run.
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
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace app;
using modal_dialogs::RejectAllModals;
using modal_dialogs::WhenOpen;

namespace {

// The grid file after F5 and text off.
const QByteArray kBars100NoTextFile("\x0B\x00\x00\x00"
                                    "\x09" "Quelvarin" "\x0E\xA9" "Vorandelkisto"
                                    "\x09" "Quelvarin" "\x0E\xA9" "Vorandelkisto"
                                    "\x00\x00\x00\x00" "\x00\x00\x00\x00",
                                    62);

QByteArray Contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("(cannot be read)");
    return file.readAll();
}

}  // namespace

class TestHelpWelcome : public QObject {
    Q_OBJECT

private slots:
    void declinedFromTheMenuEndsWithoutSaving();
};

void TestHelpWelcome::declinedFromTheMenuEndsWithoutSaving()
{
    render::Settings() = render::DisplaySettings{};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    {
        QFile file(QStringLiteral("settings.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(testing_support::kGridFile), testing_support::kGridFile.size());
    }

    // The start-up the program runs: the file loads, so no first-run Welcome.
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance({}), CQuelvarinApp::Start::Run);
    CMainFrame* frame = theApp.mainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(render::Settings().pattern, render::PATTERN_GRID);

    // Changes a save would write.
    frame->action(ID_PATTERN_BARS100)->trigger();
    frame->action(ID_OPTIONS_TEXT)->trigger();

    // Help, Welcome..., "I don't agree", inside the program's event loop.
    bool declined = false;
    QTimer::singleShot(0, frame, [&] {
        WhenOpen<CWelcomeDialog>([&](CWelcomeDialog* dialog) {
            auto* decline = dialog->findChild<QPushButton*>(QStringLiteral("decline"));
            QVERIFY(decline != nullptr);
            QTest::mouseClick(decline, Qt::LeftButton);
            declined = true;
        });
        frame->action(ID_HELP_WELCOME)->trigger();
    });
    // Should the loop not end, this ends it with a status the test refuses.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
        RejectAllModals();
        QCoreApplication::exit(99);
    });
    guard.start(30000);
    const int status = QApplication::exec();
    guard.stop();

    QVERIFY(declined);
    QCOMPARE(status, 0);
    // The loop ended without the main window being closed ...
    QVERIFY(frame->isVisible());
    // ... so the file holds what it held before the run.
    QCOMPARE(Contents(QStringLiteral("settings.dat")), testing_support::kGridFile);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("settings.dat")});

    // Closing the window now is what saves the changes.
    frame->close();
    QCOMPARE(Contents(QStringLiteral("settings.dat")), kBars100NoTextFile);
}

QTEST_MAIN(TestHelpWelcome)
#include "tst_help_welcome.moc"
