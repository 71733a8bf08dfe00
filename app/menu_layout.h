// The main window's menu and toolbar, as data: which command stands where,
// with which text or image.
#pragma once

#include <span>

namespace app {

// A menu item; a separator has the command 0.
struct MenuItem {
    int command;
    const char* text;  // '&' marks the mnemonic, "&&" shows one '&'
};

struct MenuPopup {
    const char* title;
    std::span<const MenuItem> items;
};

// A toolbar button; a separator has the command 0.
struct ToolBarButton {
    int command;
    const char* image;  // a 16 x 15 image in the resources
};

std::span<const MenuPopup> MainMenu();
std::span<const ToolBarButton> MainToolBar();

// True for the commands whose items carry a check mark.
bool IsCheckCommand(int command);

}  // namespace app
