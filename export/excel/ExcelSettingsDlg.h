// "Spreadsheet Settings": one tab per spreadsheet export, each a page of check boxes that choose
// the column groups the export writes. The dialog loads the boxes from the selection flags of
// the settings records and stores them back on OK; the pages only hold the box states.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/TabCtrl.h"

#include <memory>
#include <vector>

// Where a box's character lives.
enum ExcelFlagField { kWF, kCT, kWFCT, kWFOpacity, kWFCTOrlith, kWFCTOpacity };

struct PageBox {
  ExcelFlagField field;
  int index;  // character of the field
  int boxId;
  int labelId;
  const wchar_t* label;
  int row, column;  // place on the page's four-column grid, from 1
};

struct PageLayout {
  UINT templateId;
  short cx, cy;
  int selectAllId;
  const PageBox* boxes;
  int count;
  int firstRowY, rowStep;
  int boxWidth, boxHeight;
  int selectAllX;
  int firstPictureY;
};

// The page family: template, boxes and labels from its layout.
class CExcelSettingsPage : public CDialog {
public:
  explicit CExcelSettingsPage(const PageLayout& layout, CWnd* parent = nullptr);
  ~CExcelSettingsPage() override;
  const PageLayout& Layout() const { return m_layout; }
  int BoxCount() const { return m_layout.count; }
  CButton& Box(int k) { return *m_boxes[k]; }
  CButton& SelectAll() { return m_selectAll; }
  CStatic& Picture(int k) { return m_pictures[k]; }

  void DoDataExchange(CDataExchange* dx) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnBoxClicked();
  void OnSelectAll();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Draws the labels again in the colours of their boxes.
  void Repaint();

protected:
  const PageLayout& m_layout;
  CStatic m_pictures[3];
  CButton m_selectAll;
  std::vector<std::unique_ptr<CButton>> m_boxes;
  CStatic m_selectAllLabel;
  std::vector<std::unique_ptr<CStatic>> m_labels;
};

class CExcelSettingsWFpage : public CExcelSettingsPage {
public:
  explicit CExcelSettingsWFpage(CWnd* parent = nullptr);
};
class CExcelSettingsCTpage : public CExcelSettingsPage {
public:
  explicit CExcelSettingsCTpage(CWnd* parent = nullptr);
};
class CExcelSettingsWFCTpage : public CExcelSettingsPage {
public:
  explicit CExcelSettingsWFCTpage(CWnd* parent = nullptr);
};

class CExcelSettingsDlg2 : public CDialog {
public:
  CExcelSettingsDlg2(CWnd* parent, int startCleared);
  ~CExcelSettingsDlg2() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void LoadFlags();
  void ClearAll();
  void StoreFlags();
  void OnSelchangeTab(NMHDR* header, LRESULT* result);
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  CButton m_cancel;
  CButton m_ok;
  CTabCtrl m_tab;
  int m_startCleared;
  int m_curTab = 0;
  CExcelSettingsWFpage m_wfPage;
  CExcelSettingsCTpage m_ctPage;
  CExcelSettingsWFCTpage m_wfctPage;
  CExcelSettingsPage* m_pages[3];
};

// The number of the program's own tick picture among the compiled-in pictures.
constexpr int kTickPicture = 3308;

// Character 0 of the combined flags is '0' or '1' once the settings were stored.
bool ExcelSettingsAreSet();
// Before an export: when the settings were never stored, asks whether to set them now. Yes
// opens the settings dialog and returns true; No returns false, after telling the automatic
// record that the exam is not saved.
bool EnsureExcelSettings(CWnd* parent, bool automaticRecord);
