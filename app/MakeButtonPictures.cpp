// Draws the main window's button pictures into a folder as RGBA PNG files named by their
// resource number: a round emblem with a sign and the command's name, in three sizes for the
// three screen classes. Run by hand after changing a design:
//   make_button_pictures app/resources
#include "display/MFont.h"
#include "display/MemWnd.h"
#include "platform/ui/Wnd.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A null label makes the emblem fill the picture; with a label, stacked decides whether the name
// goes below the emblem or to its right.
struct Picture {
  int id;
  int width, height;
  const wchar_t* sign;
  const wchar_t* label;
  COLORREF accent;
  bool stacked = false;  // the emblem above a one-word name (half-width buttons)
};

constexpr COLORREF kPatient = RGB(30, 90, 170), kExam = RGB(20, 130, 60), kDanger = RGB(190, 40, 30),
                   kTool = RGB(110, 80, 160), kFile = RGB(200, 120, 0);

// Full buttons: 136 × 50, 112 × 42, 72 × 34; half buttons: 62 × 50, 50 × 42, 32 × 30.
struct Command {
  // The order must match the rows of kFull and kHalf in main, which pairs ids[k] with size k;
  // swapping two ids would write a picture under the wrong size's number.
  int ids[3];  // screen classes 2, 1, 0
  const wchar_t* sign;
  const wchar_t* label;
  COLORREF accent;
  bool half;
};

const Command kCommands[] = {
  {{186, 185, 184}, L"+", L"New Patient", kPatient, false},
  {{162, 161, 160}, L"\u2192", L"Open", kPatient, false},
  {{189, 188, 187}, L"\u2261", L"Edit Patient", kPatient, false},
  {{192, 191, 190}, L"\u00d7", L"Delete Patients", kDanger, false},
  {{198, 197, 196}, L"\u2193", L"Import Patients", kFile, false},
  {{195, 194, 193}, L"\u2191", L"Export Patients", kFile, false},
  {{315, 314, 313}, L"X", L"Excel Export", kExam, false},
  {{204, 203, 202}, L"\u2261", L"Settings", kTool, false},
  {{207, 206, 205}, L"?", L"Test", kTool, false},
  {{210, 209, 208}, L"\u2190", L"Exit", kDanger, false},
  {{213, 212, 211}, L"+", L"New WF Exam", kExam, false},
  {{216, 215, 214}, L"+", L"New CT Exam", kExam, false},
  {{219, 218, 217}, L"+", L"New WF/CT Exam", kExam, false},
  {{222, 221, 220}, L"\u2261", L"Edit", kExam, true},
  {{225, 224, 223}, L"\u00d7", L"Delete Exams", kDanger, false},
  {{180, 179, 178}, L"\u2713", L"Accept Exam", kExam, false},
  {{183, 182, 181}, L"\u00d7", L"Reject Exam", kDanger, false},
  {{402, 401, 400}, L"\u21c4", L"Toggle", RGB(0, 150, 170), false},
  {{405, 404, 403}, L"\u21c4", L"Toggle", RGB(0, 150, 0), false},
  {{408, 407, 406}, L"\u21c4", L"Toggle", RGB(170, 150, 0), false},
  {{234, 233, 232}, L"L", L"Lumora", kTool, true},
  {{237, 236, 235}, L"\u2191", L"Order", kFile, true},
  {{231, 230, 229}, L"\u2191", L"Data", kFile, true},
  {{240, 239, 238}, L"\u2193", L"Save", kFile, true},
  {{243, 242, 241}, L"P", L"Print", kFile, true},
};

const Picture kSmall[] = {
  {299, 24, 24, L"\u00d7", nullptr, kDanger},  {300, 16, 16, L"\u00d7", nullptr, kDanger},
  {450, 24, 24, L"\u21bb", nullptr, kPatient}, {449, 20, 20, L"\u21bb", nullptr, kPatient},
  {456, 24, 24, L"D", nullptr, kTool},         {455, 18, 18, L"D", nullptr, kTool},
  {415, 22, 22, L"\u25b6", nullptr, kExam},    {414, 18, 18, L"\u25b6", nullptr, kExam},
  {413, 14, 14, L"\u25b6", nullptr, kExam},
};

// Most significant byte first, as PNG stores its integers: 136 becomes 00 00 00 88.
void Put32(std::vector<BYTE>& out, uint32_t v)
{
  for (int s = 24; s >= 0; s -= 8) out.push_back((BYTE)(v >> s));
}

// The length counts the data alone, while the checksum covers the kind and the data, so both are
// joined in body first. kind must have at least four characters; empty data is valid and gives
// length 0, as for IEND.
void Chunk(std::vector<BYTE>& out, const char* kind, const std::vector<BYTE>& data)
{
  Put32(out, (uint32_t)data.size());
  std::vector<BYTE> body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
}

// rgba must hold w * h * 4 bytes, top row first and without padding between rows. An existing file
// is overwritten, but a missing folder makes the open fail.
bool WritePng(const std::string& path, int w, int h, const std::vector<BYTE>& rgba)
{
  std::vector<BYTE> raw;
  for (int y = 0; y < h; ++y) {
    // PNG expects a filter type before each row; 0 means the bytes follow unfiltered. A picture
    // 136 wide thus has rows of 1 + 544 bytes.
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + (size_t)y * w * 4, rgba.begin() + (size_t)(y + 1) * w * 4);
  }
  // size goes into compress2 as the buffer's capacity and comes back as the packed length, hence
  // the resize afterwards.
  uLongf size = compressBound((uLong)raw.size());
  std::vector<BYTE> packed(size);
  if (compress2(packed.data(), &size, raw.data(), (uLong)raw.size(), 9) != Z_OK) return false;
  packed.resize(size);
  std::vector<BYTE> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<BYTE> header;
  Put32(header, (uint32_t)w);
  Put32(header, (uint32_t)h);
  // Eight bits a channel, colour type 6 (RGBA), standard compression and filtering, no
  // interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose stands first so that the file is closed even after a short write; its own result counts
  // because buffered bytes may only fail to reach the disk here.
  return std::fclose(f) == 0 && ok;
}

// Drawn on white; each pixel's opacity is its darkest channel's distance from white, and its
// colour what it must be to look so over white.
bool Draw(const Picture& p, const std::string& folder)
{
  CMDC dc;
  dc.Create(p.width, p.height);
  dc.FillSolidRect(0, 0, p.width, p.height, RGB(255, 255, 255));
  // The margin of 2 applies only to the unstacked forms: 136 × 50 gives 37 - 2 = 35, a 24 × 24
  // picture 22, but a stacked 62 × 50 gives 27.
  const int d = p.stacked ? p.height * 11 / 20 : std::min(p.height, p.label ? p.height * 3 / 4 : p.height) - 2;
  const int cx = p.label && !p.stacked ? d / 2 + 1 : p.width / 2, cy = p.stacked ? d / 2 + 1 : p.height / 2;
  dc.DrawCircle(cx, cy, d / 2, 1, p.accent, p.accent);
  CMFont signFont(std::max(8, d * 4 / 5), 700, L"DejaVu Sans");
  dc.DrawTextAligned(p.sign, CRect(cx - d / 2, cy - d / 2 - 1, cx + d / 2 + 1, cy + d / 2), &signFont, RGB(255, 255, 255), 1,
                     (COLORREF)-1);
  if (p.label && p.stacked) {
    CMFont font(std::max(8, p.height * 3 / 10), 700, L"Arial");
    dc.DrawTextAligned(p.label, CRect(0, d + 1, p.width, p.height), &font, RGB(25, 35, 60), 1, (COLORREF)-1);
  } else if (p.label) {
    const CRect text(d + 4, 0, p.width, p.height);
    // The name goes on one line when it fits, else on two broken at the space that keeps the
    // wider line narrowest; the font shrinks until that fits ("New WF/CT Exam" at the small sizes).
    const CString label = p.label;
    // Measures with the font selected in dc at the time, so it must be called before the old font
    // is put back.
    auto widthOf = [&dc](const CString& t) {
      CRect r(0, 0, 0, 0);
      dc.DrawText(t, &r, DT_SINGLELINE | DT_CALCRECT);
      return r.Width();
    };
    std::vector<CString> lines;
    std::unique_ptr<CMFont> font;
    for (int size = std::max(9, p.height * 2 / 5); size >= 8; --size) {
      font = std::make_unique<CMFont>(size, 700, L"Arial");
      CFont* old = dc.SelectObject(font.get());
      lines = {label};
      int widest = widthOf(label);
      // Further spaces are tried only while the best layout is still too wide, so the first break
      // that fits ends the search. A label without a space stays on one line.
      for (int space = label.Find(L' '); widest > text.Width() && space > 0; space = label.Find(L' ', space + 1)) {
        const CString first = label.Left(space), second = label.Mid(space + 1);
        const int w = std::max(widthOf(first), widthOf(second));
        // The first break replaces the single line unconditionally; a later one must be strictly
        // narrower, so a tie keeps the earlier.
        if (lines.size() == 1 || w < widest) {
          lines = {first, second};
          widest = w;
        }
      }
      // Deselected before the next round replaces, and so destroys, the font. If no size fits, the
      // loop ends with the size 8 layout, which is drawn as it is.
      dc.SelectObject(old);
      if (widest <= text.Width()) break;
    }
    const int n = (int)lines.size();
    for (int k = 0; k < n; ++k) {
      CRect band(text.left, p.height * k / n, text.right, p.height * (k + 1) / n);
      dc.DrawTextAligned(lines[k], band, font.get(), RGB(25, 35, 60), 0, (COLORREF)-1);
    }
  }
  std::vector<BYTE> rgba((size_t)p.width * p.height * 4);
  const int stride = dc.Stride();
  for (int y = 0; y < p.height; ++y) {
    // The bitmap's rows run bottom-up and are stride bytes apart, whereas the PNG wants the top
    // row first.
    const BYTE* row = dc.m_RGBData + (size_t)(p.height - 1 - y) * stride;
    for (int x = 0; x < p.width; ++x) {
      int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      int a = 255 - std::min({r, g, b});
      BYTE* o = &rgba[((size_t)y * p.width + x) * 4];
      // Solves c = 255 - (255 - o) * a / 255 for o. The accent (30, 90, 170) gives a = 225 and the
      // stored colour (0, 68, 159). White has a = 0, which would divide by zero; it becomes fully
      // transparent, and so does the inside of the white sign.
      auto un = [a](int c) { return a == 0 ? 0 : std::clamp(255 - (255 - c) * 255 / a, 0, 255); };
      o[0] = (BYTE)un(r);
      o[1] = (BYTE)un(g);
      o[2] = (BYTE)un(b);
      o[3] = (BYTE)a;
    }
  }
  return WritePng(folder + "/" + std::to_string(p.id) + ".png", p.width, p.height, rgba);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_button_pictures <folder>\n");
    return 2;
  }
  korvane::ui::EnsureApplication();
  const std::string folder = argv[1];
  static const int kFull[3][2] = {{136, 50}, {112, 42}, {72, 34}}, kHalf[3][2] = {{62, 50}, {50, 42}, {32, 30}};
  // A failed picture is counted and the rest are still drawn; the exit code is then 1, while 2
  // means wrong arguments.
  int failed = 0;
  for (const Command& c : kCommands)
    for (int k = 0; k < 3; ++k) {
      const int(&size)[2] = c.half ? kHalf[k] : kFull[k];
      failed += !Draw(Picture{c.ids[k], size[0], size[1], c.sign, c.label, c.accent, c.half}, folder);
    }
  for (const Picture& p : kSmall) failed += !Draw(p, folder);
  return failed ? 1 : 0;
}
