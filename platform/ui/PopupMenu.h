// Pop-up menus. Stands in for CreatePopupMenu / AppendMenu / TrackPopupMenu
// with TPM_RETURNCMD over GtkMenu: the menu is shown at the pointer, a nested
// loop runs while it is open (posts, sends and timers keep flowing), and the
// chosen command comes back to the caller, which performs it at once.
//
// Tests that must not show a menu set a chooser: it receives the menu as
// built and returns the command a user would have picked. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WinTypes.h"

namespace platform::ui {

class PopupMenu {
public:
    enum class Kind { kItem, kSeparator, kSubMenu };
    struct Item {
        Kind kind = Kind::kItem;
        UINT id = 0;                      // command id (items only)
        std::string text;                 // GBK
        std::unique_ptr<PopupMenu> sub;   // sub-menu (kSubMenu only)
    };

    void AppendItem(UINT id, std::string text);
    void AppendSeparator();
    // Appends a sub-menu and returns it for filling.
    PopupMenu& AppendSubMenu(std::string text);

    const std::vector<Item>& Items() const { return m_items; }
    // Every command id, sub-menus included, in menu order.
    std::vector<UINT> Commands() const;
    // The command whose text is given (GBK), searching sub-menus; 0 when none.
    UINT FindCommand(const std::string& text) const;

    // Shows the menu at the pointer on behalf of owner and waits for the
    // user: the chosen command id, or 0 when the menu was dismissed.
    UINT Track(HWND owner);

private:
    std::vector<Item> m_items;
};

// The test seam: while set, Track shows nothing and returns chooser(menu).
using MenuChooser = std::function<UINT(const PopupMenu& menu)>;
void SetMenuChooserForTesting(MenuChooser chooser);

// Called with the native menu once it is shown, before the wait (tests under
// Xvfb pick an item through it). Null: nothing.
using MenuShownHook = std::function<void(void* gtkMenu)>;
void SetMenuShownHookForTesting(MenuShownHook hook);

}  // namespace platform::ui
