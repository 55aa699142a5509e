// The eye window's 3-D view: its polar map as a surface drawn with fixed-function GL straight
// into the window's picture.
#include "display/EyeWnd.h"

#include "display/MFont.h"
#include "foundation/Helpers.h"
#include "platform/gl/GL.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Rgb {
  float r, g, b;
};

// The surface vertex of ring t and meridian m, with its colour.
struct Vertex {
  float x, y, z;
  Rgb c;
  bool valid;
};

constexpr double k3DViewHalfHeight = 1.15;

}  // namespace

void CEyeWnd::Draw3D()
{
  PIXELFORMATDESCRIPTOR pfd = BitmapPixelFormat(24, 32);
  HANDLE hdc = m_MemDC.GetSafeHdc();
  int format = ChoosePixelFormat(hdc, &pfd);
  if (!format || !SetPixelFormat(hdc, format, &pfd)) return;
  HGLRC rc = wglCreateContext(hdc);
  if (!rc) return;
  if (!wglMakeCurrent(hdc, rc)) {
    wglDeleteContext(rc);
    return;
  }

  const int W = m_w, H = m_h, band = m_LabelIndent;
  const float fg = g_Printing ? 0.0f : 1.0f, bg = g_Printing ? 1.0f : 0.0f;

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The view holds the scaled surface's bounding sphere (radius hypot(0.85, 0.7) = 1.101) with a
  // small margin: a surface at the top of its scale on the far rim, the ticks and the labels stay in
  // the panel whichever way it is turned.
  const double a = H > 0 ? (double)(W - band) / H : 1.0;
  glOrtho(-a * k3DViewHalfHeight, a * k3DViewHalfHeight, -k3DViewHalfHeight, k3DViewHalfHeight, -5, 5);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotated(-m_RotX - 45, 1, 0, 0);
  glRotated(-m_RotZ - 45, 0, 0, 1);
  glScaled(0.85, 0.85, 0.7);
  glViewport(band, 0, W - band, H);

  glClearColor(bg, bg, bg, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 10000);

  // The colour table and the scale; a damaged scale (step 0) puts every value on the middle.
  const int n = ColorCount();
  std::vector<Rgb> table(n);
  for (int i = 0; i < n; ++i)
    table[i] = {GetRValue(m_Colors[i]) / 255.0f, GetGValue(m_Colors[i]) / 255.0f, GetBValue(m_Colors[i]) / 255.0f};
  const double half = (n / 2) * m_Step;
  const bool flat = m_Step == 0.0 || half == 0.0 || !std::isfinite(m_Step);
  const double high = m_Middle + half, low = m_Middle - half;
  auto colour = [&](double v) -> Rgb {
    if (flat) return table[n / 2];
    double p = (v - low) / m_Step, g = std::floor(p);
    if (!(g >= 0)) return table[0];
    if (g + 1 < n) {
      float w = (float)(p - g);
      const Rgb &c0 = table[(int)g], &c1 = table[(int)g + 1];
      return {c0.r + (c1.r - c0.r) * w, c0.g + (c1.g - c0.g) * w, c0.b + (c1.b - c0.b) * w};
    }
    return table[n - 1];
  };

  const CPolarMap& map = m_PolarMap;
  const int rings = std::min(map.m_n + 1, map.m_values.rows);
  if (rings >= 2 && map.m_values.cols >= 360 && (m_Fill3D || m_Grid3D)) {
    std::vector<Vertex> v((size_t)rings * 360);
    for (int t = 0; t < rings; ++t)
      for (int m = 0; m < 360; ++m) {
        double value = map.m_values.data[(size_t)t * map.m_values.cols + m];
        Vertex& p = v[(size_t)t * 360 + m];
        p.valid = value != 1e9;
        double rad = m * M_PI / 180, r = t * map.m_step / 5000.0;
        p.x = (float)(std::cos(rad) * r);
        p.y = (float)(std::sin(rad) * r);
        // A value beyond the scale takes the end colour and stands at the scale's end: a fixed
        // step far smaller than the map would otherwise raise the surface out of the view and
        // through the depth range, where its clipped remains hide the rim and the labels.
        p.z = flat || !p.valid ? 0.0f : (float)std::clamp((value - m_Middle) / (high - m_Middle), -1.0, 1.0);
        p.c = p.valid ? colour(value) : Rgb{0, 0, 0};
      }
    auto at = [&](int t, int m) -> const Vertex& { return v[(size_t)t * 360 + (m % 360)]; };
    auto emit = [](const Vertex& p, float scale) {
      glColor3f(p.c.r * scale, p.c.g * scale, p.c.b * scale);
      glVertex3f(p.x, p.y, p.z);
    };
    if (m_Fill3D) {
      glBegin(GL_QUADS);
      for (int t = 0; t + 1 < rings; ++t)
        for (int m = 0; m < 360; ++m) {
          const Vertex &a0 = at(t, m), &a1 = at(t, m + 1), &b1 = at(t + 1, m + 1), &b0 = at(t + 1, m);
          if (!a0.valid || !a1.valid || !b1.valid || !b0.valid) continue;
          emit(a0, 1), emit(a1, 1), emit(b1, 1), emit(b0, 1);
        }
      glEnd();
    }
    if (m_Grid3D) {
      const float scale = m_Fill3D ? 0.75f : 1.0f;
      glBegin(GL_LINES);
      for (int t = 0; t + 1 < rings; ++t)
        for (int m = 0; m < 360; ++m) {
          const Vertex &a0 = at(t, m), &a1 = at(t, m + 1), &b1 = at(t + 1, m + 1), &b0 = at(t + 1, m);
          if (!a0.valid || !a1.valid || !b1.valid || !b0.valid) continue;
          if (m % 10 == 0) emit(a0, scale), emit(b0, scale);
          if ((t + 1) % 5 == 0) emit(b0, scale), emit(b1, scale);
        }
      glEnd();
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);

  glBlendFunc(GL_ONE, GL_ZERO);
  glColor3f(fg, fg, fg);
  glBegin(GL_TRIANGLES);
  for (float s : {-1.0f, 1.0f}) {
    glVertex3f(1.15f, 0, 0), glVertex3f(1.13f, s * 0.02f, 0), glVertex3f(1.21f, 0, 0);
    glVertex3f(0, 1.15f, 0), glVertex3f(s * 0.02f, 1.13f, 0), glVertex3f(0, 1.21f, 0);
    glVertex3f(0, 0, 1.02f), glVertex3f(s * 0.02f, 0, 1), glVertex3f(0, 0, 1.08f);
    glVertex3f(0, 0, 1.02f), glVertex3f(0, s * 0.02f, 1), glVertex3f(0, 0, 1.08f);
  }
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  glBegin(GL_LINES);
  glVertex3f(0, 0, -1), glVertex3f(0, 0, 1);
  glEnd();
  DrawGlRimAndTicks(fg, 5);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  glBegin(GL_LINES);
  for (int i = -5; i <= 5; ++i) {
    float d = i * 0.2f, h = std::sqrt(std::max(0.0f, 1 - d * d));
    glVertex3f(d, -h, 0), glVertex3f(d, h, 0);
    glVertex3f(-h, d, 0), glVertex3f(h, d, 0);
  }
  glEnd();

  glBlendFunc(GL_ONE, GL_ZERO);
  DrawGlAngleLabels(*this, fg);

  glFlush();
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
}

void DrawGlAngleLabels(CDispWnd& wnd, float grey)
{
  CMFont font(RoundToInt(wnd.m_h * 0.045), 400, L"Arial");
  CFont* old = wnd.m_MemDC.SelectObject(&font);
  if (wglUseFontOutlines(wnd.m_MemDC.GetSafeHdc(), '0', 10, 1, 0.0f, 0.0f, WGL_FONT_POLYGONS, nullptr)) {
    glColor3f(grey, grey, grey);
    for (int w = 0; w < 360; w += 30) {
      int u = w == 0 ? 1 : w < 100 ? w + 2 : w + 3;
      u %= 360;
      glPushMatrix();
      glTranslated(1.05 * std::cos(u * M_PI / 180), 1.05 * std::sin(u * M_PI / 180), 0);
      glRotated(w - 90, 0, 0, 1);
      double s = wnd.m_SmallButtons ? 0.09 : 0.08;
      glScaled(s, s, s);
      CString digits;
      digits.Format(L"%i", w);
      for (int i = 0; i < digits.GetLength(); ++i) glCallList(1 + (digits[i] - L'0'));
      glPopMatrix();
    }
    glDeleteLists(1, 10);
  }
  wnd.m_MemDC.SelectObject(old);
}

void DrawGlRimAndTicks(float grey, int tickStep)
{
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  glBegin(GL_LINE_LOOP);
  for (int d = 0; d < 360; ++d) glVertex3f((float)std::cos(d * M_PI / 180), (float)std::sin(d * M_PI / 180), 0);
  glEnd();

  glBlendFunc(GL_ONE, GL_ZERO);
  glColor3f(grey, grey, grey);
  glLineWidth(2);
  glBegin(GL_LINES);
  for (int d = 0; d < 360; d += tickStep) {
    float c = (float)std::cos(d * M_PI / 180), s = (float)std::sin(d * M_PI / 180);
    glVertex3f(1.02f * c, 1.02f * s, 0), glVertex3f(1.03f * c, 1.03f * s, 0);
  }
  glEnd();
  glLineWidth(1);
}
