// The standard controls behind the system's control classes. A control is made from a dialog
// template (or by Create) and reports to its parent with WM_COMMAND / WM_NOTIFY / WM_xSCROLL.
#pragma once

#include "platform/ui/Wnd.h"

#include <vector>

enum class ControlKind { Static, Picture, Edit, Button, ComboBox, ListBox, ListView, Slider, Spin, Progress, Custom, DateTime };

enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int { CB_ERR = -1, LB_ERR = -1 };
enum : UINT { LVS_EX_GRIDLINES = 0x1, LVS_EX_FULLROWSELECT = 0x20, LVNI_SELECTED = 0x2,
              LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2, LVIS_SELECTED = 0x2 };

class CControl : public CWnd {
public:
  explicit CControl(ControlKind kind) : m_kind(kind) {}
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  ControlKind GetKind() const { return m_kind; }
  // The text the control is made with.
  const CString& GetInitialText() const { return m_initialText; }

protected:
  ControlKind m_kind;
  CString m_initialText;
};

class CBitmap;

class CStatic : public CControl {
public:
  CStatic() : CControl(ControlKind::Static) {}
  // Shows a copy of the picture in place of the text (null clears it); the control owns what
  // it shows, so the picture may go at once.
  void SetBitmap(const CBitmap* picture);
};

class CEdit : public CControl {
public:
  CEdit() : CControl(ControlKind::Edit) {}
  void SetLimitText(UINT max);
  void LimitText(int max) { SetLimitText((UINT)max); }
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  BOOL IsPassword() const;
  int GetLineCount() const;

protected:
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CButton : public CControl {
public:
  CButton() : CControl(ControlKind::Button) {}
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetButtonStyle() const;
  // Presses the button as a click does (BN_CLICKED to the parent).
  void Click();
};

class CComboBox : public CControl {
public:
  CComboBox() : CControl(ControlKind::ComboBox) {}
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, CString& text) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
  // The first entry after startAfter (wrapping round) that begins with text, letters compared
  // without regard to case; CB_ERR when none does.
  int FindString(int startAfter, LPCTSTR text) const;
  int SelectString(int startAfter, LPCTSTR text);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  void ShowDropDown(BOOL show = TRUE);
};

class CListBox : public CControl {
public:
  CListBox() : CControl(ControlKind::ListBox) {}
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  int GetText(int index, CString& text) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  int GetTopIndex() const;
  int SetTopIndex(int index);
};

class CSliderCtrl : public CControl {
public:
  CSliderCtrl() : CControl(ControlKind::Slider) {}
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void GetRange(int& minimum, int& maximum) const;
  int GetPos() const;
  void SetPos(int pos);
  void SetTicFreq(int frequency);
  int SetPageSize(int size);
  int SetLineSize(int size);
};

class CSpinButtonCtrl : public CControl {
public:
  CSpinButtonCtrl() : CControl(ControlKind::Spin) {}
  void SetRange(int lower, int upper);
  void SetRange32(int lower, int upper) { SetRange(lower, upper); }
  void GetRange(int& lower, int& upper) const;
  int GetPos() const;
  int SetPos(int pos);
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  // One step as an arrow press does (+1 up, -1 down).
  void Step(int delta);
};

class CProgressCtrl : public CControl {
public:
  CProgressCtrl() : CControl(ControlKind::Progress) {}
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  int SetPos(int pos);
  int GetPos() const;
  int StepIt();
  int SetStep(int step);

private:
  int m_step = 10;
};

// A date picker: the date shown as M/D/YYYY in every locale, a calendar that drops down; it
// starts on today's local date. Its window text is the date as displayed.
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0;
inline constexpr DWORD DTS_RIGHTALIGN = 0x20;

class CDateTimeCtrl : public CControl {
public:
  CDateTimeCtrl() : CControl(ControlKind::DateTime) {}
  // Date part only; FALSE when the window is gone or the date is not valid.
  BOOL GetTime(SYSTEMTIME& time) const;
  BOOL SetTime(const SYSTEMTIME& time);
};

#include "platform/ui/ListCtrl.h"
