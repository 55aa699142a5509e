// The choice of the worklist records to import: one row per record, all selected at first, and
// a Select All box that follows the selection.
#pragma once

#include "database/DicomPatientRecord.h"
#include "display/XPListCtrl.h"
#include "export/WorklistQuery.h"
#include "platform/ui/Dialog.h"

#include <memory>

class CDicomMWLResDlg : public CDialog {
public:
  enum { IDD = 482 };
  explicit CDicomMWLResDlg(CWnd* parent = nullptr);
  ~CDicomMWLResDlg() override;

  // Set by the caller before the dialog runs, with the first m_count records.
  int m_count = 0;
  DicomPatientRecord m_records[kWorklistTableSize];
  // Set at OK for the first m_count records: 1 = import it.
  int m_selectedCount = 0;
  int m_selected[kWorklistTableSize] = {};
  int m_selectAll = 1;

private:
  // The list and its header draw with this font for as long as the list lives.
  std::unique_ptr<CMFont> m_listFont;

public:
  CXPListCtrl m_list;
  CButton m_selectAllButton;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void FillList();
  void OnSelectAll();
  void OnListClick(NMHDR* hdr, LRESULT* result);
  void OnListRightClick(NMHDR* hdr, LRESULT* result);

private:
  int RecordCount() const;
  // The list's type height, at most largest pixels, and the columns' widths (kColumnCount of
  // them) for a client area clientWidth pixels wide.
  int LayOutList(int largest, int clientWidth, int* widths) const;
  void SelectEveryRow(bool selected);
};
