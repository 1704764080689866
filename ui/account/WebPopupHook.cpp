/*
 * Keeps one maker for the whole process in a function-local static. MakeWebPopup returns null
 * while that maker is empty.
 */
#include "ui/account/WebPopupHook.h"

namespace {

WebPopupMaker& Maker()
{
    static WebPopupMaker maker;
    return maker;
}

} // namespace

void SetWebPopupMaker(WebPopupMaker maker)
{
    Maker() = std::move(maker);
}

std::unique_ptr<CWnd> MakeWebPopup(CWnd* parent, const WebPopupSpec& spec)
{
    return Maker() ? Maker()(parent, spec) : nullptr;
}
