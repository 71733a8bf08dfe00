// quelvarin: the monitor test-pattern generator's desktop program.
#include "app/quelvarin_app.h"
#include "app/window_system.h"

#include <QApplication>

int main(int argc, char** argv)
{
    app::DisplayChoice display;
    if (!display.Choose(argc, argv)) return 1;
    QApplication application(argc, argv);
    display.Close();
    QApplication::setApplicationName(QStringLiteral("quelvarin"));
    app::CQuelvarinApp theApp;
    switch (theApp.InitInstance(QApplication::arguments().mid(1))) {
    case app::CQuelvarinApp::Start::Declined: return 0;
    case app::CQuelvarinApp::Start::Failed: return 1;
    case app::CQuelvarinApp::Start::Run: break;
    }
    return QApplication::exec();
}
