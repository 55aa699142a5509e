/*
 * Sends generated pixel blocks through the BMP, PNG and JPEG encoders and back through the
 * decoders, then compares pixels, sizes and header bytes. Both directions share one layout: the
 * bottom row first, blue, green, red within a pixel, and rows padded to a multiple of four bytes.
 * Transparency comes back in a separate plane that stays empty for pictures without it. Calls
 * return 1 on success and 0 on failure, and a failed decode must leave its output empty. PNG kinds
 * needed only as decoder input are written with libpng directly.
 */
#include "platform/image/ImageCodec.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <vector>

namespace {

// Puts the value together byte by byte, so the result does not depend on the machine's byte order.
// The casts come before the shifts because a BYTE would otherwise become a signed int, which a
// shift by 24 can overflow. The caller makes sure that at + 3 is inside the vector.
uint32_t Le32(const std::vector<BYTE>& b, size_t at)
{
  return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
         ((uint32_t)b[at + 3] << 24);
}
uint32_t Le16(const std::vector<BYTE>& b, size_t at) { return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8); }

// A pixel block whose every byte differs, padding left 0, so a swapped row or channel shows.
std::vector<BYTE> Pattern(int width, int height)
{
  const int stride = BmpStride(width);
  std::vector<BYTE> block((size_t)stride * height, 0);
  // Here x counts bytes, not pixels. A row of 5 pixels gets 15 values and one zero byte of
  // padding; row 0 starts 1, 4, 7 and row 1 starts 8, 11, 14.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) block[(size_t)y * stride + x] = (BYTE)(7 * y + 3 * x + 1);
  return block;
}

// A flat two-colour picture that survives JPEG within a few levels: the bottom half blue-ish,
// the top half orange.
std::vector<BYTE> TwoBands(int width, int height)
{
  const int stride = BmpStride(width);
  std::vector<BYTE> block((size_t)stride * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &block[(size_t)y * stride + 3 * x];
      // Row 0 is the bottom of the picture, so the low half of y is the bottom band.
      const bool bottom = y < height / 2;
      p[0] = bottom ? 200 : 30;   // blue
      p[1] = bottom ? 60 : 120;   // green
      p[2] = bottom ? 20 : 240;   // red
    }
  return block;
}

TEST(ImageCodec, StrideIsThreeBytesAPixelPaddedToFour)
{
  // Each pair is a width and its stride: 5 pixels take 15 bytes, padded to 16, while 4 pixels fill
  // 12 exactly. A width of zero or less gives 0.
  const int cases[][2] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {0, 0}, {-3, 0}};
  for (const auto& c : cases) EXPECT_EQ(BmpStride(c[0]), c[1]) << c[0];
}

TEST(ImageCodec, BmpHeaderOfA5x3Picture)
{
  const std::vector<BYTE> block = Pattern(5, 3);
  std::vector<BYTE> file;
  ASSERT_EQ(EncodeBmp(block.data(), 5, 3, file), 1);
  // A 14-byte file header and a 40-byte info header, then three rows of 16 bytes: 102 in total,
  // the number the size field at offset 2 must hold.
  ASSERT_EQ(file.size(), 54u + 3 * 16);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Le32(file, 2), 102u);
  EXPECT_EQ(Le32(file, 6), 0u);
  EXPECT_EQ(Le32(file, 10), 54u);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 18), 5u);
  // A positive height means the rows are stored bottom first.
  EXPECT_EQ(Le32(file, 22), 3u);
  EXPECT_EQ(Le16(file, 26), 1u);
  EXPECT_EQ(Le16(file, 28), 24u);
  // The six remaining header fields: compression, image size, two resolutions and two palette
  // counts. Zero is valid for each in an uncompressed 24-bit file.
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(Le32(file, at), 0u) << at;
  // The block already has the row order and padding of a BMP, so it appears unchanged after the
  // header.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + 54));

  CDecodedImage back;
  ASSERT_EQ(DecodeImage(file.data(), file.size(), back), 1);
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.pixels, block);
  EXPECT_TRUE(back.alpha.empty());
}

TEST(ImageCodec, TopDownAnd32BitBmpsArriveBottomUp)
{
  const int w = 3, h = 2;
  const std::vector<BYTE> block = Pattern(w, h);
  for (int bits : {24, 32}) {
    for (bool topDown : {false, true}) {
      // Rows of 32-bit pixels are a multiple of four bytes by themselves and need no padding.
      const int srcStride = bits == 24 ? BmpStride(w) : 4 * w;
      std::vector<BYTE> file(54 + (size_t)srcStride * h, 0);
      // A negative height marks a file whose top row comes first.
      WriteBmpHeader(file.data(), w, topDown ? -h : h);
      // Offset 28 holds the bits per pixel, patched here so that one header writer serves both
      // depths.
      file[28] = (BYTE)bits;
      // In a top-down file, block row y goes to file row h - 1 - y. The decoder has to undo this,
      // so both orders give the same block.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c)
            file[54 + (size_t)(topDown ? h - 1 - y : y) * srcStride + (bits / 8) * x + c] =
                block[(size_t)y * BmpStride(w) + 3 * x + c];
      CDecodedImage back;
      ASSERT_EQ(DecodeBmp(file.data(), file.size(), back), 1) << bits << topDown;
      EXPECT_EQ(back.pixels, block) << bits << topDown;
      // The fourth byte of a 32-bit pixel is left 0 here and must not be taken for alpha, which
      // would make the picture fully transparent.
      EXPECT_TRUE(back.alpha.empty());
    }
  }
}

TEST(ImageCodec, PngRoundTripIsExact)
{
  // These widths need 1, 0, 1 and 3 bytes of padding per row.
  for (int width : {1, 4, 5, 7}) {
    const std::vector<BYTE> block = Pattern(width, 3);
    std::vector<BYTE> png;
    ASSERT_EQ(EncodePng(block.data(), width, 3, png), 1);
    CDecodedImage back;
    ASSERT_EQ(DecodeImage(png.data(), png.size(), back), 1);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, block) << width;
    EXPECT_TRUE(back.alpha.empty());
  }
}

// An interlaced 16-bit RGB PNG, written with libpng's own interface (its simple one cannot
// interlace); each 8-bit value v is stored as v · 257.
std::vector<BYTE> InterlacedPng(const std::vector<BYTE>& rgbTopFirst, int width, int height)
{
  std::vector<BYTE> out, wide;
  // Two equal bytes make v · 256 + v = v · 257, and the byte order within a sample does not
  // matter.
  for (BYTE v : rgbTopFirst) wide.insert(wide.end(), {v, v});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns non-zero. The
  // caller sees an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t length) {
        auto* v = static_cast<std::vector<BYTE>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 16, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A row takes 6 bytes per pixel, three channels of two bytes. The pointers lead into wide, which
  // must not be resized until the picture is written.
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y) rows.push_back(wide.data() + 6 * width * y);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(ImageCodec, InterlacedPngArrivesBottomUp)
{
  // Adam7 interlacing works in blocks of 8 × 8, so 9 × 7 leaves its passes with incomplete blocks.
  const int w = 9, h = 7;
  std::vector<BYTE> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb.insert(rgb.end(), {(BYTE)(30 * y), (BYTE)(20 * x), (BYTE)(x + y)});
  const std::vector<BYTE> png = InterlacedPng(rgb, w, h);
  ASSERT_FALSE(png.empty());
  CDecodedImage back;
  ASSERT_EQ(DecodeImage(png.data(), png.size(), back), 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE* p = &back.pixels[(size_t)y * BmpStride(w) + 3 * x];
      // The source has its top row first and red first, the result the reverse: for y = 0 this
      // reads source row 6, and p[2] is compared with q[0].
      const BYTE* q = &rgb[3 * ((size_t)(h - 1 - y) * w + x)];
      ASSERT_EQ(p[2], q[0]) << x << "," << y;
      ASSERT_EQ(p[1], q[1]) << x << "," << y;
      ASSERT_EQ(p[0], q[2]) << x << "," << y;
    }
}

TEST(ImageCodec, JpegRoundTripKeepsOrientationAndColour)
{
  const int w = 21, h = 16;
  const std::vector<BYTE> block = TwoBands(w, h);
  std::vector<BYTE> jpeg;
  ASSERT_EQ(EncodeJpeg(block.data(), w, h, 90, jpeg), 1);
  ASSERT_GE(jpeg.size(), 3u);
  // FF D8 is the marker that starts a JPEG stream.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  CDecodedImage back;
  ASSERT_EQ(DecodeImage(jpeg.data(), jpeg.size(), back), 1);
  ASSERT_EQ(back.width, w);
  ASSERT_EQ(back.height, h);
  ASSERT_EQ(back.pixels.size(), block.size());
  EXPECT_TRUE(back.alpha.empty());
  // Away from the band edge, where JPEG blurs, each channel stays within a few levels.
  for (int y : {1, h - 2})
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t at = (size_t)y * BmpStride(w) + 3 * x + c;
        // The two bands differ by at least 60 in each channel, so a picture turned upside down
        // cannot pass with a tolerance of 8.
        EXPECT_NEAR(back.pixels[at], block[at], 8) << x << "," << y << " channel " << c;
      }
}

TEST(ImageCodec, PngWithAlphaFillsTheAlphaPlaneBottomUp)
{
  // Two rows written top first: an opaque red row above a half-transparent green one.
  const BYTE rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 128, 0, 255, 0, 0};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, without a buffer, only reports the size needed; the second one writes.
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr));
  std::vector<BYTE> png(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr));

  CDecodedImage back;
  ASSERT_EQ(DecodeImage(png.data(), size, back), 1);
  ASSERT_EQ(back.alpha.size(), 4u);
  EXPECT_EQ(back.alpha, (std::vector<BYTE>{128, 0, 255, 255}));  // bottom row first
  // Still 255 although this pixel's alpha is 128: colours are not multiplied by alpha.
  EXPECT_EQ(back.pixels[1], 255);        // bottom row green
  // Two pixels take 6 bytes, padded to 8, so the top row starts at offset 8.
  EXPECT_EQ(back.pixels[8 + 2], 255);    // top row red, at the next padded row
  EXPECT_EQ(back.pixels[8 + 1], 0);
}

TEST(ImageCodec, DamagedOrTruncatedStreamsFailCleanly)
{
  const std::vector<BYTE> block = Pattern(32, 24);
  std::vector<BYTE> png, jpeg, bmp;
  ASSERT_EQ(EncodePng(block.data(), 32, 24, png), 1);
  ASSERT_EQ(EncodeJpeg(block.data(), 32, 24, 90, jpeg), 1);
  ASSERT_EQ(EncodeBmp(block.data(), 32, 24, bmp), 1);

  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  for (const auto& [name, whole] : {std::pair{"png", png}, {"jpeg", jpeg}, {"bmp", bmp}})
    for (double part : {0.1, 0.5, 0.9})
      cases.push_back({name, std::vector<BYTE>(whole.begin(), whole.begin() + (ptrdiff_t)(whole.size() * part))});
  // The closing IEND chunk is 12 bytes long, so cutting 14 also takes the last two bytes of the
  // CRC before it.
  cases.push_back({"png cut inside its data CRC", std::vector<BYTE>(png.begin(), png.end() - 14)});
  // Removes just the two-byte end marker; the decoder must refuse the stream even so.
  cases.push_back({"jpeg missing its end", std::vector<BYTE>(jpeg.begin(), jpeg.end() - 2)});
  std::vector<BYTE> badCrc = png;
  badCrc[badCrc.size() / 2] ^= 0x55;  // inside the compressed data: the chunk's CRC no longer fits
  cases.push_back({"png with a damaged chunk", badCrc});
  std::vector<BYTE> hugeBmp = bmp;
  // Byte 21 is the highest of the little-endian width, so 32 becomes 0x7F000020. Three times that
  // no longer fits 32 bits, so the size check needs wider arithmetic.
  hugeBmp[21] = 0x7F;  // a width of two thousand million pixels that the file does not hold
  cases.push_back({"bmp claiming a huge width", hugeBmp});
  // 0x42 is 'B', so the first byte fits a BMP but the second is not 'M'.
  cases.push_back({"unknown signature", std::vector<BYTE>(100, 0x42)});
  cases.push_back({"empty", {}});

  for (const Case& c : cases) {
    CDecodedImage out;
    out.width = 9;  // whatever was there before is gone
    out.pixels.assign(10, 1);
    EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), out), 0) << c.name << " " << c.bytes.size();
    EXPECT_EQ(out.width, 0) << c.name;
    EXPECT_EQ(out.height, 0) << c.name;
    EXPECT_TRUE(out.pixels.empty()) << c.name;
    EXPECT_TRUE(out.alpha.empty()) << c.name;
  }
  CDecodedImage out;
  // A null pointer is refused even when the length claims ten bytes.
  EXPECT_EQ(DecodeImage(nullptr, 10, out), 0);
}

TEST(ImageCodec, EncodersRefuseAPictureWithoutPixels)
{
  // Filled beforehand, to show that a refused encode empties the output.
  std::vector<BYTE> out(3, 1);
  EXPECT_EQ(EncodePng(nullptr, 5, 3, out), 0);
  EXPECT_TRUE(out.empty());
  const std::vector<BYTE> block = Pattern(5, 3);
  EXPECT_EQ(EncodeJpeg(block.data(), 0, 3, 90, out), 0);
  EXPECT_TRUE(out.empty());
  // A BMP of nothing is still a file: a bare header of a 0 × 0 picture.
  ASSERT_EQ(EncodeBmp(nullptr, 5, 3, out), 1);
  ASSERT_EQ(out.size(), 54u);
  EXPECT_EQ(Le32(out, 2), 54u);
  // The width passed was 5, but without pixels the header must say 0, or it would promise rows the
  // file does not hold.
  EXPECT_EQ(Le32(out, 18), 0u);
}

}  // namespace
