// Fixed-function OpenGL rendered off screen into a memory device context's picture: the pixel
// format and rendering-context calls of the system, over Mesa's off-screen renderer.
#pragma once

#include "platform/base/Types.h"

#include <GL/gl.h>
#include <GL/glu.h>

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
  BYTE cAlphaBits, cAlphaShift;
  BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask, dwVisibleMask, dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

enum : DWORD { PFD_DOUBLEBUFFER = 0x1, PFD_DRAW_TO_WINDOW = 0x4, PFD_DRAW_TO_BITMAP = 0x8,
               PFD_SUPPORT_GDI = 0x10, PFD_SUPPORT_OPENGL = 0x20 };
enum : BYTE { PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1, PFD_MAIN_PLANE = 0 };
enum : int { WGL_FONT_LINES = 0, WGL_FONT_POLYGONS = 1 };

struct POINTFLOAT {
  float x;
  float y;
};
struct GLYPHMETRICSFLOAT {
  float gmfBlackBoxX;
  float gmfBlackBoxY;
  POINTFLOAT gmfptGlyphOrigin;
  float gmfCellIncX;
  float gmfCellIncY;
};

namespace korvane::gl {
struct Context;
}
typedef korvane::gl::Context* HGLRC;

// The descriptor of a picture drawn by GL: RGBA of the given colour and depth bits, no alpha,
// accumulation, stencil or auxiliary buffers, main plane.
PIXELFORMATDESCRIPTOR BitmapPixelFormat(BYTE colorBits, BYTE depthBits);

// hdc is a memory device context's handle (CDC::m_hDC). The one format offered is 1: RGBA,
// 24-bit colour, 32-bit depth, drawn into the picture; 0 when the request or the context cannot
// have it.
int ChoosePixelFormat(HANDLE hdc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HANDLE hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
// A context over the picture of hdc (its pixel format set); null when the renderer fails.
HGLRC wglCreateContext(HANDLE hdc);
// While set (tests), every wglCreateContext fails as it does without a renderer.
void SetContextCreationFails(bool fail);
// Makes rc current on hdc: the picture is copied into the render buffer. Making another
// context current, or none (rc null), copies the buffer back into the picture first.
BOOL wglMakeCurrent(HANDLE hdc, HGLRC rc);
// As wglMakeCurrent, for drawing that clears the whole picture before anything else: the
// picture's pixels are not carried into the renderer, which costs as much as a small view's
// drawing. What the drawing leaves uncovered is then undefined.
BOOL wglMakeCurrentToClear(HANDLE hdc, HGLRC rc);
BOOL wglDeleteContext(HGLRC rc);
HGLRC wglGetCurrentContext();
// Display lists listBase .. listBase + count - 1 for the characters first .. first + count - 1
// of the font selected into hdc: the glyph outlines, one unit = the font's em height, each list
// ending with a move by its advance. Only WGL_FONT_POLYGONS without extrusion is drawn filled.
BOOL wglUseFontOutlines(HANDLE hdc, DWORD first, DWORD count, DWORD listBase, float deviation,
                        float extrusion, int format, GLYPHMETRICSFLOAT* metrics);
