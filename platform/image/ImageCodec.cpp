#include "platform/image/ImageCodec.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <jpeglib.h>
#include <png.h>

namespace {

// Larger pictures are refused before anything is allocated: a damaged header must not make us
// ask for gigabytes, and the pixel block must stay addressable with 32-bit sizes.
constexpr long long kMaxPictureBytes = 256LL * 1024 * 1024;

bool SizeAcceptable(long long width, long long height)
{
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  const long long stride = (3 * width + 3) / 4 * 4;
  return stride * height <= kMaxPictureBytes && 4 * width * height <= kMaxPictureBytes;
}

// Library allocation failures arrive as exceptions; here they are an ordinary failed decoding.
bool Allocate(std::vector<BYTE>& v, size_t size)
{
  try {
    v.assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    v.clear();
    return false;
  }
}

void PutLe16(BYTE* p, uint32_t v)
{
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}

void PutLe32(BYTE* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}

uint32_t GetLe16(const BYTE* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }

uint32_t GetLe32(const BYTE* p)
{
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool IsPng(const BYTE* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }
bool IsJpeg(const BYTE* data, size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }
bool IsBmp(const BYTE* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

// libjpeg's default error handler ends the process; ours jumps back to the caller instead.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings are counted by libjpeg (num_warnings) and judged by the caller; nothing is printed.
void JpegOutputMessage(j_common_ptr) {}

void InitJpegError(JpegError& error)
{
  jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegErrorExit;
  error.mgr.output_message = JpegOutputMessage;
}

// libpng reads through these: the stream ends where the buffer ends, and its messages are not
// printed (a damaged picture is an ordinary failed decoding).
struct PngSource {
  const BYTE* data;
  size_t size;
  size_t position;
};

void PngRead(png_structp png, png_bytep target, size_t length)
{
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "truncated");
  std::memcpy(target, source->data + source->position, length);
  source->position += length;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

int BmpStride(int width)
{
  if (width <= 0 || width > (INT_MAX - 3) / 3) return 0;
  return (3 * width + 3) / 4 * 4;
}

void CDecodedImage::Clear()
{
  width = height = 0;
  pixels.clear();
  alpha.clear();
}

int DecodeImage(const BYTE* data, size_t size, CDecodedImage& out)
{
  out.Clear();
  if (!data) return 0;
  if (IsPng(data, size)) return DecodePng(data, size, out);
  if (IsJpeg(data, size)) return DecodeJpeg(data, size, out);
  if (IsBmp(data, size)) return DecodeBmp(data, size, out);
  return 0;
}

int DecodePng(const BYTE* data, size_t size, CDecodedImage& out)
{
  out.Clear();
  if (!data || !IsPng(data, size)) return 0;
  // libpng's own interface rather than its simple one, which misplaces the rows of interlaced
  // 16-bit pictures. Errors jump back here; nothing with a destructor is created after setjmp.
  PngSource source{data, size, 0};
  std::vector<BYTE> decoded;
  std::vector<png_bytep> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.Clear();
    return 0;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  if (!SizeAcceptable(width, height)) png_error(png, "picture too large");
  png_set_expand(png);  // palette and low bit depths to 8-bit channels, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);
  if (channels != (hasAlpha ? 4 : 3) || rowBytes != (size_t)channels * width) png_error(png, "unexpected layout");
  const int stride = BmpStride((int)width);
  if (!Allocate(decoded, rowBytes * height) || !Allocate(out.pixels, (size_t)stride * height) ||
      (hasAlpha && !Allocate(out.alpha, (size_t)width * height)))
    png_error(png, "out of memory");
  try {
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.data() + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  // PNG rows come top first; the block holds the bottom row first.
  for (png_uint_32 y = 0; y < height; ++y) {
    const BYTE* src = rows[height - 1 - y];
    BYTE* dst = out.pixels.data() + (size_t)y * stride;
    if (!hasAlpha) {
      std::memcpy(dst, src, rowBytes);
      continue;
    }
    BYTE* a = out.alpha.data() + (size_t)y * width;
    for (png_uint_32 x = 0; x < width; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
      a[x] = src[4 * x + 3];
    }
  }
  out.width = (int)width;
  out.height = (int)height;
  return 1;
}

int DecodeJpeg(const BYTE* data, size_t size, CDecodedImage& out)
{
  out.Clear();
  if (!data || !IsJpeg(data, size) || size > ULONG_MAX) return 0;
  // Nothing with a destructor lives between setjmp and a jump back here except through out.
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = &error.mgr;
  InitJpegError(error);
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out.Clear();
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, (unsigned long)size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (!SizeAcceptable(cinfo.output_width, cinfo.output_height) || cinfo.output_components != 3 ||
      !Allocate(out.pixels, (size_t)BmpStride((int)cinfo.output_width) * cinfo.output_height)) {
    jpeg_destroy_decompress(&cinfo);
    out.Clear();
    return 0;
  }
  const size_t stride = (size_t)BmpStride((int)cinfo.output_width);
  while (cinfo.output_scanline < cinfo.output_height) {
    // JPEG rows come top first; the block holds the bottom row first.
    JSAMPROW row = out.pixels.data() + (cinfo.output_height - 1 - cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  // A truncated or corrupt stream only raises warnings and decodes into grey filler; a picture
  // made up that way is not the stored one.
  const bool damaged = error.mgr.num_warnings > 0;
  out.width = (int)cinfo.output_width;
  out.height = (int)cinfo.output_height;
  jpeg_destroy_decompress(&cinfo);
  if (damaged) {
    out.Clear();
    return 0;
  }
  return 1;
}

int DecodeBmp(const BYTE* data, size_t size, CDecodedImage& out)
{
  out.Clear();
  if (!data || !IsBmp(data, size) || size < 14 + 40) return 0;
  const uint32_t pixelOffset = GetLe32(data + 10);
  const uint32_t infoSize = GetLe32(data + 14);
  if (infoSize < 40) return 0;
  const int32_t width = (int32_t)GetLe32(data + 18);
  const int32_t rawHeight = (int32_t)GetLe32(data + 22);
  const uint32_t bits = GetLe16(data + 28);
  const uint32_t compression = GetLe32(data + 30);
  if (rawHeight == INT32_MIN || compression != 0 || (bits != 24 && bits != 32)) return 0;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  if (!SizeAcceptable(width, height)) return 0;
  const size_t srcStride = bits == 24 ? (size_t)BmpStride(width) : (size_t)width * 4;
  if (pixelOffset > size || size - pixelOffset < srcStride * height) return 0;

  const int stride = BmpStride(width);
  if (!Allocate(out.pixels, (size_t)stride * height)) return 0;
  for (int y = 0; y < height; ++y) {
    const BYTE* src = data + pixelOffset + srcStride * (topDown ? height - 1 - y : y);
    BYTE* dst = out.pixels.data() + (size_t)y * stride;
    if (bits == 24) {
      std::memcpy(dst, src, 3 * (size_t)width);
    } else {
      // The fourth byte of a plain 32-bit BMP is padding, not opacity.
      for (int x = 0; x < width; ++x) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
      }
    }
  }
  out.width = width;
  out.height = height;
  return 1;
}

void WriteBmpHeader(BYTE header[BMP_HEADER_SIZE], int width, int height)
{
  const uint32_t imageBytes = (uint32_t)BmpStride(width) * (uint32_t)(height > 0 ? height : 0);
  std::memset(header, 0, BMP_HEADER_SIZE);
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, BMP_HEADER_SIZE + imageBytes);
  PutLe32(header + 10, BMP_HEADER_SIZE);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, (uint32_t)width);
  PutLe32(header + 22, (uint32_t)height);
  PutLe16(header + 26, 1);
  PutLe16(header + 28, 24);
}

int EncodeBmp(const BYTE* pixels, int width, int height, std::vector<BYTE>& out)
{
  out.clear();
  const bool empty = width <= 0 || height <= 0 || !pixels;
  if (!empty && !SizeAcceptable(width, height)) return 0;
  const size_t bytes = empty ? 0 : (size_t)BmpStride(width) * height;
  if (!Allocate(out, BMP_HEADER_SIZE + bytes)) return 0;
  WriteBmpHeader(out.data(), empty ? 0 : width, empty ? 0 : height);
  if (bytes) std::memcpy(out.data() + BMP_HEADER_SIZE, pixels, bytes);
  return 1;
}

int EncodeJpeg(const BYTE* pixels, int width, int height, int quality, std::vector<BYTE>& out)
{
  out.clear();
  if (!pixels || !SizeAcceptable(width, height)) return 0;
  jpeg_compress_struct cinfo;
  JpegError error;
  cinfo.err = &error.mgr;
  InitJpegError(error);
  // Filled by libjpeg's memory destination and freed by us; its address is taken, so it stays
  // valid in memory across a jump back from the error handler.
  struct Buffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
  } buffer;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer.data);
    out.clear();
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer.data, &buffer.size);
  cinfo.image_width = (JDIMENSION)width;
  cinfo.image_height = (JDIMENSION)height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = (size_t)BmpStride(width);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<BYTE*>(pixels) + (cinfo.image_height - 1 - cinfo.next_scanline) * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const bool copied = Allocate(out, buffer.size);
  if (copied) std::memcpy(out.data(), buffer.data, buffer.size);
  std::free(buffer.data);
  return copied ? 1 : 0;
}

int EncodePng(const BYTE* pixels, int width, int height, std::vector<BYTE>& out)
{
  out.clear();
  if (!pixels || !SizeAcceptable(width, height)) return 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = PNG_FORMAT_BGR;
  const png_int_32 stride = -(png_int_32)BmpStride(width);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr) || size == 0 ||
      !Allocate(out, size)) {
    png_image_free(&image);
    out.clear();
    return 0;
  }
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    out.clear();
    return 0;
  }
  png_image_free(&image);
  out.resize(size);
  return 1;
}
