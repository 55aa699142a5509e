// Dialogs from static template tables in dialog units, with data exchange by control id.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/DC.h"

#include <memory>
#include <vector>

struct DialogItem {
  int id;
  ControlKind kind;
  const wchar_t* text;
  short x, y, cx, cy;  // dialog units
  DWORD style;         // WS_ and control styles; WS_CHILD | WS_VISIBLE are implied
};

struct DialogTemplate {
  UINT id;
  const wchar_t* caption;
  const wchar_t* fontFace;
  int fontPoints;
  short cx, cy;  // dialog units
  DWORD style;
  const DialogItem* items;
  int count;
};

class CDataExchange {
public:
  CDataExchange(CWnd* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  bool m_failed = false;
  void Fail() { m_failed = true; }
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button in the radio group that starts at id, -1 when none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
public:
  CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; IDOK, IDCANCEL or the value given to EndDialog, -1 on failure.
  virtual INT_PTR DoModal();
  virtual void EndDialog(int result);
  // A modeless dialog.
  BOOL CreateModeless(CWnd* parent = nullptr);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void MapDialogRect(LPRECT rect) const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id);
  const DialogTemplate& GetTemplate() const { return m_template; }
  bool IsModalLoopRunning() const { return m_loop != nullptr; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  // WM_CTLCOLOR: asked once per control after OnInitDialog, with the control's own text and
  // background colours in dc. A text colour set in dc is taken over, and so is the colour of a
  // brush returned; null (the base) keeps the control's colours.
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnClose() override;

protected:
  void OnWidgetCreated() override;
  // Asks OnCtlColor again for every control, as a repaint of the dialog does.
  void ApplyControlColors();
  CWnd* m_pParentWnd;

private:
  BOOL CreateFromTemplate(CWnd* parent);
  const DialogTemplate& m_template;
  CFont m_font;
  std::vector<std::unique_ptr<CWnd>> m_items;
  void* m_loop = nullptr;  // the running QEventLoop
  int m_result = IDCANCEL;
  bool m_ended = false;
  UINT m_defId = IDOK;
};

namespace korvane::ui {
// Called with every modal dialog once it is shown; a test driver answers dialogs through it.
// Returns true when it took the dialog.
using ModalHook = std::function<bool(CDialog&)>;
void SetModalHook(ModalHook hook);
const ModalHook& GetModalHook();
// True when nobody can answer a dialog on screen (the off-screen platform without a hook).
bool NobodyCanAnswer();
}  // namespace korvane::ui
