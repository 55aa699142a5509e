/*
 * Declares a GDI-style region whose Qt data stays behind the forward-declared RgnImpl, so users of
 * the class need no Qt region header. Other code of this layer reaches the data through Impl().
 */
#pragma once

#include "platform/ui/GdiObject.h"

#include <memory>

namespace korvane::ui {
struct RgnImpl;
}

class CRgn : public CGdiObject {
public:
  CRgn();
  ~CRgn() override;
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT* rect);
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
  void SetRectRgn(int left, int top, int right, int bottom);
  void SetRectRgn(const RECT* rect);
  // a OP b into this region; returns the kind of the result.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* source);
  int OffsetRgn(int dx, int dy);
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(const RECT* rect) const;
  int GetRgnBox(LPRECT rect) const;
  BOOL EqualRgn(const CRgn* other) const;
  BOOL DeleteObject() override;
  // This layer's side of the region.
  korvane::ui::RgnImpl* Impl() const { return m_impl.get(); }

private:
  // Set in the constructor and used without null checks, so it must never be reset. It also makes
  // the class non-copyable; CopyRgn duplicates the contents.
  std::unique_ptr<korvane::ui::RgnImpl> m_impl;
};
