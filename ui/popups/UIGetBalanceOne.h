// The new-user gift pop-up of the mobile-binding page: a picture and up to
// three image buttons chosen from the account's binding and gift state, at
// the bottom-right corner of the work area. The owner supplies the five state
// pictures and the size before creating it; the state chosen at set-up is
// also kept in gValue.mGiftState.
//
// States: 1 no mobile, gift not taken (button 10001); 2 after 10001 (10002
// bind the mobile, 10003 download); 3 mobile bound, gift open (10003);
// 4 gift given (no button); 5 mobile bound, gift done (no button).
#pragma once

#include "ui/framework/UIButton.h"
#include "ui/framework/UIDialog.h"

#include <array>
#include <memory>
#include <string>

namespace platform {
class Image;
}

// The state the pop-up shows for the bound mobile M, the gift status G and
// the gift flag F, or 0 when the pop-up is to stay as it is.
int GiftPopupState(const std::string& mobile, const std::string& giftStatus, const std::string& giftFlag);

class UIGetBalanceOne : public UIDialog {
public:
    static constexpr UINT kCloseId = 10000;
    static constexpr UINT kTakeId = 10001;
    static constexpr UINT kBindId = 10002;
    static constexpr UINT kDownloadId = 10003;

    UIGetBalanceOne();
    ~UIGetBalanceOne() override;

    // A gift pop-up is open (its window exists); UI thread.
    static bool AnyOpen();

    void SetPageSize(int cx, int cy) override;
    void SetUrl(const std::string& urlGbk) override { m_url = urlGbk; }
    // The picture of a state 1-5.
    void SetStatePicture(int state, std::shared_ptr<platform::Image> picture);

    // The state shown (0 before the first choice); the owner reads it.
    int State() const { return m_state; }
    UIButton& Button(UINT id);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnPaint();
    void OnCloseButton();
    void OnTake();
    void OnBind();
    void OnDownload();
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void ShowState(int state);

    std::string m_url;                                        // GBK, kept only
    int m_width = 300;                                        // pixels
    int m_height = 312;                                       // pixels
    UIButton m_close, m_take, m_bind, m_download;             // 10000-10003
    std::array<std::shared_ptr<platform::Image>, 6> m_pictures; // by state 1-5
    int m_state = 0;                                          // 0 none, else 1-5
};
