#include "platform/ui/Bitmap.h"

#include "platform/ui/DC.h"
#include "platform/ui/DCImpl.h"

#include <cstring>
#include <new>

using namespace korvane::ui;

CBitmap::CBitmap() : CGdiObject(Bitmap), m_impl(std::make_unique<BitmapImpl>()) {}
CBitmap::~CBitmap()
{
  // A bitmap deleted while selected takes the device context's picture with it.
  if (m_selectedIn) m_selectedIn->DeleteDC();
}

BYTE* CBitmap::CreateDIBSection(int width, int height)
{
  DeleteObject();
  if (width <= 0 || height <= 0) return nullptr;
  size_t size = (size_t)Stride(width) * (size_t)height;
  try {
    m_bits.assign(size, 0);
  } catch (const std::bad_alloc&) {
    m_bits.clear();
    return nullptr;
  }
  m_width = width;
  m_height = height;
  m_impl->image = QImage(m_bits.data(), width, height, Stride(width), QImage::Format_BGR888);
  m_created = true;
  return m_bits.data();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateDIBSection(width, height) != nullptr; }

BOOL CBitmap::DeleteObject()
{
  if (m_selectedIn) m_selectedIn->DeleteDC();
  m_impl->image = QImage();
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_width = m_height = 0;
  return CGdiObject::DeleteObject();
}

int CBitmap::GetDibBits(BYTE* out, size_t size) const
{
  if (!out || size < m_bits.size()) return 0;
  std::memcpy(out, m_bits.data(), m_bits.size());
  return m_height;
}

int CBitmap::SetDibBits(const BYTE* in, size_t size)
{
  if (!in || size < m_bits.size()) return 0;
  std::memcpy(m_bits.data(), in, m_bits.size());
  return m_height;
}
