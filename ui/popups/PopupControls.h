// Small helpers the pop-ups share to build their fixed-position controls.
#pragma once

#include "platform/ui/DCTypes.h"
#include "ui/framework/UIButton.h"

#include <string>

// A font record: height (negative: character height), weight, face (GBK).
LOGFONT PopupFont(int height, int weight, const char* face);

// A button at rc with the caption and the picture strip of the PNG resource;
// without the picture it is filled with fill (0x00BBGGRR) so it stays visible.
void CreatePopupButton(UIButton& button, CWnd* parent, UINT id, const RECT& rc, const std::string& caption,
                       int pngId, int fill, const std::string& tip = {});
