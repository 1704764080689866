// The settings page (SCENE_SYSSETTING): eight per-user options as rows of an
// owner-drawn list. A click on a row's switch icon flips the stored value at
// once (ui/main/settings/SysSettingOptions.h); the last row picks the recording
// folder. The page keeps no copy of the values: it reads person.ini each time
// it is shown.
#pragma once

#include "platform/ui/DCTypes.h"
#include "ui/framework/UIButton.h"
#include "ui/framework/UIList.h"
#include "ui/framework/UIScene.h"
#include "ui/main/settings/SysSettingOptions.h"
#include "ui/main/settings/TListItem.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Font;
class Image;
}

class SNSysSetting : public UIScene {
public:
    static constexpr UINT kIdBack = 10000;
    static constexpr UINT kIdList = 10001;
    static constexpr UINT kIdTitle = 10002;
    static constexpr int kIconX = 279; // row-relative place of a row's icon
    static constexpr int kIconY = 11;

    SNSysSetting();
    ~SNSysSetting() override;

    // Re-reads every option from person.ini into the rows and repaints.
    void RefreshOptions();

    const TListItem& Row(int id) const { return m_rows[static_cast<size_t>(id)]; }
    bool RowShowsOn(int id) const { return m_rows[static_cast<size_t>(id)].icon == m_iconOn; }
    UIList& List() { return m_list; }

    // Makes the main window and its advertisement strip topmost or not. The
    // main window is done here; the strip's owner adds it through this hook.
    static std::function<void(bool topmost)>& AdvertTopmostHook();

protected:
    BOOL OnInitDialog() override;

private:
    void OnPaint();
    void OnShowWindow(WPARAM wParam, LPARAM);
    void OnSetFocus();
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM);
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);
    void OnControl(WPARAM wParam, LPARAM);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM);

    void ToggleOption(int row);
    void ChooseRecordFolder();

    UIButton m_title;
    UIButton m_back;
    UIList m_list;
    std::array<TListItem, kOptionRowCount> m_rows;
    std::shared_ptr<platform::Image> m_iconOff;    // PNG 290
    std::shared_ptr<platform::Image> m_iconOn;     // PNG 291
    std::shared_ptr<platform::Image> m_iconFolder; // PNG 288
    std::shared_ptr<platform::Font> m_font;        // "宋体" 12
    DECLARE_MESSAGE_MAP()
};
