// Stand-ins for the dialogs until their own files are in the build; the
// build leaves this file out as soon as they are. Each opens nothing.
#include "app/dialogs.h"

#include <QtGlobal>

namespace app {

void RunChangeTextDialog(QWidget*)
{
    qWarning("quelvarin: the Change text dialog is not part of this build");
}

bool RunWelcomeDialog(QWidget*)
{
    qWarning("quelvarin: the Welcome dialog is not part of this build");
    return true;
}

void RunAboutBox(QWidget*)
{
    qWarning("quelvarin: the About box is not part of this build");
}

}  // namespace app
