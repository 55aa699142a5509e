// Linked into a test program of screens: every fixture of it that starts the text check also holds
// each text against the other texts, boxes and buttons of its window and looks for "-0".
#include "tests/common/TextFit.h"

namespace {
const bool kOn = (korvane::test::ScreenTextCheckOn() = true);
}
