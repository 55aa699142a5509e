// Takes a wavefront exam in a running acquisition dialog as an operator would when the eye
// will not trigger the automatic capture: a still eye reports aligned once a run, and the
// pre-scan wants two reports a second apart, so the pre-scan is started by hand; the exam phase
// keeps the mode the dialog's panel shows from its first frame on (manual after a pre-scan by
// hand), and there the one report may come after the hold time and capture by itself, else a
// manual capture takes the exam. The worker is told to stop when no exam was captured.
#pragma once

#include "device/WFAcquisition.h"
#include "device/WFAcquisitionDlg.h"
#include "tests/device/ToolFixture.h"

#include <functional>

namespace devicetest {

// Presses key until done() holds or the run has ended; not at all when done() holds already (a
// toggle pressed then would undo it). The worker takes a key at its next frame, and an aligned
// frame of the automatic pre-scan drops it, as on the instrument, so the key is pressed again once
// the worker has taken it and begun a further frame without done() holding. False when a wait ran
// out.
inline bool PressUntil(CDialog& a, CWFAcquisition& w, UINT key, const std::function<bool()>& done)
{
  auto over = [&] { return done() || !a.IsWindowVisible(); };
  for (int press = 0; press < 5; ++press) {
    if (over()) return true;
    korvane::ui::test::PressKey(&a, key);
    int takenAt = -1;
    const bool settled = RunUntil(
        [&] {
          if (over()) return true;
          if (takenAt < 0) {
            if (w.m_command == ACQ_COMMAND_NONE) takenAt = w.m_framesInLoop;
            return false;
          }
          return w.m_framesInLoop != takenAt;
        },
        20000);
    if (!settled) return false;
    if (over()) return true;
  }
  return false;
}

inline void TakeWFExamByHand(CDialog& a)
{
  CWFAcquisition& w = *static_cast<CWFAcquisitionDlg&>(a).m_wfWorker;
  struct StopUnlessCaptured {
    CWFAcquisition& w;
    bool captured = false;
    ~StopUnlessCaptured()
    {
      if (!captured) w.m_command = ACQ_COMMAND_STOP;
    }
  } stop{w};
  // A run without a pre-scan (the camera-alignment pass) starts in the exam phase.
  auto ready = [&](int phase) {
    return w.m_autofixationPhase == phase && w.m_livePupilFound != 0 && (phase == 1 || w.m_frameCount > 0);
  };
  ASSERT_TRUE(RunUntil([&] { return ready(1) || ready(0); }, 20000))
      << "phase " << w.m_autofixationPhase << ", pupil " << w.m_livePupilFound << ", frames "
      << w.m_frameCount;
  for (int phase : {1, 0}) {
    if (phase == 1 && w.m_autofixationPhase != 1) continue;
    SCOPED_TRACE(phase ? "pre-scan" : "exam");
    // An exam frame counted: the dialog has given the exam phase its panel's mode by then.
    ASSERT_TRUE(RunUntil([&] { return ready(phase); }, 20000));
    ASSERT_TRUE(PressUntil(a, w, VK_RETURN, [&] { return w.m_captureMode == WF_CAPTURE_MANUAL; }))
        << "capture mode " << w.m_captureMode;
    if (phase == 0) {
      if (a.IsWindowVisible()) korvane::ui::test::PressKey(&a, VK_SPACE);
      stop.captured = true;
    } else {
      ASSERT_TRUE(PressUntil(a, w, VK_SPACE, [&] { return w.m_autofixationPhase == 0; }));
      ASSERT_TRUE(RunUntil([&] { return w.m_autofixationPhase == 0; }, 20000));
    }
  }
}

}  // namespace devicetest
