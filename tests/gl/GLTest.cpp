// The off-screen GL layer: pixel format, contexts that render into a memory picture, outline
// glyphs.
#include "platform/gl/GL.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/WinApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

PIXELFORMATDESCRIPTOR PictureFormat() { return BitmapPixelFormat(24, 32); }

// A memory device context over a picture of an odd width, so that rows carry padding.
struct Picture {
  Picture(int w, int h, COLORREF fill) : w(w), h(h)
  {
    korvane::ui::EnsureApplication();
    dc.CreateCompatibleDC(nullptr);
    bits = bitmap.CreateDIBSection(w, h);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, w, h, fill);
  }
  COLORREF At(int x, int y) const  // top-left origin
  {
    const BYTE* p = bits + (size_t)(h - 1 - y) * CBitmap::Stride(w) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  HGLRC Begin(bool toClear = false)
  {
    PIXELFORMATDESCRIPTOR pfd = PictureFormat();
    int format = ChoosePixelFormat(dc.m_hDC, &pfd);
    if (!format || !SetPixelFormat(dc.m_hDC, format, &pfd)) return nullptr;
    HGLRC rc = wglCreateContext(dc.m_hDC);
    if (rc && !(toClear ? wglMakeCurrentToClear(dc.m_hDC, rc) : wglMakeCurrent(dc.m_hDC, rc))) {
      wglDeleteContext(rc);
      return nullptr;
    }
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return rc;
  }
  void End(HGLRC rc)
  {
    glFlush();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
  }
  int w, h;
  CDC dc;
  CBitmap bitmap;
  BYTE* bits = nullptr;
};

TEST(GLContextTest, DrawsIntoThePictureTopUpAndKeepsWhatItDoesNotCover)
{
  Picture pic(61, 40, RGB(255, 0, 0));
  HGLRC rc = pic.Begin();
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), rc);
  // A green band over the upper quarter of the picture (GL's y grows upwards).
  glColor3f(0, 1, 0);
  glBegin(GL_QUADS);
  glVertex2f(0, 30), glVertex2f(61, 30), glVertex2f(61, 40), glVertex2f(0, 40);
  glEnd();
  pic.End(rc);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  for (int x : {0, 30, 60}) {
    EXPECT_EQ(pic.At(x, 0), RGB(0, 255, 0)) << x;
    EXPECT_EQ(pic.At(x, 9), RGB(0, 255, 0)) << x;
    EXPECT_EQ(pic.At(x, 10), RGB(255, 0, 0)) << x;
    EXPECT_EQ(pic.At(x, 39), RGB(255, 0, 0)) << x;
  }
}

// A drawing that clears first gives the same picture whether or not the old pixels were carried
// in, the context's state after an earlier drawing included.
TEST(GLContextTest, MadeCurrentToClearDrawsTheSamePicture)
{
  auto draw = [](Picture& pic, bool toClear) {
    HGLRC rc = pic.Begin(toClear);
    ASSERT_NE(rc, nullptr);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 0);
    glBegin(GL_TRIANGLES);
    glVertex2i(2, 2), glVertex2i(30, 4), glVertex2i(10, 20);
    glEnd();
    pic.End(rc);
  };
  for (int round = 0; round < 2; ++round) {
    Picture kept(37, 23, RGB(200, 10, 10)), cleared(37, 23, RGB(10, 200, 10));
    draw(kept, false);
    draw(cleared, true);
    int yellow = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        ASSERT_EQ(cleared.At(x, y), kept.At(x, y)) << x << ", " << y << " round " << round;
        yellow += kept.At(x, y) == RGB(255, 255, 0);
      }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(kept.At(36, 0), RGB(0, 0, 255));
  }
}

// Pictures drawn on several threads at once, each with its own context, come out as the same
// drawing done on one thread; over rounds the renderers of deleted contexts are taken again.
TEST(GLContextTest, ContextsOnSeveralThreadsAtOnceDrawTheirOwnPictures)
{
  constexpr int kThreads = 4;
  auto draw = [](Picture& pic, int k) {
    HGLRC rc = pic.Begin(true);
    ASSERT_NE(rc, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, k / 4.0f, 0);
    glBegin(GL_TRIANGLES);
    glVertex2i(1, 1), glVertex2i(40 - 5 * k, 3), glVertex2i(8 + 3 * k, 28);
    glEnd();
    pic.End(rc);
  };
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<Picture>> alone, together;
    for (int k = 0; k < kThreads; ++k) {
      alone.push_back(std::make_unique<Picture>(41, 31, RGB(9, 9, 9)));
      together.push_back(std::make_unique<Picture>(41, 31, RGB(9, 9, 9)));
      draw(*alone[k], k);
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) threads.emplace_back([&, k] { draw(*together[k], k); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < kThreads; ++k)
      for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x)
          ASSERT_EQ(together[k]->At(x, y), alone[k]->At(x, y)) << "picture " << k << " at " << x << ", " << y;
    EXPECT_EQ(together[0]->At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(together[0]->At(10, 25), RGB(255, 0, 0));
  }
}

TEST(GLContextTest, DepthTestUsesTheRequestedDepthBuffer)
{
  Picture pic(20, 20, 0);
  HGLRC rc = pic.Begin();
  ASSERT_NE(rc, nullptr);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
  // The nearer blue square is drawn first; the farther red one must stay hidden behind it.
  glColor3f(0, 0, 1);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, 0.5f), glVertex3f(20, 0, 0.5f), glVertex3f(20, 20, 0.5f), glVertex3f(0, 20, 0.5f);
  glEnd();
  glColor3f(1, 0, 0);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, -0.5f), glVertex3f(20, 0, -0.5f), glVertex3f(20, 20, -0.5f), glVertex3f(0, 20, -0.5f);
  glEnd();
  pic.End(rc);
  EXPECT_EQ(pic.At(10, 10), RGB(0, 0, 255));
}

TEST(GLContextTest, AContextAfterADeletedOneStartsFromTheNewState)
{
  Picture pic(30, 20, 0);
  HGLRC rc = pic.Begin();
  ASSERT_NE(rc, nullptr);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glColor3f(1, 0, 0);
  glClearColor(0, 1, 0, 1);
  glLineWidth(3);
  glNewList(5, GL_COMPILE);
  glEndList();
  glMatrixMode(GL_MODELVIEW);
  glRotated(30, 0, 0, 1);
  pic.End(rc);

  Picture other(50, 40, 0);
  PIXELFORMATDESCRIPTOR pfd = PictureFormat();
  ASSERT_TRUE(SetPixelFormat(other.dc.m_hDC, ChoosePixelFormat(other.dc.m_hDC, &pfd), &pfd));
  HGLRC next = wglCreateContext(other.dc.m_hDC);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(wglMakeCurrent(other.dc.m_hDC, next));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsList(5));
  GLfloat colour[4], clear[4], width = 0, matrix[16];
  GLint viewport[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(colour[1], 1.0f);
  EXPECT_EQ(clear[1], 0.0f);
  EXPECT_EQ(width, 1.0f);
  EXPECT_EQ(matrix[1], 0.0f);
  EXPECT_EQ(viewport[2], 50);
  EXPECT_EQ(viewport[3], 40);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(next);
}

TEST(GLContextTest, RefusesWhatItCannotRenderAndContextsWithoutAFormat)
{
  Picture pic(8, 8, 0);
  PIXELFORMATDESCRIPTOR pfd = PictureFormat();
  struct Case {
    const char* name;
    void (*change)(PIXELFORMATDESCRIPTOR&);
  } cases[] = {
      {"double buffer", [](PIXELFORMATDESCRIPTOR& p) { p.dwFlags |= PFD_DOUBLEBUFFER; }},
      {"no GL", [](PIXELFORMATDESCRIPTOR& p) { p.dwFlags = PFD_DRAW_TO_BITMAP; }},
      {"colour index", [](PIXELFORMATDESCRIPTOR& p) { p.iPixelType = PFD_TYPE_COLORINDEX; }},
  };
  for (const Case& c : cases) {
    PIXELFORMATDESCRIPTOR p = pfd;
    c.change(p);
    EXPECT_EQ(ChoosePixelFormat(pic.dc.m_hDC, &p), 0) << c.name;
  }
  EXPECT_EQ(wglCreateContext(pic.dc.m_hDC), nullptr);  // no pixel format set yet
  CDC empty;
  empty.CreateCompatibleDC(nullptr);
  EXPECT_FALSE(SetPixelFormat(empty.m_hDC, 1, &pfd));  // no picture to draw into
  EXPECT_FALSE(wglDeleteContext(nullptr));
}

TEST(GLFontTest, DigitOutlinesAreFilledWithTheirCountersOpenAndAdvance)
{
  Picture pic(200, 100, 0);
  CFont font;
  font.CreateFont(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  pic.dc.SelectObject(&font);
  HGLRC rc = pic.Begin();
  ASSERT_NE(rc, nullptr);
  GLYPHMETRICSFLOAT metrics[10];
  ASSERT_TRUE(wglUseFontOutlines(pic.dc.m_hDC, '0', 10, 1, 0.0f, 0.0f, WGL_FONT_POLYGONS, metrics));
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(glIsList(1 + i)) << i;
    EXPECT_NEAR(metrics[i].gmfCellIncX, 0.556, 0.01) << i;  // the face's digits are tabular
  }
  // "0" then "0", 80 pixels to the em: the second starts one advance (about 44 pixels) later.
  glColor3f(1, 1, 1);
  glTranslatef(10, 20, 0);
  glScalef(80, 80, 1);
  glCallList(1);
  glCallList(1);
  pic.End(rc);
  auto white = [&](int x, int y) { return pic.At(x, y) == RGB(255, 255, 255); };
  // Baseline at y = 80 from the top; the digit is about 57 pixels high and 40 wide.
  const int middle = 80 - 28;
  EXPECT_TRUE(white(10 + 6, middle));      // left stroke of the first 0
  EXPECT_FALSE(white(10 + 22, middle));    // its counter stays open
  EXPECT_TRUE(white(10 + 6 + 44, middle));  // left stroke of the second 0
  EXPECT_FALSE(white(10 + 22 + 44, middle));
  EXPECT_FALSE(white(5, 90));               // nothing below the baseline
}

TEST(GLFontTest, OutlinesNeedACurrentContext)
{
  Picture pic(8, 8, 0);
  EXPECT_FALSE(wglUseFontOutlines(pic.dc.m_hDC, '0', 10, 1, 0.0f, 0.0f, WGL_FONT_POLYGONS, nullptr));
}

}  // namespace
