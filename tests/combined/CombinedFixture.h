// The combined screens on a pretended 1,600-pixel screen: a wavefront exam fitted from a known
// eye and a topography exam processed from a Placido picture of a toric cornea, made once and
// copied for each test, with the real detail displays on their hooks.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "screens/combined/WFCTSumWnd.h"
#include "settings/Settings.h"
#include "tests/summary/SummaryFixture.h"

#include <memory>

namespace korvane::test {

// A wavefront exam aligned on the pupil whose limbus is already the topography exam's (so the
// pairing copies nothing), its vertex wfAlpha µm from the limbus centre where the topography
// exam's own vertex is ctAlpha µm from it.
void AlignOnThePupilApart(CWFExam& wf, CCTExam& ct, double wfAlpha, double ctAlpha);

class CombinedTest : public SummaryTest {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The screen of that kind on pair[0..3] at client (0, 0) of a host of that size.
  CWFCTSumWnd* Open(int kind, int width = 1500, int height = 900);
  void Close();
  std::string PairMenuOf(int index);
  void PairCommand(int index, UINT id);
  CDispWnd* Child(int index) const;

  static std::unique_ptr<CWFExam> s_wf;
  static std::unique_ptr<CCTExam> s_ct;
  std::unique_ptr<CWFExam> wf;
  std::unique_ptr<CCTExam> ct;
  CMapSettings pair[4]{};
  CWFCTSumWnd* sum = nullptr;
  CSettings savedSettings;
};

}  // namespace korvane::test
