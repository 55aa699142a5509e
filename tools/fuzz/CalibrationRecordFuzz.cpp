// Calibration records as the instrument's data flash (first byte 1: the rest is the flash from
// address 0, count and packed record) or as a .cal file (first byte 0), loaded by the hardware
// object over the simulated instrument and then used as an exam uses them: scan points, a
// single deflector position and optometer moves.
#include "device/Hardware.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/Thread.h"
#include "platform/vorlick/VorlickControl.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

PFN_Vorlick_PokeDataFlash g_poke = nullptr;

bool PrepareInstrument()
{
  fuzz::Prepare();
  // The motor and the flash answer at once; only the values are of interest here.
  SetClockRate(1000.0);
  CreateDirectoryTree(L"C:\\Halden\\Cal");
  HMODULE library = LoadLibrary(HARDWARE_LIBRARY_PATH);  // kept loaded: its state outlives each input
  if (!library) return false;
  auto reset = reinterpret_cast<PFN_Vorlick_Reset>(GetProcAddress(library, "Vorlick_Reset"));
  g_poke = reinterpret_cast<PFN_Vorlick_PokeDataFlash>(GetProcAddress(library, "Vorlick_PokeDataFlash"));
  return reset && g_poke && reset();
}

void UseCalibration(CHardware& hardware)
{
  constexpr int kSide = 16;
  std::vector<double> x, y;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      x.push_back(-4000.0 + 8000.0 * i / (kSide - 1));
      y.push_back(-4000.0 + 8000.0 * j / (kSide - 1));
    }
  hardware.StartContinuousScan((int)x.size(), x.data(), y.data());
  if (hardware.Sarnel_StopContinuousScanning) hardware.Sarnel_StopContinuousScanning();
  hardware.SetAODPosition(4000.0, -4000.0);
  hardware.m_optometerInitialized = 1;
  hardware.m_optometerTravel = 16000.0;
  for (double dioptres : {-10.0, -2.5, 0.0, 3.25, 10.0}) hardware.MoveOptometer(dioptres, TRUE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool ready = PrepareInstrument();
  if (!ready || size == 0) return 0;
  const CString file = L"C:\\Halden\\Cal\\fuzz.cal";
  if (data[0] == 0) {
    if (!fuzz::WriteInput(file, data + 1, size - 1)) return 0;
    auto hardware = std::make_unique<CHardware>();
    if (hardware->LoadConfigFromFile(file)) UseCalibration(*hardware);
  } else {
    // The whole flash, 0xFF where the input ends, so that no input sees the one before.
    constexpr size_t kFlashSize = 512 * 1024;
    std::vector<uint8_t> flash(kFlashSize, 0xFF);
    std::copy(data + 1, data + std::min(size, kFlashSize + 1), flash.begin());
    if (!g_poke(0, flash.data(), (int32_t)kFlashSize)) return 0;
    auto hardware = std::make_unique<CHardware>();
    UseCalibration(*hardware);
  }
  return 0;
}
