/*
 * Decides the rows, messages and actions of the message centre and the more page from the global
 * gValue, and paints their rows. The lists keep fixed ids, so MessageForRow and MoreDetailAction
 * take the clicked row's id and not its position.
 */
#include "ui/account/MenuRows.h"

#include "app/ZQValue.h"
#include "platform/ui/DC.h"
#include "platform/ui/Image.h"

std::vector<TMenuRow> MessageCenterRows()
{
    return {{0, "系统公告"}, {1, "最新优惠"}, {2, "任务消息"}};
}

MessageChoice MessageForRow(int id)
{
    MessageChoice c;
    switch (id) {
    case 0:
    case 1: {
        // Both the notice row and the offers row show the one system notice;
        // each has its own switch.
        const std::string& sw = id == 0 ? gValue.pc_sys_notice : gValue.pc_discount;
        c.message = gValue.mSysNotice.Get();
        // A message shows only when it has content and its row's switch is exactly "1". The record
        // item maps id 0 to 1 and id 1 to 2.
        c.shown = !c.message.content.empty() && sw == "1";
        c.emptyText = id == 0 ? "当前没有系统公告!" : "当前没有最新优惠!";
        c.recordItem = id + 1;
        break;
    }
    case 2:
        c.message = gValue.mPushMsg.Get();
        c.shown = !c.message.content.empty() && gValue.pc_push == "1";
        c.emptyText = "当前没有任务消息!";
        c.recordItem = 3;
        break;
    // An unknown id gets the defaults: nothing shown, an empty text and record item 0.
    default:
        break;
    }
    return c;
}

std::vector<TMenuRow> MoreDetailRows()
{
    std::vector<TMenuRow> rows;
    // The site row, the switch-account row (4) and the quit row (7) have no switch; the caption of
    // row 0 is built from the software name.
    rows.push_back({0, gValue.mMiniSoftwareName + "官网"});
    if (gValue.pc_account_info_datail == "1")
        rows.push_back({1, "话单详情"});
    if (gValue.pc_account_info_recharge_detail == "1")
        rows.push_back({2, "充值记录"});
    if (gValue.pc_invite_friend == "1")
        rows.push_back({3, "邀请好友链接"});
    rows.push_back({4, "切换账号"});
    if (gValue.pc_update == "1")
        rows.push_back({5, "检查更新"});
    if (gValue.pc_qq_service == "1")
        rows.push_back({6, "QQ客服"});
    rows.push_back({7, "退出软件"});
    return rows;
}

MoreAction MoreDetailAction(int id)
{
    // The table is indexed by row id, so its order must follow the ids that MoreDetailRows gives.
    // For example, id 6 opens page 3018 but records nothing, because its record item is 0.
    static constexpr MoreAction kActions[] = {
        {3017, 1, false}, // the web site
        {3024, 2, false}, // call records
        {3027, 3, false}, // recharge records
        {3002, 4, false}, // invitation page
        {3030, 5, false}, // switch account
        {3038, 6, false}, // check for updates
        {3018, 0, false}, // QQ customer service
        {3039, 7, true},  // quit: recorded while the program still runs
    };
    // Ids outside 0-7 give a MoreAction of zeros: no page and no record.
    if (id < 0 || id >= static_cast<int>(std::size(kActions)))
        return {};
    return kActions[id];
}

void PaintMenuRow(platform::DC& dc, const TDrawItem& item, const MenuRowLook& look, const std::string& text,
                  int textLeft, int textRight, const platform::Image* arrow)
{
    const RECT& rc = item.rc;
    // Selected wins over hover when both state bits are set.
    const COLORREF fill = (item.state & kDrawItemSelected) ? look.selected
                          : (item.state & kDrawItemHover)  ? look.hover
                                                           : look.normal;
    dc.FillSolidRect(rc, fill);
    dc.SetPen(look.bottomLine);
    dc.MoveTo(rc.left, rc.bottom - 1);
    dc.LineTo(rc.right, rc.bottom - 1);
    if (item.index != 0) {
        dc.SetPen(look.topLine);
        dc.MoveTo(rc.left, rc.top);
        dc.LineTo(rc.right, rc.top);
    }
    // The saved state is restored before the arrow is drawn, so the font, mode and colour set here
    // do not outlast the caption.
    const int saved = dc.SaveDC();
    if (look.font)
        dc.SelectFont(look.font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(look.text);
    // The caption box is 18 pixels high, starting 16 pixels below the row's top.
    RECT textRc {textLeft, rc.top + 16, textRight, rc.top + 34};
    dc.DrawText(text, textRc, 0);
    dc.RestoreDC(saved);
    if (arrow != nullptr && arrow->Ok())
        dc.DrawImage(*arrow, 262, rc.top + 11);
}
