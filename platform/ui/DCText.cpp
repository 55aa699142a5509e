#include "platform/ui/DC.h"

#include "platform/ui/DCImpl.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Raster.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WndImpl.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPolygonF>
#include <QRegion>
#include <QTextLayout>
#include <QThread>
#include <QWidget>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <typeinfo>
#include <vector>

using namespace korvane::ui;

namespace {

// One text in one font, as the kept shapes and widths are keyed.
QString TextKey(const QString& fontKey, const QString& text) { return fontKey + QChar(0x1f) + text; }

// Ampersands mark mnemonics in control and menu texts; "&&" is one ampersand.
QString StripPrefix(const QString& s)
{
  QString out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') out += '&';
      ++i;
      if (i < s.size() && s[i] != '&') out += s[i];
      continue;
    }
    out += s[i];
  }
  return out;
}

const CFont& CreatedFont(const CFont* f)
{
  return f && f->IsCreated() ? *f : *static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
}

const QFont& FontOf(const CFont* f) { return QtFont(CreatedFont(f)); }

// A text as it stays on a window's picture until something is painted over all of it.
struct DrawnText {
  const void* key;  // the picture (or the window, for its paint)
  const CWnd* owner;
  CString text;
  RECT ink;  // for a turned text, the upright box around its ink
  long box;  // the box it belongs to, -1 for none
  // Its ink in its own frame (x along the baseline, y down across it, from the reference point)
  // and the frame's turn, counter-clockwise; with the advance, where a text drawn on from its
  // end would start.
  double turn = 0.0;
  QPointF origin;
  QRectF inkInFrame;
  double advanceFrom = 0.0, advanceTo = 0.0;
  // What of the ink no later fill or copy has covered: a text covered piece by piece (a fill
  // of a region is rectangle after rectangle, a picture copied over the rest) is gone too.
  QRegion uncovered;
  long order = 0;  // when it was drawn, against the pictures
  // Drawn again a pixel or two off (a ring in the contrasting colour, a shadow): it reads on
  // any picture, across a picture's edge too.
  bool outlined = false;
  // On a background of its own: it reads on any picture as well.
  bool backed = false;
};
struct DrawnBox {
  const void* key;  // null for a window of its own
  const CWnd* owner;
  const void* source;  // that window
  CString kind;
  RECT rect;
  long id;
  bool grows = false;  // takes in each of its texts; empty until the first
  // A grown box is where its rows and the gaps between them are, not their whole bounding
  // rectangle: a label beside a short row is clear of the block.
  QRegion rows{};
  QRect last{};  // the row drawn last
  // A picture (a logo, a photograph) rather than a block of texts: a text lies on it, drawn
  // after it and wholly inside, or off it.
  bool picture = false;
  // A photograph or a map, light and dark all over: a text reads on it only with its ring or
  // its own background, wholly inside it too.
  bool ringed = false;
  long order = 0;
};

// Texts that did not fit, gathered while a test asks for them; drawing may happen on any thread.
struct TextFitRecord {
  std::atomic<bool> on{false};
  std::atomic<bool> collisions{false};
  std::mutex lock;
  std::vector<korvane::ui::test::TextFitFinding> findings;
  std::vector<DrawnText> texts;
  std::vector<DrawnBox> boxes;
  std::map<const void*, std::pair<std::vector<DrawnText>, std::vector<DrawnBox>>> kept;
  long nextBox = 0;
  long nextOrder = 0;
  // Texts past the record's room are not held against anything: a check that lost some fails.
  bool full = false;
};

// Room for the texts that stay on the windows of a screen at once.
constexpr size_t kRecordedTexts = 20000;

TextFitRecord& FitRecord()
{
  static TextFitRecord record;
  return record;
}

bool Inside(const RECT& in, const RECT& out)
{
  return in.left >= out.left && in.right <= out.right && in.top >= out.top && in.bottom <= out.bottom;
}

// More than a pixel of overlap each way: glyphs that merely touch, or share a row of
// antialiasing, stay readable.
bool Overlap(const RECT& a, const RECT& b)
{
  return std::min(a.right, b.right) - std::max(a.left, b.left) > 1 && std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 1;
}

// A point of the frame of a text turned counter-clockwise by turn degrees about origin, on the
// screen (y down): a quarter turn takes (u, v) to (v, -u).
QPointF FromFrame(const DrawnText& t, QPointF p)
{
  const double a = t.turn * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  return t.origin + QPointF(p.x() * c + p.y() * s, -p.x() * s + p.y() * c);
}
QPointF ToFrame(const DrawnText& t, QPointF q)
{
  const double a = t.turn * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  const QPointF d = q - t.origin;
  return QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
}
QPolygonF Corners(const QRectF& r) { return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}); }
// b's ink in a's frame, as the smallest box there around it.
QRectF InFrameOf(const DrawnText& a, const DrawnText& b)
{
  QPolygonF p;
  for (const QPointF& c : Corners(b.inkInFrame)) p << ToFrame(a, FromFrame(b, c));
  return p.boundingRect();
}
bool Parallel(const DrawnText& a, const DrawnText& b)
{
  const double d = std::fmod(std::fabs(a.turn - b.turn), 180.0);
  return d < 1.0 || d > 179.0;
}
// More than a pixel of overlap each way (see Overlap), for texts of any turn: two parallel texts
// compare their boxes in one frame; others, their corners shrunk by a pixel.
bool InkOverlap(const DrawnText& a, const DrawnText& b)
{
  if (a.turn == 0.0 && b.turn == 0.0) return Overlap(a.ink, b.ink);
  if (Parallel(a, b)) {
    const QRectF r = a.inkInFrame & InFrameOf(a, b);
    return r.width() > 1.0 && r.height() > 1.0;
  }
  auto shrunk = [](const DrawnText& t) {
    QPolygonF p;
    for (const QPointF& c : Corners(t.inkInFrame.adjusted(1, 1, -1, -1))) p << FromFrame(t, c);
    return p;
  };
  return shrunk(a).intersects(shrunk(b));
}
bool InkOverBox(const DrawnText& a, const DrawnBox& box)
{
  if (!box.rows.isEmpty()) {
    if (a.turn == 0.0) return box.rows.intersects(QRect(a.ink.left + 1, a.ink.top + 1, a.ink.right - a.ink.left - 2, a.ink.bottom - a.ink.top - 2));
    QPolygonF p;
    for (const QPointF& c : Corners(a.inkInFrame.adjusted(1, 1, -1, -1))) p << FromFrame(a, c);
    return box.rows.intersects(QRegion(p.toPolygon()));
  }
  if (a.turn == 0.0) return Overlap(a.ink, box.rect);
  QPolygonF p;
  for (const QPointF& c : Corners(a.inkInFrame.adjusted(1, 1, -1, -1))) p << FromFrame(a, c);
  return p.intersects(Corners(QRectF(box.rect.left, box.rect.top, box.rect.right - box.rect.left, box.rect.bottom - box.rect.top)));
}
// Two texts on one line with less than a blank between them read as one ("44.0444.04"); a
// text drawn upright on from where the other's advance ends (a superscript, a coloured unit) is
// one line written in pieces.
bool RunTogether(const DrawnText& a, const DrawnText& b)
{
  if (!Parallel(a, b)) return false;
  const QRectF p = a.inkInFrame, q = InFrameOf(a, b);
  const double lower = std::min(p.height(), q.height());
  const double across = std::min(p.bottom(), q.bottom()) - std::max(p.top(), q.top());
  if (lower <= 0.0 || across * 2.0 <= lower) return false;
  const double gap = std::max(p.left(), q.left()) - std::min(p.right(), q.right());
  if (gap < -1.0 || gap >= std::max(2.0, lower / 4.0)) return false;
  // Lines are written in pieces upright only; b's advance flush with a's, end to start.
  if (a.turn != 0.0 || b.turn != 0.0) return true;
  const QPointF from = ToFrame(a, FromFrame(b, QPointF(b.advanceFrom, 0.0))), to = ToFrame(a, FromFrame(b, QPointF(b.advanceTo, 0.0)));
  const double bFrom = std::min(from.x(), to.x()), bTo = std::max(from.x(), to.x());
  return std::fabs(bFrom - a.advanceTo) > 0.5 && std::fabs(a.advanceFrom - bTo) > 0.5;
}

// The same text again within two pixels is a redraw, a shadow or an outline pass.
bool SameText(const DrawnText& a, const DrawnText& b)
{
  return std::abs(a.ink.left - b.ink.left) <= 2 && std::abs(a.ink.top - b.ink.top) <= 2 && a.text == b.text;
}

bool Blank(const CString& text)
{
  for (wchar_t c : text.str())
    if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') return false;
  return true;
}

// A minus before a value whose every shown digit is zero ("-0", "-0.00", "- 0.000"); a dash
// inside a word, a date or an exponent is no sign.
bool NegativeZero(const std::wstring& s)
{
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'-' && s[i] != 0x2212) continue;
    if (i > 0 && (std::iswalnum(s[i - 1]) || s[i - 1] == L'.')) continue;
    size_t j = i + 1;
    while (j < s.size() && s[j] == L' ') ++j;
    if (j >= s.size() || s[j] != L'0') continue;
    bool zero = true;
    while (j < s.size() && (std::iswdigit(s[j]) || s[j] == L'.')) {
      if (s[j] >= L'1' && s[j] <= L'9') zero = false;
      ++j;
    }
    if (zero) return true;
  }
  return false;
}

CString ClassNameOf(const CWnd* wnd)
{
  if (!wnd) return L"(picture)";
  const char* mangled = typeid(*wnd).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  CString name(status == 0 && plain ? plain : mangled);
  std::free(plain);
  return name;
}

}  // namespace

bool CDC::TextFitChecked() const { return m_fitCheck && FitRecord().on; }

void korvane::ui::test::CheckTextFit(bool on)
{
  TextFitRecord& r = FitRecord();
  std::lock_guard<std::mutex> g(r.lock);
  r.findings.clear();
  r.on = on;
}

void korvane::ui::test::CheckTextCollisions(bool on)
{
  TextFitRecord& r = FitRecord();
  std::lock_guard<std::mutex> g(r.lock);
  r.texts.clear();
  r.boxes.clear();
  r.kept.clear();
  r.full = false;
  r.collisions = on;
}

std::vector<korvane::ui::test::TextFitFinding> korvane::ui::test::TextFitFindings()
{
  TextFitRecord& r = FitRecord();
  std::lock_guard<std::mutex> g(r.lock);
  return r.findings;
}

void korvane::ui::test::ClearTextFitFindings()
{
  TextFitRecord& r = FitRecord();
  std::lock_guard<std::mutex> g(r.lock);
  r.findings.clear();
}

namespace {

// A window shown over another's client area hides what that one draws there: its own children,
// and the later siblings stacked above it. Windows noted as boxes (buttons) are boxes already;
// topmost ones (hover previews) are meant to cover.
// The record's lock is held.
void WindowsOverTexts(const TextFitRecord& r, std::vector<korvane::ui::test::TextFitFinding>& out)
{
  using korvane::ui::test::TextFitFinding;
  if (!qApp || QThread::currentThread() != qApp->thread()) return;
  std::vector<const CWnd*> owners;
  for (const DrawnText& t : r.texts)
    if (std::find(owners.begin(), owners.end(), t.owner) == owners.end()) owners.push_back(t.owner);
  auto noted = [&](const CWnd* w) {
    return std::any_of(r.boxes.begin(), r.boxes.end(), [&](const DrawnBox& b) { return b.source == w; });
  };
  for (const CWnd* owner : owners) {
    QWidget* self = owner ? owner->Impl()->widget : nullptr;
    if (!self || !self->isVisible()) continue;
    std::vector<std::pair<QRect, const QWidget*>> over;
    auto take = [&](const QObject* o) {
      const QWidget* w = qobject_cast<const QWidget*>(o);
      if (!w || w->isWindow() || !w->isVisible()) return;
      const CWnd* wnd = WndFromWidget(w);
      if (!wnd || wnd == owner || wnd->Impl()->widget != w || noted(wnd)) return;
      // A window made to float over the others (a hover preview) covers them by intent.
      if (wnd->GetExStyle() & WS_EX_TOPMOST) return;
      const QRect place(self->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size());
      if (place.intersects(self->rect())) over.push_back({place, w});
    };
    for (const QObject* c : self->children()) take(c);
    if (const QWidget* parent = self->parentWidget()) {
      const QObjectList& siblings = parent->children();
      for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(self)) + 1; i > 0 && i < siblings.size(); ++i) take(siblings[i]);
    }
    for (const DrawnText& a : r.texts) {
      if (a.owner != owner) continue;
      for (const auto& [place, w] : over) {
        DrawnBox box{nullptr, owner, nullptr, L"", RECT{place.left(), place.top(), place.right() + 1, place.bottom() + 1}, -1};
        if (!InkOverBox(a, box)) continue;
        out.push_back({ClassNameOf(owner), a.text, a.ink, box.rect, TextFitFinding::Collision,
                       L"[window " + ClassNameOf(WndFromWidget(w)) + L"]"});
      }
    }
  }
}

}  // namespace

std::vector<korvane::ui::test::TextFitFinding> korvane::ui::test::TextCollisions()
{
  using korvane::ui::test::TextFitFinding;
  TextFitRecord& r = FitRecord();
  std::lock_guard<std::mutex> g(r.lock);
  std::vector<TextFitFinding> out;
  // Texts of one window in the order of their left edges: two texts further apart across than
  // the widest gap that still runs together (a quarter of the tallest text) can do neither.
  const size_t n = r.texts.size();
  double tallest = 0.0;
  for (const DrawnText& t : r.texts) tallest = std::max(tallest, t.inkInFrame.height());
  const LONG reach = (LONG)std::ceil(std::max(2.0, tallest / 4.0)) + 2;
  std::vector<size_t> byLeft(n);
  for (size_t i = 0; i < n; ++i) byLeft[i] = i;
  std::sort(byLeft.begin(), byLeft.end(), [&](size_t x, size_t y) {
    const DrawnText &a = r.texts[x], &b = r.texts[y];
    return a.owner != b.owner ? std::less<const CWnd*>()(a.owner, b.owner) : a.ink.left < b.ink.left;
  });
  std::vector<std::vector<size_t>> pairs(n);  // for each text, the later ones over it
  for (size_t k = 0; k < n; ++k) {
    const DrawnText& a = r.texts[byLeft[k]];
    for (size_t m = k + 1; m < n; ++m) {
      const DrawnText& b = r.texts[byLeft[m]];
      if (b.owner != a.owner || b.ink.left > a.ink.right + reach) break;
      const size_t i = std::min(byLeft[k], byLeft[m]), j = std::max(byLeft[k], byLeft[m]);
      const DrawnText &first = r.texts[i], &then = r.texts[j];
      if (SameText(first, then) || !(InkOverlap(first, then) || RunTogether(first, then))) continue;
      pairs[i].push_back(j);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const DrawnText& a = r.texts[i];
    std::sort(pairs[i].begin(), pairs[i].end());
    for (size_t j : pairs[i]) {
      const DrawnText& b = r.texts[j];
      out.push_back({ClassNameOf(a.owner), a.text, a.ink, b.ink, TextFitFinding::Collision, b.text});
    }
    for (const DrawnBox& box : r.boxes) {
      if (box.owner != a.owner || box.id == a.box || !InkOverBox(a, box)) continue;
      if (box.picture && a.order > box.order && (a.outlined || a.backed || (!box.ringed && Inside(a.ink, box.rect)))) continue;
      out.push_back({ClassNameOf(a.owner), a.text, a.ink, box.rect, TextFitFinding::Collision, L"[" + box.kind + L"]"});
    }
  }
  WindowsOverTexts(r, out);
  if (r.full)
    out.push_back({L"(record)", L"", RECT{}, RECT{}, TextFitFinding::Lost, L""});
  return out;
}

void CDC::NoteDrawnText(const CString& text, const RECT& ink, double advanceFrom, double advanceTo) const
{
  NoteTurnedText(text, 0.0, 0.0, 0.0, RECT{0, 0, 0, 0}, ink, advanceFrom, advanceTo);
}

void CDC::NoteTurnedText(const CString& text, double turn, double x, double y, const RECT& inFrame, const RECT& upright,
                         double advanceFrom, double advanceTo) const
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions || !m_fitCheck || !m_fitOwner || Blank(text)) return;
  DrawnText t{DrawnTextKey(), m_fitOwner, text, upright, m_openBox, turn, QPointF(x, y),
              QRectF(inFrame.left, inFrame.top, inFrame.right - inFrame.left, inFrame.bottom - inFrame.top), advanceFrom, advanceTo,
              QRegion()};
  t.backed = m_impl->bkMode == OPAQUE;
  if (turn != 0.0) {
    QPolygonF p;
    for (const QPointF& c : Corners(t.inkInFrame)) p << FromFrame(t, c);
    const QRect b = p.boundingRect().toAlignedRect();
    t.ink = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  }
  RECT& ink = t.ink;
  if (ink.right <= ink.left || ink.bottom <= ink.top) return;
  // Only what lies on the picture is shown, and a fill of the whole picture covers it.
  if (m_impl->width > 0 && m_impl->height > 0) {
    ink = RECT{std::max<LONG>(ink.left, 0), std::max<LONG>(ink.top, 0), std::min<LONG>(ink.right, m_impl->width),
               std::min<LONG>(ink.bottom, m_impl->height)};
    if (ink.right <= ink.left || ink.bottom <= ink.top) return;
  }
  // Upright, the frame is the picture's, and only the ink on the picture is shown.
  if (turn == 0.0) t.inkInFrame = QRectF(ink.left, ink.top, ink.right - ink.left, ink.bottom - ink.top);
  t.uncovered = QRegion(QRect(ink.left, ink.top, ink.right - ink.left, ink.bottom - ink.top));
  std::lock_guard<std::mutex> g(r.lock);
  std::erase_if(r.texts, [&](const DrawnText& old) {
    if (old.key != t.key || !SameText(old, t)) return false;
    t.outlined = t.outlined || old.outlined || old.ink.left != t.ink.left || old.ink.top != t.ink.top;
    return true;
  });
  if (m_openBox >= 0)
    for (DrawnBox& b : r.boxes)
      if (b.id == m_openBox && b.grows) {
        const bool empty = b.rect.right <= b.rect.left || b.rect.bottom <= b.rect.top;
        // The gap from the row above (or below) belongs to the block over both rows' widths.
        const QRect row(ink.left, ink.top, ink.right - ink.left, ink.bottom - ink.top);
        b.rows += row;
        if (!empty && b.last.bottom() < row.top())
          b.rows += QRect(QPoint(std::min(row.left(), b.last.left()), b.last.bottom()), QPoint(std::max(row.right(), b.last.right()), row.top()));
        else if (!empty && b.last.top() > row.bottom())
          b.rows += QRect(QPoint(std::min(row.left(), b.last.left()), row.bottom()), QPoint(std::max(row.right(), b.last.right()), b.last.top()));
        b.last = row;
        b.rect = empty ? ink
                       : RECT{std::min(b.rect.left, ink.left), std::min(b.rect.top, ink.top), std::max(b.rect.right, ink.right),
                              std::max(b.rect.bottom, ink.bottom)};
      }
  t.order = r.nextOrder++;
  if (r.texts.size() < kRecordedTexts) r.texts.push_back(std::move(t));
  else r.full = true;
}

void CDC::CoverDrawnTexts(const RECT& cover) const
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions || !m_fitCheck || !m_fitOwner) return;
  const void* key = DrawnTextKey();
  std::lock_guard<std::mutex> g(r.lock);
  const QRect covered(cover.left, cover.top, cover.right - cover.left, cover.bottom - cover.top);
  std::erase_if(r.texts, [&](DrawnText& t) {
    if (t.key != key) return false;
    if (Inside(t.ink, cover)) return true;
    if (!t.uncovered.intersects(covered)) return false;
    t.uncovered -= covered;
    return t.uncovered.isEmpty();
  });
  // A growing box with no text yet has no place to be covered.
  std::erase_if(r.boxes, [&](const DrawnBox& b) {
    return b.key == key && b.rect.right > b.rect.left && b.rect.bottom > b.rect.top && Inside(b.rect, cover);
  });
}

void CDC::KeepDrawnTexts()
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions) return;
  const void* key = DrawnTextKey();
  std::lock_guard<std::mutex> g(r.lock);
  auto& kept = r.kept[key];
  kept.first.clear();
  kept.second.clear();
  for (const DrawnText& t : r.texts)
    if (t.key == key) kept.first.push_back(t);
  for (const DrawnBox& b : r.boxes)
    if (b.key == key) kept.second.push_back(b);
}

void CDC::RestoreDrawnTexts()
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions) return;
  const void* key = DrawnTextKey();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.kept.find(key);
  if (it == r.kept.end()) return;
  std::erase_if(r.texts, [&](const DrawnText& t) { return t.key == key; });
  std::erase_if(r.boxes, [&](const DrawnBox& b) { return b.key == key; });
  r.texts.insert(r.texts.end(), it->second.first.begin(), it->second.first.end());
  r.boxes.insert(r.boxes.end(), it->second.second.begin(), it->second.second.end());
}

CTextBox::CTextBox(CDC& dc, const RECT& rect, const wchar_t* kind) : m_dc(dc), m_outer(dc.m_openBox)
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions || !dc.m_fitCheck || !dc.m_fitOwner) return;
  std::lock_guard<std::mutex> g(r.lock);
  const long id = r.nextBox++;
  ReplaceBoxesInside(dc.DrawnTextKey(), rect, id);
  r.boxes.push_back({dc.DrawnTextKey(), dc.m_fitOwner, nullptr, kind, rect, id});
  m_id = id;
  dc.m_openBox = id;
}

CTextBox::CTextBox(CDC& dc, const wchar_t* kind) : m_dc(dc), m_outer(dc.m_openBox), m_grows(true)
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions || !dc.m_fitCheck || !dc.m_fitOwner) return;
  std::lock_guard<std::mutex> g(r.lock);
  const long id = r.nextBox++;
  r.boxes.push_back({dc.DrawnTextKey(), dc.m_fitOwner, nullptr, kind, RECT{0, 0, 0, 0}, id, true});
  m_id = id;
  dc.m_openBox = id;
}

CTextBox::~CTextBox()
{
  m_dc.m_openBox = m_outer;
  if (!m_grows || m_id < 0) return;
  TextFitRecord& r = FitRecord();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = std::find_if(r.boxes.begin(), r.boxes.end(), [&](const DrawnBox& b) { return b.id == m_id; });
  if (it == r.boxes.end()) return;
  it->grows = false;
  if (it->rect.right <= it->rect.left || it->rect.bottom <= it->rect.top) {
    r.boxes.erase(it);
    return;
  }
  const RECT rect = it->rect;
  ReplaceBoxesInside(it->key, rect, m_id);
}

// A box drawn again where it was replaces itself: its texts are drawn again too (or were).
// The record's lock is held.
void CTextBox::ReplaceBoxesInside(const void* key, const RECT& rect, long id)
{
  TextFitRecord& r = FitRecord();
  std::vector<long> replaced;
  std::erase_if(r.boxes, [&](const DrawnBox& b) {
    if (b.key != key || b.id == id || b.grows || !Inside(b.rect, rect)) return false;
    replaced.push_back(b.id);
    return true;
  });
  for (DrawnText& t : r.texts)
    if (std::find(replaced.begin(), replaced.end(), t.box) != replaced.end()) t.box = id;
}

void CDC::NotePicture(const RECT& rect, const wchar_t* kind) { NotePictureBox(rect, kind, false, false); }

void CDC::NotePhotograph(const RECT& rect, const wchar_t* kind, bool round) { NotePictureBox(rect, kind, true, round); }

void CDC::NotePictureBox(const RECT& rect, const wchar_t* kind, bool ringed, bool round)
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions || !m_fitCheck || !m_fitOwner || rect.right <= rect.left || rect.bottom <= rect.top) return;
  const void* key = DrawnTextKey();
  std::lock_guard<std::mutex> g(r.lock);
  // Drawn again where it was, it replaces itself.
  std::erase_if(r.boxes, [&](const DrawnBox& b) { return b.key == key && b.picture && Inside(b.rect, rect); });
  DrawnBox box{key, m_fitOwner, nullptr, kind, rect, r.nextBox++};
  box.picture = true;
  box.ringed = ringed;
  if (round) box.rows = QRegion(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), QRegion::Ellipse);
  box.order = r.nextOrder++;
  r.boxes.push_back(std::move(box));
}

void korvane::ui::NoteTextBox(const CWnd* owner, const void* source, const RECT& rect, const wchar_t* kind)
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions || !owner) return;
  std::lock_guard<std::mutex> g(r.lock);
  std::erase_if(r.boxes, [&](const DrawnBox& b) { return b.source == source; });
  r.boxes.push_back({nullptr, owner, source, kind, rect, r.nextBox++});
}

void korvane::ui::ForgetTextBox(const void* source)
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions) return;
  std::lock_guard<std::mutex> g(r.lock);
  std::erase_if(r.boxes, [&](const DrawnBox& b) { return b.source == source; });
}

void korvane::ui::ForgetDrawnTexts(const void* key)
{
  TextFitRecord& r = FitRecord();
  if (!r.collisions) return;
  std::lock_guard<std::mutex> g(r.lock);
  std::erase_if(r.texts, [&](const DrawnText& t) { return t.key == key || t.owner == key; });
  std::erase_if(r.boxes, [&](const DrawnBox& b) { return b.key == key || b.owner == key || b.source == key; });
  r.kept.erase(key);
}

// A pixel of slack: glyph advances round differently from one font engine to the next.
void CDC::CheckTextFit(const CString& text, const RECT& rect, const RECT& extent, bool rectBinds, bool lines) const
{
  TextFitRecord& r = FitRecord();
  if (!r.on || !m_fitCheck || text.IsEmpty()) return;
  if (r.collisions && NegativeZero(text.str())) {
    std::lock_guard<std::mutex> g(r.lock);
    if (r.findings.size() < 1000)
      r.findings.push_back({ClassNameOf(m_fitOwner), text, rect, extent, korvane::ui::test::TextFitFinding::NegativeZero, {}});
  }
  if (extent.right <= extent.left) return;
  bool out = false;
  if (rectBinds) out = extent.left < rect.left - 1 || extent.right > rect.right + 1;
  if (lines) out = out || extent.bottom > rect.bottom + 1;
  if (m_impl->width > 0 && m_impl->height > 0) {
    // A box the caller placed partly above or below the picture (a list row scrolled half
    // out of view) is cut there on purpose; across, the picture always binds.
    const bool boxInside = rect.top >= -1 && rect.bottom <= m_impl->height + 1;
    out = out || extent.left < -1 || extent.right > m_impl->width + 1 ||
          ((rectBinds || rect.top == rect.bottom || boxInside) && (extent.top < -1 || extent.bottom > m_impl->height + 1));
  }
  if (!out) return;
  std::lock_guard<std::mutex> g(r.lock);
  if (r.findings.size() < 1000) r.findings.push_back({ClassNameOf(m_fitOwner), text, rect, extent, korvane::ui::test::TextFitFinding::Cut, {}});
}

CSize CDC::GetTextExtent(const CString& text) const
{
  // Pictures measure the same labels at every repaint, and measuring shapes the text; the widths
  // are kept per thread, as the shaped lines are.
  thread_local QHash<QString, int> widths;
  const CFont& font = CreatedFont(m_impl->font);
  const QFont& qf = QtFont(font);
  QFontMetrics fm(qf);
  const QString q = ToQ(text);
  const QString key = TextKey(QtFontKey(font), q);
  auto it = widths.constFind(key);
  if (it == widths.constEnd()) {
    if (widths.size() > 2000) widths.clear();
    it = widths.insert(key, fm.horizontalAdvance(q));
  }
  return CSize(*it, fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
  if (!tm) return FALSE;
  QFontMetrics fm(FontOf(m_impl->font));
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmHeight = fm.height();
  tm->tmInternalLeading = std::max(0, fm.height() - FontOf(m_impl->font).pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = (fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26 + 1) / 2;
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = FontOf(m_impl->font).weight();
  return TRUE;
}

void CDC::LogText(const CString& text, const RECT& rect, UINT format) const
{
  if (!m_textLog) return;
  LOGFONT lf{};
  if (m_impl->font && m_impl->font->IsCreated()) m_impl->font->GetLogFont(&lf);
  const int height = lf.lfHeight ? std::abs((int)lf.lfHeight) : FontOf(m_impl->font).pixelSize();
  m_textLog->push_back({text, rect, format, m_impl->text, height});
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
  LogText(text, RECT{x, y, x, y}, m_impl->align);
  QPainter* p = m_impl->Painter();
  if (!p) return FALSE;
  const QFont& font = FontOf(m_impl->font);
  QFontMetrics fm(font);
  QString q = ToQ(text);
  int w = fm.horizontalAdvance(q), h = fm.height();
  UINT a = m_impl->align;
  bool updateCp = (a & TA_UPDATECP) != 0;
  if (updateCp) {
    x = m_impl->pos.x;
    y = m_impl->pos.y;
  }
  int left = 0, top = 0;  // relative to the reference point
  if ((a & TA_CENTER) == TA_CENTER) left = -w / 2;
  else if (a & TA_RIGHT) left = -w;
  if ((a & TA_BASELINE) == TA_BASELINE) top = -fm.ascent();
  else if (a & TA_BOTTOM) top = -h;
  LOGFONT lf{};
  if (m_impl->font) m_impl->font->GetLogFont(&lf);
  // Turned text is left to its caller; an upright one must stay inside the picture.
  if (!lf.lfEscapement && TextFitChecked()) {
    const QRect ink = fm.tightBoundingRect(q);
    const int baseline = y + top + fm.ascent();
    CheckTextFit(text, RECT{x, y, x, y}, RECT{x + left, baseline + ink.top(), x + left + w, baseline + ink.bottom() + 1}, false);
    if (m_impl->bkMode == OPAQUE) CoverDrawnTexts(RECT{x + left, y + top, x + left + w, y + top + h});
    NoteDrawnText(text, RECT{x + left + ink.left(), baseline + ink.top(), x + left + ink.right() + 1, baseline + ink.bottom() + 1},
                  x + left, x + left + w);
  } else if (TextFitChecked()) {
    // A turned text (a map's side words, axis degrees, the powers along a meridian) has a box of
    // its own in its own frame, turned about the reference point.
    const QRect ink = fm.tightBoundingRect(q);
    const RECT inFrame{left + ink.left(), top + fm.ascent() + ink.top(), left + ink.right() + 1, top + fm.ascent() + ink.bottom() + 1};
    NoteTurnedText(text, lf.lfEscapement / 10.0, x, y, inFrame, RECT{}, left, left + w);
  }
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->translate(x, y);
  if (lf.lfEscapement) p->rotate(-lf.lfEscapement / 10.0);
  if (m_impl->bkMode == OPAQUE) p->fillRect(QRect(left, top, w, h), ToColor(m_impl->bk));
  p->setFont(font);
  p->setPen(ToColor(m_impl->text));
  p->drawText(left, top + fm.ascent(), q);
  p->restore();
  if (updateCp) m_impl->pos.x += w;
  return TRUE;
}

namespace {

// The grey levels of a line drawn at one fraction of a pixel, over its whole ink rectangle.
struct Coverage {
  QPointF fraction;  // of the origin
  QPoint offset;     // the origin's whole pixels from the rectangle's corner
  QSize size;
  std::vector<uchar> levels;
  // Runs of levels that are not 0, row by row: most of the rectangle is the space around and
  // between the glyphs.
  struct Run {
    int y, x0, x1;  // x1 past the last
  };
  std::vector<Run> runs;
};

// Repaints draw the same labels over and over; shaping and laying out a line is most of the cost
// of a string, so single lines are shaped once and kept as glyph runs.
struct ShapedLine {
  QList<QGlyphRun> runs;
  qreal width = 0;
  // A label comes back at the same fraction of a pixel: its grey levels are kept for it.
  mutable std::vector<Coverage> coverages;
};

using ShapeCache = QHash<QString, ShapedLine>;

// Per thread, and never destroyed: the runs hold font engines that must not outlive the
// application object at exit. Every thread's is listed, so that a pool thread's stays reachable
// once the thread has ended.
ShapeCache* NewShapeCache()
{
  static std::mutex lock;
  static auto* all = new std::vector<ShapeCache*>;
  auto* cache = new ShapeCache;
  std::lock_guard<std::mutex> hold(lock);
  all->push_back(cache);
  return cache;
}

const ShapedLine& Shape(const QFont& font, const QString& fontKey, const QString& text)
{
  thread_local ShapeCache* cache = NewShapeCache();
  const QString key = TextKey(fontKey, text);
  auto it = cache->constFind(key);
  if (it != cache->constEnd()) return *it;
  if (cache->size() > 2000) cache->clear();
  QTextLayout layout(text, font);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setNumColumns(text.size() + 1);
  layout.endLayout();
  ShapedLine shaped;
  if (line.isValid()) {
    shaped.width = line.naturalTextWidth();
    // Runs relative to the baseline at x = 0.
    line.setPosition(QPointF(0, -line.ascent()));
    shaped.runs = line.glyphRuns();
  }
  return *cache->insert(key, shaped);
}

bool Decorated(const QFont& f) { return f.underline() || f.strikeOut() || f.overline(); }

// The line's grey levels over the rectangle whole (not clipped), drawn once for each fraction of
// a pixel the origin takes.
const Coverage& CoverageOf(const ShapedLine& line, QPointF origin, const QRect& whole)
{
  const QPointF fraction(origin.x() - std::floor(origin.x()), origin.y() - std::floor(origin.y()));
  const QPoint offset((int)std::floor(origin.x()) - whole.left(), (int)std::floor(origin.y()) - whole.top());
  for (const Coverage& c : line.coverages)
    if (c.fraction == fraction && c.offset == offset && c.size == whole.size()) return c;
  if (line.coverages.size() >= 4) line.coverages.erase(line.coverages.begin());
  QImage scratch(whole.size(), QImage::Format_RGB32);
  scratch.fill(0);
  {
    QPainter sp(&scratch);
    sp.setPen(Qt::white);
    for (const QGlyphRun& run : line.runs) sp.drawGlyphRun(origin - QPointF(whole.topLeft()), run);
  }
  Coverage c{fraction, offset, whole.size(), std::vector<uchar>((size_t)whole.width() * whole.height()), {}};
  for (int y = 0; y < whole.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < whole.width(); ++x) {
      const uchar level = (uchar)qGreen(row[x]);
      c.levels[(size_t)y * whole.width() + x] = level;
      if (!level) continue;
      if (c.runs.empty() || c.runs.back().y != y || c.runs.back().x1 != x) c.runs.push_back({y, x, x});
      ++c.runs.back().x1;
    }
  }
  line.coverages.push_back(std::move(c));
  return line.coverages.back();
}

// Text into a picture: the glyphs are drawn white on black into an upright 32-bit scratch,
// whose grey levels are the coverage blended in the text colour over ink, a part of whole.
// Through the painter they would go through the picture's flip and 24-bit format, which takes
// several times as long.
void BlitText(DCImpl& d, const ShapedLine& line, QPointF origin, const QRect& whole, QRect ink, COLORREF color)
{
  ink &= whole & QRect(0, 0, d.width, d.height);
  if (ink.isEmpty()) return;
  const Coverage& coverage = CoverageOf(line, origin, whole);
  const int cb = GetBValue(color), cg = GetGValue(color), cr = GetRValue(color);
  const bool clipped = d.clip.has_value();
  // The ink in the coverage's own coordinates.
  const int top = ink.top() - whole.top(), bottom = ink.bottom() - whole.top();
  const int left = ink.left() - whole.left(), right = ink.right() - whole.left() + 1;
  for (const Coverage::Run& run : coverage.runs) {
    if (run.y < top || run.y > bottom) continue;
    const int x0 = std::max(run.x0, left), x1 = std::min(run.x1, right);
    if (x0 >= x1) continue;
    const int py = whole.top() + run.y;
    const uchar* cov = coverage.levels.data() + (size_t)run.y * whole.width();
    BYTE* px = d.PixelAt(whole.left() + x0, py);
    for (int x = x0; x < x1; ++x, px += 3) {
      int a = cov[x];
      if (clipped && d.Clipped(whole.left() + x, py)) continue;
      if (a == 255) {
        px[0] = (BYTE)cb;
        px[1] = (BYTE)cg;
        px[2] = (BYTE)cr;
      } else {
        px[0] = (BYTE)((cb * a + px[0] * (255 - a)) / 255);
        px[1] = (BYTE)((cg * a + px[1] * (255 - a)) / 255);
        px[2] = (BYTE)((cr * a + px[2] * (255 - a)) / 255);
      }
    }
  }
}

}  // namespace

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
  if (!rect) return 0;
  if (!(format & DT_CALCRECT)) LogText(text, *rect, format);
  const QFont& font = FontOf(m_impl->font);
  QFontMetrics fm(font);
  QString q = ToQ(text);
  if (!(format & DT_NOPREFIX)) q = StripPrefix(q);
  bool single = format & DT_SINGLELINE;
  int flags = 0;
  if (format & DT_CENTER) flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT) flags |= Qt::AlignRight;
  else flags |= Qt::AlignLeft;
  if (single) {
    flags |= Qt::TextSingleLine;
    if (format & DT_VCENTER) flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  CRect r(*rect);
  if (format & DT_CALCRECT) {
    QRect b;
    if (single || !(format & DT_WORDBREAK)) b = fm.boundingRect(QRect(r.left, r.top, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | (single ? Qt::TextSingleLine : 0), q);
    else b = fm.boundingRect(QRect(r.left, r.top, std::max(1, r.Width()), 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q);
    int height = q.isEmpty() ? fm.height() : std::max(fm.height(), b.height());
    rect->right = rect->left + (q.isEmpty() ? 0 : b.width());
    rect->bottom = rect->top + height;
    return height;
  }
  // An ellipsis is the caller asking for a cut.
  const bool elided = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
  if (elided) q = fm.elidedText(q, Qt::ElideRight, r.Width());
  QPainter* p = m_impl->Painter();
  if (!p) return 0;
  QRect qr(r.left, r.top, r.Width(), r.Height());
  if (single && !(format & DT_EXPANDTABS) && !Decorated(font) && !q.contains(QChar('\t'))) {
    const ShapedLine& line = Shape(font, QtFontKey(CreatedFont(m_impl->font)), q);
    qreal xoff = 0, yoff = 0, h = fm.ascent() + fm.descent();
    if (flags & Qt::AlignHCenter) xoff = (qr.width() - line.width) / 2;
    else if (flags & Qt::AlignRight) xoff = qr.width() - line.width;
    if (flags & Qt::AlignVCenter) yoff = (qr.height() - h) / 2;
    else if (flags & Qt::AlignBottom) yoff = qr.height() - h;
    QPointF origin(qr.x() + xoff, qr.y() + yoff + fm.ascent());
    QRect bound = QRectF(qr.x() + xoff, qr.y() + yoff, line.width, h).toAlignedRect();
    if (TextFitChecked()) {
      // Across, the advances bind; up and down, the ink (the line box has leading).
      const QRect ink = fm.tightBoundingRect(q);
      const int baseline = (int)std::lround(origin.y());
      CheckTextFit(text, *rect, RECT{bound.left(), baseline + ink.top(), bound.left() + bound.width(), baseline + ink.bottom() + 1},
                   !(format & DT_NOCLIP) && !elided);
      QRect shown = QRect(bound.left() + ink.left(), baseline + ink.top(), ink.width(), ink.height());
      if (!(format & DT_NOCLIP)) shown &= qr;
      if (m_impl->bkMode == OPAQUE) {
        const QRect back = !(format & DT_NOCLIP) ? bound & qr : bound;
        CoverDrawnTexts(RECT{back.left(), back.top(), back.left() + back.width(), back.top() + back.height()});
      }
      if (!shown.isEmpty())
        NoteDrawnText(text, RECT{shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()},
                      bound.left(), bound.left() + bound.width());
    }
    bool clip = !(format & DT_NOCLIP) && !qr.contains(bound);
    DCImpl& d = *m_impl;
    if (d.IsPicture() && !d.external) {
      if (d.bkMode == OPAQUE) {
        QRect back = clip ? bound & qr : bound;
        COLORREF bk = d.bk;
        for (int y = std::max(back.top(), 0); y <= std::min(back.bottom(), d.height - 1); ++y)
          if (!back.isEmpty()) FillSpan(d, y, back.left(), back.right(), GetBValue(bk), GetGValue(bk), GetRValue(bk));
      }
      // Glyphs may reach past their advances by a few pixels; GDI clips them to the rectangle.
      int margin = (int)h / 2 + 2;
      const QRect whole = bound.adjusted(-margin, -2, margin, 2);
      QRect ink = whole;
      if (!(format & DT_NOCLIP)) ink &= qr;
      BlitText(d, line, origin, whole, ink, d.text);
      return fm.height();
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (clip) {
      p->save();
      p->setClipRect(qr, Qt::IntersectClip);
    }
    if (m_impl->bkMode == OPAQUE) p->fillRect(bound, ToColor(m_impl->bk));
    p->setPen(ToColor(m_impl->text));
    for (const QGlyphRun& run : line.runs) p->drawGlyphRun(origin, run);
    if (clip) p->restore();
    return fm.height();
  }
  QRect bound = fm.boundingRect(qr, flags, q);
  {
    // Wrapped lines that run out of the rectangle at the bottom are lost as well.
    const bool binds = !(format & DT_NOCLIP) && !elided;
    RECT ext{bound.left(), bound.top(), bound.left() + bound.width(), bound.top() + bound.height()};
    CheckTextFit(text, *rect, ext, binds, binds && !single && bound.height() > fm.height());
    if (TextFitChecked()) {
      QRect shown = binds ? bound & qr : bound;
      if (m_impl->bkMode == OPAQUE) CoverDrawnTexts(RECT{shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()});
      if (!shown.isEmpty())
        NoteDrawnText(text, RECT{shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()},
                      shown.left(), shown.left() + shown.width());
    }
  }
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!(format & DT_NOCLIP)) p->setClipRect(qr, Qt::IntersectClip);
  if (m_impl->bkMode == OPAQUE) p->fillRect(bound, ToColor(m_impl->bk));
  p->setFont(font);
  p->setPen(ToColor(m_impl->text));
  p->drawText(qr, flags, q);
  p->restore();
  return bound.height();
}
