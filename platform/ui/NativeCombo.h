// Native combo boxes. Stands in for the Win32 COMBOBOX control (CComboBox)
// over GtkComboBoxText: CBS_DROPDOWN has an edit field, CBS_DROPDOWNLIST
// only the list.
//
// Texts in and out are GBK. The parent is told, as WM_COMMAND
// notifications: CBN_SELCHANGE when the user picks an item, CBN_EDITCHANGE
// when the user types in the edit field, CBN_DROPDOWN and CBN_CLOSEUP around
// the list, CBN_SETFOCUS/CBN_KILLFOCUS. Changes made by the program
// (SetCurSel, SetWindowText, AddString) notify nothing, as on Windows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/CWnd.h"
#include "platform/ui/WinStyles.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {
class Font;
}

class CComboBox : public CWnd {
 public:
  CComboBox() = default;
  ~CComboBox() override;

  BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);

  int AddString(std::string_view gbk);              // index of the new item
  int InsertString(int index, std::string_view gbk);  // index -1 appends
  int DeleteString(int index);                      // items left, or CB_ERR
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;                            // CB_ERR when none
  int SetCurSel(int index);                         // index -1 clears; CB_ERR when out of range
  std::string GetLBText(int index) const;           // GBK; empty when out of range
  void ShowDropDown(BOOL show = 1);
  BOOL GetDroppedState() const;
  // The edit field's selection, in characters: LOWORD the start, HIWORD the
  // end (both the caret's position when nothing is selected).
  DWORD GetEditSel() const;
  // Selects characters [start, end) of the edit field; end -1: to the end.
  // start == end puts the caret there. Notifies nothing.
  BOOL SetEditSel(int start, int end);
  void SetCueBanner(std::string_view gbk);
  const std::string& GetCueBanner() const { return m_cue; }
  void SetFont(std::shared_ptr<platform::Font> font);

  GtkWidget* Widget() const { return m_widget; }

 private:
  friend struct ComboSignals;
  GtkWidget* m_widget = nullptr;  // GtkComboBoxText
  std::string m_cue;              // GBK
  std::shared_ptr<platform::Font> m_font;
  int m_quiet = 0;                // >0 while the program itself changes the combo
  bool m_dropped = false;
};
