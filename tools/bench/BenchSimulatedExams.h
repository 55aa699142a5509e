// The exams of the benchmarks, taken on the simulated instrument as the acquisition workers take
// them and processed as the new-exam road processes them, so that a benchmark times what an
// instrument records. Each is taken before the screens start: the taking resets the simulator.
#pragma once

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/ui/Wnd.h"
#include "tests/app/SimulatedExams.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

// The simulated instrument keeps its state and log in the data root: a benchmark that has none of
// its own gets a temporary one, gone at exit, never the user's. The taking runs the acquisition
// worker against a window, so it needs the application (off-screen unless told otherwise).
inline std::string& BenchMadeDataRoot()
{
  static std::string made;
  return made;
}
inline void EnsureBenchDataRoot()
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvane::ui::EnsureApplication();
  if (!BenchMadeDataRoot().empty()) return;
  if (const char* own = std::getenv("KORVANE_ROOT"); own && *own) return;
  std::string made = std::filesystem::temp_directory_path().string() + "/korvane-bench-XXXXXX";
  if (!mkdtemp(made.data())) {
    std::fprintf(stderr, "no temporary data root for the simulated instrument: the benchmark fails\n");
    std::exit(1);
  }
  setenv("KORVANE_ROOT", made.c_str(), 1);
  BenchMadeDataRoot() = made;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(BenchMadeDataRoot(), ignored);
  });
}

// A benchmark that times an exam the instrument did not deliver would time nothing worth knowing.
inline void RequireTaken(bool taken, const char* what)
{
  if (taken) return;
  std::fprintf(stderr, "the simulated instrument gave no %s exam: the benchmark fails\n", what);
  std::exit(1);
}

// The toric right eye of the tests' kept pictures (a cornea of about 2.5 D with a wavefront to
// match), processed.
inline CWFExam BenchWF()
{
  EnsureBenchDataRoot();
  const CWFExam& wf = apptest::SimulatedWFOf(1, apptest::Cornea::Toric);
  RequireTaken(wf.m_wavefront.m_r > 0.0, "wavefront");
  return wf;
}
inline CCTExam BenchCT()
{
  EnsureBenchDataRoot();
  const CCTExam& ct = apptest::SimulatedCTOf(1, apptest::Cornea::Toric);
  RequireTaken(ct.m_simKValid != 0, "topography");
  return ct;
}

inline void MakeBenchPair(CWFExam& wf, CCTExam& ct)
{
  wf = BenchWF();
  ct = BenchCT();
}

// A wavefront exam of another model eye, as taken (not processed): its terms in µm over 3 mm, its
// side and its pupil radius in µm (the scan follows the pupil).
inline CWFExam TakeBenchWF(int eye, std::initializer_list<std::pair<int, double>> terms, double pupilRadius = 3500.0)
{
  EnsureBenchDataRoot();
  CWFExam e;
  verificationtest::TakeSimulatedExam(e, [&](VorlickEyeModel& m) {
    m.od = eye == 1;
    for (double& z : m.zernike) z = 0.0;
    for (auto [j, c] : terms) m.zernike[j] = c;
    m.pupilRadius = pupilRadius;
  });
  RequireTaken(e.m_points.GetCount() > 0, "wavefront");
  e.m_header.eye = eye;
  return e;
}

// The same exam processed; a fit that fails fails the benchmark.
inline CWFExam BenchWFOf(int eye, std::initializer_list<std::pair<int, double>> terms, double pupilRadius = 3500.0)
{
  CWFExam e = TakeBenchWF(eye, terms, pupilRadius);
  RequireTaken(e.Process() == 1, "fitted wavefront");
  return e;
}

// The defocus term of a sphere in dioptres over the 3 mm radius: c4 = −SE·R²/(4√3), R in mm.
inline double DefocusTerm(double sphere) { return -sphere * 9.0 / (4.0 * std::sqrt(3.0)); }
