// The picker tests run on one 1920 x 1080 off-screen screen, so that the pickers lay themselves
// out as on the instrument's monitor.
#pragma once

#include "tests/database_ui/ExamDlgSupport.h"

#include "database/ExamSourceLists.h"
#include "display/MFont.h"

#include <cstdlib>
#include <string>

namespace exam_dlg_test {

inline const bool kPickerScreenSet = [] {
  const char* p = getenv("QT_QPA_PLATFORM");
  if (!p || std::string(p) == "offscreen") setenv("QT_QPA_PLATFORM", "offscreen:configfile=" KORVANE_SCREEN_CONFIG, 1);
  return true;
}();

// The centre of a row's "#" cell, or of another column's cell, in the list's client coordinates.
inline CPoint CellPoint(CListCtrl& list, int row, int column = 0)
{
  CRect r;
  list.GetSubItemRect(row, column, LVIR_LABEL, r);
  return CPoint(r.left + 4, r.top + r.Height() / 2);
}

class PickerTest : public RecordDlgTest {
protected:
  void SetUp() override
  {
    RecordDlgTest::SetUp();
    m_patient = StorePatient(L"Lee", L"Ann", L"P-1");
  }
  void TearDown() override
  {
    g_ExamImageCounts.clear();
    g_ExamScanDiameters.clear();
    g_BothEyeSourceCountOD = 0;
    RecordDlgTest::TearDown();
  }
  CPatient m_patient;
  CMFont m_font{15, FW_NORMAL, L"Arial"};
};

}  // namespace exam_dlg_test
