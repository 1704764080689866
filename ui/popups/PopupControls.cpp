/*
 * Builds a font record and creates a pop-up button, giving it a PNG picture strip when the
 * resource exists, else a flat fill.
 */
#include "ui/popups/PopupControls.h"

#include "platform/ui/WinStyles.h"
#include "ui/framework/ResourcePicture.h"

#include <cstring>

LOGFONT PopupFont(int height, int weight, const char* face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    return lf;
}

void CreatePopupButton(UIButton& button, CWnd* parent, UINT id, const RECT& rc, const std::string& caption,
                       int pngId, int fill, const std::string& tip)
{
    button.Create(caption, WS_CHILD | WS_VISIBLE, rc, parent, id);
    button.m_imgNormal = PngResourcePicture(pngId);
    // The fill applies only without a picture, so the button stays visible when the resource is
    // missing.
    if (!button.m_imgNormal)
        button.m_clrFill = fill;
    button.m_handCursor = 1;
    if (!tip.empty())
        button.SetTipText(tip);
    button.Invalidate();
}
