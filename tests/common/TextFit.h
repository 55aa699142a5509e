// Render tests watch every text drawn while they build their screens: a text that leaves its
// box is cut on the operator's screen, so each one found fails the test with its window and box.
// Screen tests also hold every text against the other texts, boxes and buttons of its window,
// and look for values shown as "-0".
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
struct AllowedTextOverlap {
  std::wstring windowClass, text, reason;
};
inline std::vector<AllowedTextOverlap>& AllowedTextOverlaps()
{
  static std::vector<AllowedTextOverlap> allowed;
  return allowed;
}

// A test program of screens says so once, by linking tests/common/ScreenTextCheckOn.cpp: every
// fixture of it that starts the text check then checks collisions and negative zeros too.
inline bool& ScreenTextCheckOn()
{
  static bool on = false;
  return on;
}

// From here on every drawn text is checked, from an empty record and with no cut allowed;
// collisions and negative zeros as well when asked (every screen fixture asks).
inline void StartTextFitCheck(bool collisions = ScreenTextCheckOn())
{
  AllowedTextCuts().clear();
  AllowedTextOverlaps().clear();
  korvane::ui::test::CheckTextFit(true);
  korvane::ui::test::CheckTextCollisions(collisions);
}
inline void StartScreenTextCheck() { StartTextFitCheck(true); }
// A cut the screen makes on purpose, for the rest of the test; the caller says why.
inline void AllowTextCut(const wchar_t* windowClass, const wchar_t* text) { AllowedTextCuts().push_back({windowClass, text}); }
// A text of windowClass drawn over another text or a box on purpose (either side of the pair),
// for the rest of the test; reason says why, and is required.
inline void AllowTextOverlap(const wchar_t* windowClass, const wchar_t* text, const wchar_t* reason)
{
  EXPECT_TRUE(reason && *reason) << "an allowed overlap names its reason";
  AllowedTextOverlaps().push_back({windowClass, text, reason ? reason : L""});
}
inline void StopTextFitCheck()
{
  korvane::ui::test::CheckTextFit(false);
  korvane::ui::test::CheckTextCollisions(false);
}

inline std::string DescribeTextFinding(const korvane::ui::test::TextFitFinding& f)
{
  using Kind = korvane::ui::test::TextFitFinding::Kind;
  auto box = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom);
  };
  const std::string where = WideToUtf8(std::wstring(f.windowClass.GetString()));
  const std::string text = "\"" + WideToUtf8(std::wstring(f.text.GetString())) + "\"";
  if (f.kind == Kind::NegativeZero) return where + " " + text + " shows a negative zero";
  if (f.kind == Kind::Lost) return "the text record was full: later texts went unchecked";
  if (f.kind == Kind::Collision) {
    const std::wstring over(f.over.GetString());
    const std::string other = !over.empty() && over[0] == L'[' ? WideToUtf8(over) : "\"" + WideToUtf8(over) + "\"";
    return where + " " + text + " at " + box(f.rect) + " lies over " + other + " at " + box(f.extent);
  }
  return where + " " + text + " box " + box(f.rect) + " drawn " + box(f.extent);
}

// Nothing drawn since the start (or the last call) left its box or showed "-0", and (when
// collisions are checked) no text on a window now lies over another; the record of cuts starts
// again empty, the texts on the windows stay as they are shown.
inline void ExpectTextsFit(const std::string& where = std::string())
{
  using Kind = korvane::ui::test::TextFitFinding::Kind;
  std::vector<korvane::ui::test::TextFitFinding> found = korvane::ui::test::TextFitFindings();
  korvane::ui::test::ClearTextFitFindings();
  for (auto& c : korvane::ui::test::TextCollisions()) found.push_back(std::move(c));
  std::erase_if(found, [](const korvane::ui::test::TextFitFinding& f) {
    if (f.kind == Kind::Cut)
      for (const AllowedTextCut& a : AllowedTextCuts())
        if (a.windowClass == f.windowClass.GetString() && a.text == f.text.GetString()) return true;
    if (f.kind == Kind::Collision)
      for (const AllowedTextOverlap& a : AllowedTextOverlaps())
        if (a.windowClass == f.windowClass.GetString() && (a.text == f.text.GetString() || a.text == f.over.GetString())) return true;
    return false;
  });
  std::string list;
  for (size_t k = 0; k < found.size() && k < 20; ++k) list += "\n  " + DescribeTextFinding(found[k]);
  EXPECT_TRUE(found.empty()) << found.size() << " text finding(s) in " << where << ":" << list;
}

}  // namespace korvane::test
