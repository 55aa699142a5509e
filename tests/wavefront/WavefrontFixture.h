// The wavefront summary screen on a pretended 1,600-pixel screen: a synthetic exam fitted from a
// known eye, the built-in display records, stand-ins for the detail displays built elsewhere.
#pragma once

#include "display/DispWnd.h"
#include "exam/WFExam.h"
#include "screens/wavefront/WFSingleSumWnd.h"
#include "settings/MapSettings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/summary/SummaryFixture.h"

#include <string>

namespace korvane::test {

// A detail display of a kind whose window is not ours: it remembers what it was given.
class CStandInDisp : public CDispWnd {
public:
  CStandInDisp(const RECT& rect, CWnd* parent, int kind) : CDispWnd(rect, parent), kind(kind) {}
  void RepaintMemDC() override
  {
    ClearBackground();
    DrawFrame();
    DrawLabels();
  }
  int kind;
  int range = 3;
  int compact = -1;
  int zoomInEnabled = 1;
  CZernikeSurface surface;
  int curvePoints = 0;
};

// The MTF, RMS and DOF creators as stand-ins; the RMS range and compact setters with them.
void RegisterStandIns();
void ClearDetailHooks();

class WavefrontTest : public DataRootTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // The screen of that kind on `records` at client (0, 0) of a host at the screen origin.
  CWFSingleSumWnd* Open(int kind, int width = 1500, int height = 900);
  void Close();
  std::string MenuOf(int index);
  void Command(int index, UINT id);

  // A fitted exam of a known eye (3 mm scan radius), shared by the tests and copied for each.
  static const CWFExam& Prototype();

  CWFExam exam;
  CMapSettings records[4]{};
  CRecordingHost host;
  CWFSingleSumWnd* screen = nullptr;
};

CRect WindowRectIn(CWnd* parent, CWnd* child);
// A small grey eye picture: a dark pupil on a lighter iris.
void PaintEyeImage(CEyeImage& image);

}  // namespace korvane::test
