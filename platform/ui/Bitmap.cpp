/*
 * Keeps the pixel bytes of bitmaps and recycles large buffers through one process-wide pool of
 * spares. CreateDIBSection takes a fitting spare or allocates, zeroes the bytes and lays a QImage
 * over them; DeleteObject and the destructor give the buffer back. The QImage only borrows m_bits,
 * so it has to be reset before the buffer moves or goes. The pool's list and total change under
 * its mutex.
 */
#include "platform/ui/Bitmap.h"

#include "platform/ui/DC.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/PictureBytes.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

using namespace korvane::ui;

namespace {

class SparePictureBytes {
public:
  static SparePictureBytes& Instance()
  {
    static auto* spares = new SparePictureBytes;  // never destroyed: pictures outlive static order
    return *spares;
  }
  std::vector<BYTE> Take(size_t size)
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Searches newest first and accepts at most a quarter of slack: a request for 1,000,000 bytes
    // takes a capacity from 1,000,000 to 1,250,000.
    for (auto it = m_spares.rbegin(); it != m_spares.rend(); ++it)
      if (it->capacity() >= size && it->capacity() - size <= size / 4) {
        std::vector<BYTE> taken = std::move(*it);
        m_total -= taken.capacity();
        // base() of a reverse iterator lies one element further on, so the next iterator's base is
        // the entry just emptied.
        m_spares.erase(std::next(it).base());
        return taken;
      }
    return {};
  }
  void Give(std::vector<BYTE>&& bytes)
  {
    const size_t size = bytes.capacity();
    // A refused buffer stays with the caller, which has to release it.
    if (size < kLeastBytes || size > kMostBytes) return;
    std::vector<BYTE> kept = std::move(bytes);
    std::lock_guard<std::mutex> hold(m_lock);
    // Drops the oldest spares until the new one fits; size is at most kMostBytes, so an emptied
    // list always has room.
    while (!m_spares.empty() && m_total + size > kMostBytes) {
      m_total -= m_spares.front().capacity();
      m_spares.erase(m_spares.begin());
    }
    m_total += size;
    m_spares.push_back(std::move(kept));
  }

private:
  static constexpr size_t kLeastBytes = 64u << 10;
  static constexpr size_t kMostBytes = 48u << 20;
  std::mutex m_lock;
  std::vector<std::vector<BYTE>> m_spares;
  size_t m_total = 0;
};

}  // namespace

std::vector<BYTE> TakePictureBytes(size_t size) { return SparePictureBytes::Instance().Take(size); }

void GivePictureBytes(std::vector<BYTE>&& bytes) { SparePictureBytes::Instance().Give(std::move(bytes)); }

CBitmap::CBitmap() : CGdiObject(Bitmap), m_impl(std::make_unique<BitmapImpl>()) {}
CBitmap::~CBitmap()
{
  // A bitmap deleted while selected takes the device context's picture with it.
  if (m_selectedIn) m_selectedIn->DeleteDC();
  m_impl->image = QImage();
  GivePictureBytes(std::move(m_bits));
}

BYTE* CBitmap::CreateDIBSection(int width, int height)
{
  DeleteObject();
  if (width <= 0 || height <= 0) return nullptr;
  size_t size = (size_t)Stride(width) * (size_t)height;
  try {
    std::vector<BYTE> spare = TakePictureBytes(size);
    if (spare.capacity()) m_bits = std::move(spare);
    // Clears a recycled buffer's old picture; its capacity suffices, so nothing is reallocated.
    // For width 5 the stride is 16, not 15.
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
  GivePictureBytes(std::move(m_bits));
  // Releases bytes that the pool refused, so that GetBits gives null afterwards.
  m_bits = std::vector<BYTE>();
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
