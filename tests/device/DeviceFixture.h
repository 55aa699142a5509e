// A hardware object on the simulated instrument in a fresh data root, with its message boxes
// recorded, and the helpers the frame, scan, optometer and worker tests share.
#pragma once

#include "device/Hardware.h"
#include "exam/ZernikeSurface.h"
#include "platform/base/Thread.h"
#include "tests/common/DataRootFixture.h"
#include "tests/device/VorlickDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace devicetest {

class DeviceTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(sim.Load());
  }
  void TearDown() override
  {
    hardware.reset();
    SetClockRate(1.0);
    sim.Unload();
    DataRootTest::TearDown();
  }
  // On the simulator, or without a library when path names none.
  void Build(const wchar_t* path = HARDWARE_LIBRARY_PATH)
  {
    hardware = std::make_unique<CHardware>(CString(path));
    sim.ClearLog();
  }
  std::vector<std::wstring> Texts() const
  {
    std::vector<std::wstring> texts;
    for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text.str());
    return texts;
  }
  // The calls of the log whose names are among names, in order.
  std::vector<std::string> CallsOf(const std::vector<std::string>& names) const
  {
    std::vector<std::string> lines;
    for (const std::string& line : sim.Log())
      for (const std::string& name : names)
        if (line.compare(0, name.size() + 1, name + "(") == 0) lines.push_back(line);
    return lines;
  }
  // A model eye with a wavefront of defocus and astigmatism only, still, centred.
  VorlickEyeModel PlainEye(double sphericalEquivalent = 0.0, double cylinder = 0.0) const
  {
    VorlickEyeModel m{};
    sim.GetEyeModel(&m);
    for (double& z : m.zernike) z = 0.0;
    m.zernikeRadius = 3000.0;
    // SE = -4 sqrt(3) a4 / R², C = 4 sqrt(6) |a5| / R² with R in mm and a in µm.
    const double r2 = 9.0;
    m.zernike[4] = -sphericalEquivalent * r2 / (4.0 * std::sqrt(3.0));
    m.zernike[5] = cylinder * r2 / (4.0 * std::sqrt(6.0));
    m.decentrationX = m.decentrationY = 0.0;
    m.motionPeriod = m.distancePeriod = 0.0;
    return m;
  }

  // The model eye's wavefront as the program's surface.
  static CZernikeSurface SurfaceOf(const VorlickEyeModel& eye)
  {
    CZernikeSurface model;
    model.Reset();
    model.m_r = eye.zernikeRadius;
    for (int j = 0; j < ZERNIKE_TERMS; ++j) model.m_c[j] = eye.zernike[j] * g_ZernikeNorm[j] / model.m_r;
    return model;
  }

  VorlickDriver sim;
  korvane::test::MessageBoxRecorder boxes;
  std::unique_ptr<CHardware> hardware;
};

}  // namespace devicetest
