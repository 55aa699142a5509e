// Built with AddressSanitizer together with the merge dialog: any count of records is held in
// full, so opening and merging 150 of them reads and writes nothing outside the dialog's copies.
#include "tests/database_ui/RecordDlgSupport.h"

#include "database/PatientsMergeDlg.h"

// Only the third-party leaks of the suppression list are let through (the font configuration).
#ifdef KORVANE_LSAN_SUPPRESSIONS
extern "C" const char* __lsan_default_options() { return "suppressions=" KORVANE_LSAN_SUPPRESSIONS; }
#endif

namespace record_dlg_test {
namespace {

using MergeManyRecordsTest = RecordDlgTest;

TEST_F(MergeManyRecordsTest, OneHundredFiftyRecordsOpenAndMerge)
{
  std::vector<CPatient> records(150);
  for (size_t i = 0; i < records.size(); ++i) {
    CPatient& p = records[i];
    CoCreateGuid(&p.id);
    p.lastName.Format(L"Name%03d", (int)(records.size() - i));
    p.firstName = L"Ann";
    p.note.Format(L"n%d;", (int)i);
    p.address.city.Format(L"City%03d", (int)i);
    p.birthYear = 1950 + (int)(i % 60);
    p.birthMonth = 1 + (int)(i % 12);
    p.birthDay = 1 + (int)(i % 28);
  }
  CPatient result;
  CEye od, os;
  ui::UiScript script;
  int lastNames = 0, cities = 0;
  CString note;
  script.AnswerDialog([&](CDialog& dlg) {
    lastNames = static_cast<CComboBox*>(dlg.GetDlgItem(1086))->GetCount();
    cities = static_cast<CComboBox*>(dlg.GetDlgItem(1098))->GetCount();
    note = ui::GetText(&dlg, 1097);
    // The notes of all 150 are far more than the record keeps: the operator shortens them.
    ui::SetText(&dlg, 1097, note.Right(20));
    ui::PressButton(&dlg, IDOK);
    if (dlg.IsWindowVisible()) ui::PressButton(&dlg, IDCANCEL);
  });
  CPatientsMergeDlg dlg(nullptr, records.data(), (int)records.size(), &od, &os, &result);
  ASSERT_EQ(dlg.m_count, 150);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(lastNames, 150);
  EXPECT_EQ(cities, 151);
  EXPECT_EQ(Utf8(result.lastName), "Name150");
  EXPECT_EQ(result.birthYear, 1950);
  EXPECT_EQ(note.Find(L"n149;"), note.GetLength() - 7);
  EXPECT_EQ(note.Find(L"n0;"), 0);
  EXPECT_EQ(Utf8(result.note), Utf8(note.Right(20)));
  EXPECT_FALSE(result.id == GUID_NULL);
}

}  // namespace
}  // namespace record_dlg_test
