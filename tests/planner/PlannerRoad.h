// Roads of the planner tests in the running program: a button pressed and what it posted
// handled; "Toric Planner" pressed on a viewed pair and its pre-operative dialog answered
// (sphere, T3, an incision at 15° unless given) with OK; back to the start page.
#pragma once

#include "app/MainWnd.h"
#include "planner/PlannerWnd.h"
#include "planner/PreopDlgBase.h"
#include "planner/PreopMarlixDataDlg.h"
#include "platform/ui/TestDriver.h"
#include "tests/common/Pace.h"

#include <gtest/gtest.h>

#include <functional>

namespace apptest {

// A click on a button, then the loop until what it posted has been handled: on a slow build the
// repaints around it can outlast one idle wait.
inline void PressAndWait(CWnd& button, const std::function<bool()>& handled = nullptr)
{
  namespace ui = korvane::ui::test;
  CRect face;
  button.GetClientRect(&face);
  ui::Click(&button, face.CenterPoint());
  if (handled) korvane::test::RunUntil(handled);
  ui::RunUntilIdle();
}

// The planner on screen afterwards; null when the button or the screen is missing.
inline CPlannerWnd* OpenToricPlanner(CMainWnd& main, const wchar_t* incision = L"15")
{
  namespace ui = korvane::ui::test;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& d) {
    ui::SelectItem(&d, IDC_PREOP_SPHERE, 20);
    ui::PressButton(&d, CPreopMarlixDataDlg::kRows[2].radio);
    ui::SetText(&d, IDC_PREOP_INCISION, incision);
    ui::PressButton(&d, IDOK);
    if (d.IsWindowVisible()) ui::PressButton(&d, IDCANCEL);
  });
  CBtn* toric = main.Button(1061);
  EXPECT_TRUE(toric && toric->IsWindowVisible());
  if (!toric) return nullptr;
  PressAndWait(*toric);
  return dynamic_cast<CPlannerWnd*>(main.m_Display);
}

// Escape pressed until the start page shows, as an operator leaves the screens.
inline void LeaveToStartPage(CMainWnd& main)
{
  namespace ui = korvane::ui::test;
  for (int i = 0; i < 3 && main.m_Page != 0; ++i) {
    ui::PressKey(&main, VK_ESCAPE);
    ui::RunUntilIdle();
  }
}

}  // namespace apptest
