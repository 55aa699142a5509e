#pragma once

#include "platform/ui/GdiObject.h"

#include <memory>
#include <vector>

namespace korvane::ui {
struct BitmapImpl;
}

// A picture in the system's layout: 24 bits a pixel, blue-green-red, bottom row first, rows
// padded to a multiple of 4 bytes.
class CBitmap : public CGdiObject {
public:
  CBitmap();
  ~CBitmap() override;
  static int Stride(int width) { return (3 * width + 3) & ~3; }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // The picture's bytes, owned by the bitmap; null when it could not be allocated.
  BYTE* CreateDIBSection(int width, int height);
  BOOL DeleteObject() override;
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  BYTE* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
  const BYTE* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
  // Copies all rows out in the picture layout (height × stride bytes) or in from it.
  int GetDibBits(BYTE* out, size_t size) const;
  int SetDibBits(const BYTE* in, size_t size);
  // This layer's side of the picture.
  korvane::ui::BitmapImpl* Impl() const { return m_impl.get(); }

private:
  friend class CDC;
  CDC* m_selectedIn = nullptr;
  int m_width = 0;
  int m_height = 0;
  std::vector<BYTE> m_bits;
  std::unique_ptr<korvane::ui::BitmapImpl> m_impl;
};
