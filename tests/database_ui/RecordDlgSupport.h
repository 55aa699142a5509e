// What the record dialog tests share: a type-0 database folder of the real module, the local
// date fixed, the date format 0, and a recorder of every message box.
#pragma once

#include "tests/database/DatabaseTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/Time.h"
#include "platform/ui/TestDriver.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace record_dlg_test {

namespace ui = korvane::ui::test;

inline SYSTEMTIME Moment(int year, int month, int day, int hour = 10, int minute = 20)
{
  SYSTEMTIME t{};
  t.wYear = (WORD)year;
  t.wMonth = (WORD)month;
  t.wDay = (WORD)day;
  t.wHour = (WORD)hour;
  t.wMinute = (WORD)minute;
  return t;
}

// The control of the dialog that has the focus, by id; 0 for none.
inline int FocusId(CDialog& dlg)
{
  CWnd* f = ui::FocusedControl(&dlg);
  return f ? f->GetDlgCtrlID() : 0;
}

inline std::string Utf8(const CString& text) { return WideToUtf8(text.str()); }

class RecordDlgTest : public tables_test::DatabaseModuleTest {
protected:
  void SetUp() override
  {
    DatabaseModuleTest::SetUp();
    m_savedDateFormat = g_Settings.dateFormat;
    g_Settings.dateFormat = 0;
    FixDate(2026, 12, 14);
    OpenJet();
  }

  void TearDown() override
  {
    SetFixedLocalTime(nullptr);
    g_Settings.dateFormat = m_savedDateFormat;
    DatabaseModuleTest::TearDown();
  }

  static void FixDate(int year, int month, int day, int hour = 10, int minute = 20)
  {
    const SYSTEMTIME t = Moment(year, month, day, hour, minute);
    SetFixedLocalTime(&t);
  }

  // The boxes shown since the last call, and forgets them.
  std::vector<MessageBoxRequest> TakeBoxes()
  {
    std::vector<MessageBoxRequest> boxes = m_boxes.Boxes();
    m_boxes.Clear();
    return boxes;
  }

  // A folder for the pictures of the dialogs: $KORVANE_RENDER_DIR to keep them for a look.
  static std::string PictureFolder()
  {
    const char* d = getenv("KORVANE_RENDER_DIR");
    static const std::string folder = d ? std::string(d) : korvane::test::MakeTempFolder("korvane-record-dialogs-");
    return folder;
  }

  static CString PicturePath(const char* name)
  {
    return CString(AnsiToWide(PictureFolder() + "/" + name + ".png").c_str());
  }

  BYTE m_savedDateFormat = 0;
};

}  // namespace record_dlg_test
