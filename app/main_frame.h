// The main window: menu, toolbar, status bar and the pattern view, sized
// from the height of the screen it opens on.
#pragma once

#include "app/platform/window_system.h"
#include "app/string_table.h"

#include <QHash>
#include <QMainWindow>
#include <QRect>

#include <functional>

class QAction;
class QLabel;
class QScreen;
class QToolBar;

namespace app {

class CQuelvarinView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // Opens on `screen`; `beforeClose` runs when the user closes the window,
    // before it goes.
    explicit CMainFrame(QScreen* screen, std::function<void()> beforeClose = {});

    // The frame rectangle, in device pixels, for a screen `screenHeight`
    // device pixels high.
    static QRect InitialFrameRect(int screenHeight);

    CQuelvarinView* view() const { return view_; }
    QToolBar* toolBar() const { return toolBar_; }
    // The action of a command; null for a command without menu item or button.
    QAction* action(int command) const { return actions_.value(command); }
    QLabel* promptPane() const { return promptPane_; }
    QLabel* indicatorPane(int indicator) const { return indicators_.value(indicator); }

    // Sets every action's check mark and enabled state from the display
    // settings and the bars' visibility.
    void UpdateActions();
    // Shows the lock keys that are on in the status bar's indicator panes.
    void ShowLockKeys(const LockKeys& keys);
    // Where the lock keys' states come from: by default the window system
    // (QueryLockKeys). Asked once for each key pressed or released in a
    // window of the program, and when one of them becomes active.
    using LockKeyProbe = std::function<std::optional<LockKeys>()>;
    void SetLockKeyProbe(LockKeyProbe probe);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void PlaceOn(QScreen* screen);
    void ShowResamplingNote();
    void OnCommand(int command);
    // The prompt pane shows `prompt`, or "Ready" when there is none and no
    // menu is open.
    void ShowPrompt(const QString& prompt);
    void UpdateLockKeys();

    StringTable strings_;
    std::function<void()> beforeClose_;
    LockKeyProbe lockKeyProbe_;
    CQuelvarinView* view_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* promptPane_ = nullptr;
    QHash<int, QLabel*> indicators_;
    QHash<int, QAction*> actions_;
};

}  // namespace app
