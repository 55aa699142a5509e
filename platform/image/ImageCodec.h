// Pictures in memory, in place of the platform's imaging library: PNG and JPEG through libpng and
// libjpeg, BMP by hand. Every picture on this side is a 24-bit BMP pixel block: blue, green, red
// bytes, the bottom row first, each row padded to a multiple of 4 bytes.
#pragma once

#include "platform/base/Types.h"

#include <vector>

constexpr int BMP_HEADER_SIZE = 54;

// Bytes of one padded row of a 24-bit picture; 0 for a width that cannot be held.
int BmpStride(int width);

struct CDecodedImage {
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;  // height · BmpStride(width) bytes
  std::vector<BYTE> alpha;   // width · height opacity bytes in the same row order; empty when
                             // the picture has no alpha channel
  void Clear();
};

// PNG, JPEG or BMP, recognised by their signatures. 1 on success; 0 for an unknown, damaged or
// truncated stream, with out left empty.
int DecodeImage(const BYTE* data, size_t size, CDecodedImage& out);
int DecodePng(const BYTE* data, size_t size, CDecodedImage& out);
int DecodeJpeg(const BYTE* data, size_t size, CDecodedImage& out);
int DecodeBmp(const BYTE* data, size_t size, CDecodedImage& out);

// The 54-byte header of a bottom-up 24-bit BMP of that size.
void WriteBmpHeader(BYTE header[BMP_HEADER_SIZE], int width, int height);

// Encoders take a pixel block as above. 1 on success with out holding the whole file; 0 and out
// empty otherwise. A BMP of a picture without pixels is a bare header.
int EncodeBmp(const BYTE* pixels, int width, int height, std::vector<BYTE>& out);
int EncodeJpeg(const BYTE* pixels, int width, int height, int quality, std::vector<BYTE>& out);
int EncodePng(const BYTE* pixels, int width, int height, std::vector<BYTE>& out);
