// The custom task dialog: one task's name, which summary displays it runs and in which order.
// The two editions' dialogs differ only in their rows, orders, presets and how names are kept,
// so one class walks a TaskDlgLayout; CTaskSettinigMarlixDlg supplies the combined edition's.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/GdiObject.h"
#include "settings/Task.h"
#include "settingsui/TemplateBuilder.h"

constexpr int kMaxTaskRows = 32;

// One display the dialog offers: its box, the label that names it and the label of its number.
struct TaskRow {
  int code;  // in DisplayCodes; a user-defined row's code is recognised but stored as 0
  int box, label, order;
  short x, y;            // the box, in dialog units
  short orderX, orderY;  // its order label
  const wchar_t* text;   // null: a user-defined row, whose label is a name edit
};

struct TaskDlgLayout {
  const TaskRow* rows;
  int rowCount;
  const int* numbering;  // rows as a renumbering and a rebuilt task walk them
  int numberingCount;
  const int* clickOrder;  // rows whose labels a click tests, in this order
  int clickCount;
  int hiddenRow;  // a row kept out of sight, -1 none
  // 1: names go through CTask::SetName and GetName, and the combined edition's presets.
  int combined;
};

// Where the controls around the rows stand, in dialog units.
struct TaskDlgPlaces {
  short countY;
  short group[4];       // the "Displays" group box
  short captionY[5];    // WF, CT, WF/CT, Other and User Defined line captions
  short frames[4][4];
  short buttonY, okX, cancelX;
  short width, height;
};

// The item table of a task dialog with these rows and places.
TemplateBuilder BuildTaskTemplate(const TaskDlgLayout& layout, const TaskDlgPlaces& places);

class CTaskSettinigDlg : public CDialog {
public:
  CTaskSettinigDlg(CWnd* parent, const CTask& task, int taskIndex);

  BOOL OnInitDialog() override;
  void OnOK() override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void FillFromTask(const CTask& task);
  void ToggleDisplay(int row);
  void OnOrderClick(int row);
  void OnDefault();
  int GetShownOrder(int row) const;
  static CString OrderLabelText(int position);
  void CommitShownOrder();
  void BuildTaskFromControls();
  int CheckUserDefinedNames();
  CTask MakePresetTask(int taskIndex) const;
  void UpdateEnabling();

  CTask ResultTask;
  CTask OpenedTask;
  int TaskIndex;
  int SelectedCount = 0;
  int EditEnabled = 0;
  int RowSelected[kMaxTaskRows] = {};
  int PendingOrder[kMaxTaskRows] = {};
  int RowOrder[kMaxTaskRows] = {};
  int LastOrderClicked = -1;
  int DefaultsRequested = 0;
  int SelectionChanged = 0;

protected:
  CTaskSettinigDlg(const DialogTemplate& dialogTemplate, const TaskDlgLayout& layout, CWnd* parent, const CTask& task,
                   int taskIndex);

private:
  int RowOfCode(int code) const;
  int Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
  void Check(int id, int on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
  void ShowItem(int id, int show);
  void SetOrderLabel(int row, int position);
  void Repaint();
  CString NameBoxName(const CTask& task) const;

  const TaskDlgLayout& m_layout;
  CBrush m_orderBack{RGB(0, 0, 0)};
  CBrush m_orderBackDisabled{RGB(192, 192, 192)};
};

// The task name as the narrow field holds it, and stored into it: the system code page, at
// most 25 bytes, NUL-padded.
CString AnsiTaskName(const CTask& task);
// What a task name edit takes: the stored field less two, as both dialogs have always typed.
constexpr int kTaskNameChars = 23;
// A name the settings store would not keep whole is refused: the message names the control
// (what) and the focus goes to it. True when the name is kept.
bool CheckStoredSettingsName(CDialog* dialog, int id, const CString& what, SettingsNameFit fit, wchar_t lost);
void SetAnsiTaskName(CTask& task, const CString& name);

const DialogTemplate& TaskSettinigTemplate();
