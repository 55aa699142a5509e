/*
 * Supplies the built-in band colours and moves one colour scale to and from a palette text file.
 * Loading splits the file into words, parses them into a local array and changes count and colors
 * only after the last check has passed. Saving writes the same layout, with colours as hexadecimal
 * words.
 */
#include "settings/ColorScale.h"

#include "platform/base/Assert.h"
#include "platform/base/File.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// COLORREF keeps blue in the high byte, so 0xFF0000 is blue and 0x0000FF is red.
const COLORREF kPalettes[2][kPaletteColors] = {
    {0xFF0000, 0xFF6F00, 0xFF9F00, 0xFFCF00, 0xFFFF00, 0xAFFF00, 0x6FFF00, 0x00FF00, 0x00FFAF,
     0x00FFDF, 0x00FFFF, 0x00CFFF, 0x009FFF, 0x006FFF, 0x0000FF},
    {0x7D0052, 0xC80082, 0xC8004B, 0xC80000, 0xC88000, 0xDCDC00, 0x6ED200, 0x00BE00, 0x00DCB4,
     0x00FFFF, 0x00D7FF, 0x0096F0, 0x0064E6, 0x0000DC, 0x0000AA},
};

// The whitespace-separated words of a palette file, as the stream reader sees them.
std::vector<std::string> SplitWords(const std::vector<BYTE>& bytes)
{
  std::vector<std::string> words;
  std::string word;
  for (BYTE b : bytes) {
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += (char)b;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A whole word as a number of the given base (0 = C's %i rules); false when any of it is not.
bool ParseWord(const std::string& word, int base, long long& value)
{
  if (word.empty()) return false;
  // strtoll reports overflow only through errno, so a stale value must be cleared first.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(word.c_str(), &end, base);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

COLORREF GetPaletteColor(int palette, int band)
{
  if (!ASSERT_CHECK(palette >= 0 && palette < 2 && band >= 0 && band < kPaletteColors)) return 0;
  return kPalettes[palette][band];
}

COLORREF GetOpacityRampColor(int band)
{
  if (!ASSERT_CHECK(band >= 0 && band < kOpacityRampColors)) return 0;
  // Red and green fall faster than blue: band 0 gives RGB(255, 255, 255), band 1 gives (229, 229,
  // 239) and band 10 gives (0, 0, 100).
  const int x = 255 - (int)std::floor(25.5 * band + 0.5);
  const int y = 255 - (int)std::floor(15.5 * band + 0.5);
  return RGB(x, x, y);
}

void CColorScale::LoadFromFile(const CString& path)
{
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return;
  const std::vector<std::string> words = SplitWords(bytes);
  long long n = 0;
  if (words.empty() || !ParseWord(words[0], 0, n)) return;
  // This bound also keeps the loop below inside read; words after the first 1 + n are ignored.
  if (n < kMinPaletteFileColors || n > kMaxScaleColors) return;
  // Read everything before storing anything, so a short or damaged file leaves the scale whole.
  if ((long long)words.size() < 1 + n) return;
  COLORREF read[kMaxScaleColors] = {};
  for (int i = 0; i < (int)n; ++i) {
    long long c = 0;
    if (!ParseWord(words[1 + i], 16, c) || c < 0 || c > 0xFFFFFFFFLL) return;
    read[i] = (COLORREF)c;
  }
  count = (int32_t)n;
  for (int i = 0; i < (int)n; ++i) colors[i] = read[i];
}

void CColorScale::SaveToFile(const CString& path) const
{
  // The clamp keeps the loop inside colors whatever count holds.
  const int n = count < 0 ? 0 : (count > kMaxScaleColors ? kMaxScaleColors : count);
  CStringA text;
  text.Format("%i\n", count);
  for (int i = 0; i < n; ++i) text.AppendFormat("%06x\n", colors[i]);
  WriteWholeFile(path, text.GetString(), (size_t)text.GetLength());
}
