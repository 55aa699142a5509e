// What the review dialog tests share: a full-HD screen, a type-0 database folder of the real
// module, recorded message boxes and assertions, and eye pictures of the simulated instrument
// resampled to the 640 × 480 picture of 12 × 9 mm the dialogs are checked on.
#pragma once

#include "tests/database/DatabaseTestSupport.h"

#include "device/Hardware.h"
#include "imagereview/ImageDlg.h"
#include "imagereview/ImageDlg1.h"
#include "imagereview/ImageDlg2.h"
#include "imagereview/ImageDlg3.h"
#include "imagereview/ImageReviewHooks.h"
#include "platform/base/Assert.h"
#include "foundation/Helpers.h"
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "tests/common/ExpectedAsserts.h"
#include "tests/device/VorlickDriver.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace review_test {

namespace ui = korvane::ui::test;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFovW = 12000.0;
constexpr double kFovH = 9000.0;

inline std::string Utf8(const CString& text) { return WideToUtf8(text.str()); }

// The pixel of a memory picture at (x, y) from the top, as RGB.
inline COLORREF PixelAt(const CMDC& dc, int x, int y)
{
  const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
  return RGB(p[2], p[1], p[0]);
}

inline CRect ClientRectOf(CWnd& dlg, int id)
{
  CRect r;
  dlg.GetDlgItem(id)->GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  return r;
}

// The simulated instrument's live picture of its model eye, once per process: the grab of the
// hardware object, the same path an acquisition takes. A grab that finds no new frame within its
// wait (a busy machine starves the grab thread) gives the black stand-in picture instead: the
// camera here has a new frame at every call, and the grab is repeated until it brought one.
inline const CEyeImage& SimulatedFrame()
{
  static CEyeImage frame = [] {
    CEyeImage image;
    devicetest::VorlickDriver sim;
    if (!sim.Load()) return image;
    const auto setFramePeriod = sim.Function<PFN_Vorlick_SetFramePeriod>("Vorlick_SetFramePeriod");
    if (!setFramePeriod || !setFramePeriod(0)) return image;
    VorlickEyeModel m{};
    sim.GetEyeModel(&m);
    m.decentrationX = 300.0;
    m.decentrationY = -200.0;
    m.pupilRadius = 2600.0;
    m.motionPeriod = m.distancePeriod = 0.0;
    sim.SetEyeModel(&m);
    {
      CHardware hardware{CString(HARDWARE_LIBRARY_PATH)};
      hardware.Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
      hardware.SetIllumination(1, hardware.m_videoSettings->infraredLevel);
      const auto delivered = [](const BYTE* pixels) {
        return std::any_of(pixels, pixels + (size_t)VIDEO_IMAGE_HEIGHT * VIDEO_IMAGE_STRIDE, [](BYTE b) { return b > 0; });
      };
      for (int grab = 0; grab < 200; ++grab) {
        hardware.StartFrameGrab();
        hardware.FinishFrameGrab();
        if (grab > 0 && delivered(hardware.GetVideoImage())) break;
      }
      image.m_width = VIDEO_IMAGE_WIDTH;
      image.m_height = VIDEO_IMAGE_HEIGHT;
      image.m_fovW = hardware.m_calibration.videoFieldWidth;
      image.m_fovH = hardware.m_calibration.videoFieldHeight;
      if (delivered(hardware.GetVideoImage()))
        image.m_pixels.Create(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, hardware.GetVideoImage());
      else
        ADD_FAILURE() << "the simulated instrument delivered no frame";
    }
    sim.Unload();
    return image;
  }();
  return frame;
}

// The frame as the acquisition keeps it: 624 × 468 over the camera's field.
inline CEyeImage SimulatedFrameImage()
{
  CEyeImage image = SimulatedFrame();
  image.m_ringCount = 26;
  return image;
}

// The simulated eye at 640 × 480 over 12 × 9 mm (width may differ), its matrix padded as usual.
inline CEyeImage SimulatedEye(int width = kWidth, int height = kHeight)
{
  const CEyeImage& frame = SimulatedFrame();
  CEyeImage image;
  image.m_width = width;
  image.m_height = height;
  image.m_fovW = kFovW * width / kWidth;
  image.m_fovH = kFovH * height / kHeight;
  image.m_pixels.Create(height, CBasicImage::GetStride(width));
  std::fill(image.m_pixels.data, image.m_pixels.data + image.m_pixels.GetCount(), (unsigned char)0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double r = 0, g = 0, b = 0;
      frame.SampleRgb((x + 0.5 - width / 2.0) * image.m_fovW / width, (y + 0.5 - height / 2.0) * image.m_fovH / height,
                      &r, &g, &b);
      unsigned char* p = image.m_pixels.data + (size_t)y * image.m_pixels.cols + 3 * (size_t)x;
      p[0] = (unsigned char)b;
      p[1] = (unsigned char)g;
      p[2] = (unsigned char)r;
    }
  image.m_ringCount = 26;
  return image;
}

// Features as an exam would have them: a round pupil and limbus, a vertex and rings about it.
inline void SetPupil(CEyeImage& image, double x, double y, double r)
{
  image.m_pupilFound = 1;
  image.m_pupilX = x;
  image.m_pupilY = y;
  for (double& v : image.m_pupilR) v = r;
  image.m_pupilMinR = image.m_pupilMaxR = image.m_pupilMeanR = r;
}

inline void SetLimbus(CEyeImage& image, double x, double y, double r)
{
  image.m_limbusFound = 1;
  image.m_limbusX = x;
  image.m_limbusY = y;
  for (double& v : image.m_limbusR) v = r;
  image.m_limbusMinR = image.m_limbusMaxR = image.m_limbusMeanR = r;
}

inline void SetRings(CEyeImage& image, double vx, double vy, int count)
{
  image.m_vertexFound = 1;
  image.m_vertexX = vx;
  image.m_vertexY = vy;
  image.m_ringsFound = 1;
  image.m_ringCount = count;
  for (int k = 0; k < EYE_MAX_RINGS; ++k)
    for (double& v : image.m_rings[k]) v = k < count ? 300.0 + 170.0 * k : EYE_UNSET;
}

inline CEyeImage FullEye()
{
  CEyeImage image = SimulatedEye();
  SetPupil(image, 300.0, -200.0, 2562.0);
  SetLimbus(image, 250.0, -150.0, 5600.0);
  SetRings(image, 350.0, -100.0, 26);
  return image;
}

// Every field that the dialogs may touch, compared byte for byte where it is plain data.
inline bool SameImage(const CEyeImage& a, const CEyeImage& b)
{
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  if (a.m_width != b.m_width || a.m_height != b.m_height || a.m_pixels.rows != b.m_pixels.rows ||
      a.m_pixels.cols != b.m_pixels.cols)
    return false;
  if (std::memcmp(a.m_pixels.data, b.m_pixels.data, (size_t)a.m_pixels.GetCount()) != 0) return false;
  return same(a.m_fovW, b.m_fovW) && same(a.m_fovH, b.m_fovH) && a.m_pupilFound == b.m_pupilFound &&
         same(a.m_pupilX, b.m_pupilX) && same(a.m_pupilY, b.m_pupilY) && same(a.m_pupilR, b.m_pupilR) &&
         same(a.m_pupilMeanR, b.m_pupilMeanR) && a.m_limbusFound == b.m_limbusFound && same(a.m_limbusX, b.m_limbusX) &&
         same(a.m_limbusR, b.m_limbusR) && same(a.m_limbusMeanR, b.m_limbusMeanR) && a.m_vertexFound == b.m_vertexFound &&
         same(a.m_vertexX, b.m_vertexX) && same(a.m_vertexY, b.m_vertexY) && a.m_ringsFound == b.m_ringsFound &&
         same(a.m_rings, b.m_rings) && a.m_diskSet == b.m_diskSet && a.m_radialRulerSet == b.m_radialRulerSet &&
         a.m_linearRulerSet == b.m_linearRulerSet;
}

class ReviewTest : public tables_test::DatabaseModuleTest {
protected:
  void SetUp() override
  {
    // First: a report while the rest is set up fails the test too.
    m_asserts.Install();
    DatabaseModuleTest::SetUp();
    ui::PretendScreen(1920, 1080, RECT{0, 0, 1920, 1040});
    OpenJet();
    m_savedHook = g_CircleVotingHook;
    g_CircleVotingHook = nullptr;
  }

  void TearDown() override
  {
    g_CircleVotingHook = m_savedHook;
    ui::UseRealScreen();
    DatabaseModuleTest::TearDown();
    m_asserts.Remove();
  }

  // An ended dialog is hidden at once; its loop returns later.
  static bool IsOpen(CDialog& d) { return d.IsWindowVisible() != FALSE; }

  // Runs the dialog with one answer; the modal result.
  template <class Dlg>
  int Run(Dlg& dlg, std::function<void(Dlg&)> look)
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      look(static_cast<Dlg&>(d));
      if (IsOpen(d)) ui::PressButton(&d, IDCANCEL);
    });
    return (int)dlg.DoModal();
  }

  static std::string PictureFolder()
  {
    static const std::string folder = korvane::test::MakeTempFolder("korvane-image-review-");
    return folder;
  }

  static CString PicturePath(const char* name)
  {
    return CString(AnsiToWide(PictureFolder() + "/" + name + ".png").c_str());
  }

  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const auto& b : m_boxes.Boxes()) texts.push_back(Utf8(b.text));
    return texts;
  }

  korvane::test::MessageBoxRecorder m_boxes;
  // A test that provokes a report names it here; any other fails the test.
  korvane::test::ExpectedAsserts m_asserts;
  CircleVotingHook m_savedHook = nullptr;
};

}  // namespace review_test
