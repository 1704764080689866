// The base of the program's pop-ups and of the main window: a dialog
// without caption or frame, of the size its class gives it, dragged by any
// spot that no control covers and sized by its bottom-right corner, with its
// top corners cut and, when the class paints one, a frame from a picture
// with the caption text over it. Enter and Escape do nothing unless the
// class overrides OnOK or OnCancel.
//
// A pop-up class sets m_nWidth and m_nHeight in its constructor, builds its
// controls in OnInitDialog, and paints in its WM_PAINT handler (the base
// erases nothing):
//
//   class UIMsgbox : public UIDialog {
//    public:
//     UIMsgbox() : UIDialog(kDialogPopupTemplate) { m_nWidth = 269; m_nHeight = 183; }
//    protected:
//     BOOL OnInitDialog() override;   // CreateSkinButton(...), CreateSkinEdit(...)
//     void OnPaint();                 // CPaintDC dc(this); ...; DrawFrame(dc, frame.get());
//     void OnCancel() override { EndDialog(IDCANCEL); }   // closes on Escape
//     DECLARE_MESSAGE_MAP()
//   };
#pragma once

#include <memory>
#include <string>

#include "platform/ui/DC.h"
#include "platform/ui/Dialog.h"

namespace platform {
class Bitmap;
class Font;
class Image;
}  // namespace platform

class UIDialog : public CDialog {
 public:
  explicit UIDialog(UINT templateId, CWnd* parent = nullptr);
  ~UIDialog() override;

  // Web pop-ups remember the size and address of the page they show.
  virtual void SetPageSize(int cx, int cy);
  virtual void SetUrl(const std::string& urlGbk);
  // The window's shape from a picture: the pixels that are not of the
  // transparent colour (within the tolerance per channel). Nothing without one.
  virtual void SetRegionFromBitmap(const platform::Bitmap* bitmap, COLORREF transparent, COLORREF tolerance);
  // The window's shape with its top corners cut; on every WM_SIZE.
  virtual void SetCornerRegion();
  // Paints the frame picture (if any) and the caption text in white.
  virtual void DrawFrame(platform::DC& dc, const platform::Image* frame);

  const std::shared_ptr<platform::Font>& DialogFont() const { return m_font; }

 protected:
  void OnOK() override {}
  void OnCancel() override {}

  int m_nWidth = 0;   // pixels, the width the window takes when created
  int m_nHeight = 0;  // pixels, the height the window takes when created
  std::shared_ptr<platform::Font> m_font;  // dialog font, made at WM_CREATE

 private:
  LRESULT OnCreate(WPARAM, LPARAM);
  void OnDestroy();
  void OnSize(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd();
  LRESULT OnNcActivate();
  LRESULT OnNcHitTest(WPARAM, LPARAM);
  void OnWindowPosChanging(WPARAM, LPARAM);
  LRESULT OnSetText(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
