/*
 * Turns Win32-style font descriptions into Qt fonts. Creating a CFont only records the LOGFONT and
 * starts an empty FontImpl; the QFont is built when QtFont or QtFontKey first asks for it. That
 * request passes through BuiltImpl, which fills the FontImpl once, and TakeSharedFont, which
 * reuses an equal font from a process-wide table or calls BuildFont. FitTextHeight calls BuildFont
 * directly, so its trial sizes do not fill that table.
 */
#include "platform/ui/Font.h"

#include "platform/base/Assert.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/QtText.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>

using namespace korvane::ui;

// A FontImpl exists from the start, so QtFont also works on a font never created; its zeroed
// LOGFONT yields the 13-pixel default.
CFont::CFont() : CGdiObject(Font), m_impl(std::make_unique<FontImpl>()) {}
// Defined here because FontImpl is an incomplete type in the header and unique_ptr needs the full
// type to delete it.
CFont::~CFont() = default;

// The comparison ignores case: "Tahoma" and "TAHOMA" both give Liberation Sans, as does an empty
// name. A name not listed is returned unchanged.
CString CFont::MapFaceName(const CString& face)
{
  std::wstring f = face.str();
  for (auto& c : f) c = (wchar_t)std::towlower(c);
  if (f.empty() || f == L"arial" || f == L"microsoft sans serif" || f == L"ms shell dlg" ||
      f == L"ms shell dlg 2" || f == L"tahoma" || f == L"ms sans serif" || f == L"verdana" ||
      f == L"segoe ui" || f == L"system")
    return L"Liberation Sans";
  if (f == L"courier new" || f == L"courier" || f == L"consolas" || f == L"lucida console")
    return L"Liberation Mono";
  if (f == L"times new roman" || f == L"times") return L"Liberation Serif";
  if (f == L"\x5b8b\x4f53" || f == L"simsun" || f == L"\x65b0\x5b8b\x4f53" || f == L"nsimsun" ||
      f == L"\x9ed1\x4f53" || f == L"simhei")
    return L"WenQuanYi Zen Hei";
  return face;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR face)
{
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // Copies at most 31 characters into a zeroed array, so the name stays terminated and a longer
  // one is cut. A null face leaves it empty.
  if (face) std::wcsncpy(lf.lfFaceName, face, 31);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
  if (!ASSERT_CHECK(lf)) return FALSE;
  m_logFont = *lf;
  m_logFont.lfFaceName[31] = 0;
  // The once flag in a FontImpl cannot be reset, so a new description needs a new object.
  // References obtained earlier from QtFont or QtFontKey end here.
  m_impl = std::make_unique<FontImpl>();
  m_created = true;
  return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC*)
{
  LOGFONT lf{};
  // 90 tenths of a point give 9 * 96 / 72 = 12, stored as -12; 80 give 10.67, rounded to -11.
  lf.lfHeight = -(int)std::lround(pointSize / 10.0 * 96.0 / 72.0);
  lf.lfWeight = FW_NORMAL;
  if (face) std::wcsncpy(lf.lfFaceName, face, 31);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
  if (!lf) return 0;
  *lf = m_logFont;
  return (int)sizeof(LOGFONT);
}

// Drops the built Qt font, but the LOGFONT stays readable through GetLogFont.
BOOL CFont::DeleteObject()
{
  m_impl = std::make_unique<FontImpl>();
  return CGdiObject::DeleteObject();
}

namespace {

QFont BuildFont(const LOGFONT& lf)
{
  QFont f;
  CString mapped = CFont::MapFaceName(CString(lf.lfFaceName));
  f.setFamilies({ToQ(mapped), QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Zen Hei")});
  f.setHintingPreference(QFont::PreferFullHinting);
  int h = lf.lfHeight;
  if (h < 0) {
    f.setPixelSize(-h);
  } else if (h > 0) {
    // A positive height is the cell height (ascent + descent).
    f.setPixelSize(h);
    int cell = QFontMetrics(f).height();
    // Scales the pixel size so that ascent plus descent comes to about h: if a face set to 16
    // pixels measures 19 high, 16 * 16 / 19 rounds to 13.
    if (cell > 0) f.setPixelSize(std::max(1, (int)std::lround((double)h * h / cell)));
  } else {
    f.setPixelSize(13);
  }
  // Zero or a negative weight means normal; others are held between 100 and 900, so 1000 becomes
  // 900.
  int w = lf.lfWeight <= 0 ? FW_NORMAL : std::min(900, std::max(100, (int)lf.lfWeight));
  f.setWeight(QFont::Weight(w));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferDefault);
  return f;
}

}  // namespace

namespace {

// Screens make their fonts anew on every repaint, a handful of sizes over and over: each is
// built once (a positive height measures the face), with its key, and shared afterwards.
void TakeSharedFont(const LOGFONT& lf, FontImpl& impl)
{
  using Key = std::tuple<LONG, LONG, BYTE, BYTE, BYTE, BYTE, std::wstring>;
  struct Built {
    QFont font;
    QString key;
  };
  static std::mutex lock;
  static auto* built = new std::map<Key, Built>;  // never destroyed: fonts must not outlive Qt at exit
  // The key holds each LOGFONT field that BuildFont reads. If BuildFont starts to use another one,
  // it must be added here, or fonts that differ in it would be shared.
  const Key key{lf.lfHeight, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfQuality,
                std::wstring(lf.lfFaceName)};
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = built->find(key);
    if (it != built->end()) {
      impl.font = it->second.font;
      impl.key = it->second.key;
      return;
    }
  }
  // Built without holding the lock, so measuring does not block other threads. Two threads may
  // build the same font; emplace keeps the first entry.
  Built made{BuildFont(lf), QString()};
  made.key = made.font.key();
  impl.font = made.font;
  impl.key = made.key;
  std::lock_guard<std::mutex> hold(lock);
  // Keeps the table bounded. Emptying it does not disturb fonts in use, because each FontImpl has
  // its own copy.
  if (built->size() > 500) built->clear();
  built->emplace(key, std::move(made));
}

FontImpl& BuiltImpl(const CFont& font)
{
  FontImpl& impl = *font.Impl();
  // Threads that ask for the same font at once wait until the first has filled it; afterwards it
  // is read without a lock.
  std::call_once(impl.built, [&] {
    LOGFONT lf{};
    font.GetLogFont(&lf);
    TakeSharedFont(lf, impl);
  });
  return impl;
}

}  // namespace

const QFont& korvane::ui::QtFont(const CFont& font) { return *BuiltImpl(font).font; }

const QString& korvane::ui::QtFontKey(const CFont& font) { return BuiltImpl(font).key; }

int FitTextHeight(int height, int weight, const CString& face, const std::vector<CString>& texts, int width, int minimum)
{
  const int sign = height < 0 ? -1 : 1;
  int h = std::abs(height);
  // The search stops here without measuring, so this height is returned even if the texts are
  // still too wide: -14 with minimum 6 tries 14 down to 7 and then gives -6. A minimum above the
  // height returns the height unchanged.
  const int floor = std::max(1, std::min(h, std::abs(minimum)));
  for (; h > floor; --h) {
    LOGFONT lf{};
    lf.lfHeight = sign * h;
    lf.lfWeight = weight;
    std::wcsncpy(lf.lfFaceName, face.GetString(), 31);
    QFontMetrics fm(BuildFont(lf));
    bool fits = true;
    for (const CString& t : texts)
      if (fm.horizontalAdvance(ToQ(t)) > width) {
        fits = false;
        break;
      }
    if (fits) break;
  }
  return sign * h;
}
