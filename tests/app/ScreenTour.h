// The running program's screens at the two screen sizes it is run at, on exams of the simulated
// instrument: a patient with a wavefront and topography pair of each eye and a later pair of the
// right eye, a patient with toric corneas and one with keratoconic corneas. Every screen is
// reached from the exam page as the operator reaches it, kept as a picture, and its texts are held
// against each other, their boxes and the buttons (the screen text check of this test program).
#pragma once

#include "tests/app/AppFixture.h"
#include "tests/app/SimulatedExams.h"

#include "database/SelectExamDlg.h"
#include "display/EyeWnd.h"
#include "foundation/NonLatinName.h"
#include "screens/summary/SumWnd.h"
#include "tests/database/DatabaseTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

struct TourPair {
  GUID wf = GUID_NULL;
  GUID ct = GUID_NULL;
};
struct TourPatient {
  CPatient patient;
  TourPair od, os;
  TourPair laterOD;  // a year after od (the normal patient only)
};

// A value of a square map where its cell draws it: on the field right of the colour bar and
// inside the window, with the colour on the picture there.
struct FieldPoint {
  double value;
  COLORREF colour;
  int x, y;  // from the window's top left
};
inline std::vector<FieldPoint> MapField(const CEyeWnd& cell)
{
  std::vector<FieldPoint> field;
  const CSquareMap& m = cell.m_Map;
  if (!m.m_values.data || !cell.m_MemDC.m_RGBData) return field;
  const int n = m.m_n, x0 = (int)std::lround(cell.m_cx), y0 = (int)std::lround(cell.m_cy);
  for (int i = -n; i <= n && i + n < m.m_values.rows; ++i)
    for (int j = -n; j <= n && n + j < m.m_values.cols; ++j) {
      const int x = x0 + j, y = y0 - i;
      if (x < cell.m_LabelIndent || x >= cell.m_w || y < 0 || y >= cell.m_h) continue;
      const double v = m.m_values.data[(size_t)(i + n) * m.m_values.cols + n + j];
      if (!std::isfinite(v) || std::fabs(v) >= 1e8) continue;
      const BYTE* px = cell.m_MemDC.m_RGBData + (size_t)(cell.m_h - 1 - y) * cell.m_MemDC.Stride() + 3 * (size_t)x;
      field.push_back({v, RGB(px[2], px[1], px[0]), x, y});
    }
  return field;
}

class ScreenTourTest : public AppTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const auto [w, h] = GetParam();
    Screen(w, h, RECT{0, 0, w, h - 40});
    size = std::to_string(w) + "x" + std::to_string(h);
    // Taken before the program starts: the taking resets the simulator.
    for (Cornea c : {Cornea::Normal, Cornea::Toric, Cornea::Keratoconic})
      for (int eye : {1, 2}) {
        SimulatedWFOf(eye, c);
        SimulatedCTOf(eye, c);
      }
    BeforeStart();
    ASSERT_FALSE(HasFatalFailure());
    WriteSystemIni(Edition());
    Start();
    ASSERT_NE(main, nullptr);
    // The longest names the patient dialog takes: a Latin-1 surname filling its field, a first
    // name with a letter that only the coded form carries.
    normal = StoreTourPatient(L"Hohenzollern-Sigmaringen-M\u00fcller-Sch\u00f6nberg", L"P\u0159emysl-Wolfgang", Cornea::Normal);
    toric = StoreTourPatient(L"Torrance", L"Tor", Cornea::Toric);
    keratoconic = StoreTourPatient(L"Conley", L"Kera", Cornea::Keratoconic);
    normal.laterOD = StoreTourPair(normal.patient, 1, Cornea::Normal, 1);
  }
  // 1 the full edition; the simplified screens are those of another edition.
  virtual int Edition() const { return 1; }
  // More exams to take on the simulator, which only takes them before the program starts.
  virtual void BeforeStart() {}

  // The screen now shown, kept as "tour-<name>-<size>.png", its texts checked and its map cells
  // holding a map.
  void Keep(const std::string& name)
  {
    SavePicture(main, "tour-" + name + "-" + size + ".png");
    ExpectMapCellsShowMaps(name);
  }

  // Each map cell of the shown summary shows a map: a handful of colours over its field, and a
  // colour bar that reads it: the bar's labels reach into the values drawn and most of the field
  // lies within them. A fixed scale of its kind may leave the far values of an unusual eye
  // (a keratoconic cone) on an end colour; a bar wholly off the values, or one that leaves
  // most of the map on an end colour, shows no map.
  void ExpectMapCellsShowMaps(const std::string& where)
  {
    auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
    if (!summary) return;
    for (int c = 0; c < 6; ++c) {
      auto* cell = dynamic_cast<CEyeWnd*>(summary->m_pDispWnd[c]);
      if (!cell || !cell->IsWindowVisible() || cell->m_Is3D || !cell->m_ShowMap || !cell->m_Map.m_values.data || cell->m_LabelIndent <= 0)
        continue;
      if (cell->ScaleLabel(0).IsEmpty()) continue;  // a map kind without a colour bar
      const std::string at = where + " cell " + std::to_string(c) + " (display type " + std::to_string(cell->m_Type) + ")";
      // The labels as the cell draws them.
      std::vector<DCTextEntry> log;
      cell->m_MemDC.SetTextLog(&log);
      cell->Repaint();
      cell->m_MemDC.SetTextLog(nullptr);
      std::vector<double> labels;
      for (const DCTextEntry& e : log) {
        if (e.rect.right > cell->m_LabelIndent) continue;
        const std::string t = WideToUtf8(e.text.str());
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        if (end == t.c_str()) continue;
        labels.push_back(*end == '%' ? v / 100.0 : v);
      }
      if (labels.size() < 3) {
        ADD_FAILURE() << at << ": the colour bar has " << labels.size() << " value labels";
        continue;
      }
      std::sort(labels.begin(), labels.end());
      const double step = (labels.back() - labels.front()) / (labels.size() - 1);
      // The values on the cell's field, and the colours there.
      double low = 1e300, high = -1e300;
      std::map<COLORREF, int> colours;
      std::vector<double> drawnValues;
      for (const FieldPoint& p : MapField(*cell)) {
        low = std::min(low, p.value), high = std::max(high, p.value);
        ++colours[p.colour];
        drawnValues.push_back(p.value);
      }
      const int drawn = (int)drawnValues.size();
      if (drawn == 0) {
        ADD_FAILURE() << at << ": no value on the field";
        continue;
      }
      // As many colours as the bar's cells its values fall in, a handful at most: a flat map
      // (a clear lens's opacity) shows one.
      const double slack = 0.5 * step + 1e-6 * std::max(1.0, std::fabs(step));
      std::set<long> cells;
      int within = 0;
      for (double v : drawnValues) {
        if (step > 0) cells.insert(std::lround((v - labels.front()) / step));
        within += v >= labels.front() - slack && v <= labels.back() + slack;
      }
      int shown = 0;
      for (const auto& [colour, count] : colours) shown += count * 200 >= drawn;  // half a percent of the field or more
      EXPECT_GE(shown, (int)std::min<size_t>(5, cells.size())) << at << ": a map in fewer colours than its values take";
      std::string scale = " (bar";
      for (double l : labels) scale += " " + std::to_string(l);
      scale += "; values " + std::to_string(low) + " to " + std::to_string(high) + ")";
      EXPECT_LE(labels.front() - slack, high) << at << ": every value below the colour bar" << scale;
      EXPECT_GE(labels.back() + slack, low) << at << ": every value above the colour bar" << scale;
      EXPECT_GE(2 * within, drawn) << at << ": most of the map lies past the colour bar's ends" << scale;
    }
  }

  // A pair of the right eye whose wavefront exam was taken centred on the visual axis, its
  // topography exam with the limbus the operator's limbus edit leaves (a 5.9 mm circle round the
  // pupil): what Angle K/A needs.
  TourPair StoreVisualAxisPair(const CPatient& p, Cornea cornea)
  {
    CWFExam wf = SimulatedWFOf(1, cornea);
    CCTExam ct = SimulatedCTOf(1, cornea);
    wf.m_alignedOnIrDots = 1;
    CEyeImage& eye = ct.m_eyeImage;
    if (!eye.m_limbusFound) {
      eye.m_limbusFound = 1;
      eye.m_limbusX = eye.m_pupilX;
      eye.m_limbusY = eye.m_pupilY;
      for (double& r : eye.m_limbusR) r = 5900.0;
      eye.m_limbusMinR = eye.m_limbusMaxR = eye.m_limbusMeanR = 5900.0;
    }
    TourPair ids{tables_test::NewGuid(), tables_test::NewGuid()};
    wf.m_header.examId = ct.m_header.linkedExamId = ids.wf;
    ct.m_header.examId = wf.m_header.linkedExamId = ids.ct;
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->physicianId = h->clinicId = GUID_NULL;
      h->minute = (h->minute + 30) % 60;
    }
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return ids;
  }

  // The shown screen's panel button pressed, the exam picker it opens answered with exam.
  void PressPicking(int button, const GUID& exam)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      auto* pick = dynamic_cast<CSelectExamDlg*>(&d);
      ASSERT_NE(pick, nullptr) << "the exam picker";
      pick->m_selectedId = exam;
      pick->m_selectedCount = 1;
      pick->m_selectedIds[0] = exam;
      d.EndDialog(IDOK);
    });
    Press(button);
    EXPECT_EQ(script.DialogsSeen(), 1) << button;
  }

  // A linked pair of that eye and cornea, taken yearsOn after the first; the topography exam's
  // cornea turned to the right eye's flat axis flatAxisOD when one is given.
  TourPair StoreTourPair(const CPatient& p, int eye, Cornea cornea, int yearsOn = 0, double flatAxisOD = -1.0)
  {
    CWFExam wf = SimulatedWFOf(eye, cornea);
    CCTExam ct = SimulatedCTOf(eye, cornea, flatAxisOD);
    TourPair ids{tables_test::NewGuid(), tables_test::NewGuid()};
    wf.m_header.examId = ids.wf;
    ct.m_header.examId = ids.ct;
    wf.m_header.linkedExamId = ids.ct;
    ct.m_header.linkedExamId = ids.wf;
    for (CExamHeader* h : {&wf.m_header, &ct.m_header}) {
      h->patientId = p.id;
      h->eye = eye;
      h->physicianId = h->clinicId = GUID_NULL;
      h->year += yearsOn;
    }
    EXPECT_EQ(theDatabase.SaveExam(wf), 1);
    EXPECT_EQ(theDatabase.SaveExam(ct), 1);
    return ids;
  }
  TourPatient StoreTourPatient(const wchar_t* last, const wchar_t* first, Cornea cornea)
  {
    TourPatient t;
    t.patient.lastName = EncodeNonLatinName(last);
    t.patient.firstName = EncodeNonLatinName(first);
    t.patient.birthYear = 1961;
    t.patient.birthMonth = 7;
    t.patient.birthDay = 23;
    t.patient.sex = 1;
    EXPECT_EQ(theDatabase.SavePatient(t.patient), 1);
    // Stored whole: the record's fields would cut a longer coded name.
    theDatabase.LoadPatients();
    bool whole = false;
    for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i) {
      const CPatient& p = theDatabase.m_patients[i];
      if (p.id == t.patient.id)
        whole = DecodeNonLatinName(p.lastName) == CString(last) && DecodeNonLatinName(p.firstName) == CString(first);
    }
    EXPECT_TRUE(whole) << "the tour's names fit their fields";
    t.od = StoreTourPair(t.patient, 1, cornea);
    t.os = StoreTourPair(t.patient, 2, cornea);
    return t;
  }

  TourPatient normal, toric, keratoconic;
  std::string size;
};

inline auto TourSizes() { return ::testing::Values(std::pair{1500, 900}, std::pair{1920, 1080}); }
inline std::string TourSizeName(const ::testing::TestParamInfo<std::pair<int, int>>& info)
{
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

}  // namespace apptest
