/*
 * Holds a picture as rows of pixel bytes with an optional alpha plane, and converts it from and to
 * encoded images. Loading from a resource ends in LoadFromMemory; saving a JPEG or PNG file goes
 * through SaveToMemory, while BMP is encoded directly. HasPixels decides whether there is anything
 * to save. Loading and saving return 1 for success and 0 for failure.
 */
#include "exam/BasicImage.h"

#include "platform/base/File.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageResource.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// The exam pictures table (generated from exam/resources at build time).
void RegisterExamPictures();

namespace {

// Quality of the stored eye images: sharp enough for the detectors to run on a reloaded exam.
constexpr int kJpegQuality = 90;

}  // namespace

// Bytes in a pixel row, which is what m_pixels.cols holds; m_alpha.cols counts pixels.
int CBasicImage::GetStride(int width) { return BmpStride(width); }

void CBasicImage::Clear()
{
  m_width = m_height = 0;
  m_pixels.Clear();
  m_alpha.Clear();
}

bool CBasicImage::HasPixels() const
{
  // Checks the size against the buffer too, so a width changed without new pixels counts as no
  // picture.
  return m_pixels.data != nullptr && m_width > 0 && m_height > 0 && m_pixels.rows == m_height &&
         m_pixels.cols == GetStride(m_width);
}

void CBasicImage::SetAlpha(int x, int y, int value)
{
  // A picture loaded without alpha has no plane to write to, so the call then changes nothing.
  if (!ASSERT_CHECK(x >= 0 && x < m_width && y >= 0 && y < m_height && y < m_alpha.rows &&
                    x < m_alpha.cols && m_alpha.data != nullptr))
    return;
  m_alpha.data[(size_t)y * m_alpha.cols + x] = (unsigned char)value;
}

int CBasicImage::LoadFromResource(int id)
{
  // The table must be registered before the lookup can find an exam picture.
  RegisterExamPictures();
  const CImageResource* resource = FindImageResource(id);
  // LoadFromMemory takes an int size, hence the limit. An unknown id returns here and leaves the
  // current picture untouched.
  if (!resource || resource->size > 0x7FFFFFFF) return 0;
  return LoadFromMemory((int)resource->size, resource->data);
}

int CBasicImage::LoadFromMemory(int size, const BYTE* bytes)
{
  // The old picture goes first, so any failure below leaves the object empty.
  Clear();
  if (size <= 0 || !bytes) return 0;
  CDecodedImage decoded;
  if (!DecodeImage(bytes, (size_t)size, decoded)) return 0;
  if (!m_pixels.Create(decoded.height, GetStride(decoded.width), decoded.pixels.data())) return 0;
  if (!decoded.alpha.empty() && !m_alpha.Create(decoded.height, decoded.width, decoded.alpha.data())) {
    Clear();
    return 0;
  }
  // The size is set last: until then HasPixels stays false.
  m_width = decoded.width;
  m_height = decoded.height;
  return 1;
}

int CBasicImage::SaveToMemory(int* size, BYTE** data, int type) const
{
  // Type 1 is JPEG and 2 is PNG. The alpha plane is not passed to either encoder.
  if ((type != 1 && type != 2) || !size || !data || !HasPixels()) return 0;
  std::vector<BYTE> encoded;
  const int ok = type == 1 ? EncodeJpeg(m_pixels.data, m_width, m_height, kJpegQuality, encoded)
                           : EncodePng(m_pixels.data, m_width, m_height, encoded);
  if (!ok || encoded.empty() || encoded.size() > 0x7FFFFFFF) return 0;
  // The caller owns this buffer and must release it with free, not delete. Both outputs are
  // written only on success.
  BYTE* buffer = static_cast<BYTE*>(std::malloc(encoded.size()));
  if (!buffer) return 0;
  std::memcpy(buffer, encoded.data(), encoded.size());
  *size = (int)encoded.size();
  *data = buffer;
  return 1;
}

int CBasicImage::SaveToFile(const CString& path) const
{
  if (path.GetLength() < 3) return 0;
  // The ending decides the format, in either case: "eye.JPEG" ends in "peg", so the five-character
  // ending maps it to jpg.
  CString ending = path.Right(3), longEnding = path.Right(5);
  ending.MakeLower();
  longEnding.MakeLower();
  if (longEnding == L".jpeg") ending = L"jpg";

  if (ending == L"bmp") {
    // A picture without pixels still gives a valid file: a header of a 0 × 0 picture.
    std::vector<BYTE> file;
    const bool whole = HasPixels();
    if (!EncodeBmp(whole ? m_pixels.data : nullptr, whole ? m_width : 0, whole ? m_height : 0, file))
      return 0;
    return WriteWholeFile(path, file) ? 1 : 0;
  }
  if (ending == L"jpg" || ending == L"png") {
    int size = 0;
    BYTE* data = nullptr;
    // Unlike BMP, these formats fail here for a picture without pixels, and no file is written.
    if (!SaveToMemory(&size, &data, ending == L"jpg" ? 1 : 2)) return 0;
    const BOOL written = WriteWholeFile(path, data, (size_t)size);
    // Freed whether or not the write succeeded.
    std::free(data);
    return written ? 1 : 0;
  }
  return 0;
}
