// The toolkit adopts the user's locale when it starts; numbers must keep the C form after that.
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

TEST(ToolkitLocale, NumbersKeepTheDecimalPointAfterTheToolkitStartsInACommaLocale)
{
  // Each test runs in a process of its own, so the toolkit starts here, under this locale.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  korvane::ui::EnsureApplication();
  unsetenv("LC_ALL");
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_EQ(std::string(text), "1.5");
  EXPECT_DOUBLE_EQ(std::atof("2.25"), 2.25);
}
