// The yardstick of the OpenGL drawings: a context on the same picture that only clears and
// copies back, so a ratio shows what the drawing itself costs.
#pragma once

#include "platform/gl/GL.h"
#include "tools/bench/BenchTiming.h"

inline void GlClearAndCopy(HANDLE hdc)
{
  PIXELFORMATDESCRIPTOR pfd = BitmapPixelFormat(24, 32);
  SetPixelFormat(hdc, ChoosePixelFormat(hdc, &pfd), &pfd);
  HGLRC rc = wglCreateContext(hdc);
  wglMakeCurrent(hdc, rc);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
}
