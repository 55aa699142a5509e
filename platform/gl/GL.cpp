// glWindowPos is a GL 1.4 entry point, declared with the extension prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include "platform/gl/GL.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"

#include <GL/osmesa.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <atomic>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KORVANE_ROW_SHUFFLE 1
#endif
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace korvane::gl {

struct Context {
  OSMesaContext mesa = nullptr;
  bool recycled = false;  // the renderer of a deleted context, to be reset on first use
  bool used = false;
  CDC* dc = nullptr;  // the device context whose picture it renders into
  int width = 0;
  int height = 0;
  std::vector<GLubyte> buffer;  // RGBA, bottom row first like the picture
};

}  // namespace korvane::gl

using korvane::gl::Context;

namespace {

// The one pixel format this layer offers.
constexpr int kFormat = 1;

std::mutex g_formatsLock;
std::map<HANDLE, int> g_formats;  // device contexts whose pixel format was set
thread_local Context* t_current = nullptr;
// The renderers of deleted contexts, kept for the next ones: a new renderer compiles its drawing
// code again, which costs more than the drawing of a whole view. Pictures drawn side by side
// each take one.
// A spare keeps its picture buffer too: a cell drawn again at its size takes it back whole
// instead of a fresh one that faults in page by page, and its renderer keeps its depth buffer.
constexpr size_t kSpares = 8;
struct Spare {
  OSMesaContext mesa;
  std::vector<GLubyte> buffer;
};
std::mutex g_spareLock;
std::vector<Spare> g_spares;

CBitmap* PictureOf(CDC* dc) { return dc ? dc->GetCurrentBitmap() : nullptr; }

#if KORVANE_ROW_SHUFFLE
// Rows between the picture's 24-bit pixels and the renderer's RGBA ones, four pixels at a time
// by a byte shuffle where one 16-byte read stays inside the row, the rest one by one.
__attribute__((target("ssse3"))) void RowToRgbaSsse3(const BYTE* s, GLubyte* d, int n)
{
  const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i opaque = _mm_set1_epi32((int)0xFF000000u);
  int x = 0;
  for (; x + 6 <= n; x += 4, s += 12, d += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), spread), opaque));
  for (; x < n; ++x, s += 3, d += 4) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = 255;
  }
}

// The 16-byte store reaches four bytes past the fourth pixel, which the next round or the tail
// writes again.
__attribute__((target("ssse3"))) void RowToBgrSsse3(const GLubyte* s, BYTE* d, int n)
{
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int x = 0;
  for (; x + 6 <= n; x += 4, s += 16, d += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), pack));
  for (; x < n; ++x, s += 4, d += 3) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
  }
}

bool HasSsse3()
{
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

void PictureToBuffer(Context& c)
{
  CBitmap* bm = PictureOf(c.dc);
  const BYTE* bits = bm ? bm->GetBits() : nullptr;
  if (!bits) return;
  const int stride = CBitmap::Stride(c.width);
  for (int row = 0; row < c.height; ++row) {
    const BYTE* s = bits + (size_t)row * stride;
    GLubyte* d = c.buffer.data() + (size_t)row * c.width * 4;
#if KORVANE_ROW_SHUFFLE
    if (HasSsse3()) {
      RowToRgbaSsse3(s, d, c.width);
      continue;
    }
#endif
    for (int x = 0; x < c.width; ++x, s += 3, d += 4) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = 255;
    }
  }
}

void BufferToPicture(Context& c)
{
  CBitmap* bm = PictureOf(c.dc);
  BYTE* bits = bm ? bm->GetBits() : nullptr;
  if (!bits || bm->GetWidth() != c.width || bm->GetHeight() != c.height) return;
  const int stride = CBitmap::Stride(c.width);
  for (int row = 0; row < c.height; ++row) {
    const GLubyte* s = c.buffer.data() + (size_t)row * c.width * 4;
    BYTE* d = bits + (size_t)row * stride;
#if KORVANE_ROW_SHUFFLE
    if (HasSsse3()) {
      RowToBgrSsse3(s, d, c.width);
      continue;
    }
#endif
    for (int x = 0; x < c.width; ++x, s += 4, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

// Ends the current context's drawing into its picture.
void Release()
{
  if (!t_current) return;
  glFinish();
  BufferToPicture(*t_current);
  OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  t_current = nullptr;
}

}  // namespace

PIXELFORMATDESCRIPTOR BitmapPixelFormat(BYTE colorBits, BYTE depthBits)
{
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = colorBits;
  pfd.cDepthBits = depthBits;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

int ChoosePixelFormat(HANDLE hdc, const PIXELFORMATDESCRIPTOR* pfd)
{
  if (!hdc || !pfd) return 0;
  if (!(pfd->dwFlags & PFD_SUPPORT_OPENGL) || (pfd->dwFlags & PFD_DOUBLEBUFFER)) return 0;
  if (pfd->iPixelType != PFD_TYPE_RGBA || pfd->cColorBits > 24 || pfd->cDepthBits > 32) return 0;
  return kFormat;
}

BOOL SetPixelFormat(HANDLE hdc, int format, const PIXELFORMATDESCRIPTOR*)
{
  CDC* dc = static_cast<CDC*>(hdc);
  if (format != kFormat || !PictureOf(dc) || !PictureOf(dc)->GetBits()) return FALSE;
  std::lock_guard<std::mutex> lock(g_formatsLock);
  g_formats[hdc] = format;
  return TRUE;
}

namespace {
std::atomic<bool> g_contextsFail{false};
}  // namespace

void SetContextCreationFails(bool fail) { g_contextsFail = fail; }

HGLRC wglCreateContext(HANDLE hdc)
{
  if (g_contextsFail) return nullptr;
  CDC* dc = static_cast<CDC*>(hdc);
  {
    std::lock_guard<std::mutex> lock(g_formatsLock);
    if (!g_formats.count(hdc)) return nullptr;
  }
  CBitmap* bm = PictureOf(dc);
  if (!bm || !bm->GetBits() || bm->GetWidth() <= 0 || bm->GetHeight() <= 0) return nullptr;
  const size_t size = (size_t)bm->GetWidth() * bm->GetHeight() * 4;
  OSMesaContext mesa = nullptr;
  std::vector<GLubyte> buffer;
  {
    std::lock_guard<std::mutex> lock(g_spareLock);
    if (!g_spares.empty()) {
      auto spare = std::find_if(g_spares.rbegin(), g_spares.rend(), [&](const Spare& s) { return s.buffer.size() == size; });
      auto taken = spare == g_spares.rend() ? g_spares.end() - 1 : std::prev(spare.base());
      mesa = taken->mesa;
      buffer = std::move(taken->buffer);
      g_spares.erase(taken);
    }
  }
  const bool recycled = mesa != nullptr;
  if (!mesa) mesa = OSMesaCreateContextExt(OSMESA_RGBA, 32, 0, 0, nullptr);
  if (!mesa) return nullptr;
  auto* c = new Context;
  c->mesa = mesa;
  c->recycled = recycled;
  c->dc = dc;
  c->width = bm->GetWidth();
  c->height = bm->GetHeight();
  // A spare's bytes are never read: making the context current either copies the picture in
  // over all of them or leaves them to the drawing, which clears first.
  if (buffer.size() != size) buffer.assign(size, 0);
  c->buffer = std::move(buffer);
  return c;
}

namespace {

BOOL MakeCurrent(HANDLE hdc, HGLRC rc, bool keepPicture)
{
  if (t_current && t_current != rc) Release();
  if (!rc) return TRUE;
  if (t_current == rc) return TRUE;
  if (static_cast<CDC*>(hdc) != rc->dc) return FALSE;
  if (keepPicture) PictureToBuffer(*rc);
  if (!OSMesaMakeCurrent(rc->mesa, rc->buffer.data(), GL_UNSIGNED_BYTE, rc->width, rc->height)) return FALSE;
  // Rows are bottom-up in the buffer as in the picture.
  OSMesaPixelStore(OSMESA_Y_UP, 1);
  t_current = rc;
  if (!rc->used) {
    rc->used = true;
    if (rc->recycled) {
      // Back to the state of a new context: the attributes pushed when it was new, identity
      // matrices, no display lists, the whole picture as viewport.
      glPopAttrib();
      glPopClientAttrib();
      for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
      }
      glDeleteLists(1, 1024);
      glViewport(0, 0, rc->width, rc->height);
      glScissor(0, 0, rc->width, rc->height);
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  }
  if (!keepPicture) return TRUE;
  // The renderer starts from its own buffer, not the caller's bytes: the picture is drawn in
  // first, so that what the GL drawing leaves uncovered keeps what the picture held.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glWindowPos2i(0, 0);
  // The renderer reads the pixels as it is called, before anything is drawn into the buffer.
  glDrawPixels(rc->width, rc->height, GL_RGBA, GL_UNSIGNED_BYTE, rc->buffer.data());
  glPopAttrib();
  return TRUE;
}

}  // namespace

BOOL wglMakeCurrent(HANDLE hdc, HGLRC rc) { return MakeCurrent(hdc, rc, true); }

BOOL wglMakeCurrentToClear(HANDLE hdc, HGLRC rc) { return MakeCurrent(hdc, rc, false); }

BOOL wglDeleteContext(HGLRC rc)
{
  if (!rc) return FALSE;
  if (t_current == rc) Release();
  {
    // The device context goes back to no pixel format; the next drawing sets it again.
    std::lock_guard<std::mutex> lock(g_formatsLock);
    g_formats.erase((HANDLE)rc->dc);
  }
  // A renderer that was never made current holds no pushed state to return to.
  OSMesaContext destroy = rc->mesa;
  if (rc->used) {
    std::lock_guard<std::mutex> lock(g_spareLock);
    if (g_spares.size() < kSpares) {
      g_spares.push_back({destroy, std::move(rc->buffer)});
      destroy = nullptr;
    }
  }
  if (destroy) OSMesaDestroyContext(destroy);
  delete rc;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return t_current; }

namespace {

// The font file that fontconfig chooses for a face and weight.
std::string FontFile(const CString& face, int weight)
{
  static std::once_flag init;
  static bool ok = false;
  std::call_once(init, [] { ok = FcInit(); });
  if (!ok) return {};
  std::string family = CFont::MapFaceName(face).ToUtf8();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// A glyph outline flattened into closed contours, in em units.
struct Outline {
  std::vector<std::vector<GLdouble>> contours;  // x, y, z triples
  double scale = 1.0;
  double lastX = 0.0, lastY = 0.0;
  void Add(double x, double y)
  {
    lastX = x;
    lastY = y;
    contours.back().insert(contours.back().end(), {x * scale, y * scale, 0.0});
  }
};

constexpr int kCurveSteps = 6;

int MoveTo(const FT_Vector* to, void* user)
{
  auto* o = static_cast<Outline*>(user);
  o->contours.emplace_back();
  o->Add(to->x, to->y);
  return 0;
}
int LineTo(const FT_Vector* to, void* user)
{
  static_cast<Outline*>(user)->Add(to->x, to->y);
  return 0;
}
int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
{
  auto* o = static_cast<Outline*>(user);
  double x0 = o->lastX, y0 = o->lastY;
  for (int i = 1; i <= kCurveSteps; ++i) {
    double t = (double)i / kCurveSteps, u = 1 - t;
    o->Add(u * u * x0 + 2 * u * t * c->x + t * t * to->x, u * u * y0 + 2 * u * t * c->y + t * t * to->y);
  }
  return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
  auto* o = static_cast<Outline*>(user);
  double x0 = o->lastX, y0 = o->lastY;
  for (int i = 1; i <= kCurveSteps; ++i) {
    double t = (double)i / kCurveSteps, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
    o->Add(a * x0 + b * c1->x + cc * c2->x + d * to->x, a * y0 + b * c1->y + cc * c2->y + d * to->y);
  }
  return 0;
}

// Vertices the tessellator makes where contours cross live until the glyph is compiled.
thread_local std::deque<std::vector<GLdouble>>* t_combined = nullptr;

void TessBegin(GLenum type) { glBegin(type); }
void TessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void TessEnd() { glEnd(); }
void TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out)
{
  t_combined->push_back({coords[0], coords[1], coords[2]});
  *out = t_combined->back().data();
}

}  // namespace

BOOL wglUseFontOutlines(HANDLE hdc, DWORD first, DWORD count, DWORD listBase, float, float extrusion,
                        int format, GLYPHMETRICSFLOAT* metrics)
{
  CDC* dc = static_cast<CDC*>(hdc);
  if (!dc || !t_current || count == 0) return FALSE;
  LOGFONT lf{};
  CFont* font = dc->GetCurrentFont();
  if (font) font->GetLogFont(&lf);
  std::string file = FontFile(font ? CString(lf.lfFaceName) : CString(L"Arial"), lf.lfWeight);
  if (file.empty()) return FALSE;
  FT_Library library;
  if (FT_Init_FreeType(&library)) return FALSE;
  FT_Face face;
  if (FT_New_Face(library, file.c_str(), 0, &face)) {
    FT_Done_FreeType(library);
    return FALSE;
  }
  BOOL ok = TRUE;
  const double em = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void (*)()>(&TessBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void (*)()>(&TessVertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void (*)()>(&TessEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<void (*)()>(&TessCombine));
  // TrueType contours are filled by the non-zero rule.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  for (DWORD i = 0; i < count && ok; ++i) {
    if (FT_Load_Char(face, first + i, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      ok = FALSE;
      break;
    }
    Outline outline;
    outline.scale = 1.0 / em;
    FT_Outline_Funcs funcs{&MoveTo, &LineTo, &ConicTo, &CubicTo, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &outline);
    const double advance = face->glyph->metrics.horiAdvance / em;
    std::deque<std::vector<GLdouble>> combined;
    t_combined = &combined;
    glNewList(listBase + i, GL_COMPILE);
    if (format == WGL_FONT_POLYGONS && extrusion == 0.0f) {
      gluTessBeginPolygon(tess, nullptr);
      for (auto& contour : outline.contours) {
        gluTessBeginContour(tess);
        for (size_t v = 0; v + 2 < contour.size(); v += 3) gluTessVertex(tess, &contour[v], &contour[v]);
        gluTessEndContour(tess);
      }
      gluTessEndPolygon(tess);
    } else {
      for (auto& contour : outline.contours) {
        glBegin(GL_LINE_LOOP);
        for (size_t v = 0; v + 2 < contour.size(); v += 3) glVertex3dv(&contour[v]);
        glEnd();
      }
    }
    glTranslated(advance, 0, 0);
    glEndList();
    t_combined = nullptr;
    if (metrics) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      metrics[i].gmfBlackBoxX = (float)(m.width / em);
      metrics[i].gmfBlackBoxY = (float)(m.height / em);
      metrics[i].gmfptGlyphOrigin = {(float)(m.horiBearingX / em), (float)(m.horiBearingY / em)};
      metrics[i].gmfCellIncX = (float)advance;
      metrics[i].gmfCellIncY = 0.0f;
    }
  }
  gluDeleteTess(tess);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}
