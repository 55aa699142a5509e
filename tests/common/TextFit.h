// Render tests watch every text drawn while they build their screens: a text that leaves its
// box is cut on the operator's screen, so each one found fails the test with its window and box.
#pragma once

#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::test {

struct AllowedTextCut {
  std::wstring windowClass, text;
};
inline std::vector<AllowedTextCut>& AllowedTextCuts()
{
  static std::vector<AllowedTextCut> allowed;
  return allowed;
}

// From here on every drawn text is checked, from an empty record and with no cut allowed.
inline void StartTextFitCheck()
{
  AllowedTextCuts().clear();
  korvane::ui::test::CheckTextFit(true);
}
// A cut the screen makes on purpose, for the rest of the test; the caller says why.
inline void AllowTextCut(const wchar_t* windowClass, const wchar_t* text) { AllowedTextCuts().push_back({windowClass, text}); }
inline void StopTextFitCheck() { korvane::ui::test::CheckTextFit(false); }

// Nothing drawn since the start (or the last call) left its box; the record starts again empty.
inline void ExpectTextsFit(const std::string& where = std::string())
{
  std::vector<korvane::ui::test::TextFitFinding> found = korvane::ui::test::TextFitFindings();
  korvane::ui::test::ClearTextFitFindings();
  std::erase_if(found, [](const korvane::ui::test::TextFitFinding& f) {
    for (const AllowedTextCut& a : AllowedTextCuts())
      if (a.windowClass == f.windowClass.GetString() && a.text == f.text.GetString()) return true;
    return false;
  });
  std::string list;
  for (size_t k = 0; k < found.size() && k < 20; ++k) {
    const auto& f = found[k];
    list += "\n  " + WideToUtf8(std::wstring(f.windowClass.GetString())) + " \"" + WideToUtf8(std::wstring(f.text.GetString())) +
            "\" box " + std::to_string(f.rect.left) + "," + std::to_string(f.rect.top) + "-" + std::to_string(f.rect.right) + "," +
            std::to_string(f.rect.bottom) + " drawn " + std::to_string(f.extent.left) + "," + std::to_string(f.extent.top) + "-" +
            std::to_string(f.extent.right) + "," + std::to_string(f.extent.bottom);
  }
  EXPECT_TRUE(found.empty()) << found.size() << " text(s) cut in " << where << ":" << list;
}

}  // namespace korvane::test
