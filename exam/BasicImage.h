// The system's one picture type: 3 bytes a pixel (blue, green, red), rows bottom-up and padded to
// 4 bytes, so the pixel matrix is exactly the pixel block of a 24-bit BMP; optional alpha plane.
#pragma once

#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CBasicImage {
public:
  CBasicImage() = default;
  CBasicImage(const CBasicImage&) = default;
  CBasicImage& operator=(const CBasicImage&) = default;
  virtual ~CBasicImage() = default;

  void Clear();

  // Bytes of one padded pixel row.
  static int GetStride(int width);

  // Pixel (x, y), row 0 at the bottom. Outside the picture the access is reported and reads 0 /
  // writes nothing.
  int GetR(int x, int y) const { return ReadByte(x, y, 2); }
  int GetG(int x, int y) const { return ReadByte(x, y, 1); }
  int GetB(int x, int y) const { return ReadByte(x, y, 0); }
  void SetR(int x, int y, int value) { WriteByte(x, y, 2, value); }
  void SetG(int x, int y, int value) { WriteByte(x, y, 1, value); }
  void SetB(int x, int y, int value) { WriteByte(x, y, 0, value); }
  void SetAlpha(int x, int y, int value);

  // True when the pixel matrix holds a whole picture of width × height.
  bool HasPixels() const;

  // A picture of type "PNG" compiled into the program under that number.
  int LoadFromResource(int id);
  // PNG, JPEG or BMP; a failed decoding leaves the picture empty.
  int LoadFromMemory(int size, const BYTE* bytes);
  // type 1 JPEG, 2 PNG; *data is a new buffer the caller releases with free().
  int SaveToMemory(int* size, BYTE** data, int type) const;
  // The format follows the path's ending, in any case: "bmp", "jpg" or ".jpeg", "png".
  int SaveToFile(const CString& path) const;

  int m_width = 0;
  int m_height = 0;
  Matrix<unsigned char> m_pixels;  // m_height rows × GetStride(m_width) columns
  Matrix<unsigned char> m_alpha;   // m_height × m_width, only for pictures decoded with alpha

private:
  const unsigned char* PixelAt(int x, int y) const
  {
    // The matrix is checked too: it may be lent by a frame or still missing after a geometry copy.
    if (!ASSERT_CHECK(x >= 0 && x < m_width && y >= 0 && y < m_height && y < m_pixels.rows &&
                      3 * x + 2 < m_pixels.cols && m_pixels.data != nullptr))
      return nullptr;
    return m_pixels.data + (size_t)y * m_pixels.cols + 3 * x;
  }
  int ReadByte(int x, int y, int channel) const
  {
    const unsigned char* p = PixelAt(x, y);
    return p ? p[channel] : 0;
  }
  void WriteByte(int x, int y, int channel, int value)
  {
    unsigned char* p = const_cast<unsigned char*>(PixelAt(x, y));
    if (p) p[channel] = (unsigned char)value;
  }
};
