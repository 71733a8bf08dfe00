// quelvarin: the monitor test-pattern generator's desktop program.
#include "app/quelvarin_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvarin"));
    app::CQuelvarinApp theApp;
    if (!theApp.InitInstance()) return 0;
    return QApplication::exec();
}
