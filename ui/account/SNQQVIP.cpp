/*
 * Builds the QQ members' page from a fixed table of five perk rows. Each row has a read-only edit
 * for its text and a mark button to its right in the same colours. Rows whose mark id is 10006 or
 * 10007 become "立即享用" buttons routed to OnUseNow by the command range. The others are inert labels
 * sharing id 10001. OnShowWindow replaces the built-in texts with the service's when gValue holds
 * any.
 */
#include "ui/account/SNQQVIP.h"

#include "app/ZQValue.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NativeWindow.h"
#include "ui/account/PageArt.h"
#include "ui/framework/ControlFactory.h"
#include "ui/framework/zqskin.h"
#include "ui/host/MainWindowHost.h"
#include "ui/host/SceneId.h"
#include "ui/host/DesktopOpen.h"

#include <cstring>

using namespace platform::ui;

namespace {

// One perk row's band and colours. top and bottom bound both the text edit and its mark.
struct Perk {
    int top;             // pixels, the row's text top
    int bottom;
    const char* text;    // built-in text (GBK)
    COLORREF background;
    UINT markId;         // 10001 for the labels (no action), else the button's command
};

// The rows are 55 pixels apart (104, 159, 214, ...), each 14 pixels high.
constexpr Perk kPerkRows[SNQQVIP::kPerks] = {
    {104, 118, "1、注册即送3元话费，畅聊30分钟\n", RGB(233, 253, 219), 10001},
    {159, 173, "2、每月30分钟免费体验(当月有效)\n", RGB(252, 230, 227), 10001},
    {214, 228, "3、充值用户每月送10元话费", RGB(252, 241, 210), 10006},
    {269, 283, "4、充100送100，QQ会员加送50元", RGB(238, 237, 237), 10007},
    {324, 338, "5、ZQ VIP会员开通\n", RGB(214, 240, 253), 10001},
};

// Read-only multi-line edits serve as labels, so the "\n" endings in the texts stay inside the
// edit.
constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE;

} // namespace

BOOL SNQQVIP::OnInitDialog()
{
    UIScene::OnInitDialog();
    MoveWindow(gSkin[kSkin_bindqqdlg].rect);
    CreateTitleButton(m_title, this, "QQ会员", 10008);
    m_back.Create("", WS_CHILD | WS_VISIBLE, RECT {1, 0, 44, 33}, this, 10003);
    m_back.m_imgNormal = BackArrowPicture();
    m_back.m_handCursor = 1;

    const auto font = platform::Font::Create(-12, 400, "宋体");
    m_header.Create(kTextStyle, RECT {16, 58, 236, 76}, this, 10001);
    m_header.SetFont(font);
    m_header.SetWindowText("您享有以下特权:\n");
    // The header's colours are passed as ints, background first, then text.
    m_header.SetEditColors(static_cast<int>(RGB(246, 250, 253)), static_cast<int>(RGB(16, 128, 208)));

    for (int i = 0; i < kPerks; ++i) {
        const Perk& p = kPerkRows[i];
        m_perks[i].Create(kTextStyle, RECT {16, p.top, 236, p.bottom}, this, 10001);
        m_perks[i].SetFont(font);
        m_perks[i].SetWindowText(p.text);
        m_perks[i].SetEditColors(static_cast<int>(p.background), static_cast<int>(RGB(86, 85, 85)));

        UIButton& mark = m_marks[i];
        // A mark is a button exactly when its id is not the label id 10001. Here that is rows 3
        // and 4.
        const bool button = p.markId != 10001;
        mark.Create(button ? "立即享用\n" : "√已赠送\n", WS_CHILD | WS_VISIBLE, RECT {236, p.top, 290, p.bottom}, this,
                    p.markId);
        mark.m_clrFill = static_cast<int>(p.background);
        const COLORREF ink = button ? RGB(28, 151, 232) : RGB(254, 74, 2);
        // Labels use one orange ink in every state. Buttons are blue, with a lighter blue in the
        // second slot.
        mark.m_colors = ButtonColors {ink, button ? RGB(62, 174, 248) : ink, ink, ink, ink};
        mark.m_handCursor = button ? 1 : 0;
        // The mark's font is set from a LOGFONT of 12-pixel 宋体, regular weight, built in place.
        mark.SetLogFont([] {
            LOGFONT lf {};
            lf.lfHeight = -12;
            lf.lfWeight = 400;
            std::strcpy(lf.lfFaceName, "宋体");
            return lf;
        }());
        mark.Invalidate(1);
    }
    return 1;
}

void SNQQVIP::OnPaint()
{
    CPaintDC dc(this);
    const TSkinElement& page = gSkin[kSkin_bindqqdlg];
    if (page.bgImage && page.bgImage->Ok())
        dc.DrawImage(*page.bgImage, 0, 0);
}

void SNQQVIP::OnShowWindow(WPARAM wParam, LPARAM)
{
    // Runs on hide as well as show, so the service's texts are reapplied either way.
    m_bShow = static_cast<int>(wParam);
    // The service's texts, when it gave any, replace the built-in ones; an
    // empty header leaves the built-in header (it used to blank it).
    if (!gValue.mQQVipTitle.empty())
        m_header.SetWindowText(gValue.mQQVipTitle);
    if (!gValue.mQQVipPerks.empty()) {
        // Each part fills the perk edit at the same position. Perks beyond the parts keep their
        // current text.
        const auto parts = SplitPerkText(gValue.mQQVipPerks);
        for (size_t i = 0; i < parts.size(); ++i)
            m_perks[i].SetWindowText(parts[i]);
    }
}

void SNQQVIP::OnBack()
{
    if (gMainHost != nullptr)
        gMainHost->ShowScene(SCENE_ACCOUNT);
}

void SNQQVIP::OnUseNow()
{
    // Both buttons open the same pay centre path.
    OpenOperatorPage("/paycenter");
}

const MessageMap* SNQQVIP::ClassMessageMap()
{
    static constexpr MessageMapEntry kEntries[] = {
        OnMessage<&SNQQVIP::OnPaint>(WM_PAINT),
        OnMessage<&SNQQVIP::OnShowWindow>(WM_SHOWWINDOW),
        OnCommand<&SNQQVIP::OnBack>(10003),
        OnCommandRange<&SNQQVIP::OnUseNow>(10006, 10007),
    };
    static const MessageMap kMap(UIScene::ClassMessageMap(), kEntries);
    return &kMap;
}
