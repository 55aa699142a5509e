// What the two pre-operative data dialogs share: the record copy they edit, the boxes of the
// astigmatism, incision and induced cylinder, the stored defaults of those two boxes and the
// checks of the corneal and incision entries. Every edit reads all boxes back, recomputes the
// copy and refreshes every control; notifications that the refresh itself causes are ignored.
#pragma once

#include "planner/PreopToricData.h"
#include "platform/ui/Dialog.h"

enum : int {
  IDC_PREOP_CORNEAL_CYL = 7141,
  IDC_PREOP_CORNEAL_AXIS = 7142,
  IDC_PREOP_CORNEAL_WF = 7143,
  IDC_PREOP_CORNEAL_SIMK = 7144,
  IDC_PREOP_INTERNAL_CYL = 7145,
  IDC_PREOP_INTERNAL_AXIS = 7146,
  IDC_PREOP_ADJUSTMENT = 7147,
  IDC_PREOP_ENTIRE_CYL = 7148,
  IDC_PREOP_ENTIRE_AXIS = 7149,
  IDC_PREOP_ENTIRE_WF = 7150,
  IDC_PREOP_INCISION = 7151,
  IDC_PREOP_SIA_CYL = 7152,
  IDC_PREOP_SIA_AXIS = 7153,
  IDC_PREOP_SPHERE = 7154,
  IDC_PREOP_PLACEMENT = 7155,
  IDC_PREOP_EFFECTIVE_POWER = 8483,
};

constexpr DWORD kPreopEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kPreopReadOnly = ES_AUTOHSCROLL | WS_BORDER | ES_READONLY;
constexpr DWORD kPreopCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// The template rows both dialogs begin with: cornea, internal optics, entire eye, incision and
// induced cylinder, top to bottom from top in steps of step (dialog units). The degree signs
// after the corneal and incision labels stand where each template's font ends those labels.
#define PREOP_ASTIGMATISM_ROW(y, label, cyl, axis, style)                                       \
  {-1, ControlKind::Static, label, 8, (short)((y) + 2), 150, 8, SS_LEFT},                        \
      {cyl, ControlKind::Edit, L"", 164, (short)(y), 30, 11, style},                             \
      {-1, ControlKind::Static, L"D", 196, (short)((y) + 2), 7, 8, SS_LEFT},                     \
      {axis, ControlKind::Edit, L"", 204, (short)(y), 24, 11, style},                            \
      {-1, ControlKind::Static, L"\u00b0", 230, (short)((y) + 2), 5, 8, SS_LEFT}
#define PREOP_ASTIGMATISM_ROWS(top, step, corneaDegree, incisionDegree)                                          \
  {-1, ControlKind::Static, L"\u00b0", corneaDegree, (short)((top) + 2), 4, 8, SS_LEFT},                          \
      {-1, ControlKind::Static, L")", (short)((corneaDegree) + 3), (short)((top) + 2), 4, 8, SS_LEFT},            \
      PREOP_ASTIGMATISM_ROW(top, L"Pre-op corneal astigmatism (0-10D/0-179", IDC_PREOP_CORNEAL_CYL,               \
                            IDC_PREOP_CORNEAL_AXIS, kPreopEdit),                                                  \
      {IDC_PREOP_CORNEAL_WF, ControlKind::Button, L" WF", 238, (short)((top) + 1), 28, 10, kPreopCheck},           \
      {IDC_PREOP_CORNEAL_SIMK, ControlKind::Button, L" SimK", 268, (short)((top) + 1), 36, 10, kPreopCheck},       \
      PREOP_ASTIGMATISM_ROW((top) + (step), L"Pre-op internal optics astigmatism", IDC_PREOP_INTERNAL_CYL,        \
                            IDC_PREOP_INTERNAL_AXIS, kPreopReadOnly),                                             \
      PREOP_ASTIGMATISM_ROW((top) + 2 * (step), L"Pre-op entire eye astigmatism", IDC_PREOP_ENTIRE_CYL,           \
                            IDC_PREOP_ENTIRE_AXIS, kPreopEdit),                                                   \
      {IDC_PREOP_ENTIRE_WF, ControlKind::Button, L" WF", 238, (short)((top) + 2 * (step) + 1), 28, 10, kPreopCheck}, \
      {-1, ControlKind::Static, L"Surgical incision location (0-359", 8, (short)((top) + 3 * (step) + 2), 118, 8,   \
       SS_LEFT},                                                                                                 \
      {-1, ControlKind::Static, L"\u00b0", incisionDegree, (short)((top) + 3 * (step) + 2), 4, 8, SS_LEFT},        \
      {-1, ControlKind::Static, L")", (short)((incisionDegree) + 3), (short)((top) + 3 * (step) + 2), 4, 8, SS_LEFT}, \
      {IDC_PREOP_INCISION, ControlKind::Edit, L"", 204, (short)((top) + 3 * (step)), 24, 11, kPreopEdit},          \
      {-1, ControlKind::Static, L"\u00b0", 230, (short)((top) + 3 * (step) + 2), 5, 8, SS_LEFT},                   \
      PREOP_ASTIGMATISM_ROW((top) + 4 * (step), L"Surgery induced corneal astigmatism (0-2D)", IDC_PREOP_SIA_CYL, \
                            IDC_PREOP_SIA_AXIS, kPreopEdit)

// A box's text as a number: the whole trimmed text must be one, else the box holds no value.
double BoxDecimal(const CString& text);
int BoxInteger(const CString& text);
// "%.2f" / "%i" of a value, empty when it is unset.
CString DecimalText(double value, const wchar_t* format = L"%.2f");
CString IntegerText(int value, const wchar_t* format = L"%i");

class CPreopDlgBase : public CDialog {
public:
  CPreopDlgBase(const DialogTemplate& dialogTemplate, CWnd* parent, CPreopToricData* record, int siaSet);

  CPreopToricData m_data;  // the copy being edited
  CPreopToricData* m_record;
  int m_siaSet;  // 1 a wavefront-and-topography pair, 0 a topography exam alone
  // The record holds a computed toric IOL plan with its incision: the dialog was opened on the
  // plan being shown (the planner's calculator) rather than to start one.
  bool m_planShown;

  // The incision and induced-cylinder boxes get the stored defaults of the siaSet pair; their
  // change handlers run, as for typed text.
  void ShowDefaults();
  // The same at opening, unless the record arrives holding the plan a planner shows.
  void ShowDefaultsOnOpening();

  // Learns the face colour the dialog is painted with from its labels.
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

protected:
  // Reads the boxes every mode has: cornea, entire eye, incision, induced cylinder.
  void ReadCommonControls();
  // Cornea, take-over boxes, internal and entire eye, incision, induced cylinder and axis.
  void RefreshCommon();
  // The corneal checks, then the incision and induced-cylinder checks when withIncision.
  int ValidateCommon(bool withIncision);
  // The incision and induced-cylinder texts become the stored defaults of the siaSet pair.
  void StoreDefaults();
  // The take-over boxes: the corneal pair from the corneal wavefront or the Sim K values, the
  // entire-eye pair from the wavefront exam, after the boxes are read. The caller recomputes.
  void TakeOverCornea(bool simK);
  void TakeOverEntire();
  // Fills the spherical power list; selects the entry of iolSphere. True when one matched.
  bool FillSphereList();

  double ReadDecimal(int id) const;
  int ReadInteger(int id) const;
  // Sets a box's text unless its own handler is running.
  void ShowText(int id, const CString& text);
  void SetChecked(int id, bool checked);
  void SetReadOnly(int id, bool readOnly);

  // A handler's frame: ignored before the first refresh and during one; the box keeps its text.
  bool Accepting() const { return m_refreshDone; }
  void BeginEdit(int id) { m_editing = id; }
  void EndEdit() { m_editing = 0; }

  // The chosen model's results become the post-operative plan (no recalculation).
  void ChooseModel(int model);

  virtual void ReadControls() = 0;
  virtual void Refresh() = 0;
  // A box's text changed or a button was clicked; true when the dialog has a handler for it.
  virtual bool OnBoxChanged(int id) = 0;
  virtual bool OnClicked(int id) = 0;
  // Notifications reach the handlers only once the first refresh is done, never during one.
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  bool m_refreshDone = false;
  int m_editing = 0;  // the box whose change handler runs, 0 none
  // The dialog's face; pictures drawn on it must match it where they are transparent.
  COLORREF m_faceColor;
};
