#include "app/dialogs/dialogs.h"

#include "app/dialogs/about_box.h"
#include "app/dialogs/text_dialog.h"
#include "app/dialogs/welcome_dialog.h"
#include "render/display_settings.h"

namespace app {

void RunChangeTextDialog(QWidget* owner)
{
    render::DisplaySettings& settings = render::Settings();
    CTextDialog dialog(owner);
    dialog.m_topText = settings.topCaption;
    dialog.m_bottomText = settings.bottomCaption;
    dialog.exec();
    settings.topCaption = dialog.m_topText;
    settings.bottomCaption = dialog.m_bottomText;
}

bool RunWelcomeDialog(QWidget* owner)
{
    CWelcomeDialog dialog(owner);
    return dialog.exec() != QDialog::Rejected;
}

void RunAboutBox(QWidget* owner)
{
    CAboutBox dialog(owner);
    dialog.exec();
}

}  // namespace app
