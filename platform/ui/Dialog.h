// Dialogs. Stands in for MFC's CDialog: a window made from a dialog
// template id, set up in OnInitDialog, run modally (DoModal) or modeless
// (Create), closed with EndDialog. IDOK and IDCANCEL (Enter and Escape, see
// Input.h) call OnOK and OnCancel, which end the dialog unless overridden.
//
// Templates carry only the window kind: kDialogChildTemplate (132) makes a
// child window (pages inside the main window), every other id a top-level
// pop-up owned by the parent. The size and position are the derived class's
// business (its WM_CREATE or OnInitDialog); a modal pop-up that is still
// 0 x 0 when shown is centred at its size over its owner, or on the work area.
#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/WinStyles.h"

inline constexpr UINT kDialogPopupTemplate = 102;
inline constexpr UINT kDialogChildTemplate = 132;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = kDialogPopupTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  // Creates, initialises, shows and runs the dialog modally; destroys it at
  // the end. Returns EndDialog's code, or -1 when it could not be created or
  // was destroyed first.
  virtual int DoModal();
  // Creates the dialog modeless and hidden (the owner shows it).
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Modal: ends the loop with the code. Modeless: hides the dialog.
  void EndDialog(int result);

  virtual BOOL OnInitDialog() { return 1; }
  UINT TemplateId() const { return m_templateId; }

 protected:
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  UINT m_templateId;      // dialog template id
  CWnd* m_pParentWnd;     // parent (child dialogs) or owner (pop-ups)
  bool m_modal = false;   // inside DoModal

 private:
  BOOL CreateFromTemplate(UINT templateId, CWnd* parent, bool visible);
  LRESULT OnInitDialogMessage(WPARAM, LPARAM);
  void OnIdOk(UINT);
  void OnIdCancel(UINT);
  void OnCloseMessage();
  DECLARE_MESSAGE_MAP()
};
