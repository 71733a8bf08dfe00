#include "app/main_frame.h"

#include "app/command_ids.h"
#include "app/dialogs/dialogs.h"
#include "app/platform/frame_placement.h"
#include "app/platform/keyboard_return.h"
#include "app/menu_layout.h"
#include "app/program_icon.h"
#include "app/quelvarin_view.h"
#include "app/screen_metrics.h"
#include "render/display_settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QWindow>

namespace app {

CMainFrame::CMainFrame(QScreen* screen, std::function<void()> beforeClose)
    : strings_(StringTable::LoadBuiltin()), beforeClose_(std::move(beforeClose)),
      lockKeyProbe_(QueryLockKeys)
{
    // The caption until the view's first paint replaces it.
    setWindowTitle(QStringLiteral("Untitled - ") + strings_.String(IDS_APP_TITLE));
    setWindowIcon(ProgramIcon());

    view_ = new CQuelvarinView(this);
    setCentralWidget(view_);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    connect(view_, &CQuelvarinView::settingsChanged, this, &CMainFrame::UpdateActions);
    UpdateActions();
    view_->setFocus();
    qApp->installEventFilter(this);  // lock keys can change in any window
    new KeyboardReturn(this);
    PlaceOn(screen);
    ShowResamplingNote();
}

void CMainFrame::ShowResamplingNote()
{
    // Where the desktop will resample the patterns, the status bar says so,
    // for the monitor the window is on.
    auto* note = new QLabel;
    note->hide();
    statusBar()->addWidget(note);
    auto update = [this, note] {
        note->setText(QString::fromStdString(ResamplingNote(*this)));
        note->setVisible(!note->text().isEmpty());
    };
    winId();
    connect(windowHandle(), &QWindow::screenChanged, note, update);
    update();
}

QRect CMainFrame::InitialFrameRect(int screenHeight)
{
    const qint64 h = screenHeight;
    const auto at = static_cast<int>(h / 10);
    return {at, at, static_cast<int>(h * 40 / 48 + 12), static_cast<int>(h * 10 / 16 + 98)};
}

void CMainFrame::CreateActions()
{
    auto add = [this](int command, const QString& text) {
        auto* action = new QAction(text, this);
        action->setStatusTip(strings_.Prompt(command));
        action->setToolTip(strings_.ToolTip(command));
        action->setCheckable(IsCheckCommand(command));
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        actions_.insert(command, action);
    };
    for (const MenuPopup& popup : MainMenu()) {
        for (const MenuItem& item : popup.items) {
            if (item.command != 0) add(item.command, QString::fromLatin1(item.text));
        }
    }
    for (const ToolBarButton& button : MainToolBar()) {
        if (button.command == 0) continue;
        // The images are the toolbar's: menus show text and check marks.
        QAction* action = actions_.value(button.command);
        action->setIcon(QIcon(QString::fromLatin1(button.image)));
        action->setIconVisibleInMenu(false);
    }
}

void CMainFrame::CreateMenus()
{
    for (const MenuPopup& popup : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.title));
        for (const MenuItem& item : popup.items) {
            if (item.command == 0) {
                menu->addSeparator();
            } else {
                menu->addAction(action(item.command));
            }
        }
        // Back to "Ready" once the menu has gone.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QMetaObject::invokeMethod(this, [this] { ShowPrompt({}); }, Qt::QueuedConnection);
        });
    }
}

void CMainFrame::CreateToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setIconSize(QSize(16, 15));
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    for (const ToolBarButton& button : MainToolBar()) {
        if (button.command == 0) {
            toolBar_->addSeparator();
        } else {
            toolBar_->addAction(action(button.command));
        }
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    connect(toolBar_, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateActions);
}

void CMainFrame::CreateStatusBar()
{
    promptPane_ = new QLabel(strings_.String(IDS_IDLE_MESSAGE));
    statusBar()->addWidget(promptPane_, 1);
    for (int indicator : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL}) {
        auto* pane = new QLabel;
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(strings_.String(indicator)) + 8);
        statusBar()->addPermanentWidget(pane);
        indicators_.insert(indicator, pane);
    }
    UpdateLockKeys();
}

void CMainFrame::PlaceOn(QScreen* screen)
{
    if (screen == nullptr) return;
    setScreen(screen);
    // The rectangle is the frame's, border and caption included.
    PlaceFrame(*this, LogicalRect(*screen, InitialFrameRect(ScreenDeviceSize(*screen).height())));
}

void CMainFrame::OnCommand(int command)
{
    if (CQuelvarinView::HandlesCommand(command)) {
        view_->OnCommand(command);
    } else {
        switch (command) {
        case ID_APP_EXIT: close(); break;
        case ID_APP_ABOUT: RunAboutBox(this); break;
        case ID_VIEW_TOOLBAR: toolBar_->setVisible(toolBar_->isHidden()); break;
        case ID_VIEW_STATUS_BAR: statusBar()->setVisible(statusBar()->isHidden()); break;
        default: break;
        }
    }
    UpdateActions();
}

void CMainFrame::UpdateActions()
{
    const render::DisplaySettings& s = render::Settings();
    auto check = [this](int command, bool on) {
        if (QAction* a = action(command)) a->setChecked(on);
    };
    check(ID_CHANNEL_RED, s.redMask != 0);
    check(ID_CHANNEL_GREEN, s.greenMask != 0);
    check(ID_CHANNEL_BLUE, s.blueMask != 0);
    check(ID_OPTIONS_TEXT, s.showText != 0);
    check(ID_OPTIONS_THICK_LINES, s.thickLines != 0);
    check(ID_VIEW_TOOLBAR, toolBar_ != nullptr && !toolBar_->isHidden());
    check(ID_VIEW_STATUS_BAR, !statusBar()->isHidden());
    if (QAction* saw = action(ID_PATTERN_SAW)) saw->setEnabled(s.lowColour == 0);
}

void CMainFrame::ShowLockKeys(const LockKeys& keys)
{
    auto show = [this](int indicator, bool on) {
        indicators_.value(indicator)->setText(on ? strings_.String(indicator) : QString());
    };
    show(ID_INDICATOR_CAPS, keys.caps);
    show(ID_INDICATOR_NUM, keys.num);
    show(ID_INDICATOR_SCRL, keys.scroll);
}

void CMainFrame::SetLockKeyProbe(LockKeyProbe probe)
{
    lockKeyProbe_ = probe ? std::move(probe) : LockKeyProbe(QueryLockKeys);
}

void CMainFrame::UpdateLockKeys()
{
    if (const std::optional<LockKeys> keys = lockKeyProbe_()) ShowLockKeys(*keys);
}

void CMainFrame::ShowPrompt(const QString& prompt)
{
    if (!prompt.isEmpty()) {
        promptPane_->setText(prompt);
    } else if (QApplication::activePopupWidget() != nullptr) {
        promptPane_->clear();  // a menu item without a prompt
    } else {
        promptPane_->setText(strings_.String(IDS_IDLE_MESSAGE));
    }
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Lock keys can change in any window of the program. A key event passes
    // the filter once for the program's window it arrives at from the window
    // system, then again for each widget Qt hands it on to, and an activation
    // once for each window of the program: the first is enough.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (watched->isWindowType()) UpdateLockKeys();
        break;
    case QEvent::WindowActivate:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) UpdateLockKeys();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (beforeClose_) beforeClose_();
    event->accept();
}

}  // namespace app
