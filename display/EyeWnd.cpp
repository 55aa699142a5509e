#include "display/EyeWnd.h"

#include "display/Btn.h"
#include "display/MFont.h"
#include "platform/ui/PictureBytes.h"
#include "display/TypeSize.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/AvxClones.h"
#include "foundation/Contrast.h"
#include "foundation/Helpers.h"
#include "platform/ui/Font.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

CEyeWndCursor g_EyeWndCursor{0.0, 0.0};

namespace {

constexpr double kNoValue = 1e9;
constexpr COLORREF kNone = (COLORREF)-1;
// The widest lines of that column.
const std::vector<CString> kKeratometryLeftLines = {L"Mid-Periphery (3 <= D <= 5 mm)", L"00.00 D (00.00 mm) @ 000°",
                                                    L"Delta 00.00 D @ 000°"};

bool In(int type, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); }
bool InRange(int type, int low, int high) { return type >= low && type <= high; }

bool HasImageLayer(int t) { return In(t, {1, 2, 5, 10, 11}) || InRange(t, 30, 35); }
bool HasMapLayer(int t) { return In(t, {5, 10, 11, 40, 46}) || InRange(t, 31, 35); }
bool HasDetectionLayer(int t) { return In(t, {1, 5, 10, 11}) || InRange(t, 30, 35); }

COLORREF Fg() { return g_Printing ? 0 : 0xFFFFFF; }
COLORREF Bg() { return g_Printing ? 0xFFFFFF : 0; }

// A 64-bit digest of what a picture layer is drawn from, fast enough to run over a map's values
// on every repaint: four lanes of multiply-rotate rounds, mixed at the end.
class Digest {
public:
  void Bytes(const void* data, size_t size)
  {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 32 <= size; i += 32) Block(b + i);
    if (i < size) {
      // The last bytes, padded with zeros: the size mixed in at the end tells the padding apart.
      unsigned char last[32] = {};
      std::memcpy(last, b + i, size - i);
      Block(last);
    }
    m_size += size;
  }
  template <class T>
  void Value(const T& value)
  {
    Bytes(&value, sizeof value);
  }
  uint64_t Result() const
  {
    uint64_t h = m_size;
    for (uint64_t lane : m_lane) h = Round(h, lane);
    h ^= h >> 33, h *= 0xFF51AFD7ED558CCDull, h ^= h >> 33, h *= 0xC4CEB9FE1A85EC53ull, h ^= h >> 33;
    return h ? h : 1;  // 0 stands for no layer
  }

private:
  void Block(const unsigned char* p)
  {
    for (int k = 0; k < 4; ++k) m_lane[k] = Round(m_lane[k], Load(p + 8 * k));
  }
  static uint64_t Load(const unsigned char* p)
  {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static uint64_t Round(uint64_t lane, uint64_t word)
  {
    lane += word * 0xC2B2AE3D27D4EB4Full;
    lane = lane << 31 | lane >> 33;
    return lane * 0x9E3779B185EBCA87ull;
  }
  uint64_t m_lane[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
  size_t m_size = 0;
};

// out[b] = (low[b] (256 - weight) + high[b] weight + 1/2) / 65536, in blocks the compiler turns into
// vector steps.
KORVANE_AVX_CLONES void MixRows(const int* __restrict low, const int* __restrict high, int weight, int count, BYTE* __restrict out)
{
  const int wl = 256 - weight;
  int b = 0;
  for (; b + 16 <= count; b += 16)
    for (int k = 0; k < 16; ++k) out[b + k] = (BYTE)((low[b + k] * wl + high[b + k] * weight + 32768) >> 16);
  for (; b < count; ++b) out[b] = (BYTE)((low[b] * wl + high[b] * weight + 32768) >> 16);
}

const int kMiddleUp[6] = {169, 170, 171, 253, 254, 255};
const int kMiddleDown[6] = {166, 167, 168, 250, 251, 252};
const int kStepUp[6] = {175, 176, 177, 259, 260, 261};
const int kStepDown[6] = {172, 173, 174, 256, 257, 258};
const int kOkulix[6] = {361, 362, 368, 369, 370, 371};

}  // namespace

bool EyeTypeHasGrid(int t) { return In(t, {1, 2, 5, 10, 11, 40, 46}) || InRange(t, 30, 35); }
bool EyeTypeHas3D(int t) { return In(t, {10, 11, 40, 46}) || InRange(t, 31, 35); }

CEyeWnd::CEyeWnd(const RECT& rect, CWnd* parent) : CDispWnd(rect, parent)
{
  for (int i = 0; i < 21; ++i) m_Colors[i] = 0;
  for (int i = 0; i < 15; ++i) {
    int g = i * 255 / 14;
    m_Colors[i] = RGB(g, g, g);
  }
  m_LabelsOverPicture = 1;
  m_LabelIndent = ColorBandWidth(m_w, m_h);
  m_k = m_h / 13000.0;
  m_FieldW = m_h > 0 ? (m_w - m_LabelIndent) * 13000.0 / m_h : 0.0;
  m_cx = m_LabelIndent + (m_w - m_LabelIndent) / 2.0;
  m_cy = m_h / 2.0;
}

CEyeWnd::~CEyeWnd()
{
  for (CBtn* b : {m_MiddleUpButton, m_MiddleDownButton, m_OkulixButton, m_StepDownButton, m_StepUpButton}) delete b;
  GivePictureBytes(std::move(m_ImageLayer.bits));
  GivePictureBytes(std::move(m_MapLayer.bits));
}

void CEyeWnd::CreateScaleMiddleButtons()
{
  const int H = m_h, s = ButtonSide(), c = m_LabelIndent, screen = GetSystemMetrics(SM_CXSCREEN);
  m_MiddleUpButton = MakeButton(IDC_MIDDLE_UP, CRect(c + 1, H - 2 * s - 2, c + s + 1, H - s - 2),
                                ButtonPictureId(kMiddleUp, m_SmallButtons, screen), L"Increase middle value");
  m_MiddleDownButton = MakeButton(IDC_MIDDLE_DOWN, CRect(c + s + 1, H - 2 * s - 2, c + 2 * s + 1, H - s - 2),
                                  ButtonPictureId(kMiddleDown, m_SmallButtons, screen), L"Decrease middle value");
}

void CEyeWnd::CreateScaleStepButtons()
{
  const int H = m_h, s = ButtonSide(), c = m_LabelIndent, screen = GetSystemMetrics(SM_CXSCREEN);
  m_StepUpButton = MakeButton(IDC_STEP_UP, CRect(c + 1, H - s - 2, c + s + 1, H - 2),
                              ButtonPictureId(kStepUp, m_SmallButtons, screen), L"Increase step size");
  m_StepDownButton = MakeButton(IDC_STEP_DOWN, CRect(c + s + 1, H - s - 2, c + 2 * s + 1, H - 2),
                                ButtonPictureId(kStepDown, m_SmallButtons, screen), L"Decrease step size");
}

void CEyeWnd::CreateOkulixButton()
{
  const int W = m_w, H = m_h, a = std::max(20, RoundToInt(W * 0.058));
  m_OkulixButton = MakeButton(IDC_OKULIX, CRect(W - a - 5, H - a - 5, W - 5, H - 5),
                              ButtonPictureId(kOkulix, m_SmallButtons, GetSystemMetrics(SM_CXSCREEN)), L"Okulix");
}

int CEyeWnd::ColorBandWidth(int width, int height)
{
  const int tenth = RoundToInt(width * 0.1);
  CMDC dc;
  if (!dc.Create(1, 1)) return tenth;
  CMFont font(LeastTypeHeight(), 400, L"Arial");
  CFont* old = dc.SelectObject(&font);
  // The widest label a bar shows, in its cell 2 pixels in from each side.
  const int least = dc.GetTextExtent(L"+00.00 ").cx + 4;
  dc.SelectObject(old);
  return std::max(tenth, std::min(least, width - height));
}

int CEyeWnd::ColorCount() const { return std::clamp(m_ColorCount, 1, 21); }

int CEyeWnd::ColorIndex(double v) const
{
  const int n = ColorCount();
  if (m_Step == 0.0 || !std::isfinite(m_Step)) return n / 2;
  double p = (v - (m_Middle - (n / 2) * m_Step)) / m_Step;
  if (!(p > -1.0)) return 0;
  if (!(p < n)) return n - 1;
  return std::clamp((int)std::floor(p + 0.5), 0, n - 1);
}

CString CEyeWnd::ScaleLabel(double value) const
{
  const wchar_t* format = nullptr;
  if (In(m_Type, {5, 11, 31, 32, 33, 46})) format = L"%.2f ";
  else if (In(m_Type, {10, 34, 35, 40})) format = L"%.1f ";
  if (!format) return CString();
  CString s;
  if (m_Type == 5 && !m_Zoned) {
    s.Format(L"%i%% ", RoundToInt(value * 100));
  } else if (m_Type == 5 || InRange(m_Type, 31, 33)) {
    s = FormatShown(format, value);
  } else {
    s.Format(format, std::fabs(value));
    CString zero;
    zero.Format(format, 0.0);
    // A value that reads as zero carries no sign.
    if (s != zero) s = (value < 0 ? L"-" : L"+") + s;
  }
  return s;
}

bool CEyeWnd::IsWF() const { return In(m_Type, {1, 2, 5, 10, 11}); }
bool CEyeWnd::IsCT() const { return InRange(m_Type, 30, 35); }

const CEyeImage* CEyeWnd::Image() const
{
  if (IsWF() && m_pWFExam) {
    if (m_Type == 2 && m_pWFExam->m_eyeImage2.HasPixels()) return &m_pWFExam->m_eyeImage2;
    return &m_pWFExam->m_eyeImage;
  }
  if (IsCT() && m_pCTExam) return &m_pCTExam->m_eyeImage;
  return nullptr;
}

void CEyeWnd::Centre(double& x, double& y) const
{
  x = y = 0.0;
  if (IsWF() && m_pWFExam) {
    x = m_pWFExam->m_scanCentreX;
    y = m_pWFExam->m_scanCentreY;
  } else if (IsCT() && m_pCTExam && m_pCTExam->m_eyeImage.m_vertexFound) {
    x = m_pCTExam->m_eyeImage.m_vertexX;
    y = m_pCTExam->m_eyeImage.m_vertexY;
  }
}

const CEyeImage* CEyeWnd::MarkImage(CEyeImage& colour) const
{
  if (!IsCT() || !m_pCTExam || !m_pCTExam->m_colorImage.HasPixels()) return Image();
  colour = m_pCTExam->m_colorImage;
  colour.CopyGeometryFrom(m_pCTExam->m_eyeImage);
  return &colour;
}

CEyeImage* CEyeWnd::MarkImage(CEyeImage& colour)
{
  // Image() only hands out the exam's own images, which this window may mend.
  return const_cast<CEyeImage*>(std::as_const(*this).MarkImage(colour));
}

EyeMapping CEyeWnd::Mapping() const
{
  EyeMapping m{m_cx, m_cy, m_k, m_k, 1.0, 0.0, 0.0};
  Centre(m.ox, m.oy);
  return m;
}

EyeMapping CEyeWnd::MarkMapping(const CEyeImage& marks) const
{
  EyeMapping m = Mapping();
  // The eye sits elsewhere in the colour picture: its marks are measured from its own vertex.
  if (IsCT() && m_pCTExam && &marks != &m_pCTExam->m_eyeImage) {
    m.ox = marks.m_vertexFound ? marks.m_vertexX : 0.0;
    m.oy = marks.m_vertexFound ? marks.m_vertexY : 0.0;
  }
  return m;
}

POINT CEyeWnd::ToScreen(double x, double y) const { return {RoundToInt(m_cx + m_k * x), RoundToInt(m_cy - m_k * y)}; }

POINT CEyeWnd::ImageToScreen(double x, double y) const
{
  double ox, oy;
  Centre(ox, oy);
  return ToScreen(x - ox, y - oy);
}

void CEyeWnd::RepaintMemDC()
{
  if (m_Is3D) {
    ClearBackground();
    if (EyeTypeHas3D(m_Type)) Draw3D();
  } else {
    DrawImageAndMap();
    DrawPupil();
    DrawRings();
    DrawMapNumbers();
    DrawScanPoints();
    DrawRulers();
    DrawDisk();
    DrawLimbus();
    DrawGrid();
    DrawVertex();
    DrawLensDots();
    DrawKeratometry();
    DrawSimKAxes();
    DrawAstigmatismAxes();
    DrawCircles();
    DrawNasalTemporal();
  }
  DrawColorBar();
  DrawLabels();
  if (!m_Is3D) {
    SaveBits();
    DrawCurrentScanPoint();
    if (m_Type != 1) DrawCursor();
  }
  DrawFrame();
}

void CEyeWnd::DrawImageAndMap()
{
  const uint64_t imageKey = ImageLayerKey(), mapKey = MapLayerKey(imageKey);
  if (!Restore(m_MapLayer, mapKey)) {
    if (!Restore(m_ImageLayer, imageKey)) {
      ClearBackground();
      m_ImageLayer.photo = DrawEyeImage();
      m_ImageLayer.map = CRect();
      Keep(m_ImageLayer, imageKey);
    }
    m_MapLayer.photo = m_ImageLayer.photo;
    m_MapLayer.map = DrawColorMap();
    Keep(m_MapLayer, mapKey);
  }
  // The photograph and the map are light and dark all over: the labels drawn on them from here
  // on need their ring to read.
  const KeptLayer& shown = mapKey ? m_MapLayer : m_ImageLayer;
  if (imageKey) m_MemDC.NotePhotograph(shown.photo, L"photograph");
  if (mapKey) m_MemDC.NotePhotograph(shown.map, L"map", true);
}

uint64_t CEyeWnd::ImageLayerKey() const
{
  if (!m_ShowImage || !HasImageLayer(m_Type) || m_k <= 0) return 0;
  const CEyeImage* image = Image();
  if (!image || !image->CanSample()) return 0;
  double ox, oy;
  Centre(ox, oy);
  Digest d;
  d.Value(g_Printing);
  for (double v : {(double)m_w, (double)m_h, (double)m_LabelIndent, m_k, m_cx, m_cy, ox, oy, image->m_fovW, image->m_fovH})
    d.Value(v);
  for (int v : {image->m_width, image->m_height, image->m_pixels.rows, image->m_pixels.cols}) d.Value(v);
  d.Bytes(image->m_pixels.data, (size_t)image->m_pixels.rows * image->m_pixels.cols);
  return d.Result();
}

int CEyeWnd::MapAlpha() const
{
  bool imageShown = false;
  if (m_BlendMap && m_ShowImage) {
    if (In(m_Type, {5, 10, 11}) && m_pWFExam) imageShown = m_pWFExam->m_eyeImage.HasPixels();
    if (InRange(m_Type, 31, 35) && m_pCTExam) imageShown = m_pCTExam->m_eyeImage.HasPixels();
  }
  return imageShown ? 128 : 255;
}

uint64_t CEyeWnd::MapLayerKey(uint64_t below) const
{
  if (!m_ShowMap || !HasMapLayer(m_Type) || !m_Map.m_values.data) return 0;
  Digest d;
  d.Value(below);
  d.Value(g_Printing);
  const int count = ColorCount();
  for (int v : {m_w, m_h, m_LabelIndent, RoundToInt(m_cx), RoundToInt(m_cy), MapAlpha(), count, m_Map.m_n,
                m_Map.m_values.rows, m_Map.m_values.cols})
    d.Value(v);
  d.Value(m_Middle);
  d.Value(m_Step);
  d.Bytes(m_Colors, count * sizeof m_Colors[0]);
  d.Bytes(m_Map.m_values.data, (size_t)m_Map.m_values.rows * m_Map.m_values.cols * sizeof(double));
  return d.Result();
}

bool CEyeWnd::Restore(const KeptLayer& layer, uint64_t key)
{
  const size_t size = (size_t)m_h * m_MemDC.Stride();
  if (!key || layer.key != key || layer.bits.size() != size || !m_MemDC.m_RGBData) return false;
  // The kept picture goes over all of this one, as the fill it began with did.
  ClearBackground();
  std::memcpy(m_MemDC.m_RGBData, layer.bits.data(), size);
  return true;
}

void CEyeWnd::Keep(KeptLayer& layer, uint64_t key)
{
  layer.key = 0;
  if (!key || !m_MemDC.m_RGBData) {
    std::vector<BYTE>().swap(layer.bits);
    return;
  }
  try {
    const size_t size = (size_t)m_h * m_MemDC.Stride();
    if (layer.bits.capacity() < size) layer.bits = TakePictureBytes(size);
    layer.bits.assign(m_MemDC.m_RGBData, m_MemDC.m_RGBData + size);
    layer.key = key;
  } catch (const std::bad_alloc&) {
    // Without room to keep it the layer is drawn again next time.
    std::vector<BYTE>().swap(layer.bits);
  }
}

CRect CEyeWnd::DrawEyeImage()
{
  if (!m_ShowImage || !HasImageLayer(m_Type)) return CRect();
  const CEyeImage* image = Image();
  if (!image || !image->CanSample() || !m_MemDC.m_RGBData || m_k <= 0) return CRect();
  double ox, oy;
  Centre(ox, oy);
  // The bilinear sampling of CEyeImage::SampleRgb, with the picture position of every column and
  // of every row worked out once rather than per pixel, and weights in 256ths.
  struct Axis {
    int index;  // -1: outside the picture
    int weight;  // of the next pixel, in 256ths
  };
  auto axis = [](double t, int size) -> Axis {
    if (!(t > -1.0 && t < size - 1.0)) return {-1, 0};
    const int i = (int)t;
    return {i, std::clamp((int)std::lround((t - i) * 256), 0, 256)};
  };
  // The columns that fall on the picture: one run, as the picture position grows with the column.
  struct Column {
    int from;  // offset of the left source pixel's first channel in a picture row
    int weight;
  };
  std::vector<Column> columns;
  columns.reserve(std::max(0, m_w - m_LabelIndent));
  int firstColumn = -1;
  for (int j = m_LabelIndent; j < m_w; ++j) {
    const Axis u = axis(((j - m_cx) / m_k + ox) / image->m_fovW * image->m_width + 0.5 * image->m_width, image->m_width);
    if (u.index < 0) {
      if (firstColumn >= 0) break;
      continue;
    }
    if (firstColumn < 0) firstColumn = j;
    columns.push_back({3 * u.index, u.weight});
  }
  if (columns.empty()) return CRect();
  // The weighted sum of the four neighbours is exact in integers, so a picture row may be blended
  // across first, once for every window row it serves, and the window row then only mixes two
  // such rows. The last two blended rows are held by the parity of their picture row.
  const int span = 3 * (int)columns.size();
  std::vector<int> across[2] = {std::vector<int>(span), std::vector<int>(span)};
  int acrossRow[2] = {-1, -1};
  const int cols = image->m_pixels.cols;
  auto blendedAcross = [&](int r) -> const int* {
    std::vector<int>& held = across[r & 1];
    if (acrossRow[r & 1] != r) {
      const unsigned char* source = image->m_pixels.data + (size_t)r * cols;
      int* to = held.data();
      for (const Column& c : columns) {
        const unsigned char* s = source + c.from;
        const int w = c.weight, wl = 256 - w;
        to[0] = s[0] * wl + s[3] * w, to[1] = s[1] * wl + s[4] * w, to[2] = s[2] * wl + s[5] * w;
        to += 3;
      }
      acrossRow[r & 1] = r;
    }
    return held.data();
  };
  const int stride = m_MemDC.Stride();
  int firstRow = -1, lastRow = -1;
  for (int i = 0; i < m_h; ++i) {
    const Axis v = axis(((m_cy - i) / m_k + oy) / image->m_fovH * image->m_height + 0.5 * image->m_height, image->m_height);
    if (v.index < 0) continue;
    if (firstRow < 0) firstRow = i;
    lastRow = i;
    const int* low = blendedAcross(v.index);
    const int* high = blendedAcross(v.index + 1);
    MixRows(low, high, v.weight, span, m_MemDC.m_RGBData + (size_t)(m_h - 1 - i) * stride + 3 * (size_t)firstColumn);
  }
  if (firstRow < 0) return CRect();
  return CRect(firstColumn, firstRow, firstColumn + (int)columns.size(), lastRow + 1);
}

CRect CEyeWnd::DrawColorMap()
{
  if (!m_ShowMap || !HasMapLayer(m_Type) || !m_Map.m_values.data) return CRect();
  const int alpha = MapAlpha(), keep = 255 - alpha;
  const int n = m_Map.m_n, x0 = RoundToInt(m_cx), y0 = RoundToInt(m_cy);
  const int cols = m_Map.m_values.cols, stride = m_MemDC.Stride();
  BYTE* bits = m_MemDC.m_RGBData;
  if (!bits) return CRect();
  // ColorIndex with its constants taken out of the loop.
  const int count = ColorCount();
  const bool flat = m_Step == 0.0 || !std::isfinite(m_Step);
  const double low = m_Middle - (count / 2) * m_Step, inverse = flat ? 0.0 : 1.0 / m_Step, top = count - 0.5;
  // Every colour in picture byte order, and the blend of each of its bytes with every byte below.
  BYTE bytes[21][3];
  BYTE blend[21][3][256];
  for (int c = 0; c < count; ++c) {
    const COLORREF rgb = m_Colors[c];
    bytes[c][0] = GetBValue(rgb), bytes[c][1] = GetGValue(rgb), bytes[c][2] = GetRValue(rgb);
    if (alpha != 255)
      for (int b = 0; b < 3; ++b)
        for (int below = 0; below < 256; ++below) blend[c][b][below] = (BYTE)((bytes[c][b] * alpha + below * keep) / 255);
  }
  // The map columns that land inside the picture right of the colour bar.
  const int jLow = std::max(-n, m_LabelIndent - x0), jHigh = std::min({n, m_w - 1 - x0, cols - 1 - n});
  for (int i = -n; i <= n; ++i) {
    const int row = i + n;
    if (row >= m_Map.m_values.rows) break;
    const int y = y0 - i;
    if (y < 0 || y >= m_h) continue;
    const double* values = m_Map.m_values.data + (size_t)row * cols + n;
    BYTE* line = bits + (size_t)(m_h - 1 - y) * stride + 3 * (ptrdiff_t)x0;
    for (int j = jLow; j <= jHigh; ++j) {
      const double v = values[j];
      if (v == kNoValue) continue;
      int index = count / 2;
      // Below the first step (or not a number) the first colour, beyond the last the last.
      if (!flat) index = (int)std::min(top, std::max(0.0, (v - low) * inverse + 0.5));
      BYTE* px = line + 3 * (ptrdiff_t)j;
      if (alpha == 255) {
        px[0] = bytes[index][0], px[1] = bytes[index][1], px[2] = bytes[index][2];
      } else {
        const BYTE(&mix)[3][256] = blend[index];
        px[0] = mix[0][px[0]], px[1] = mix[1][px[1]], px[2] = mix[2][px[2]];
      }
    }
  }
  // The disc of the map's radius round its centre.
  return CRect(x0 - n, y0 - n, x0 + n + 1, y0 + n + 1);
}

void CEyeWnd::DrawPupil()
{
  if (!m_ShowPupil || !HasDetectionLayer(m_Type)) return;
  const CEyeImage* im = Image();
  if (im && im->m_pupilFound) DrawFeatureOutline(m_MemDC, Mapping(), im->m_pupilX, im->m_pupilY, im->m_pupilR, 3, RGB(0, 255, 0));
}

void CEyeWnd::DrawLimbus()
{
  if (!m_ShowLimbus || !HasDetectionLayer(m_Type)) return;
  const CEyeImage* im = Image();
  if (im && im->m_limbusFound) DrawFeatureOutline(m_MemDC, Mapping(), im->m_limbusX, im->m_limbusY, im->m_limbusR, 3, RGB(0, 0, 255));
}

void CEyeWnd::DrawRings()
{
  if (!m_ShowRings || m_Type != 30 || !m_pCTExam) return;
  const CEyeImage& im = m_pCTExam->m_eyeImage;
  if (!im.m_ringsFound) return;
  POINT c = ToScreen(0, 0);
  m_MemDC.DrawLine(c.x - 5, c.y, c.x + 6, c.y, 1, 0x0000FF);
  m_MemDC.DrawLine(c.x, c.y - 5, c.x, c.y + 6, 1, 0x0000FF);
  for (int r = 0; r < std::min(im.m_ringCount, EYE_MAX_RINGS); ++r) {
    COLORREF color = r % 2 == 0 ? RGB(255, 0, 0) : RGB(255, 255, 0);
    for (int d = 0; d < 360; ++d) {
      int e = (d + 1) % 360;
      double a = im.m_rings[r][d], b = im.m_rings[r][e];
      if (a == EYE_UNSET || b == EYE_UNSET) continue;
      POINT p = ToScreen(a * std::cos(d * M_PI / 180), a * std::sin(d * M_PI / 180));
      POINT q = ToScreen(b * std::cos(e * M_PI / 180), b * std::sin(e * M_PI / 180));
      m_MemDC.DrawLine(p.x, p.y, q.x, q.y, 1, color);
    }
  }
}

void CEyeWnd::DrawMapNumbers()
{
  if (!m_ShowNumbers || !HasMapLayer(m_Type) || m_Type == 5 || !m_Map.m_values.data) return;
  static const int kSmall[6] = {360, 90, 30, 30, 15, 15};
  static const int kLarge[6] = {360, 45, 30, 15, 15, 15};
  const int* steps = m_SmallButtons ? kSmall : kLarge;
  CMFont font(RoundToInt(m_h * 0.033), 400, L"Arial");
  for (int ring = 0; ring <= 5; ++ring) {
    const double r = ring * 1000.0;
    if (r > m_Map.m_r) break;
    for (int a = 0; a < 360; a += steps[ring]) {
      double t = a * M_PI / 180;
      double v = m_Map.Get(RoundToInt(m_k * r * std::sin(t)), RoundToInt(m_k * r * std::cos(t)));
      if (v == kNoValue) continue;
      POINT p = ToScreen(r * std::cos(t), r * std::sin(t));
      CString s;
      s = FormatShown(L"%.2f", v);
      m_MemDC.DrawOutlinedTextAligned(s, CRect(p.x - 100, p.y - 100, p.x + 100, p.y + 100), &font,
                                      m_ShowMap ? 0 : ValueColor(v), 1);
    }
  }
}

void CEyeWnd::DrawScanPoints()
{
  if (!m_ShowScanPoints || m_Type != 1 || !m_pWFExam) return;
  static const COLORREF kRing[7] = {0xFF00FF, 0x0000FF, 0x008FFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000};
  int ring = -1;
  double last = -1e30;
  for (auto* node = m_pWFExam->m_points.head; node; node = node->next) {
    const CScanPoint& sp = node->item;
    if (sp.m_shot != m_pWFExam->m_currentShot) continue;
    if (std::fabs(sp.m_r - last) > 0.001) {
      ++ring;
      last = sp.m_r;
    }
    COLORREF c = sp.m_rejected ? Fg() : kRing[ring % 7];
    POINT p = ToScreen(sp.m_r * std::cos(sp.m_angle), sp.m_r * std::sin(sp.m_angle));
    m_MemDC.DrawCircle(p.x, p.y, 2, 1, c, c);
  }
}

void CEyeWnd::DrawCurrentScanPoint()
{
  if (!m_ShowScanPoints || m_Type != 1 || !m_pWFExam) return;
  const CScanPoint* sp = m_pWFExam->m_points.GetAt(m_pWFExam->m_currentPoint);
  if (!sp) return;
  POINT p = ToScreen(sp->m_r * std::cos(sp->m_angle), sp->m_r * std::sin(sp->m_angle));
  m_MemDC.DrawCircle(p.x, p.y, 3, 1, Fg(), kNone);
  m_MemDC.DrawCircle(p.x, p.y, 4, 1, Bg(), kNone);
  m_MemDC.DrawCircle(p.x, p.y, 5, 1, Fg(), kNone);
}

void CEyeWnd::DrawRulers()
{
  if (!HasDetectionLayer(m_Type)) return;
  CEyeImage colour;
  const CEyeImage* im = MarkImage(colour);
  if (!im) return;
  if (m_ShowRadialRuler) DrawRadialRuler(m_MemDC, MarkMapping(*im), *im);
  if (m_ShowLinearRuler) DrawLinearRuler(m_MemDC, MarkMapping(*im), *im);
}

void CEyeWnd::DrawDisk()
{
  if (!m_ShowDisk || !HasDetectionLayer(m_Type)) return;
  CEyeImage colour;
  if (m_Zoned) {
    if (CEyeImage* image = MarkImage(colour))
      DrawDiskAndGaps(m_MemDC, MarkMapping(*image), *image, DiskStyle{1, 20, m_LabelIndent, RoundToInt(m_h * 0.02)});
    return;
  }
  const CEyeImage* im = MarkImage(colour);
  if (!im || !im->m_diskSet || im->m_diskR <= 0) return;
  const double inner = std::max(0.0, im->m_diskInnerR), outer = im->m_diskR;
  const EyeMapping at = MarkMapping(*im);
  POINT c = at.At(im->m_diskX, im->m_diskY);
  const double ri = inner * m_k, ro = outer * m_k;
  BYTE* bits = m_MemDC.m_RGBData;
  if (bits) {
    const int stride = m_MemDC.Stride();
    for (int y = std::max(0, (int)(c.y - ro - 1)); y <= std::min(m_h - 1, (int)(c.y + ro + 1)); ++y)
      for (int x = std::max(m_LabelIndent, (int)(c.x - ro - 1)); x <= std::min(m_w - 1, (int)(c.x + ro + 1)); ++x) {
        double d = std::hypot(x - c.x, y - c.y);
        if (d < ri || d > ro) continue;
        BYTE* px = bits + (size_t)(m_h - 1 - y) * stride + 3 * (size_t)x;
        double lum = 0.59 * px[1] + 0.3 * px[2] + 0.11 * px[0];
        int tr = lum <= 200 ? 250 : 220, tg = tr, tb = lum <= 200 ? 200 : 170;
        px[2] = (BYTE)((tr * 128 + px[2] * 127) / 255);
        px[1] = (BYTE)((tg * 128 + px[1] * 127) / 255);
        px[0] = (BYTE)((tb * 128 + px[0] * 127) / 255);
      }
  }
  // Dashed edges: of every ten degrees six black and four white.
  for (double r : {ri, ro}) {
    if (r <= 0) continue;
    for (int d = 0; d < 360; ++d) {
      COLORREF col = d % 10 < 6 ? 0 : 0xFFFFFF;
      double a = d * M_PI / 180, b = (d + 1) * M_PI / 180;
      m_MemDC.DrawLine(RoundToInt(c.x + r * std::cos(a)), RoundToInt(c.y - r * std::sin(a)),
                       RoundToInt(c.x + r * std::cos(b)), RoundToInt(c.y - r * std::sin(b)), 1, col);
    }
  }
  m_MemDC.DrawLine(c.x - 5, c.y, c.x + 6, c.y, 1, 0xFFFFFF);
  m_MemDC.DrawLine(c.x, c.y - 5, c.x, c.y + 6, 1, 0xFFFFFF);
  if (!im->m_limbusFound) return;
  POINT lc = at.At(im->m_limbusX, im->m_limbusY);
  int lr = RoundToInt(im->m_limbusMeanR * m_k);
  m_MemDC.DrawEllipse(lc.x, lc.y, lr, lr, 3, 0x808080, kNone);
  // The gaps from the disk edge to the limbus along the disk's axes: right, top, left, bottom.
  const int f = std::max(RoundToInt(m_h * 0.02), LeastTypeHeight());
  CMFont font(f, 400, L"Arial");
  for (int q = 0; q < 4; ++q) {
    const int deg = q * 90;
    const double a = deg * M_PI / 180;
    double lx = im->m_limbusX + im->m_limbusR[deg] * std::cos(a), ly = im->m_limbusY + im->m_limbusR[deg] * std::sin(a);
    if (im->m_limbusR[deg] == EYE_UNSET) continue;
    double gap = std::hypot(lx - im->m_diskX, ly - im->m_diskY) - outer;
    if (gap <= 0) continue;
    POINT lp = at.At(lx, ly);
    m_MemDC.DrawRect(CRect(lp.x - 2, lp.y - 2, lp.x + 3, lp.y + 3), 0, 0xFFFFFF);
    CString s;
    s = FormatShown(L"%.3fmm", gap / 1000.0);
    double mid = outer + gap / 2;
    POINT mp = at.At(im->m_diskX + mid * std::cos(a), im->m_diskY + mid * std::sin(a));
    if (q % 2 == 0)
      m_MemDC.DrawOutlinedTextAligned(s, CRect(mp.x - 200, c.y + 10, mp.x + 200, c.y + 20), &font, 0, 1);
    else
      m_MemDC.DrawOutlinedRotatedText(s, c.x + 15, mp.y, 90, f, 300, L"Arial", 0);
  }
}

void CEyeWnd::DrawGrid()
{
  m_StackForLabels = false;
  if (!EyeTypeHasGrid(m_Type)) return;
  const COLORREF grid = g_Printing ? 0xC0C0C0 : 0x404040, text = Fg();
  const POINT c = ToScreen(0, 0);
  const double zone = m_ZoneRadius, zoom = m_ZoneZoom;
  m_MemDC.DrawEllipse(c.x, c.y, RoundToInt(zone * m_k), RoundToInt(zone * m_k), 1, grid, kNone);
  for (double d = -zone; d < zone + 1; d += 1000) {
    double half = std::sqrt(std::max(0.0, zone * zone - d * d));
    POINT a = ToScreen(d, half), b = ToScreen(d, -half);
    m_MemDC.DrawDottedVLine(a.x, a.y, b.y, grid);
    POINT l = ToScreen(-half, d), r = ToScreen(half, d);
    m_MemDC.DrawDottedHLine(l.x, r.x, l.y, grid);
  }
  // Tick and label offsets are screen distances: they stay put whatever the zone.
  const int penBase = m_Zoned ? m_h : m_w;
  for (int a = 0; a < 360; a += 5) {
    const bool major = a % 15 == 0;
    const double inner = zone + 100 / zoom, outer = zone + (major ? 400 : 250) / zoom;
    POINT p = ToScreen(inner * g_CosDeg[a], inner * g_SinDeg[a]), q = ToScreen(outer * g_CosDeg[a], outer * g_SinDeg[a]);
    m_MemDC.DrawLine(p.x, p.y, q.x, q.y, std::max(1, RoundToInt(penBase * (major ? 0.006 : 0.003))), text);
  }
  const int f = std::max(RoundToInt(m_h * 0.045), LeastTypeHeight());
  const double labelAt = zone + 900 / zoom;
  CMFont font(f, 400, L"Arial");
  // A corner of the cell too small for its lower-left lines or its buttons beside the rim: the
  // degree label they would cover gives way (its neighbours tell the angle).
  std::vector<CRect> lines = BottomLeftLines();
  lines.insert(lines.end(), m_ButtonRects.begin(), m_ButtonRects.end());
  struct Label {
    CString text;
    POINT at;
    int turn;
    CRect box;
    std::vector<CRect> letters;  // where its letters lie: what the caption and the side words keep clear of
  };
  // Rows of half a label's height: an oblique label keeps that much blank from a caption line.
  const int letterRow = std::max(2, f / 2);
  std::vector<Label> labels;
  for (int a = 0; a < 360; a += 30) {
    if (!m_Zoned && a == 90 && (m_NoTopAngleLabel == 1 || (m_Type == 5 && m_TypeLines[0] == L"TOTAL EYE - Opacity Map")))
      continue;
    POINT p = ToScreen(labelAt * g_CosDeg[a], labelAt * g_SinDeg[a]);
    CString s;
    s.Format(L" %i°", a);
    const int turn = a == 90 && !m_Zoned ? 0 : a - 90;
    // On a narrow map the side labels reach the colour bar or the edge, on a low one the top and
    // bottom labels the edge: they stay on the field.
    CRect box = RotatedTextBox(m_MemDC, s, p, turn, font);
    const int dx = box.left <= m_LabelIndent ? m_LabelIndent + 1 - box.left : box.right >= m_w ? m_w - 1 - box.right : 0;
    const int dy = box.top < 1 ? 1 - box.top : box.bottom > m_h - 1 ? m_h - 1 - box.bottom : 0;
    p.x += dx, p.y += dy;
    box.OffsetRect(dx, dy);
    if (std::any_of(lines.begin(), lines.end(), [&](const CRect& l) { return CRect().IntersectRect(l, box); })) continue;
    labels.push_back({s, p, turn, box, RotatedTextRows(m_MemDC, s, p, turn, font, letterRow)});
  }
  // The caption gives way to the angles: type lines on one row that would cover a label stand
  // one under the other when that keeps more labels; a label the caption covers even so goes.
  const auto covered = [&](const Label& l, const std::vector<CRect>& caption) {
    return std::any_of(l.letters.begin(), l.letters.end(), [&](const CRect& r) {
      return std::any_of(caption.begin(), caption.end(), [&](CRect c) {
        c.right += CaptionGap(r, LeastTypeHeight());
        return CRect().IntersectRect(c, r) != 0;
      });
    });
  };
  const std::vector<CRect> oneRow = CaptionLines(m_StackTypeLines != 0), stacked = CaptionLines(true);
  int lostOneRow = 0, lostStacked = 0;
  for (const Label& l : labels) lostOneRow += covered(l, oneRow), lostStacked += covered(l, stacked);
  m_StackForLabels = !m_StackTypeLines && m_Title[0].IsEmpty() && lostStacked < lostOneRow;
  const std::vector<CRect>& caption = m_StackForLabels ? stacked : oneRow;
  std::erase_if(labels, [&](const Label& l) { return covered(l, caption); });
  // A side word with no stretch of its column left beside the labels there and the buttons
  // would leave the map reading one word twice over with its neighbour: the label nearest the
  // word's middle gives way until it fits (the labels round it tell the angle). A map too low
  // for the word even so keeps its labels.
  for (const SideWord& w : SideWords()) {
    std::vector<Label> kept = labels;
    for (;;) {
      std::vector<CRect> keepOut = m_LabelLetters;
      for (const auto& l : kept) keepOut.insert(keepOut.end(), l.letters.begin(), l.letters.end());
      int size = 0, at = 0;
      if (PlaceSideWord(w, keepOut, &size, &at)) {
        labels = kept;
        break;
      }
      auto nearest = kept.end();
      for (auto l = kept.begin(); l != kept.end(); ++l)
        if (l->box.left - f / 2 < w.x && l->box.right + f / 2 > w.x &&
            (nearest == kept.end() || std::abs(l->box.CenterPoint().y - m_cy) < std::abs(nearest->box.CenterPoint().y - m_cy)))
          nearest = l;
      if (nearest == kept.end()) break;
      kept.erase(nearest);
    }
  }
  for (const auto& l : labels) {
    m_MemDC.DrawOutlinedRotatedText(l.text, l.at.x, l.at.y, l.turn, f, 400, L"Arial", text);
    // The type lines and the value blocks share their rows with the labels and end before them.
    m_LabelKeepOut.push_back(l.box);
    m_LabelLetters.insert(m_LabelLetters.end(), l.letters.begin(), l.letters.end());
  }
}

void CEyeWnd::DrawVertex()
{
  if (!m_ShowVertex || !In(m_Type, {1, 5, 10, 11}) || !m_pWFExam) return;
  const CEyeImage& im = m_pWFExam->m_eyeImage;
  DrawVertexCross(m_MemDC, Mapping(), im);
}

void CEyeWnd::DrawLensDots()
{
  if (!m_ShowLensDots || m_Type != 1 || !m_pWFExam) return;
  const CEyeImage& im = m_pWFExam->m_eyeImage;
  if (!im.m_lensDotsFound) return;
  POINT d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = ImageToScreen(im.m_lensDotX[i], im.m_lensDotY[i]);
    m_MemDC.DrawCircle(d[i].x, d[i].y, 3, 1, 0x00FFFF, 0x00FFFF);
  }
  m_MemDC.DrawLine(d[0].x, d[0].y, d[2].x, d[2].y, 1, 0x00FFFF);
  POINT m = ImageToScreen((im.m_lensDotX[0] + im.m_lensDotX[2]) / 2, (im.m_lensDotY[0] + im.m_lensDotY[2]) / 2);
  m_MemDC.DrawLine(m.x, m.y, d[1].x, d[1].y, 1, 0x00FFFF);
}

void CEyeWnd::DrawKeratometry()
{
  const bool lines = (m_Type == 31 && m_ShowSimKLines) || m_Type == 51;
  if (!lines || !m_pCTExam || !m_pCTExam->m_processed) return;
  const CCTExam& e = *m_pCTExam;
  double k = m_k, ox = m_cx, oy = m_cy;
  if (m_Type == 51) {
    k *= 1.2;
    // The zoned window places the small keratometry picture by its unscaled 4 mm.
    const double from = m_Zoned ? 4000 * k : 4800 * k;
    ox = KeratometryPictureX();
    oy = RoundToInt(from);
  }
  auto at = [&](double r, int deg) {
    double t = deg * M_PI / 180;
    return POINT{RoundToInt(ox + k * r * std::cos(t)), RoundToInt(oy - k * r * std::sin(t))};
  };
  // The zones' powers stand 1 mm apart along their meridian: with a blank between them, but
  // never so small that they no longer read over the picture.
  const int U = std::max(RoundToInt(m_h * 0.033), LeastTypeHeight());
  const int f = FitTextHeight(U, 400, L"Arial", {L"00.00 "}, RoundToInt(1000.0 * k), LeastTypeHeight());
  // Where even the least height needs more than the millimetre, the middle zone's powers stand
  // across their line from the others, so that no two run together along it.
  const bool crowded = FitTextHeight(f, 400, L"Arial", {L"00.00 "}, RoundToInt(1000.0 * k), 1) < f;
  for (int z = 0; z < CT_KERATOMETRY_ZONES; ++z) {
    const double outer = 1500.0 + 1000.0 * z, inner = z == 0 ? 0.0 : outer - 1000.0;
    int R = RoundToInt(outer * k);
    m_MemDC.DrawEllipse(RoundToInt(ox), RoundToInt(oy), R, R, 1, 0x808080, kNone);
    if (!e.m_zoneValid[z]) continue;
    for (int h = 0; h < 4; ++h) {
      const bool steep = h < 2;
      const int axis = steep ? e.m_zoneSteepMeridian[z][h] : e.m_zoneFlatMeridian[z][h - 2];
      const double power = steep ? e.m_zoneSteepPower[z][h] : e.m_zoneFlatPower[z][h - 2];
      const COLORREF col = steep ? 0x0000FF : 0xFF0000;
      POINT a = at(inner, axis), b = at(outer, axis);
      m_MemDC.DrawLine(a.x, a.y, b.x, b.y, 2, col);
      int ax = ReduceAngle(axis);
      int textAngle = ax <= 90 || ax > 270 ? ax : ax <= 179 ? ax + 180 : ax - 180;
      // Beside its segment: (sin, cos) on the screen, whose y runs down, is the segment turned
      // a quarter clockwise.
      const double t = axis * M_PI / 180;
      const int off = crowded && z == 1 ? -(f * 5 / 8) : f * 5 / 8;
      POINT mid = at((inner + outer) / 2, axis);
      CString s;
      s = FormatShown(L"%.2f", power);
      // Over the map's own colours (blue on its dark-blue band) the powers need their ring.
      m_MemDC.DrawOutlinedRotatedText(s, RoundToInt(mid.x + off * std::sin(t)), RoundToInt(mid.y + off * std::cos(t)),
                                      ReduceAngle(textAngle), f, 400, L"Arial", col);
    }
  }
  if (m_Type == 51) DrawKeratometryTexts();
}

double CEyeWnd::KeratometryPictureX()
{
  const double k = m_k * 1.2, from = (m_Zoned ? 4000 : 4800) * k, outer = 3500 * k;
  const double at = m_w - RoundToInt(from);
  if (m_Zoned) return at;
  // In a narrow window the picture moves right, towards the window's edge and no further, as far as
  // the table's left column needs to keep a readable font beside it.
  const int x = RoundToInt(m_w * 0.015);
  const int least = LeastTypeHeight();
  CMFont font(least, 400, L"Arial");
  CFont* old = m_MemDC.SelectObject(&font);
  int widest = 0;
  for (const CString& line : kKeratometryLeftLines) widest = std::max(widest, (int)m_MemDC.GetTextExtent(line).cx);
  m_MemDC.SelectObject(old);
  const double needed = x + widest + 1 - (RoundToInt(at - outer) - 4), room = m_w - 2 - (at + outer);
  return at + std::ceil(std::clamp(needed, 0.0, std::max(0.0, room)));
}

void CEyeWnd::DrawKeratometryTexts()
{
  const CCTExam& e = *m_pCTExam;
  // Rows of a 24th of the height as it is: whole rows would put each block lower the further
  // it sits from the top.
  const int fh = std::max(RoundToInt(m_h * 0.04), LeastTypeHeight()), x = RoundToInt(m_w * 0.015);
  double row = m_h / 24.0;
  const COLORREF white = Fg();
  // The picture of the zones stands in the upper right: the left column's lines end before its
  // outer circle, and the average-K lines start below it, in the rows left there. Those rows are
  // the left column's too, so its lines also end a space before the average-K column.
  const double k = m_k * 1.2, from = (m_Zoned ? 4000 : 4800) * k, outer = 3500 * k;
  const int pictureLeft = RoundToInt(KeratometryPictureX() - outer) - 4, pictureBottom = RoundToInt(from + outer) + 2;
  const int avgColumn = RoundToInt(m_w * 0.4), leftRoom = std::min(pictureLeft, avgColumn - RoundToInt(0.3 * fh)) - x;
  int leftHeight = fh;
  if (leftRoom > 0) leftHeight = FitTextHeight(fh, 400, L"Arial", kKeratometryLeftLines, leftRoom, std::max(RoundToInt(0.6 * fh), LeastTypeHeight()));
  CMFont leftFont(leftHeight, 400, L"Arial");
  CMFont* font = &leftFont;
  double y = m_h - 22.0 * row;
  // The meridians' colours as the picture draws them, the blue lightened until it reads on the ground.
  auto line = [&](const CString& s, COLORREF col, int left, double top) {
    m_MemDC.DrawTextAligned(s, CRect(left, RoundToInt(top), m_w, RoundToInt(top + row)), font, LegibleOn(col, Bg()), 0, kNone);
  };
  CString s;
  std::optional<CTextBox> block(std::in_place, m_MemDC, L"value block");
  line(L"Sim K (D = 3 mm)", white, x, y);
  y += row;
  if (e.m_simKValid) {
    s = FormatShown(L"%.2f D (%.2f mm) @ %i°", e.m_steepK, e.m_steepRadius / 1000, e.m_steepAxis);
    line(s, 0x0000FF, x, y), y += row;
    s = FormatShown(L"%.2f D (%.2f mm) @ %i°", e.m_flatK, e.m_flatRadius / 1000, e.m_flatAxis);
    line(s, 0xFF0000, x, y), y += row;
    s = FormatShown(L"Delta %.2f D @ %i°", e.m_simKCylinder, e.m_steepAxis);
    line(s, white, x, y), y += row;
    s = FormatShown(L"Average %.2f D", e.m_meanK);
    line(s, white, x, y), y += row;
  } else if (m_Zoned) {
    // The zoned window keeps every row in its place, so the blocks below never move.
    y += 4.0 * row;
  }
  y += row / 2.0;
  static const wchar_t* kZones[3] = {L"Central (0 <= D <= 3 mm)", L"Mid-Periphery (3 <= D <= 5 mm)",
                                     L"Periphery (5 <= D <= 7 mm)"};
  for (int z = 0; z < CT_KERATOMETRY_ZONES; ++z) {
    if (m_Zoned && z > 0) y += row / 2.0;
    line(kZones[z], white, x, y), y += row;
    if (!e.m_zoneValid[z]) {
      if (m_Zoned) y += 4.0 * row;
      continue;
    }
    for (int h = 0; h < 4; ++h) {
      const bool steep = h < 2;
      const int i = steep ? h : h - 2;
      s = FormatShown(L"%.2f D (%.2f mm) @ %i°", steep ? e.m_zoneSteepPower[z][i] : e.m_zoneFlatPower[z][i],
               (steep ? e.m_zoneSteepRadius[z][i] : e.m_zoneFlatRadius[z][i]) / 1000,
               steep ? e.m_zoneSteepMeridian[z][i] : e.m_zoneFlatMeridian[z][i]);
      line(s, steep ? 0x0000FF : 0xFF0000, x, y), y += row;
    }
  }
  int column = avgColumn;
  double avgTop = m_h - 7.5 * row;
  int avgHeight = fh;
  if (!m_Zoned && avgTop < pictureBottom) {
    row = std::max(1.0, (m_h - 2 - pictureBottom) / 7.0);
    avgTop = pictureBottom;
    avgHeight = std::min(fh, RoundToInt(row / 1.15));
    // Rows as high as the least type still take it; only its cell's leading runs past them.
    if (row >= kLeastTypeSize) avgHeight = std::max(avgHeight, LeastTypeHeight());
  }
  CMFont avgFont(avgHeight, 400, L"Arial");
  font = &avgFont;
  y = avgTop;
  block.reset();
  block.emplace(m_MemDC, L"value block");
  line(L"Avg K", white, column, y), y += row;
  int entries = 0;
  for (int d = 0; d < CT_RING_POWER_CIRCLES; ++d) {
    if (m_Zoned) {
      column = RoundToInt(m_w * (d <= 5 ? 0.4 : 0.7));
      y = m_h - 6.5 * row + (d <= 5 ? d : d - 6) * row;
    }
    if (!e.m_ringPowerValid[d]) continue;
    if (!m_Zoned && ++entries == 7) {
      column = RoundToInt(m_w * 0.7);
      y = avgTop + row;
    }
    s = FormatShown(L"%.2f D @ D = %i mm", e.m_ringPower[d], d);
    line(s, white, column, y), y += row;
  }
}

void CEyeWnd::DrawSimKAxes()
{
  if (m_Type != 31 || !m_ShowSimKAxes || !m_pCTExam || !m_pCTExam->m_simKValid) return;
  const int a = ReduceAngle(m_pCTExam->m_steepAxis) % 180, b = a + 90 >= 180 ? a - 90 : a + 90;
  for (auto [deg, col] : {std::pair<int, COLORREF>{a, 0x0000FF}, {b, 0xFF0000}}) {
    double t = deg * M_PI / 180;
    POINT p = ToScreen(5000 * std::cos(t), 5000 * std::sin(t)), q = ToScreen(-5000 * std::cos(t), -5000 * std::sin(t));
    m_MemDC.DrawLine(p.x, p.y, q.x, q.y, 1, col);
  }
}

void CEyeWnd::DrawAstigmatismAxes()
{
  if (!In(m_Type, {10, 11, 35, 40}) || !m_ShowMap || m_Axis == 1000000000) return;
  const int a = ReduceAngle(m_Axis) % 180, b = a + 90 > 179 ? a - 90 : a + 90;
  const double radius = m_Map.m_r;
  auto axis = [&](int deg, COLORREF col, double labelAt, int fontHeight) {
    double t = deg * M_PI / 180;
    POINT p = ToScreen(radius * std::cos(t), radius * std::sin(t)), q = ToScreen(-radius * std::cos(t), -radius * std::sin(t));
    m_MemDC.DrawLine(p.x, p.y, q.x, q.y, 3, col);
    POINT l = ToScreen((radius + labelAt) * std::cos(t), (radius + labelAt) * std::sin(t));
    CString s;
    s.Format(L"%i°", deg);
    m_MemDC.DrawOutlinedRotatedText(s, l.x, l.y, deg - 91, fontHeight, 400, L"Arial", col);
  };
  if (m_ShowAxes) {
    axis(a, 0x0000FF, 500, RoundToInt(m_h * 0.045));
    axis(b, 0xFF0000, 500, RoundToInt(m_h * 0.045));
  } else if (m_ShowFlatAxis == 1) {
    axis(b, 0xFF0000, 700, RoundToInt(m_h * 0.085));
  } else if (m_ShowSteepAxis == 1) {
    axis(a, 0x0000FF, 700, RoundToInt(m_h * 0.085));
  }
}

void CEyeWnd::DrawCircles()
{
  for (int i = 0; i < m_Circles.rows; ++i) {
    const CCircle& c = m_Circles.data[i];
    POINT p = ToScreen(c.x, c.y);
    int r = RoundToInt(c.r * m_k);
    m_MemDC.DrawEllipse(p.x, p.y, r, r, 1, c.color, kNone);
  }
}

std::vector<CEyeWnd::SideWord> CEyeWnd::SideWords() const
{
  if (!EyeTypeHasGrid(m_Type)) return {};
  const CExam* exam = IsCT() ? static_cast<const CExam*>(m_pCTExam) : IsWF() ? static_cast<const CExam*>(m_pWFExam) : nullptr;
  if (!exam && m_pWFExam) exam = m_pWFExam;
  if (!exam && m_pCTExam) exam = m_pCTExam;
  if (!exam || !(exam->m_header.IsOD() || exam->m_header.IsOS())) return {};
  const bool od = exam->m_header.IsOD();
  const int half = RoundToInt(std::max(RoundToInt(m_h * 0.045), LeastTypeHeight()) / 2.0);
  return {{od ? L"temporal" : L"nasal", m_LabelIndent + half}, {od ? L"nasal" : L"temporal", m_w - half}};
}

bool CEyeWnd::PlaceSideWord(const SideWord& w, const std::vector<CRect>& keepOut, int* size, int* at)
{
  const int f = std::max(RoundToInt(m_h * 0.045), LeastTypeHeight());
  const int y = RoundToInt(m_cy);
  *size = f, *at = y;
  // Turned upright, each word takes one font height across and lies against its edge. Where a
  // narrow map's 0 or 180 degree label reaches that edge, the word moves along it into the longer
  // free stretch beside the label, in a smaller font (not under the least type) when the
  // stretch is short.
  CMFont font(f, 400, L"Arial");
  const CRect box = RotatedTextBox(m_MemDC, w.text, POINT{w.x, y}, 90, font);
  // A line box is wider than its ink turned upright: a label that only grazes the column by
  // its empty descent leaves the word where it is.
  // A blank's worth of air keeps the word from reading on into the label.
  const int air = std::max(3, f / 4);
  std::vector<std::pair<int, int>> taken;  // the labels' rows across the word's column
  for (const CRect& k : keepOut)
    if (std::min(k.right, box.right) - std::max(k.left, box.left) > f / 4) taken.push_back({k.top - air, k.bottom + air});
  // On a small map the caption's rows come down beside the colour bar, over the word's column.
  for (const CRect& k : CaptionLines())
    if (std::min(k.right, box.right) - std::max(k.left, box.left) > 0) taken.push_back({k.top - air, k.bottom + air});
  // The scale buttons beside the colour bar stand in the same column on a small map.
  for (const CRect& b : m_ButtonRects)
    if (std::min(b.right, box.right) - std::max(b.left, box.left) > 0) taken.push_back({b.top - air, b.bottom + air});
  const auto in = std::find_if(taken.begin(), taken.end(), [&](auto t) { return t.first < box.bottom && t.second > box.top; });
  if (in == taken.end()) return true;
  int belowEnd = m_h - 1, aboveStart = 1;
  for (auto [top, bottom] : taken) {
    if (top >= in->second) belowEnd = std::min(belowEnd, top);
    if (bottom <= in->first) aboveStart = std::max(aboveStart, bottom);
  }
  const bool below = belowEnd - in->second >= in->first - aboveStart;
  const int from = below ? in->second : aboveStart, to = below ? belowEnd : in->first;
  if (to - from < box.Height()) *size = f * (to - from) / std::max(1, box.Height());
  if (*size < LeastTypeHeight()) return false;
  const int reach = box.Height() * *size / f / 2 + 1;
  *at = below ? from + reach : to - reach;
  return true;
}

void CEyeWnd::DrawNasalTemporal()
{
  for (const SideWord& w : SideWords()) {
    int size = 0, at = 0;
    // The grid let a degree label give way where the word had no room; past that (a map too
    // low for the word at all) it is left out: the map reads without it.
    if (PlaceSideWord(w, m_LabelLetters, &size, &at)) m_MemDC.DrawOutlinedRotatedText(w.text, w.x, at, 90, size, 400, L"Arial", Fg());
  }
}

void CEyeWnd::DrawColorBar()
{
  if (!EyeTypeHasGrid(m_Type) || m_LabelIndent <= 0) return;
  const int band = m_LabelIndent, H = m_h;
  CTextBox legend(m_MemDC, CRect(0, 0, band, H), L"legend");
  m_MemDC.DrawRect(CRect(0, 0, band, H), g_Printing ? 0xC0C0C0 : 0x404040, Bg());
  if (ScaleLabel(0).IsEmpty()) return;
  const int n = ColorCount();
  const double cell = (H - 4) / (double)(n + 1);
  const double top = m_Middle + (n / 2) * m_Step;
  // Four-digit values are wider than the band in our fonts: the labels share the largest
  // height at which each fits its cell.
  std::vector<CString> labels;
  for (int h = 0; h < n; ++h) labels.push_back(ScaleLabel(top - h * m_Step));
  const int fh = KeptFitTextHeight(std::max(RoundToInt(H * 0.045), LeastTypeHeight()), 400, L"Arial", labels, band - 4, LeastTypeHeight());
  CMFont font(fh, 400, L"Arial");
  // Cells lower than a label's digits label every second (third...) one, the middle always,
  // each label centred on its cell.
  const int every = std::max(1, (int)std::ceil(0.8 * fh / std::max(1.0, cell)));
  for (int h = 0; h < n; ++h) {
    CRect r(2, RoundToInt(h * cell) + 2, band - 2, RoundToInt((h + 1) * cell) + 1);
    m_MemDC.FillSolidRect(&r, m_Colors[n - 1 - h]);
  }
  for (int h = 0; h < n; ++h) {
    if ((h - n / 2) % every != 0) continue;
    const double middle = (h + 0.5) * cell + 2, half = every * cell / 2;
    CRect r(2, std::max(2, RoundToInt(middle - half)), band - 2, std::min(RoundToInt(n * cell) + 1, RoundToInt(middle + half)));
    // Black or white, whichever reads better on the band's own colour.
    m_MemDC.DrawTextAligned(labels[h], r, &font, BlackOrWhiteOn(m_Colors[n - 1 - h]), 2, kNone);
  }
  CRect last(2, RoundToInt(n * cell) + 2, band - 2, RoundToInt((n + 1) * cell) + 1);
  if (m_Type == 5 && !m_Zoned) {
    CMFont small(std::max(RoundToInt(H * 0.025), LeastTypeHeight()), 400, L"Arial");
    // " % " over "Clarity", each row as high as its font really is: half a cell apart the two
    // run into each other. The pair stays inside the window, above its lower edge.
    CFont* old = m_MemDC.SelectObject(&font);
    const int unitH = m_MemDC.GetTextExtent(L" % ").cy;
    m_MemDC.SelectObject(&small);
    const int wordH = m_MemDC.GetTextExtent(L"Clarity").cy;
    m_MemDC.SelectObject(old);
    int unitTop = (last.top + last.bottom - unitH) / 2;
    if (unitTop + unitH + wordH > H - 2) unitTop = H - 2 - unitH - wordH;
    m_MemDC.DrawTextAligned(L" % ", CRect(last.left, unitTop, last.right, unitTop + unitH), &font, Fg(), 1, kNone);
    m_MemDC.DrawTextAligned(L"Clarity", CRect(last.left, unitTop + unitH, last.right, unitTop + unitH + wordH), &small, Fg(), 1,
                            kNone);
  } else {
    m_MemDC.DrawTextAligned(m_Units, last, &font, Fg(), 1, kNone);
  }
}

void CEyeWnd::DrawCursor()
{
  if (!EyeTypeHasGrid(m_Type) || m_Cursor.r > 5000) return;
  const int f = std::max(RoundToInt(m_h * 0.045), LeastTypeHeight()), row = RoundToInt(0.9 * f);
  const int right = RoundToInt(m_w * 0.988);
  int y = RoundToInt(m_h * 0.012);
  CMFont font(f, 400, L"Arial");
  CString s;
  // A box from the window's very edge would lose the ring's left passes, and white over the
  // photograph's grey, or a dark band's colour on the black, reads only with its ring all round.
  s = FormatShown(L"%.2f mm", m_Cursor.r / 1000);
  m_MemDC.DrawOutlinedTextAligned(s, CRect(1, y, right, y + row), &font, Fg(), 2);
  y += row;
  int deg = RoundToInt(m_Cursor.a * 180 / M_PI) % 360;
  s.Format(L"%i°", deg);
  m_MemDC.DrawOutlinedTextAligned(s, CRect(1, y, right, y + row), &font, Fg(), 2);
  y += row;
  if (m_Cursor.r <= m_Map.m_r && (m_ShowMap || m_ShowNumbers) && m_Map.m_values.data) {
    double v = m_Map.Get(RoundToInt(m_k * m_Cursor.r * std::sin(m_Cursor.a)), RoundToInt(m_k * m_Cursor.r * std::cos(m_Cursor.a)));
    if (v != kNoValue) {
      s = FormatShown(L"%.2f %s", v, m_Units.GetString());
      m_MemDC.DrawOutlinedTextAligned(s, CRect(1, y, right, y + row), &font, m_Type == 5 && !m_Zoned ? Fg() : ValueColor(v), 2);
    }
  }
  POINT p = ToScreen(m_Cursor.r * std::cos(m_Cursor.a), m_Cursor.r * std::sin(m_Cursor.a));
  for (int d = -1; d <= 1; ++d) {
    m_MemDC.DrawLine(p.x - 6, p.y + d, p.x + 7, p.y + d, 1, Fg());
    m_MemDC.DrawLine(p.x + d, p.y - 6, p.x + d, p.y + 7, 1, Fg());
  }
  m_MemDC.DrawLine(p.x - 5, p.y, p.x + 6, p.y, 1, Bg());
  m_MemDC.DrawLine(p.x, p.y - 5, p.x, p.y + 6, 1, Bg());
}

void CEyeWnd::RedrawCursor()
{
  RestoreBits();
  DrawCurrentScanPoint();
  if (m_Type != 1) DrawCursor();
  DrawFrame();
  InvalidateRgn(&m_Rgn, FALSE);
}

void CEyeWnd::OnMouseMove(UINT flags, CPoint point)
{
  CDispWnd::OnMouseMove(flags, point);
  if (!(flags & MK_LBUTTON) || m_Is3D || m_k <= 0) return;
  const double dv = (m_cy - point.y) / m_k, dh = (point.x - m_cx) / m_k;
  m_Cursor = {Hypot(dv, dh), PolarAngle(dv, dh)};
  if (!m_SavedBits.empty()) RedrawCursor();
  *m_CursorOut = m_Cursor;
  if (CWnd* p = GetParent()) p->PostMessage(WM_MAP_CURSOR, (WPARAM)this, (LPARAM)m_CursorOut);
}

void CEyeWnd::OnLButtonDown(UINT flags, CPoint point) { ClickThenMove(flags, point); }

void CEyeWnd::OnLButtonDblClk(UINT flags, CPoint point)
{
  if (m_ShowMap && !m_Is3D) {
    double mean = 0, sd = 0;
    m_Map.GetMeanAndSD(mean, sd);
    CString s;
    s = FormatShown(L"Mean = %.2f\nStandard deviation = %.2f", mean, sd);
    InfoBox(s);
  }
  CDispWnd::OnLButtonDblClk(flags, point);
}

LRESULT CEyeWnd::OnMapCursor(WPARAM, LPARAM lParam)
{
  if (m_Is3D || !lParam) return 0;
  m_Cursor = *reinterpret_cast<const CEyeWndCursor*>(lParam);
  if (!m_SavedBits.empty()) RedrawCursor();
  return 0;
}

void CEyeWnd::ScaleChanged(UINT message, double value)
{
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  // The zoned window hands on the value as the single-precision number its peers keep.
  const int sent = m_Zoned ? (int)(float)value : (int)value;
  if (CWnd* p = GetParent()) p->PostMessage(message, (WPARAM)this, (LPARAM)sent);
}

void CEyeWnd::OnMiddleUp()
{
  m_Middle += m_Increment;
  ScaleChanged(WM_SCALE_MIDDLE_SET, m_Middle);
}
void CEyeWnd::OnMiddleDown()
{
  m_Middle -= m_Increment;
  ScaleChanged(WM_SCALE_MIDDLE_SET, m_Middle);
}
void CEyeWnd::OnStepUp()
{
  m_Step += m_Increment;
  ScaleChanged(WM_SCALE_STEP_SET, m_Step);
}
void CEyeWnd::OnStepDown()
{
  if (std::fabs(m_Step - m_Increment) < 1e-6) return;
  m_Step -= m_Increment;
  ScaleChanged(WM_SCALE_STEP_SET, m_Step);
}
void CEyeWnd::OnOkulix()
{
  if (CWnd* p = GetParent()) p->PostMessage(WM_OKULIX, 0, 0);
}

bool CEyeWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CEyeWnd> map{
      MapMessage(WM_MAP_CURSOR, &CEyeWnd::OnMapCursor),
      MapCommand(IDC_MIDDLE_UP, &CEyeWnd::OnMiddleUp),
      MapCommand(IDC_MIDDLE_DOWN, &CEyeWnd::OnMiddleDown),
      MapCommand(IDC_STEP_UP, &CEyeWnd::OnStepUp),
      MapCommand(IDC_STEP_DOWN, &CEyeWnd::OnStepDown),
      MapCommand(IDC_OKULIX, &CEyeWnd::OnOkulix),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CDispWnd::DispatchMapped(msg, wParam, lParam, result);
}
