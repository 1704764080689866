// The rich-text box for longer message texts: a preset character format
// (bold, 210 twips, white, "黑体") and one and a half line spacing, and no
// zoom by Ctrl+wheel. Built over the native CRichEditCtrl.
#pragma once

#include <cstdint>

#include "platform/ui/DCTypes.h"
#include "platform/ui/NativeEdit.h"

// Character format (the fields the program uses, Windows layout and values).
inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFE_BOLD = 0x0001;
inline constexpr DWORD PFM_LINESPACING = 0x00000100;

struct CHARFORMAT {
  DWORD dwMask = 0;          // CFM_*
  DWORD dwEffects = 0;       // CFE_*
  int yHeight = 0;           // twips
  COLORREF crTextColor = 0;  // 0x00BBGGRR
  char szFaceName[32] = {};  // GBK, NUL-terminated
};

struct PARAFORMAT2 {
  DWORD dwMask = 0;                // PFM_*
  std::uint8_t bLineSpacingRule = 0;  // 1: one and a half lines
  int dyLineSpacing = 0;           // twips; ignored by rule 1
};

// Pixels of a height in twips at 96 dots per inch.
int TwipsToPixels(int twips);
// Ctrl+wheel is swallowed (no zoom); a plain wheel scrolls.
bool RichEditSwallowsWheel(WPARAM keys);

class UIRichEdit : public CRichEditCtrl {
 public:
  UIRichEdit();
  ~UIRichEdit() override;

  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
  // clearBold removes bold for good; then height, colour and face come from
  // cf; the format becomes the default and the spacing applies.
  void SetTextFormat(const CHARFORMAT& cf, bool clearBold);
  const CHARFORMAT& CharFormat() const { return m_cf; }
  const PARAFORMAT2& ParaFormat() const { return m_pf; }

 protected:
  LRESULT OnCreate(WPARAM, LPARAM);
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Apply();
  CHARFORMAT m_cf;
  PARAFORMAT2 m_pf;
  COLORREF m_clrBack = 0xFFFFFF;  // 0x00BBGGRR
};
