// A test summary screen of six stub displays on a pretended screen, the host that receives
// what it posts, and helpers to read its menus and the texts of its picture.
#pragma once

#include "database/Patient.h"
#include "display/DispWnd.h"
#include "platform/ui/TestDriver.h"
#include "screens/summary/SumWnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane::test {

// A child display that counts its repaints.
class CStubDisp : public CDispWnd {
public:
  CStubDisp(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}
  void RepaintMemDC() override
  {
    ClearBackground();
    DrawFrame();
    ++repaints;
  }
  int repaints = 0;
};

class CTestSumWnd : public CSumWnd {
public:
  CTestSumWnd(CWnd* parent, const RECT& rect, CPatient* patient, CMapSettings* records);
  CMapSettings* GetActiveMapSettings() override { return &m_pMapSettings[m_Active]; }
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Test Summary"; }
  void BuildContextMenu() override;
  void ToggleLargeWindow() override { ++toggles; }
  void RepaintMemDC() override
  {
    CSumWnd::RepaintMemDC();
    if (panel) panel();
    ++repaints;
  }
  // Drawn over the base picture, as a screen draws its text panels.
  std::function<void()> panel;
  int created[6] = {0, 0, 0, 0, 0, 0};
  int repaints = 0;
  int toggles = 0;
  // What CreateChildDisplay built, in order of the slots.
  std::vector<int> order;
};

class CRecordingHost : public CWnd {
public:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
  {
    if (msg >= WM_APP) posted.push_back({msg, w, l});
    return CWnd::WindowProc(msg, w, l);
  }
  struct Posted {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Posted> posted;
};

class SummaryTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the screen (width × height at client (0, 0) of a host placed at screen origin) with
  // every sub-display shown; the patient "Anna Berg", "P0001", group "North".
  void Build(int width = 1500, int height = 900, CPoint origin = CPoint(0, 0));
  // Sends a command as a menu pick would, on sub-display index.
  void Command(int index, UINT id);
  // The context menu of sub-display index as text.
  std::string MenuOf(int index);
  // The menu line of a command id ("" when it is not there).
  static std::string Line(const std::string& dump, UINT id);
  // The ids marked with a radio dot or a check mark.
  static std::vector<UINT> Marked(const std::string& dump);
  void ResetCounts();

  CMapSettings records[6]{};
  CPatient patient;
  CRecordingHost host;
  CTestSumWnd* screen = nullptr;
};

std::string Utf8(const CString& text);
// The records the exam panels look up: clinic "Lake Eye Centre", physician "Mara Holt", no
// operator; and the tables emptied again.
void FillPanelRecords(const GUID& clinic, const GUID& physician);
void ClearPanelRecords();
// The texts that draw wrote into dc, from its text log.
std::vector<DCTextEntry> LogTexts(CDC& dc, const std::function<void()>& draw);
// The logged texts as the operator reads them: the passes of a ringed text (the same text again
// within a pixel or two each way) count once, as its last pass, the fill.
std::vector<DCTextEntry> ReadTexts(const std::vector<DCTextEntry>& log);
// The logged texts that begin with start, in drawing order; the first of them or null.
std::vector<const DCTextEntry*> TextsStarting(const std::vector<DCTextEntry>& log, const std::string& start);
const DCTextEntry* FirstText(const std::vector<DCTextEntry>& log, const std::string& start);
// Keeps a render in KORVANE_RENDER_DIR (or a temporary folder); the path written.
std::string SaveRender(CWnd* wnd, const char* name);

}  // namespace korvane::test
