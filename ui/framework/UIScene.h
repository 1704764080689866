// The base of the program's pages: a child dialog of the main window, shown
// one at a time. It erases nothing (the page paints everything), remembers
// whether it is shown, and ignores Enter and Escape. Given the focus (the
// main window does so when it shows the page), a page with a form hands it
// to the field that had it, or else to its first field, as a dialog does; a
// page with a focus rule of its own handles WM_SETFOCUS itself.
//
// A page class builds its controls in OnInitDialog and paints in WM_PAINT:
//
//   class SNPhone : public UIScene {
//    protected:
//     BOOL OnInitDialog() override;   // UIScene::OnInitDialog(); CreateSkinButton(m_one, this, ...)
//     void OnPaint();
//     DECLARE_MESSAGE_MAP()
//   };
//   m_phone.Create(kDialogChildTemplate, &mainWindow);   // hidden; the main window shows it
#pragma once

#include "platform/ui/Dialog.h"

class UIScene : public CDialog {
 public:
  UIScene();
  ~UIScene() override;

  BOOL OnInitDialog() override { return CDialog::OnInitDialog(); }
  // Non-zero while shown: the bShow of the last WM_SHOWWINDOW.
  int IsShown() const { return m_bShow; }
  // Sign-out: the page lets go of what it holds of the signed-out account
  // (typed text, a note, a call under way). The main window calls it on
  // every page; a page with nothing of the account keeps the default.
  virtual void EndSession() {}

 protected:
  void OnOK() override {}
  void OnCancel() override {}

  int m_bShow = 0;  // the bShow value of the last WM_SHOWWINDOW

 private:
  LRESULT OnEraseBkgnd();
  void OnShowWindow(WPARAM, LPARAM);
  void OnSetFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
