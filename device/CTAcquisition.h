// The worker of one topography acquisition: the Placido picture is taken while the operator
// moves the instrument toward the patient, automatically once the eye is centred and at the
// working distance or by hand, and is followed, when the settings ask, by a colour picture.
// The rings calibration tool runs the same worker on its calibration balls.
#pragma once

#include "device/Acquisition.h"
#include "exam/CTExam.h"

#include <atomic>
#include <string>

// The software version word of every exam this worker takes (6.2.1).
constexpr uint32_t CT_EXAM_VERSION = 0x06214116;

// Set by a run that took a colour picture; the main window reads it when the exam is accepted.
extern std::atomic<int> g_ColorImageTaken;

class CCTAcquisition : public CAcquisition {
public:
  // ringsToolMode: 0 from the main window, 1 from the rings calibration tool.
  CCTAcquisition(CHardware* hardware, int ringsToolMode);
  ~CCTAcquisition() override;

  int Run() override;
  // The per-frame auto-capture test on the picture of the last frame.
  void CheckAutoCapture();
  // The test on the alignment results of the exam's eye picture, the frame judged (which came at
  // m_judgedFrameAt); a frame that did not come (real false) is not judged.
  void JudgeFrame(bool real);
  // The frame grabbed while the judged one was judged came at `at`, and the judged frame's turn
  // ended `now`: the capture is foreseen from then, and the judged frame's mark is the one before
  // any picture.
  void NextFrameCame(DWORD at, DWORD now);
  // After the settling frames grabbed so far since the capture (the last came at `at`): whether
  // another comes before the picture. onTheCrossing: an Auto capture timed on the mark.
  bool AnotherSettlingFrame(DWORD decidedAt, DWORD at, int grabbed, bool onTheCrossing);
  // The mark of the picture that came at pictureAt, between the judged frame's and that of the
  // probe frame after it with the spots on again; whether the picture lies in the window.
  bool PictureMarkInWindow(DWORD pictureAt, DWORD probeAt, double probeMark);
  // A picture let go: the pace is read anew from the frame that came at `at`.
  void AlignAgain(DWORD at);

  // The rules of the test, on the alignment results of a frame.
  static bool IsCentred(const CEyeImage& image);
  // travel: how far the distance mark will move (pixels) before the kept picture is exposed; the
  // window holds for that picture, and for the frame judged unless the mark crosses so much of
  // the window meanwhile that the rest is narrower than a step. step: how far it moves until the
  // next frame is judged; while that frame will foresee the picture nearer the centre, this one
  // is not good.
  static bool IsDistanceGood(const CEyeImage& image, double travel = 0.0, double step = 0.0);
  // The distance mark of the analysis: its central spot reached the threshold level.
  static bool DistanceMarkFound(const CEyeImage& image) { return image.m_centralBrightness > 0; }
  // The camera brightness that brings a colour picture of mean grey `mean` into 75..130; the
  // stored value when it already lies there.
  static int CorrectedBrightness(int mean, int brightness);
  // Mean over the picture of the rounded grey 0.3 R + 0.59 G + 0.11 B.
  static int MeanGrey(const BYTE* picture, int width, int height, int stride);

  // Fields in the order of the original object. The dialog reads them, and writes the panel
  // values, while the worker waits in its frame message.
  int m_ringsToolMode = 0;
  CCTExam m_exam;
  std::atomic<int> m_timeoutEnabled{1};
  int m_alignmentUnitOn = 0;
  std::atomic<int> m_centred{0};  // also read by the dialogs while the worker runs
  // The manual colour picture under way: the worker's state, which the dialog reads at any time
  // (the settings record belongs to the user-interface thread).
  std::atomic<int> m_colorCapturePhase{0};
  int m_distanceGood = 0;
  int m_captureReady = 0;
  int m_sensorDistance = 0;  // 0xFFFF − the triangulation sensor's reading, 0 when not read
  int m_savedColour[5] = {};  // white level, brightness, contrast, hue, saturation
  int m_panelValues[5] = {};  // the capture-control panel's, in the same order
  // The distance mark's travel in pixels until the kept picture, at its pace over the last frames
  // (m_judgedFrameAt is when the frame of image arrived), the end of its turn foreseen as long
  // after it as the last one's and the settling frames at their pace; beyond any window when
  // unknown. Records the mark.
  double MarkTravelUntilPicture(const CEyeImage& image);
  // The same at the known pace, the settling frames beginning sinceJudgedMs after the judged one.
  double TravelUntilPicture(double sinceJudgedMs) const;
  // The mark's move from one judged frame to the next, at their pace; 0 when unknown.
  double MarkStepPerFrame() const;
  // The distance mark of the last judged frames and when each arrived, while it stayed found.
  struct MarkSample {
    DWORD at;
    double offset;
  };
  MarkSample m_marks[8] = {};
  int m_markCount = 0;
  bool m_markPaceKnown = false;
  double m_markPace = 0.0;  // pixels per ms
  double m_framePaceMs = 0.0;  // between judged frames
  DWORD m_judgedFrameAt = 0;  // when the frame now judged arrived
  double m_judgedMark = 0.0;  // the mark of the last frame judged, and when that frame arrived
  DWORD m_judgedMarkAt = 0;
  // When the last judged frame's turn ended (a capture's settling frames begin then), and how long
  // after the frame that was.
  DWORD m_decidedAt = 0;
  double m_decisionLagMs = 0.0;
  // Between frames grabbed with nothing else to do, as the settling frames before a picture are:
  // measured on the run's first frames and on every picture's settling frames.
  double m_settleFrameMs = 1000.0 / 30.0;
  double m_settledMs = 1000.0 / 30.0;  // those of the last picture
  DWORD m_silentFramesFrom = 0;
  // The distance mark of the last Auto picture (pixels), from the frames either side of it; far
  // beyond the window when it could not be read.
  double m_pictureMark = 0.0;
  double m_pictureMarkPace = 0.0;  // pixels per ms, between the frames either side of it
  // One line for every Auto picture of the run, kept or let go: what was foreseen and what came.
  std::string m_captureTrace;
  // The last judged frames: when each came, its mark (far beyond the window when not found), the
  // mark foreseen for a picture decided on it (likewise when no pace held) and the verdict.
  struct JudgedFrame {
    DWORD at;
    double mark, foreseen;
    int good;
  };
  JudgedFrame m_judged[48] = {};
  int m_judgedCount = 0;
  std::string JudgedFramesTrace() const;

private:
  int Execute();
  // The end of a cancelled run: the topography unit and the fixation light off; 0.
  int EndCancelled();
  // Reads the distance mark of the picture that arrived at pictureAt, with the spots switched on
  // again; whether it lies in the window.
  bool PictureInWindow(DWORD pictureAt);
  static void ClearAlignmentResults(CEyeImage& image);
  // The alignment analysis of the live picture, lent to image.
  void AnalyzeLivePicture(CEyeImage& image);
  // The frames of the alignment until a state is reached (time-out, Esc, a capture).
  int Align(DWORD start, int limit);
  void SwitchAlignmentUnit(int on);
  void ApplyPictureValues();
  void GrabFrame(LPARAM phase, bool message);
  // Frames with messages for ms.
  void Settle(DWORD ms, LPARAM phase);
  // Grabs until the frame shown is a real one, not the test picture that stands in for a frame
  // that did not come; false when Esc or the time-out (limit ms from `from`) comes first.
  bool WaitForRealFrame(DWORD from, int limit);
  void TakeColourPicture();
  void ColourAutomatic();
  // 1 when the picture was taken, 0 when the phase was left without one.
  int ColourManual();
};
