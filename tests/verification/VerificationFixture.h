// Shared by the verification tests: a synthetic two-shot exam fitted from a known wavefront, the
// four verification records at their defaults, a host window on a 1,920 × 1,080 screen, and the
// embedded database module installed in a private data root.
#pragma once

#include "exam/WFExam.h"
#include "screens/detail/WFSingleVrfWnd.h"
#include "settings/MapSettings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/display/ControlFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace verificationtest {

GUID NewGuid();

// −2.00 D at 3 mm with 0.30 µm of vertical coma, the full two-shot pattern, processed.
void MakeReviewExam(CWFExam& exam);
// The same with every point in the first shot.
void MakeOneShotExam(CWFExam& exam);

class VerificationTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The display at (0, 0) of the host, width × height, with saved flag and averaging as given.
  CWFSingleVrfWnd& Build(CWFExam& exam, int width = 1500, int height = 900, int seriesIndex = 0, int averaging = 0);
  // Type 1 counts as writable without any module; no database at all counts as read-only.
  void UseWritableTypeWithoutModule();
  // The embedded module on a fresh folder (writable) or reopened read-only.
  void OpenEmbedded(int readOnly = 0);
  void SendCommand(UINT id);
  // A point button's rectangle in the display's client coordinates; empty when not created.
  CRect ButtonRect(CBtn& button);
  // Pixels of the colour inside a rectangle of the display's picture.
  int CountColor(const RECT& rect, COLORREF color);

  CMapSettings records[4]{};
  korvane::test::CHostWnd host;
  std::unique_ptr<CWFSingleVrfWnd> wnd;
  CString savedMainFolder;
  CString savedIniPath;
};

}  // namespace verificationtest
