// A wavefront exam: a laser scan of the pupil, point by point, and the wavefront fitted to it.
#pragma once

#include "exam/Exam.h"
#include "exam/ScanPoint.h"
#include "exam/ZernikeSurface.h"
#include "foundation/Structures.h"
#include "platform/base/String.h"

#include <atomic>

// The scan choices of the wavefront acquisition at this moment; every caller of
// CWFExam::CreateScanPattern gets the pattern they select. They live with the exam model
// because the model cannot link the acquisition that sets them. The acquisition's panel writes
// them on the user-interface thread while its worker reads them.
extern std::atomic<int> g_Manual64Scan;  // 1 while the scan-mode selector stands on "Manual 64 Scan"
extern std::atomic<int> g_InlayScanMode;  // INLAY_SCAN_NORMAL, INLAY_SCAN_64 or INLAY_SCAN_256
constexpr int INLAY_SCAN_NORMAL = 1;  // "Normal"
constexpr int INLAY_SCAN_64 = 2;  // "Vessant64"
constexpr int INLAY_SCAN_256 = 3;  // "Vessant256"

// Scan radius limits, µm.
constexpr double WF_MAX_SCAN_RADIUS = 4000.0;
constexpr double WF_SMALL_SCAN_RADIUS = 1000.0;
constexpr double WF_INLAY64_SCAN_RADIUS = 650.0;
// The annulus of the 2.4 mm inlay zone, µm from the scan centre.
constexpr double WF_ANNULUS_MIN_RADIUS = 700.0;
constexpr double WF_ANNULUS_MAX_RADIUS = 1700.0;

class CWFExam : public CExam {
public:
  CWFExam();
  CWFExam(const CWFExam& other) = default;
  CWFExam& operator=(const CWFExam& other) = default;
  ~CWFExam() override;

  // Scan patterns; both replace the scan points and may lower the caller's radius (µm).
  void CreateScanPattern(double& radius);
  void CreateSmallScanPattern(double& radius);

  // Navigation within the current shot; indices count over all shots in list order.
  int GetShotCount();
  int GetShotPointCount();
  void SelectFirstPointOfShot();
  void SelectLastPointOfShot();
  void SelectNextPoint();
  void SelectPreviousPoint();

  // Signal analysis, displacements with the mean removed and intensities, over all points or
  // only the points of the inlay annulus.
  void ProcessSpots();
  void ProcessSpotsInAnnulus();

  // Detections, notes, angles, spots, the best Zernike fit of orders 2..8 less the calibration
  // surface, centred, and the complaint grades. 1 when a wavefront was fitted.
  int Process();
  // The same over the points of the inlay annulus only.
  int ProcessAnnulus();
  // The instrument's own refraction offsets as a surface at the scan radius.
  void GetCalibrationSurface(CZernikeSurface& surface);
  // The seven complaint grades from the fitted wavefront.
  void GradeVisualComplaints();
  // Turns this new exam into the average of the given exams (at least one, not owned).
  void Average(const Matrix<CWFExam*>& exams);

  int m_signalStorage = 0;  // 1 when every point holds its two raw readings
  List<CScanPoint> m_points;  // in scan order
  int m_highestPeak = 0;  // largest raw peak of all readings
  int m_acceptedCount = 0;  // points not rejected
  int m_currentShot = 0;
  int m_currentPoint = -1;
  CEyeImage m_eyeImage2;  // only stored exams of older versions carry one
  CZernikeSurface m_wavefront;  // radius = half the scan diameter
  double m_scanDiameter = 0.0;  // µm
  double m_targetPosition = 0.0;  // fixation target during the scan, D
  double m_prescanSphere = 0.0;  // D
  double m_prescanCylinder = 0.0;  // D
  int m_prescanAxis = 0;  // degrees, 0 without a pre-scan
  double m_trialLensPower = 1e9;  // D, 1e9 = not entered
  int m_baseCurve = 0;  // 1 median, 2 steep, other values other
  CString m_otherBaseCurve;
  CString m_lensNotes;
  double m_optometerSetting = 0.0;  // D
  double m_manifestSphere = 1e9;  // D, 1e9 = not entered
  double m_manifestCylinder = 1e9;
  int m_manifestAxis = 1000000000;  // degrees, 1000000000 = not entered
  int m_alignedOnIrDots = 0;  // 1 centred on the four infrared dots, 0 on the pupil
  double m_scanCentreX = 0.0;  // µm from the picture centre
  double m_scanCentreY = 0.0;
  // Potential visual complaints, 0..3 each.
  int m_myopicShiftGrade = 0;
  int m_hyperopicShiftGrade = 0;
  int m_astigmatismChangeGrade = 0;
  int m_comaGrade = 0;
  int m_sphericalAberrationGrade = 0;
  int m_secondaryAstigmatismGrade = 0;
  int m_trefoilGrade = 0;
  int m_wavefrontFitted = 0;  // 1 after a successful fit

private:
  void AddRing(int shot, int count, double radius, double angleOffset);
  // The annulus variant touches only the points of the inlay zone and normalises the totals by
  // their largest value instead of the ranked reference.
  void ProcessSpotsOver(bool annulusOnly);
  int ProcessOver(bool annulusOnly);
};

// Total intensity of the point of that shot nearest to (r, angle); 0 when the shot is empty.
double GetNearestPointOpacity(int shot, double angle, CWFExam* exam, double r);
