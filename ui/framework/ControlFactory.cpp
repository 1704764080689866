// The control factory's rules and the edit factory.

#include "ui/framework/ControlFactory.h"

#include "ui/framework/ResourcePicture.h"
#include "ui/framework/UIEdit.h"

#include <algorithm>
#include <cstring>

#include "app/zqutil.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

LOGFONT SkinLogFont(const TSkinElement& el) {
  LOGFONT lf;
  lf.lfHeight = el.FontSize;
  lf.lfWeight = el.FontWeight;
  // At most LF_FACESIZE - 1 bytes, and never half of a double-byte character.
  size_t n = 0;
  const std::string& face = el.FontType;
  // Example: with LF_FACESIZE 32 the limit is 31 bytes. A face of sixteen double-byte characters
  // stops after fifteen, at 30 bytes, because the next step would reach 32.
  while (n < face.size()) {
    // A lead byte that is the last byte of the face counts as a single byte.
    const size_t step = static_cast<unsigned char>(face[n]) >= 0x81 && n + 1 < face.size() ? 2 : 1;
    if (n + step > static_cast<size_t>(LF_FACESIZE - 1)) break;
    n += step;
  }
  std::memcpy(lf.lfFaceName, face.data(), n);
  lf.lfFaceName[n] = '\0';
  return lf;
}

SkinButtonLook ButtonLookFromSkin(const TSkinElement& el, int centred) {
  SkinButtonLook look;
  look.text = el.DefText;
  look.normalImage = el.bgImage;
  look.checkedImage = el.bgImage2;
  // A negative colour such as -1 leaves that state unset. 0 is black and counts as a colour.
  const int colors[5] = {el.fgCorlor, el.fgCorlor2, el.fgCorlor3, el.fgCorlor4, el.fgCorlor5};
  for (int i = 0; i < 5; ++i) {
    look.textColorSet[i] = colors[i] >= 0;
    look.textColors[i] = colors[i];
  }
  // Any non-zero centred keeps the default centred format. Only 0 selects the left format.
  look.leftAligned = centred == 0;
  look.checkLayout = el.bCheck != 0;
  look.margins = RECT{el.l, el.t, el.r, el.b};
  look.underline = el.underline != 0;
  look.underlineColor = el.underlinectrl;
  // A bgColor of 0 gives -1, meaning no fill, so a black fill cannot come from the skin.
  look.fillColor = el.bgColor != 0 ? el.bgColor : -1;
  look.font = SkinLogFont(el);
  look.handCursor = el.isCursor != 0;
  look.tipText = el.TipText;
  return look;
}

SkinEditSetup EditSetupFromSkin(const TSkinElement& el, int password, int displayText, DWORD style) {
  SkinEditSetup setup;
  setup.text = el.DefText;
  // The password flag wins over displayText. A password edit still shows DefText as window text
  // when displayText is set, and as cue text otherwise.
  if (password) {
    setup.style = kSkinPasswordEditStyle;
    setup.textIsWindowText = displayText != 0;
  } else if (displayText) {
    setup.style = kSkinTextPanelStyle;
    setup.textIsWindowText = true;
  } else {
    // A style of 0 falls back to the default multi-line style.
    setup.style = style != 0 ? style : kSkinDefaultEditStyle;
    setup.textIsWindowText = false;
  }
  setup.bg = el.bgColor;
  setup.fg = el.fgCorlor;
  setup.font = SkinLogFont(el);
  return setup;
}

SkinButtonLook TitleButtonLook(const std::string& captionGbk, std::shared_ptr<platform::Image> image) {
  SkinButtonLook look;
  look.text = captionGbk;
  look.normalImage = std::move(image);
  look.textColors.fill(kTitleButtonColor);
  look.textColorSet.fill(true);
  look.leftAligned = false;
  // A character height: the face that stands in for "宋体" has a line box
  // far taller than its characters, so a 12-pixel cell drew 8-pixel titles.
  look.font.lfHeight = -12;
  look.font.lfWeight = 600;
  std::strcpy(look.font.lfFaceName, "宋体");
  look.handCursor = false;
  return look;
}

std::shared_ptr<platform::Image> TitleButtonImage() { return PngResourcePicture(kTitleButtonResource); }

int CreateSkinEdit(CEdit& edit, CWnd* parent, UINT id, TSkinElement el, int password, int displayText, DWORD style) {
  const SkinEditSetup setup = EditSetupFromSkin(el, password, displayText, style);
  edit.Create(setup.style, el.rect, parent, id);
  // DefText becomes the window text for text panels and displayed password fields. Everywhere else
  // it is only the grey cue banner.
  if (setup.textIsWindowText) {
    edit.SetWindowText(setup.text);
  } else {
    edit.SetCueBanner(setup.text);
  }
  edit.SetFont(platform::Font::Create(setup.font));
  // The edit's dynamic type decides how colours are applied. Only a UIEdit gets the skinned colour
  // path.
  if (auto* skinned = dynamic_cast<UIEdit*>(&edit)) {
    skinned->SetEditColors(setup.bg, setup.fg);  // also hooks the cue painting and click forwarding
  } else {
    edit.SetColors(setup.bg, setup.fg);
  }
  return 0;
}
