// A wavefront and topography pair of one eye stored for a patient, as the program can process it
// again: raw readings of a known eye and a toric Placido picture, linked to each other.
#pragma once

#include "app/MainWnd.h"
#include "app/MainWndHooks.h"
#include "database/Database.h"
#include "database/ExamRecord.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/ui/TestDriver.h"
#include "tests/database/DatabaseTestSupport.h"
#include "tests/exam/PlacidoPictures.h"
#include "tests/exam/WFSynthetic.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace apptest {

struct StoredPair {
  GUID wfId;
  GUID ctId;
};

// The topography exam may be changed after its processing, before it is stored; the wavefront
// exam is scanned to the radius given (µm).
inline StoredPair StorePair(const CPatient& p, const std::function<void(CCTExam&)>& adjust = {}, int eye = 1,
                            double scanRadius = 3000.0)
{
  StoredPair ids{tables_test::NewGuid(), tables_test::NewGuid()};
  auto stamp = [&p, eye](CExamHeader& h, const GUID& id, const GUID& linked) {
    h.examId = id;
    h.linkedExamId = linked;
    h.patientId = p.id;
    h.eye = eye;
    h.hour = 9;
    h.physicianId = GUID_NULL;
    h.clinicId = GUID_NULL;
    h.version = 0x06210000;
  };
  CWFExam wf;
  wftest::MakeExam(wf, wftest::KnownEye(), scanRadius);
  stamp(wf.m_header, ids.wfId, ids.ctId);
  wf.m_header.type = 1;
  wf.m_header.seriesNumber = eye;
  EXPECT_EQ(wf.Process(), 1);
  EXPECT_EQ(theDatabase.SaveExam(wf), 1);
  CCalibration calibration;
  placido::Calibrate(calibration);
  // A calibration record of its own: the wavefront exam's is stored under its own id.
  calibration.id = tables_test::NewGuid();
  CCTExam ct;
  placido::MakeExam(ct, calibration, placido::RingPicture(150.0, -80.0, placido::Toric(7500.0, 7900.0)));
  EXPECT_EQ(ct.Process(), 1);
  if (adjust) adjust(ct);
  stamp(ct.m_header, ids.ctId, ids.wfId);
  ct.m_header.type = 2;
  ct.m_header.calibrationId = calibration.id;
  EXPECT_EQ(theDatabase.SaveExam(ct), 1);
  return ids;
}

// The infrared picture over its own field at another pixel size, in a warm tint: where the
// infrared picture is grey g the colour one is (g, 3g/4, g/2). It takes the infrared vertex.
inline CEyeImage ColourPictureOf(const CEyeImage& ir, int width, int height)
{
  CEyeImage c;
  c.m_width = width;
  c.m_height = height;
  c.m_pixels.Create(height, CBasicImage::GetStride(width));
  std::memset(c.m_pixels.data, 0, (size_t)c.m_pixels.GetCount());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double g = 0.0;
      ir.SampleRgb(((double)x / width - 0.5) * ir.m_fovW, ((double)y / height - 0.5) * ir.m_fovH, &g, nullptr, nullptr);
      c.SetR(x, y, RoundToInt(g));
      c.SetG(x, y, RoundToInt(0.75 * g));
      c.SetB(x, y, RoundToInt(0.5 * g));
    }
  c.m_vertexFound = ir.m_vertexFound;
  c.m_vertexX = ir.m_vertexX;
  c.m_vertexY = ir.m_vertexY;
  return c;
}

// The mean difference of two pictures' bytes: what one more JPEG encoding of a stored picture
// loses stays small. -1 when their sizes differ.
inline double MeanByteDifference(const CBasicImage& a, const CBasicImage& b)
{
  const int n = a.m_pixels.GetCount();
  if (n != b.m_pixels.GetCount() || n == 0) return -1.0;
  double off = 0.0;
  for (int i = 0; i < n; ++i) off += std::abs(a.m_pixels.data[i] - b.m_pixels.data[i]);
  return off / n;
}

// The exam as it would be stored, written at one fixed time from a copy.
inline std::vector<BYTE> StoredBytes(const CCTExam& exam)
{
  CCTExam copy = exam;
  SYSTEMTIME at{};
  at.wYear = 2026, at.wMonth = 12, at.wDay = 17, at.wHour = 9;
  std::vector<BYTE> bytes;
  EXPECT_EQ(WriteCTExamRecord(copy, at, bytes), 1);
  return bytes;
}

// The stored form of the exam as the database holds it now; empty when it cannot be loaded.
inline std::vector<BYTE> StoredBytesInDatabase(const GUID& id)
{
  CCTExam loaded;
  if (theDatabase.LoadCTExam(id, loaded) != 1) return {};
  return StoredBytes(loaded);
}

// The row of an exam in exam list 1 to 3 of the exam page; -1 when it is not listed.
inline int ExamRowOf(CMainWnd& main, int list, const GUID& id)
{
  CXPListCtrl& l = main.m_ExamLists[list - 1];
  for (int r = 0; r < l.GetItemCount(); ++r)
    if (theDatabase.m_examHeaders[(int)l.GetItemData(r)].examId == id) return r;
  return -1;
}

// On the patient's exam page: the pair selected in its wavefront and topography lists and
// "View Exams" pressed. False when a list lacks its exam.
inline bool ViewPair(CMainWnd& main, const StoredPair& pair)
{
  const int wfRow = ExamRowOf(main, 1, pair.wfId), ctRow = ExamRowOf(main, 3, pair.ctId);
  if (wfRow < 0 || ctRow < 0) return false;
  main.m_ExamLists[0].SetItemState(wfRow, LVIS_SELECTED, LVIS_SELECTED);
  main.m_ExamLists[2].SetItemState(ctRow, LVIS_SELECTED, LVIS_SELECTED);
  RunMainWndCommandHook(main, 1023);  // "View Exams"
  korvane::ui::test::RunUntilIdle();
  return true;
}

}  // namespace apptest
