// The message box. It draws its own background picture, shows the text in a
// centred read-only edit and ends with the result its mode gives the button,
// key or close that ended it:
//
//   input            mode 0   mode 1     mode 4
//   button 10000     IDOK     -          -
//   button 10001     -        IDOK       IDYES
//   button 10002     -        IDCANCEL   IDNO
//   Enter            IDOK     IDOK       IDYES
//   Escape / close   IDOK     IDCANCEL   IDNO
#include "ui/popups/UIMsgbox.h"

#include <gtk/gtk.h>

#include "platform/ui/Image.h"
#include "platform/ui/Messages.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Screen.h"
#include "ui/popups/CornerStack.h"
#include "ui/popups/PopupArt.h"
#include "ui/popups/PopupCommon.h"

namespace {

constexpr int kWidth = 269;   // pixels
constexpr int kHeight = 183;  // pixels
constexpr UINT kIdOk = 10000, kIdYes = 10001, kIdNo = 10002, kIdText = 10003;
constexpr DWORD kTextStyle = 0x50000805;  // WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE | ES_CENTER
constexpr int kTextBack = 0xFAFAFA;

UIMsgbox* g_current = nullptr;

}  // namespace

int MsgboxMode(int mode) { return mode == 1 || mode == 4 ? mode : 0; }

int MsgboxResult(int mode, int input) {
  mode = MsgboxMode(mode);
  const bool yesNo = mode == 4;
  switch (input) {
    case kIdOk: return mode == 0 ? IDOK : 0;
    case kIdYes: return mode == 0 ? 0 : (yesNo ? IDYES : IDOK);
    case kIdNo: return mode == 0 ? 0 : (yesNo ? IDNO : IDCANCEL);
    case kMsgboxEnter: return yesNo ? IDYES : IDOK;
    case kMsgboxEscape: return mode == 0 ? IDOK : (yesNo ? IDNO : IDCANCEL);
    default: return 0;
  }
}

std::function<int(int, const std::string&)>& UIMsgbox::TestAnswer() {
  static std::function<int(int, const std::string&)> answer;
  return answer;
}

int UIMsgbox::Show(int mode, const std::string& text) {
  if (TestAnswer()) return TestAnswer()(mode, text);
  UIMsgbox box(mode, text);
  const int result = box.DoModal();
  // A box destroyed from outside (the program closing) answers as Escape would.
  return result == -1 ? MsgboxResult(mode, kMsgboxEscape) : result;
}

UIMsgbox* UIMsgbox::Current() { return g_current; }

std::unique_ptr<UIMsgbox> UIMsgbox::ShowNote(const std::string& text, CWnd* owner, const RECT& keepClear) {
  std::unique_ptr<UIMsgbox> note(new UIMsgbox(Modeless{}, text));
  if (!note->Create(kDialogPopupTemplate, owner)) return nullptr;
  RECT home;
  note->GetWindowRect(&home);
  const RECT at = StepAsideFrom(home, keepClear, platform::ui::WorkArea());
  note->SetWindowPos(nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  note->ShowWindow(SW_SHOWNOACTIVATE);
  return note;
}

// Not the current box: nobody waits for its answer, and modal boxes come
// and go while it stays.
UIMsgbox::UIMsgbox(Modeless, std::string text)
    : UIDialog(kDialogPopupTemplate), m_mode(0), m_text(std::move(text)) {
  m_nWidth = kWidth;
  m_nHeight = kHeight;
}

UIMsgbox::UIMsgbox(int mode, std::string text)
    : UIDialog(kDialogPopupTemplate),
      m_mode(MsgboxMode(mode)),
      m_text(std::move(text)) {
  m_nWidth = kWidth;
  m_nHeight = kHeight;
  m_outer = g_current;
  g_current = this;
}

UIMsgbox::~UIMsgbox() {
  if (g_current == this) g_current = m_outer;
}

const platform::ui::MessageMap* UIMsgbox::ClassMessageMap() {
  static constexpr platform::ui::MessageMapEntry kEntries[] = {
      platform::ui::OnMessage<&UIMsgbox::OnPaint>(WM_PAINT),
      platform::ui::OnCommandRange<&UIMsgbox::OnButton>(kIdOk, kIdNo),
  };
  static const platform::ui::MessageMap kMap(UIDialog::ClassMessageMap(), kEntries);
  return &kMap;
}

BOOL UIMsgbox::OnInitDialog() {
  UIDialog::OnInitDialog();
  m_btnOk.Create("", WS_CHILD, RECT{86, 126, 86 + 96, 126 + 30}, this, kIdOk);
  m_btnYes.Create("", WS_CHILD, RECT{25, 126, 25 + 96, 126 + 30}, this, kIdYes);
  m_btnNo.Create("", WS_CHILD, RECT{146, 126, 146 + 96, 126 + 30}, this, kIdNo);
  m_btnOk.m_imgNormal = PopupImage(kPngOkButton);
  m_btnYes.m_imgNormal = PopupImage(kPngOkButton);
  m_btnNo.m_imgNormal = PopupImage(kPngCancelButton);

  m_edit.Create(kTextStyle, RECT{20, 60, 244, 120}, this, kIdText);
  m_edit.SetLogFont(PopupLogFont(-12, 400, "宋体"));
  m_edit.SetEditColors(kTextBack, 0x000000);
  m_edit.SetWindowText(m_text);
  // The multi-line text view takes no alignment from the edit's style; the
  // box centres its message itself.
  if (GtkWidget* view = m_edit.Widget(); view != nullptr && GTK_IS_TEXT_VIEW(view))
    gtk_text_view_set_justification(GTK_TEXT_VIEW(view), GTK_JUSTIFY_CENTER);

  if (m_mode == 0) {
    m_btnOk.ShowWindow(SW_SHOW);
  } else {
    m_btnYes.ShowWindow(SW_SHOW);
    m_btnNo.ShowWindow(SW_SHOW);
  }

  const POINT at = CentreOverMain(kWidth, kHeight);
  SetWindowPos(nullptr, at.x, at.y, kWidth, kHeight, SWP_NOZORDER);
  SetCornerRegion();
  return 1;
}

void UIMsgbox::SetCornerRegion() { ApplyPopupCorners(*this); }

void UIMsgbox::OnPaint() {
  CPaintDC dc(this);
  RECT rc;
  GetClientRect(&rc);
  dc.FillSolidRect(rc, kTextBack);
  if (auto back = PopupImage(kPngMsgboxBack)) dc.DrawImage(*back, 0, 0);
}

void UIMsgbox::OnOK() { EndDialog(MsgboxResult(m_mode, kMsgboxEnter)); }

void UIMsgbox::OnCancel() { EndDialog(MsgboxResult(m_mode, kMsgboxEscape)); }

void UIMsgbox::OnButton(UINT id) {
  const int result = MsgboxResult(m_mode, static_cast<int>(id));
  if (result != 0) EndDialog(result);
}
