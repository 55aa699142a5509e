// The worklist query as the operator makes it from Import Patients: the worklist choice, then the
// tests' own server and a date range that holds every scheduled entry.
#pragma once

#include "export/DicomMWLRecDlg.h"
#include "platform/ui/TestDriver.h"
#include "tests/common/WorklistServer.h"

inline void ScriptWorklistQuery(korvane::ui::test::UiScript& script, const korvane::test::WorklistServer& server)
{
  namespace ui = korvane::ui::test;
  script.AnswerDialog([](CDialog& d) {
    ui::PressButton(&d, 8470);
    ui::PressButton(&d, IDOK);
  });
  const CString aeTitle(server.AeTitle().c_str());
  const int port = server.Port();
  script.AnswerDialog([aeTitle, port](CDialog& d) {
    ui::SetText(&d, 8474, L"KORVANE620");
    ui::SetText(&d, 8473, aeTitle);
    ui::SetText(&d, 8471, L"localhost");
    ui::SetText(&d, 8472, FormatString(L"%i", port));
    ui::SelectItem(&d, 8476, 4);
    static_cast<CDicomMWLRecDlg&>(d).m_dateTo.SetWindowText(L"12/31/2026");
    ui::PressButton(&d, 8475);
  });
}
