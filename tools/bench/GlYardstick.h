// The yardstick of the OpenGL drawings: a context on the same picture that only clears and
// copies back, so a ratio shows what the drawing itself costs.
#pragma once

#include "platform/gl/GL.h"

#include <chrono>
#include <functional>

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

// Milliseconds a run of f takes, the mean of runs after one to warm up.
inline double MeanRunMs(int runs, const std::function<void()>& f)
{
  f();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}
