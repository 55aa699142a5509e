/*
 * Checks how a picture is held in memory, written to and read from BMP, JPEG and PNG, and how
 * logos are picked from the resources. Pictures are built with known bytes, sent through the file
 * or memory encoders and decoded again, with file signatures and, where installed, an outside
 * program as independent witnesses. Pixel rows run bottom first and are padded to four bytes, and
 * much of the arithmetic in the expected values rests on that. The logo tests change the global
 * edition and screen width source, and have to set them back when done.
 */
#include "exam/BasicImage.h"
#include "exam/Logo.h"
#include "settings/RunState.h"

#include "platform/base/File.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts assertion reports while alive.
class AssertCounter {
public:
  AssertCounter() : m_previous(SetAssertHandler([this](const char*, int, const char*) { ++m_count; })) {}
  // Puts the earlier handler back, since the installed one points into this object. Counters that
  // overlap must therefore end in reverse order.
  ~AssertCounter() { SetAssertHandler(m_previous); }
  int Count() const { return m_count; }

private:
  // Declared before m_previous so that it is already zero when the initializer of m_previous
  // installs the handler that increments it.
  int m_count = 0;
  AssertHandler m_previous;
};

// A width × height picture whose bytes (padding included) all differ.
CBasicImage MakePicture(int width, int height)
{
  CBasicImage image;
  image.m_width = width;
  image.m_height = height;
  EXPECT_EQ(image.m_pixels.Create(height, CBasicImage::GetStride(width)), 1);
  // Steps of 5 run through all 256 byte values before one repeats (1, 6, 11 and so on), so
  // pictures of up to 256 bytes have no two alike: 5 × 3 takes 48 bytes, 7 × 4 takes 96. The 40 ×
  // 30 picture is larger and does repeat.
  for (int i = 0; i < image.m_pixels.GetCount(); ++i) image.m_pixels[i] = (unsigned char)(i * 5 + 1);
  return image;
}

std::vector<BYTE> ReadFile(const CString& path)
{
  std::vector<BYTE> bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

// SaveToMemory hands over a buffer that the caller must release with free; it is copied into a
// vector here so that tests need not track it. A refused or failed encoding gives an empty vector.
std::vector<BYTE> Encode(const CBasicImage& image, int type)
{
  int size = 0;
  BYTE* data = nullptr;
  if (!image.SaveToMemory(&size, &data, type)) return {};
  std::vector<BYTE> bytes(data, data + size);
  std::free(data);
  return bytes;
}

TEST(BasicImage, PixelsFollowTheBmpLayout)
{
  CBasicImage image = MakePicture(5, 3);
  EXPECT_EQ(image.m_pixels.rows, 3);
  // Five pixels need 15 bytes, padded up to 16.
  EXPECT_EQ(image.m_pixels.cols, 16);
  image.SetB(4, 2, 10);
  image.SetG(4, 2, 20);
  image.SetR(4, 2, 30);
  // Pixel 4 starts at byte 4 × 3 = 12 of its row, in the order blue, green, red.
  EXPECT_EQ(image.m_pixels(2, 12), 10);
  EXPECT_EQ(image.m_pixels(2, 13), 20);
  EXPECT_EQ(image.m_pixels(2, 14), 30);
  EXPECT_EQ(image.GetB(4, 2), 10);
  EXPECT_EQ(image.GetG(4, 2), 20);
  EXPECT_EQ(image.GetR(4, 2), 30);
}

TEST(BasicImage, AccessOutsideThePictureIsReportedAndTouchesNothing)
{
  CBasicImage image = MakePicture(5, 3);
  // Kept so that the whole buffer, padding included, can be compared after the stray writes.
  const CBasicImage before = image;
  // (5, 0) would reach the padding and the next row; (0, 3) the row after the last.
  const int outside[][2] = {{5, 0}, {-1, 0}, {0, 3}, {0, -1}, {1000000, 1000000}};
  for (const auto& p : outside) {
    // A new counter for each point: three reads and four writes must give exactly seven reports.
    AssertCounter asserts;
    EXPECT_EQ(image.GetR(p[0], p[1]), 0);
    EXPECT_EQ(image.GetG(p[0], p[1]), 0);
    EXPECT_EQ(image.GetB(p[0], p[1]), 0);
    image.SetR(p[0], p[1], 255);
    image.SetG(p[0], p[1], 255);
    image.SetB(p[0], p[1], 255);
    image.SetAlpha(p[0], p[1], 255);
    EXPECT_EQ(asserts.Count(), 7) << p[0] << "," << p[1];
  }
  EXPECT_TRUE(std::equal(image.m_pixels.data, image.m_pixels.data + image.m_pixels.GetCount(),
                         before.m_pixels.data));

  // Inside the picture but without an alpha plane, or with a size the matrix does not hold.
  AssertCounter asserts;
  image.SetAlpha(0, 0, 1);
  // A row of 6 pixels needs 18 bytes but the matrix still has 16, so pixel 5 would run past the
  // row's end. The read must give 0 and one report, the second after the SetAlpha above.
  image.m_width = 6;
  EXPECT_EQ(image.GetR(5, 0), 0);
  EXPECT_EQ(asserts.Count(), 2);
}

class BasicImageFiles : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    // The base class has to set up the data root first, because the "C:\\" paths are mapped to
    // real files.
    DataRootTest::SetUp();
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Shots"));
  }
};

TEST_F(BasicImageFiles, FormatFollowsTheEndingInAnyCase)
{
  const CBasicImage image = MakePicture(5, 3);
  struct Case {
    const wchar_t* path;
    int result;
    std::vector<BYTE> signature;
  } cases[] = {
      {L"C:\\Shots\\a.bmp", 1, {'B', 'M'}},
      {L"C:\\Shots\\b.JPG", 1, {0xFF, 0xD8, 0xFF}},
      {L"C:\\Shots\\c.PnG", 1, {0x89, 'P', 'N', 'G'}},
      {L"C:\\Shots\\d.jpeg", 1, {0xFF, 0xD8, 0xFF}},
      {L"C:\\Shots\\f.JPEG", 1, {0xFF, 0xD8, 0xFF}},
      {L"C:\\Shots\\e.tif", 0, {}},
      {L"C:\\Shots\\bmp", 1, {'B', 'M'}},
      {L"mp", 0, {}},
  };
  // The bare name "bmp" is accepted without a dot, so the last letters decide, while "mp" is too
  // short to match. A refused name must leave no file behind.
  for (const Case& c : cases) {
    EXPECT_EQ(image.SaveToFile(c.path), c.result) << std::wstring(c.path).size();
    if (!c.result) {
      EXPECT_FALSE(PathFileExists(c.path));
      continue;
    }
    const std::vector<BYTE> bytes = ReadFile(c.path);
    ASSERT_GE(bytes.size(), c.signature.size());
    EXPECT_TRUE(std::equal(c.signature.begin(), c.signature.end(), bytes.begin()));
  }
  // The ending is fine here; the missing folder alone makes the save fail.
  EXPECT_EQ(image.SaveToFile(L"C:\\Missing\\Folder\\x.png"), 0);
}

TEST_F(BasicImageFiles, BmpFileOpensUprightElsewhere)
{
  // Red bottom row, blue top row, green between.
  CBasicImage image = MakePicture(5, 3);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 3; ++y) {
      image.SetR(x, y, y == 0 ? 255 : 0);
      image.SetG(x, y, y == 1 ? 255 : 0);
      image.SetB(x, y, y == 2 ? 255 : 0);
    }
  ASSERT_EQ(image.SaveToFile(L"C:\\Shots\\shot.bmp"), 1);
  const std::vector<BYTE> bytes = ReadFile(L"C:\\Shots\\shot.bmp");
  // The file and info headers take 14 + 40 = 54 bytes, and three rows of 16 make 48. Byte 10 is
  // the low byte of the offset at which the pixels start.
  ASSERT_EQ(bytes.size(), 54u + 48u);
  EXPECT_EQ(bytes[10], 54);

  CBasicImage back;
  ASSERT_EQ(back.LoadFromMemory((int)bytes.size(), bytes.data()), 1);
  EXPECT_EQ(back.GetR(2, 0), 255);
  EXPECT_EQ(back.GetB(2, 2), 255);

  const char* identify = "/usr/bin/identify";
  // Only the outside check is skipped; the size and reload checks above have already run.
  if (!FileExists(identify)) GTEST_SKIP() << "ImageMagick is not installed";
  // An outside reader counts rows from the top: the top row must be blue, the bottom red.
  const std::string file = MapPath(L"C:\\Shots\\shot.bmp");
  const std::string command = std::string(identify) + " -format '%m %wx%h %[pixel:p{0,0}] %[pixel:p{0,2}]' '" + file + "'";
  // The deleter closes the pipe even when an ASSERT below leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  char line[256] = {};
  ASSERT_TRUE(fgets(line, sizeof line, pipe.get()));
  EXPECT_STREQ(line, "BMP3 5x3 srgb(0,0,255) srgb(255,0,0)");
}

TEST_F(BasicImageFiles, PictureWithoutPixels)
{
  const CBasicImage empty;
  ASSERT_EQ(empty.SaveToFile(L"C:\\Shots\\empty.bmp"), 1);
  // With no pixels a BMP is just its headers, whereas the PNG encoder refuses and no file may
  // remain.
  EXPECT_EQ(ReadFile(L"C:\\Shots\\empty.bmp").size(), 54u);
  EXPECT_EQ(empty.SaveToFile(L"C:\\Shots\\empty.png"), 0);
  EXPECT_FALSE(PathFileExists(L"C:\\Shots\\empty.png"));
  // A value that no call would set by chance, to show that a failed save leaves both outputs
  // alone.
  int size = 7;
  BYTE* data = nullptr;
  EXPECT_EQ(empty.SaveToMemory(&size, &data, 1), 0);
  EXPECT_EQ(size, 7);
  EXPECT_EQ(data, nullptr);
}

TEST(BasicImage, MemoryRoundTrips)
{
  const CBasicImage image = MakePicture(7, 4);
  int size = 3;
  BYTE* data = nullptr;
  // Types 3 and 0 lie just outside the two supported ones, 1 for JPEG and 2 for PNG.
  EXPECT_EQ(image.SaveToMemory(&size, &data, 3), 0);
  EXPECT_EQ(image.SaveToMemory(&size, &data, 0), 0);
  EXPECT_EQ(data, nullptr);

  // PNG is lossless: every pixel byte comes back; padding is the decoder's own zero.
  const std::vector<BYTE> png = Encode(image, 2);
  CBasicImage back;
  ASSERT_EQ(back.LoadFromMemory((int)png.size(), png.data()), 1);
  ASSERT_EQ(back.m_width, 7);
  ASSERT_EQ(back.m_height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x)
      ASSERT_EQ(back.GetR(x, y) * 65536 + back.GetG(x, y) * 256 + back.GetB(x, y),
                image.GetR(x, y) * 65536 + image.GetG(x, y) * 256 + image.GetB(x, y));
  EXPECT_EQ(back.m_alpha.rows, 0);

  const std::vector<BYTE> jpeg = Encode(image, 1);
  // Reuses the picture decoded from PNG, so loading must replace the old content. JPEG is lossy,
  // so only the layout is compared: 7 pixels take 21 bytes, padded to 24.
  ASSERT_EQ(back.LoadFromMemory((int)jpeg.size(), jpeg.data()), 1);
  EXPECT_EQ(back.m_width, 7);
  EXPECT_EQ(back.m_pixels.cols, 24);
  EXPECT_EQ(back.m_alpha.rows, 0);
}

TEST(BasicImage, FailedDecodingLeavesThePictureEmpty)
{
  const std::vector<BYTE> png = Encode(MakePicture(40, 30), 2);
  const std::vector<BYTE> jpeg = Encode(MakePicture(40, 30), 1);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  for (const std::vector<BYTE>* whole : {&png, &jpeg}) {
    // Eight bytes are no more than the PNG signature, half breaks off inside the data, and 20
    // short of the end removes more than PNG's closing chunk of 12 bytes.
    for (size_t cut : {(size_t)8, whole->size() / 2, whole->size() - 20}) {
      CBasicImage image;
      ASSERT_EQ(image.LoadFromResource(142), 1);  // a picture with alpha, to be thrown away
      EXPECT_EQ(image.LoadFromMemory((int)cut, whole->data()), 0) << cut;
      EXPECT_EQ(image.m_width, 0);
      EXPECT_EQ(image.m_height, 0);
      EXPECT_EQ(image.m_pixels.data, nullptr);
      EXPECT_EQ(image.m_alpha.data, nullptr);
    }
  }
  CBasicImage image;
  EXPECT_EQ(image.LoadFromMemory(0, png.data()), 0);
  EXPECT_EQ(image.LoadFromMemory(10, nullptr), 0);
  EXPECT_EQ(image.LoadFromResource(1), 0);
}

TEST(BasicImage, PngWithAlphaFillsTheAlphaMatrix)
{
  CBasicImage logo;
  ASSERT_EQ(logo.LoadFromResource(156), 1);
  ASSERT_EQ(logo.m_alpha.rows, logo.m_height);
  // The alpha plane has one byte per pixel and no padding, so its columns equal the width, unlike
  // those of m_pixels.
  ASSERT_EQ(logo.m_alpha.cols, logo.m_width);
  // The artwork is letters on a transparent ground: both kinds of pixel are there.
  bool opaque = false, clear = false;
  for (int i = 0; i < logo.m_alpha.GetCount(); ++i) {
    opaque |= logo.m_alpha[i] == 255;
    clear |= logo.m_alpha[i] == 0;
  }
  EXPECT_TRUE(opaque);
  EXPECT_TRUE(clear);
  logo.SetAlpha(0, 0, 77);
  EXPECT_EQ(logo.m_alpha(0, 0), 77);
}

// The width source is a plain function without arguments, so the width under test reaches it
// through this variable.
int s_screenWidth = 0;
int ScreenWidth() { return s_screenWidth; }

TEST(Logos, SizeFollowsTheScreenWidth)
{
  SetLogoScreenWidthSource(ScreenWidth);
  struct Case {
    const char* name;
    // Turns each logo class into a plain CBasicImage, so one table can hold them all; the last
    // entry ignores the variant because its class takes none.
    std::function<CBasicImage(BOOL)> make;
    int edition;
    int sizes[3][2];  // 1920, 1600, any other width
  } cases[] = {
      {"product", [](BOOL v) { return CBasicImage(CProductLogo(v)); }, 0, {{285, 96}, {236, 80}, {202, 68}}},
      {"name", [](BOOL v) { return CBasicImage(CKorvaneLogo(v)); }, 0, {{451, 96}, {374, 80}, {320, 68}}},
      {"name, both devices", [](BOOL v) { return CBasicImage(CKorvaneLogo(v)); }, 1, {{451, 96}, {374, 80}, {320, 68}}},
      {"name, inlay", [](BOOL v) { return CBasicImage(CKorvaneLogo(v)); }, 5, {{451, 96}, {374, 80}, {320, 68}}},
      {"maker", [](BOOL v) { return CBasicImage(CHaldenLogo(v)); }, 0, {{123, 30}, {102, 25}, {88, 22}}},
      {"lens order", [](BOOL v) { return CBasicImage(CLumoraLogo(v)); }, 0, {{200, 55}, {200, 55}, {200, 55}}},
      {"lens firm", [](BOOL) { return CBasicImage(CMerrinLogo()); }, 0, {{172, 70}, {172, 70}, {172, 70}}},
  };
  const int widths[] = {1920, 1600, 2560, 1024};
  for (const Case& c : cases) {
    SetEdition(c.edition);
    for (int w = 0; w < 4; ++w) {
      s_screenWidth = widths[w];
      // The widths 2560 and 1024 have no entry of their own and share the third size.
      const int* size = c.sizes[w < 2 ? w : 2];
      for (BOOL variant : {FALSE, TRUE}) {
        const CBasicImage logo = c.make(variant);
        EXPECT_EQ(logo.m_width, size[0]) << c.name << " " << widths[w] << " " << variant;
        EXPECT_EQ(logo.m_height, size[1]) << c.name << " " << widths[w] << " " << variant;
        EXPECT_EQ(logo.m_alpha.rows, size[1]) << c.name;
      }
    }
  }
  // Edition and width source are global, so both go back to their defaults for the tests that
  // follow.
  SetEdition(0);
  SetLogoScreenWidthSource(nullptr);
}

TEST(Logos, VariantsAndEditionsPickTheirOwnPictures)
{
  // Each logo number of the table is a picture of its own: the variants and both editions differ.
  auto Bytes = [](int id) {
    CBasicImage image;
    image.LoadFromResource(id);
    return Encode(image, 2);
  };
  SetLogoScreenWidthSource(nullptr);
  EXPECT_EQ(Encode(CProductLogo(TRUE), 2), Bytes(140));
  EXPECT_EQ(Encode(CProductLogo(FALSE), 2), Bytes(137));
  EXPECT_NE(Bytes(140), Bytes(137));
  // Editions 1 and 5 share picture 146, while edition 0 uses 382.
  for (int edition : {1, 5}) {
    SetEdition(edition);
    EXPECT_EQ(Encode(CKorvaneLogo(TRUE), 2), Bytes(146)) << edition;
  }
  SetEdition(0);
  EXPECT_EQ(Encode(CKorvaneLogo(TRUE), 2), Bytes(382));
  EXPECT_NE(Bytes(146), Bytes(382));
  EXPECT_EQ(Encode(CLumoraLogo(FALSE), 2), Bytes(155));
}

}  // namespace
