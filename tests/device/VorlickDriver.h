// The tests' hold on the simulated instrument: its control exports, bound from the same loaded
// library the hardware object uses, and a fresh state in the test's own data root.
#pragma once

#include "device/Hardware.h"
#include "platform/base/Library.h"
#include "platform/vorlick/VorlickControl.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace devicetest {

// Binds the simulator's control exports to function-pointer members, so that tests call them like
// methods, and turns its log into vectors of strings. Load must succeed before a slot, Log or
// Calls is used, and it ends by resetting the simulator, so state set earlier does not carry over.
// After Unload the slots keep their old addresses and must not be called.
class VorlickDriver {
public:
  bool Load()
  {
    m_library = LoadLibrary(HARDWARE_LIBRARY_PATH);
    if (!m_library) return false;
    bool ok = true;
    auto bind = [&](auto& slot, const char* name) {
      // The slot arrives as a reference, and the cast needs the plain pointer type under it. A
      // missing name clears ok, but the remaining names are still tried.
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(m_library, name));
      ok = ok && slot;
    };
    bind(Reset, "Vorlick_Reset");
    bind(GetEyeModel, "Vorlick_GetEyeModel");
    bind(SetEyeModel, "Vorlick_SetEyeModel");
    bind(SetMotion, "Vorlick_SetMotion");
    bind(SetConnected, "Vorlick_SetConnected");
    bind(SetLaserSafety, "Vorlick_SetLaserSafety");
    bind(SetButton, "Vorlick_SetButton");
    bind(SetNoise, "Vorlick_SetNoise");
    bind(ScriptFault, "Vorlick_ScriptFault");
    bind(ClearFaults, "Vorlick_ClearFaults");
    bind(PokeDataFlash, "Vorlick_PokeDataFlash");
    bind(PeekDataFlash, "Vorlick_PeekDataFlash");
    bind(GetLogCount, "Vorlick_GetLogCount");
    bind(GetLogEntry, "Vorlick_GetLogEntry");
    bind(ClearLog, "Vorlick_ClearLog");
    bind(GetPowerMask, "Vorlick_GetPowerMask");
    bind(GetIllumination, "Vorlick_GetIllumination");
    // Short-circuiting keeps Reset from being called through a null slot when a name was not
    // found.
    return ok && Reset();
  }
  void Unload()
  {
    if (m_library) FreeLibrary(m_library);
    // The destructor calls Unload again; the null handle makes the second call do nothing.
    m_library = nullptr;
  }
  ~VorlickDriver() { Unload(); }

  // A contract function of the loaded library, for calls without a hardware object.
  template <class F>
  F Function(const char* name) const
  {
    return reinterpret_cast<F>(GetProcAddress(m_library, name));
  }

  std::vector<std::string> Log() const
  {
    std::vector<std::string> lines;
    const int n = GetLogCount();
    char text[512];
    for (int i = 0; i < n; ++i)
      if (GetLogEntry(i, text, sizeof(text))) lines.push_back(text);
    return lines;
  }
  // The log lines that start with a call's name.
  std::vector<std::string> Calls(const std::string& name) const
  {
    std::vector<std::string> lines;
    // The opening bracket is part of the match, so a longer name that begins the same is left out:
    // a search for Start does not return StartExamSequence lines. Logged names carry no Sarnel_
    // prefix.
    for (const std::string& line : Log())
      if (line.compare(0, name.size() + 1, name + "(") == 0) lines.push_back(line);
    return lines;
  }

  PFN_Vorlick_Reset Reset = nullptr;
  PFN_Vorlick_GetEyeModel GetEyeModel = nullptr;
  PFN_Vorlick_SetEyeModel SetEyeModel = nullptr;
  PFN_Vorlick_SetMotion SetMotion = nullptr;
  PFN_Vorlick_SetConnected SetConnected = nullptr;
  PFN_Vorlick_SetLaserSafety SetLaserSafety = nullptr;
  PFN_Vorlick_SetButton SetButton = nullptr;
  PFN_Vorlick_SetNoise SetNoise = nullptr;
  PFN_Vorlick_ScriptFault ScriptFault = nullptr;
  PFN_Vorlick_ClearFaults ClearFaults = nullptr;
  PFN_Vorlick_PokeDataFlash PokeDataFlash = nullptr;
  PFN_Vorlick_PeekDataFlash PeekDataFlash = nullptr;
  PFN_Vorlick_GetLogCount GetLogCount = nullptr;
  PFN_Vorlick_GetLogEntry GetLogEntry = nullptr;
  PFN_Vorlick_ClearLog ClearLog = nullptr;
  PFN_Vorlick_GetPowerMask GetPowerMask = nullptr;
  PFN_Vorlick_GetIllumination GetIllumination = nullptr;

private:
  HMODULE m_library = nullptr;
};

}  // namespace devicetest
