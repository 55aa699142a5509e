// The whole process in a comma-decimal user locale for one test, as it is after a toolkit has
// adopted the user's settings; the C locale again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace korvane::test {

class CommaDecimalLocale {
public:
  CommaDecimalLocale()
  {
    const char* name = std::setlocale(LC_ALL, "de_DE.UTF-8");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Without the locale (tools/install-deps makes it) the tests would prove nothing.
    m_ok = name != nullptr && std::string(probe) == "1,5";
  }
  ~CommaDecimalLocale()
  {
    std::setlocale(LC_ALL, "C");
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
  bool Active() const { return m_ok; }

private:
  bool m_ok = false;
};

}  // namespace korvane::test
