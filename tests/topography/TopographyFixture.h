// The CT screens on a pretended 1,600-pixel screen: exams processed once from Placido pictures
// (a toric cornea with its pupil and limbus, and a 7.8 mm sphere), a stand-in RMS display on
// the RMS hook, and the helpers of the summary tests for menus and texts.
#pragma once

#include "display/DispWnd.h"
#include "exam/CTExam.h"
#include "screens/topography/CTSingleSumWnd.h"
#include "settings/Settings.h"
#include "tests/summary/SummaryFixture.h"

#include <memory>

namespace korvane::test {

// What the RMS hook builds in these tests: a plain display that keeps the record it was given.
class CStubRmsWnd : public CDispWnd {
public:
  CStubRmsWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent) {}
  void RepaintMemDC() override
  {
    ClearBackground();
    DrawFrame();
    DrawLabels();
  }
  int compact = 0;
  int tableMode = 0;
};

class TopographyTest : public SummaryTest {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A screen of index on records ct[0..3] (or on its own records) at 1,600 × 1,000 pixels.
  void BuildCT(int screenIndex, CCTExam* exam, int width = 1600, int height = 1000);
  // The host window the screens are built on, made once at width × height.
  void OpenHost(int width = 1600, int height = 1000);
  // Writes screen 0's defaults into the four records through "Return to default".
  void DefaultRecords();
  std::string CTMenuOf(int index);
  CDispWnd* Child(int index) const { return static_cast<CDispWnd*>(ct->m_pDispWnd[index]); }
  int ChildCount() const;

  static std::unique_ptr<CCTExam> s_toric;
  static std::unique_ptr<CCTExam> s_sphere;
  CMapSettings ctRecords[4]{};
  std::unique_ptr<CCTExam> exam;
  std::unique_ptr<CCTExam> sphere;
  CCTSingleSumWnd* ct = nullptr;
  CSettings savedSettings;
};

}  // namespace korvane::test
