#include "ui/popups/UIAboutMe.h"

#include "ui/popups/PopupCommon.h"

#include "app/ZQValue.h"
#include "platform/ui/Image.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeWindow.h"
#include "ui/popups/PopupControls.h"
#include "ui/framework/ResourcePicture.h"
#include "ui/host/DesktopOpen.h"

using platform::ui::OnCommand;
using platform::ui::OnMessage;

namespace {

constexpr int kWidth = 306, kHeight = 227;     // pixels
constexpr COLORREF kLinkColor = 0xFF9900;       // 0x00BBGGRR
constexpr COLORREF kLinkActiveColor = 0xFF5500; // hover, pressed, checked, disabled
constexpr COLORREF kTextBack = 0xFAFAFA;

} // namespace

std::string AboutText(const std::string& brandId, const std::string& version)
{
    return "版本号：" + brandId + " v" + version + "\r\n" +
           "版权所有，侵权必究。\r\n" +
           "本软件中使用到的手机通信技术及网络电话等方面通信技术及知识产权属于对应的合作伙伴所有";
}

const platform::ui::MessageMap* UIAboutMe::ClassMessageMap()
{
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIAboutMe::OnPaint>(WM_PAINT),
        OnMessage<&UIAboutMe::OnClose>(WM_CLOSE),
        OnCommand<&UIAboutMe::OnCloseButton>(kCloseId),
        OnCommand<&UIAboutMe::OnCloseButton>(kOkId),
        OnCommand<&UIAboutMe::OnLink>(kLinkId),
    };
    static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
    return &kMap;
}

UIAboutMe::UIAboutMe() : UIDialog(kDialogPopupTemplate)
{
    m_nWidth = kWidth;
    m_nHeight = kHeight;
}

UIAboutMe::~UIAboutMe()
{
    DestroyWindow();
}

BOOL UIAboutMe::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // Over the main window that opened it, as the other small pop-ups of
    // the main window stand (the screen's corner is nobody's place).
    const POINT at = CentreOverMain(kWidth, kHeight);
    MoveWindow(at.x, at.y, kWidth, kHeight);
    m_background = PngResourcePicture(149);

    CreatePopupButton(m_close, this, kCloseId, RECT{281, 2, 302, 23}, "", 184, 0x3D3DE8, "关闭");
    CreatePopupButton(m_ok, this, kOkId, RECT{120, 190, 181, 214}, "确定", 234, 0xF67C2F);
    m_ok.m_colors = ButtonColors{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

    const LOGFONT font = PopupFont(-13, 400, "宋体");
    m_link.Create(gValue.mOfficialWeb, WS_CHILD | WS_VISIBLE, RECT{22, 80, 180, 100}, this, kLinkId);
    m_link.m_clrFill = -1;
    m_link.m_format = DT_SINGLELINE | DT_VCENTER;
    m_link.SetLogFont(font);
    m_link.m_colors = ButtonColors{kLinkColor, kLinkActiveColor, kLinkActiveColor, kLinkActiveColor, kLinkActiveColor};
    m_link.m_underline = 1;
    m_link.m_clrUnderline = kLinkColor;
    m_link.m_handCursor = 1;

    m_text.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE, RECT{20, 100, 280, 180}, this, kTextId);
    // One pixel smaller than the link: the desktop's CJK lines are taller
    // than the box was made for, and at 13 pixels the partner line ran out
    // of the box; at 12 every line of the text shows.
    m_text.SetLogFont(PopupFont(-12, 400, "宋体"));
    m_text.SetEditColors(kTextBack, 0x333333);
    m_text.SetWindowText(AboutText(gValue.mBrandId, gValue.mVersion));
    return 1;
}

void UIAboutMe::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    if (m_background) {
        dc.DrawImage(*m_background, 0, 0);
    } else {
        dc.FillSolidRect(rc, 0xFFFFFF);
        dc.FillSolidRect(RECT{0, 0, rc.right, 28}, 0xF67C2F);
    }
}

void UIAboutMe::OnOK()
{
    OnCloseButton();
}

void UIAboutMe::OnCancel()
{
    PostMessage(WM_CLOSE);
}

void UIAboutMe::OnCloseButton()
{
    PostMessage(WM_CLOSE);
}

void UIAboutMe::OnClose()
{
    DestroyWindow();
}

void UIAboutMe::OnLink()
{
    OpenOperatorPage("/index.htm");
}
