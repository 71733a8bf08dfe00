#include "app/program_icon.h"

namespace app {

QIcon ProgramIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icon_16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icon_32.xpm"), QSize(32, 32));
    return icon;
}

}  // namespace app
