#include "PlacidoPictures.h"
#include "exam/CubicSpline.h"
#include "exam/ExamHooks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <memory>

using namespace eyetest;
using namespace placido;

namespace {

class CTProcessTest : public DetectorTest {
protected:
  static void SetUpTestSuite()
  {
    s_calibration = std::make_unique<CCalibration>();
    Calibrate(*s_calibration);
  }
  static void TearDownTestSuite() { s_calibration.reset(); }

  void SetUp() override
  {
    s_saves = 0;
    g_SaveCTExamHook = [](CCTExam&) {
      ++s_saves;
      return 1;
    };
  }
  void TearDown() override { g_SaveCTExamHook = nullptr; }

  std::unique_ptr<CCTExam> NewExam(const Curvature& radius, double vx = 200.0, double vy = -100.0)
  {
    auto exam = std::make_unique<CCTExam>();
    MakeExam(*exam, *s_calibration, RingPicture(vx, vy, radius));
    return exam;
  }

  static std::unique_ptr<CCalibration> s_calibration;
  static int s_saves;
};
std::unique_ptr<CCalibration> CTProcessTest::s_calibration;
int CTProcessTest::s_saves = 0;

void ExpectReset(const CCTExam& exam)
{
  EXPECT_EQ(exam.m_processed, 0);
  EXPECT_EQ(exam.m_maxDataRadius, 0.0);
  EXPECT_EQ(exam.m_apexAxialRadius, 0.0);
  EXPECT_EQ(exam.m_cornea.m_r, 0.0);
  EXPECT_EQ(exam.m_bestConicoid.m_R0, 0.0);
  EXPECT_EQ(exam.m_simKValid, 0);
  for (int m = 0; m < EYE_MERIDIANS; ++m) {
    EXPECT_EQ(exam.m_dataRadius[m], 0.0);
    for (int i = 0; i < EYE_MAX_RINGS; ++i) {
      EXPECT_EQ(exam.m_ringSphereRadius[i][m], EYE_UNSET);
      EXPECT_EQ(exam.m_ringSlope[i][m], EYE_UNSET);
    }
  }
}

TEST_F(CTProcessTest, SphereFromItsPicture)
{
  auto exam = NewExam(Sphere(7800.0));
  ASSERT_EQ(exam->Process(), 1);
  EXPECT_EQ(exam->m_processed, 1);
  EXPECT_EQ(exam->m_eyeImage.m_ringCount, kRingCount);
  EXPECT_EQ(exam->m_eyeImage.m_fovW, kFovW);
  EXPECT_NEAR(exam->m_apexAxialRadius, 7800.0, 20.0);
  EXPECT_DOUBLE_EQ(exam->m_apexPower, 337500.0 / exam->m_apexAxialRadius);
  ASSERT_EQ(exam->m_simKValid, 1);
  EXPECT_NEAR(exam->m_simKCylinder, 0.0, 0.1);
  EXPECT_NEAR(exam->m_bestSphere.m_R0, 7800.0, 10.0);
  EXPECT_EQ(exam->m_bestSphere.m_Q, 0.0);
  EXPECT_NEAR(exam->m_bestConicoid.m_Q, 0.0, 0.05);
  EXPECT_NEAR(exam->m_bestConicoid.m_R0, 7800.0, 20.0);
  EXPECT_NEAR(exam->m_maxDataRadius, EdgeRadius(7800.0, kRingCount - 1), 25.0);
  EXPECT_EQ(exam->m_cornea.m_r, exam->m_maxDataRadius);
  EXPECT_EQ(exam->m_cornealWavefront.m_r, exam->m_maxDataRadius);
  // A sphere of this radius has positive spherical aberration over 3 mm of radius.
  EXPECT_GT(exam->m_cornealSphericalAberration, 0.0);
  EXPECT_EQ(exam->m_ringPowerValid[0], 1);
  EXPECT_NEAR(exam->m_ringPower[0], exam->m_apexPower, 1e-9);
  // Ring points beyond the data keep no slope; the ones that entered the fit are a sphere's: to
  // within the ring search's sample step (5200 / 511 µm) on the ball and on the picture, which
  // ring 5, at 0.205 µm of image per µm of radius, makes 2 × 49.6 µm of radius.
  const double ringRadiusPerStep = (5200.0 / 511.0) / (kEdgeStart + 5 * kEdgeSpacing);
  for (int m = 0; m < EYE_MERIDIANS; m += 17) {
    const double r = exam->m_eyeImage.m_rings[5][m], R = exam->m_ringSphereRadius[5][m];
    EXPECT_NEAR(R, 7800.0, 2.0 * ringRadiusPerStep);
    EXPECT_DOUBLE_EQ(exam->m_ringSlope[5][m], r / std::sqrt(R * R - r * r));
    EXPECT_EQ(exam->m_ringSlope[kRingCount][m], EYE_UNSET);
  }
}

// A processed exam processed again gives the same results and does not search its rings
// again: the picture is blanked in between.
TEST_F(CTProcessTest, ProcessingAgainRepeatsTheResults)
{
  auto exam = NewExam(Sphere(7800.0));
  ASSERT_EQ(exam->Process(), 1);
  auto first = std::make_unique<CCTExam>(*exam);
  Paint(exam->m_eyeImage, [](double, double, int) { return 0; });
  ASSERT_EQ(exam->Process(), 1);
  EXPECT_EQ(std::memcmp(exam->m_eyeImage.m_rings, first->m_eyeImage.m_rings, sizeof first->m_eyeImage.m_rings), 0);
  EXPECT_EQ(std::memcmp(exam->m_cornea.m_c, first->m_cornea.m_c, sizeof first->m_cornea.m_c), 0);
  EXPECT_EQ(std::memcmp(exam->m_cornealWavefront.m_c, first->m_cornealWavefront.m_c, sizeof first->m_cornea.m_c), 0);
  EXPECT_EQ(exam->m_apexAxialRadius, first->m_apexAxialRadius);
  EXPECT_EQ(exam->m_steepK, first->m_steepK);
  EXPECT_EQ(exam->m_flatAxis, first->m_flatAxis);
  EXPECT_EQ(exam->m_bestConicoid.m_R0, first->m_bestConicoid.m_R0);
  EXPECT_EQ(exam->m_bestConicoid.m_Q, first->m_bestConicoid.m_Q);
  EXPECT_EQ(exam->m_refractiveMean, first->m_refractiveMean);
  EXPECT_EQ(exam->m_cornealSphericalAberration, first->m_cornealSphericalAberration);
}

TEST_F(CTProcessTest, StoredExamIsSavedOnceWhenItsRingsWereFound)
{
  struct Case {
    const char* name;
    int saved;
    bool uniform;
    int result;
    int saves;
  } cases[] = {
      {"stored, rings found now", 1, false, 1, 1},
      {"new exam", 0, false, 1, 0},
      {"stored, no rings in the picture", 1, true, 0, 0},
      {"new, no rings in the picture", 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    auto exam = NewExam(Sphere(7800.0));
    if (c.uniform) exam->m_eyeImage = MakePicture(90);
    exam->m_header.fromDatabase = c.saved;
    s_saves = 0;
    EXPECT_EQ(exam->Process(), c.result) << c.name;
    EXPECT_EQ(exam->Process(), c.result) << c.name;  // the rings are kept from now on
    EXPECT_EQ(s_saves, c.saves) << c.name;
    if (!c.result) ExpectReset(*exam);
  }
}

TEST_F(CTProcessTest, FailureLeavesEveryResultReset)
{
  auto exam = NewExam(Sphere(7800.0));
  ASSERT_EQ(exam->Process(), 1);
  // A meridian without any ring has data radius 0, so the apex cannot be formed there.
  for (int i = 0; i < EYE_MAX_RINGS; ++i) exam->m_eyeImage.m_rings[i][123] = EYE_UNSET;
  EXPECT_EQ(exam->Process(), 0);
  ExpectReset(*exam);

  // Too few ring points for 45 terms.
  for (int i = 1; i < EYE_MAX_RINGS; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m) exam->m_eyeImage.m_rings[i][m] = EYE_UNSET;
  for (int m = 0; m < EYE_MERIDIANS; ++m) exam->m_eyeImage.m_rings[0][m] = m < 40 ? 600.0 : EYE_UNSET;
  EXPECT_EQ(exam->Process(), 0);
  ExpectReset(*exam);
}

TEST_F(CTProcessTest, ToricCorneaFromItsPicture)
{
  auto exam = NewExam(Toric(7600.0, 7900.0));
  ASSERT_EQ(exam->Process(), 1);
  ASSERT_EQ(exam->m_simKValid, 1);
  EXPECT_NEAR(exam->m_steepAxis, 90, 1);
  EXPECT_NEAR(exam->m_flatAxis, 0, 1);
  // The edge search samples every 10 µm, so a picture gives the powers to about 0.1 D.
  EXPECT_NEAR(exam->m_steepK, 337500.0 / 7600.0, 0.1);
  EXPECT_NEAR(exam->m_flatK, 337500.0 / 7900.0, 0.1);
  EXPECT_NEAR(exam->m_simKCylinder, 337500.0 / 7600.0 - 337500.0 / 7900.0, 0.15);
}

TEST_F(CTProcessTest, ConicsStayAtTheApexWithoutDataBeyond1500)
{
  auto exam = std::make_unique<CCTExam>();
  MakeMeasuredExam(*exam, Sphere(7800.0));
  // Rings up to 1400 µm only.
  for (int i = 0; i < EYE_MAX_RINGS; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m)
      if (exam->m_eyeImage.m_rings[i][m] > 1400.0) exam->m_eyeImage.m_rings[i][m] = EYE_UNSET;
  ASSERT_EQ(exam->Process(), 1);
  EXPECT_LT(exam->m_maxDataRadius, 1500.0);
  EXPECT_EQ(exam->m_bestConicoid.m_R0, exam->m_apexAxialRadius);
  EXPECT_EQ(exam->m_bestConicoid.m_Q, 0.0);
  EXPECT_EQ(exam->m_bestSphere.m_R0, exam->m_apexAxialRadius);
  EXPECT_EQ(exam->m_simKValid, 0);
  EXPECT_EQ(exam->m_zoneValid[0], 0);
}

TEST_F(CTProcessTest, ConicoidFoundForAnAsphericCornea)
{
  // Along every meridian a conic of R0 7700 and Q −0.3: the ring sphere radii are the
  // ones of the sphere through the same slope.
  auto exam = std::make_unique<CCTExam>();
  MakeMeasuredExam(*exam, Sphere(7800.0));
  for (int i = 0; i < kRingCount; ++i)
    for (int m = 0; m < EYE_MERIDIANS; ++m) {
      // The conic's slope at r is r / sqrt(R0² − (1 + Q) r²): a sphere of radius
      // sqrt(R0² − Q r²) has it.
      const double r = EdgeRadius(7800.0, i);
      const double R = std::sqrt(7700.0 * 7700.0 + 0.3 * r * r);
      exam->m_eyeImage.m_rings[i][m] = r;
      for (int b = 0; b < 4; ++b) exam->m_calibration.ringRadius[b][i][m] = r * kBalls[b] / R;
    }
  ASSERT_EQ(exam->Process(), 1);
  EXPECT_NEAR(exam->m_apexAxialRadius, 7700.0, 10.0);
  EXPECT_NEAR(exam->m_bestConicoid.m_R0, 7700.0, 10.0);
  EXPECT_NEAR(exam->m_bestConicoid.m_Q, -0.3, 0.02);
  EXPECT_NEAR(exam->m_bestSphere.m_R0, exam->m_apexAxialRadius, 400.0);
  EXPECT_GT(exam->m_bestSphere.m_R0, exam->m_apexAxialRadius);  // flattening outward

  // A prolate cornea has less spherical aberration than a sphere.
  auto sphere = std::make_unique<CCTExam>();
  MakeMeasuredExam(*sphere, Sphere(7700.0));
  ASSERT_EQ(sphere->Process(), 1);
  EXPECT_GT(sphere->m_cornealSphericalAberration, 0.0);
  EXPECT_LT(exam->m_cornealSphericalAberration, sphere->m_cornealSphericalAberration - 0.05);
  // The 3 mm zone is a part of the wavefront: its own fit, scaled down, not the whole one.
  EXPECT_NE(sphere->m_cornealSphericalAberration, sphere->m_cornealWavefront.GetCoefficient(12));
}

// The knot systems are solved as tridiagonal ones; on the splines a processed exam builds (each
// ring's calibration curve, and the closed 3 mm curve of the Sim K) that moves the knot
// derivatives and the curves by rounding only, against the full inverse the solve replaced.
void ExpectBandedAsDense(std::vector<double> xs, std::vector<double> ys,
                         const std::vector<double>& at, const char* what)
{
  Matrix<double> x1, y1, x2, y2;
  x1.Create((int)xs.size(), 1, xs.data());
  y1.Create((int)ys.size(), 1, ys.data());
  x2 = x1;
  y2 = y1;
  CCubicSpline banded, dense;
  ASSERT_EQ(banded.Build(x1, y1), 1) << what;
  ASSERT_EQ(dense.Build(x2, y2, CCubicSpline::Solver::Dense), 1) << what;
  ASSERT_EQ(banded.m_count, dense.m_count);
  double scale = 0.0;
  for (int i = 0; i < dense.m_count; ++i) scale = std::max(scale, std::fabs(dense.m_d[i]));
  for (int i = 0; i < dense.m_count; ++i)
    ASSERT_LE(std::fabs(banded.m_d[i] - dense.m_d[i]), 1e-9 * scale) << what << " knot " << i;
  for (double t : at) {
    double a = 0.0, b = 0.0;
    ASSERT_EQ(banded.Evaluate(t, &a, 1), 1);
    ASSERT_EQ(dense.Evaluate(t, &b, 1), 1);
    ASSERT_LE(std::fabs(a - b), 1e-9 * std::fabs(b)) << what << " at " << t;
  }
}

TEST_F(CTProcessTest, BandedSplinesAgreeWithTheFullInverseOnExams)
{
  const Curvature corneas[] = {Sphere(7800.0), Toric(7600.0, 7900.0), RotatedToric(7400.0, 8100.0, 30.0)};
  for (const Curvature& cornea : corneas) {
    auto exam = NewExam(cornea, 150.0, 80.0);
    ASSERT_EQ(exam->Process(), 1);
    const CCalibration& c = exam->m_calibration;
    int curves = 0;
    for (int i = 0; i < c.GetRingCount(); ++i)
      for (int m = 0; m < EYE_MERIDIANS; ++m) {
        const double r = exam->m_eyeImage.m_rings[i][m];
        if (r == EYE_UNSET) continue;
        std::vector<double> xs, ys;
        for (int b = 0; b < CCalibration::kBalls; ++b) {
          xs.push_back(c.ringRadius[b][i][m]);
          ys.push_back(c.ballRadius[b]);
        }
        ExpectBandedAsDense(xs, ys, {r, xs.front(), 0.5 * (xs[1] + xs[2])}, "calibration");
        if (HasFatalFailure()) return;
        ++curves;
      }
    EXPECT_GT(curves, 1000);
    // Axial radii round the 3 mm circle, two knots repeated past each end as the Sim K does.
    std::vector<double> degree, radius;
    for (int k = 0; k < EYE_MERIDIANS; ++k) {
      const double axial = exam->GetAxialRadius(1500.0, k * M_PI / 180.0);
      if (axial == EYE_UNSET) continue;
      degree.push_back(k);
      radius.push_back(axial);
    }
    ASSERT_GE(degree.size(), 270u);
    const size_t j = degree.size();
    std::vector<double> xs = {degree[j - 2] - 360.0, degree[j - 1] - 360.0};
    std::vector<double> ys = {radius[j - 2], radius[j - 1]};
    xs.insert(xs.end(), degree.begin(), degree.end());
    ys.insert(ys.end(), radius.begin(), radius.end());
    xs.insert(xs.end(), {degree[0] + 360.0, degree[1] + 360.0});
    ys.insert(ys.end(), {radius[0], radius[1]});
    std::vector<double> at;
    for (int k = 0; k < EYE_MERIDIANS; ++k) at.push_back(k + 0.25);
    ExpectBandedAsDense(xs, ys, at, "Sim K circle");
  }
}

}  // namespace

// The flows take a new exam out of its acquisition by assignment: every value comes over, and
// the target's images and surfaces stay its own.
TEST_F(CTProcessTest, AssignmentCopiesEveryValueIntoObjectsOfItsOwn)
{
  auto source = NewExam(Toric(7600.0, 7900.0));
  ASSERT_EQ(source->Process(), 1);
  source->m_header.note = L"left by the operator";
  source->m_calibration.serialNumber[0] = 'Q';
  source->m_preopToric.mode = 2;
  source->m_colorImage = source->m_eyeImage;
  source->m_colorImage.SetG(3, 4, 200);
  auto target = NewExam(Sphere(8200.0), -150.0, 120.0);
  ASSERT_EQ(target->Process(), 1);
  ASSERT_NE(target->m_apexAxialRadius, source->m_apexAxialRadius);

  *target = *source;
  const CCTExam& s = *source;
  const CCTExam& t = *target;
  EXPECT_EQ(t.m_processed, 1);
  EXPECT_EQ(t.m_header.examId, s.m_header.examId);
  EXPECT_EQ(t.m_header.note.str(), L"left by the operator");
  EXPECT_EQ(t.m_preopToric.mode, 2);
  const struct {
    const char* what;
    const void* got;
    const void* want;
    size_t size;
  } bytes[] = {
      {"calibration", &t.m_calibration, &s.m_calibration, sizeof s.m_calibration},
      {"eye image rings", t.m_eyeImage.m_rings, s.m_eyeImage.m_rings, sizeof s.m_eyeImage.m_rings},
      {"data radii", t.m_dataRadius, s.m_dataRadius, sizeof s.m_dataRadius},
      {"ring sphere radii", t.m_ringSphereRadius, s.m_ringSphereRadius, sizeof s.m_ringSphereRadius},
      {"cornea", t.m_cornea.m_c, s.m_cornea.m_c, sizeof s.m_cornea.m_c},
      {"ring slopes", t.m_ringSlope, s.m_ringSlope, sizeof s.m_ringSlope},
      {"zone steep powers", t.m_zoneSteepPower, s.m_zoneSteepPower, sizeof s.m_zoneSteepPower},
      {"zone flat meridians", t.m_zoneFlatMeridian, s.m_zoneFlatMeridian, sizeof s.m_zoneFlatMeridian},
      {"ring powers", t.m_ringPower, s.m_ringPower, sizeof s.m_ringPower},
      {"corneal wavefront", t.m_cornealWavefront.m_c, s.m_cornealWavefront.m_c, sizeof s.m_cornealWavefront.m_c},
  };
  for (const auto& b : bytes) EXPECT_EQ(std::memcmp(b.got, b.want, b.size), 0) << b.what;
  const struct {
    const char* what;
    double got, want;
  } values[] = {
      {"max data radius", t.m_maxDataRadius, s.m_maxDataRadius},
      {"cornea radius", t.m_cornea.m_r, s.m_cornea.m_r},
      {"conicoid R0", t.m_bestConicoid.m_R0, s.m_bestConicoid.m_R0},
      {"conicoid Q", t.m_bestConicoid.m_Q, s.m_bestConicoid.m_Q},
      {"sphere R0", t.m_bestSphere.m_R0, s.m_bestSphere.m_R0},
      {"apex radius", t.m_apexAxialRadius, s.m_apexAxialRadius},
      {"apex power", t.m_apexPower, s.m_apexPower},
      {"steep K", t.m_steepK, s.m_steepK},
      {"flat axis", (double)t.m_flatAxis, (double)s.m_flatAxis},
      {"cylinder", t.m_simKCylinder, s.m_simKCylinder},
      {"refractive mean", t.m_refractiveMean, s.m_refractiveMean},
      {"I-S", t.m_isValue, s.m_isValue},
      {"spherical aberration", t.m_cornealSphericalAberration, s.m_cornealSphericalAberration},
      {"wavefront radius", t.m_cornealWavefront.m_r, s.m_cornealWavefront.m_r},
  };
  for (const auto& v : values) EXPECT_EQ(v.got, v.want) << v.what;
  ASSERT_EQ(t.m_colorImage.m_width, s.m_colorImage.m_width);
  ASSERT_EQ(t.m_colorImage.m_height, s.m_colorImage.m_height);
  EXPECT_EQ(t.m_colorImage.GetG(3, 4), 200);

  // Changing the source afterwards leaves the copy alone.
  const double apex = t.m_cornea.m_c[4];
  source->m_cornea.m_c[4] += 1.0;
  const int green = t.m_eyeImage.GetG(5, 5);
  source->m_colorImage.SetG(3, 4, 0);
  source->m_eyeImage.SetG(5, 5, green ^ 0xFF);
  EXPECT_EQ(t.m_cornea.m_c[4], apex);
  EXPECT_EQ(t.m_colorImage.GetG(3, 4), 200);
  EXPECT_EQ(t.m_eyeImage.GetG(5, 5), green);
  double height = 0.0;
  EXPECT_EQ(t.m_cornea.Evaluate(1000.0, 0.0, &height, nullptr, nullptr, nullptr, nullptr, nullptr), 1);

  // Assigning an exam to itself changes nothing.
  const double steep = t.m_steepK;
  *target = *target;
  EXPECT_EQ(t.m_steepK, steep);
  EXPECT_EQ(t.m_colorImage.GetG(3, 4), 200);
}
