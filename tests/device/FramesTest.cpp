// Raw frames into the eye picture: the conversion window, interpolation, flips and colour on
// marker frames, the grab's test pictures, and simulator frames through the eye detectors.
#include "device/Hardware.h"

#include "exam/EyeImage.h"
#include "foundation/Helpers.h"
#include "tests/device/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using devicetest::DeviceTest;

constexpr double kPixel = 16000.0 / 624.0;  // µm a pixel of the default field

class FramesTest : public DeviceTest {
protected:
  // A hardware object without library: frames are written by hand into its display buffer.
  void BuildOffline()
  {
    Build(L"C:\\Halden\\NoSuchLibrary.dll");
    ASSERT_FALSE(hardware->IsLibraryLoaded());
  }
  BYTE* Raw() { return hardware->m_displayBuffer->bytes; }
  bool Colour() const { return hardware->m_videoSettings->colorFlag != 0; }
  // The byte offset of a pixel's luma in field 1 or 2, line and source pixel.
  size_t LumaAt(int field, int line, int pixel) const
  {
    const bool colour = Colour();
    const size_t lineBytes = colour ? SARNEL_COLOR_LINE_BYTES : SARNEL_MONO_LINE_BYTES;
    const size_t fieldBytes = colour ? SARNEL_COLOR_FIELD_BYTES : SARNEL_MONO_FIELD_BYTES;
    return SARNEL_FRAME_HEAD + (field == 2 ? fieldBytes : 0) + line * lineBytes + (colour ? 2 * pixel + 1 : pixel);
  }
  void FillLuma(int value)
  {
    std::memset(Raw(), 0, sizeof(SarnelRawFrame));
    for (int field = 1; field <= 2; ++field)
      for (int line = 0; line < SARNEL_FIELD_LINES; ++line)
        for (int p = 0; p < SARNEL_LINE_PIXELS; ++p) Raw()[LumaAt(field, line, p)] = (BYTE)value;
  }
  // A pixel of the converted picture, row 0 at the top.
  const BYTE* Pixel(const BYTE* picture, int row, int column) const
  {
    return picture + (size_t)(VIDEO_IMAGE_HEIGHT - 1 - row) * VIDEO_IMAGE_STRIDE + 3 * column;
  }
  // Rows and columns (from the top) of the pixels that are not black.
  std::vector<std::pair<int, int>> Lit(const BYTE* picture) const
  {
    std::vector<std::pair<int, int>> lit;
    for (int row = 0; row < VIDEO_IMAGE_HEIGHT; ++row)
      for (int col = 0; col < VIDEO_IMAGE_WIDTH; ++col)
        if (Pixel(picture, row, col)[0]) lit.push_back({row, col});
    return lit;
  }
  BYTE* Convert()
  {
    hardware->m_imageConverted = 0;
    return hardware->GetVideoImage();
  }
};

TEST_F(FramesTest, CropBytesChooseTheWindowWithTheirFallbacks)
{
  BuildOffline();
  struct Case {
    int left, top, right, bottom;
    int column, line;
  } const cases[] = {
      {0, 0, 0, 0, 8, 5},    // all four zero: the default window
      {0, 0, 3, 0, 0, 0},    // one crop byte set: the window starts at the corner
      {17, 11, 0, 0, 8, 5},  // too far in: the defaults instead
      {16, 10, 0, 1, 16, 10},
      {4, 2, 0, 0, 4, 2},
      {200, 7, 0, 0, 8, 7},
  };
  for (const Case& c : cases) {
    CCalibration& cal = hardware->m_calibration;
    cal.videoCropLeft = (uint8_t)c.left;
    cal.videoCropTop = (uint8_t)c.top;
    cal.videoCropRight = (uint8_t)c.right;
    cal.videoCropBottom = (uint8_t)c.bottom;
    // Source pixel (line, column) of field 2 is output row 0, column 0; of field 1 row 1.
    FillLuma(16);
    Raw()[LumaAt(2, c.line, c.column)] = 235;
    Raw()[LumaAt(1, c.line + 1, c.column)] = 235;
    const BYTE* picture = Convert();
    EXPECT_EQ(Lit(picture), (std::vector<std::pair<int, int>>{{0, 0}, {3, 0}}))
        << "crop " << c.left << "/" << c.top << "/" << c.right << "/" << c.bottom;
    EXPECT_EQ(Pixel(picture, 0, 0)[0], 255);
  }
}

TEST_F(FramesTest, MonochromeLumaBecomesGrey)
{
  BuildOffline();
  const struct {
    int luma, grey;
  } levels[] = {{235, 255}, {128, 130}, {16, 0}, {250, 255}, {5, 0}, {0, 0}, {17, 1}};
  for (const auto& level : levels) {
    FillLuma(level.luma);
    const BYTE* picture = Convert();
    for (int row : {0, 233, 467})
      for (int col : {0, 311, 623}) {
        const BYTE* p = Pixel(picture, row, col);
        ASSERT_EQ(p[0], level.grey) << "luma " << level.luma;
        ASSERT_EQ(p[1], level.grey);
        ASSERT_EQ(p[2], level.grey);
      }
  }
}

TEST_F(FramesTest, ColumnsInterpolateWithTruncationAndReachSourcePixel701)
{
  BuildOffline();
  const int c = 8;  // the default window
  // Alternating 216 and 16: output column 1 lies 78/623 of the way from source 9 to source 10,
  // a falling step; truncation toward zero gives 216 - 25 = 191 (flooring would give 190).
  FillLuma(16);
  for (int line = 0; line < SARNEL_FIELD_LINES; ++line)
    for (int p = 1; p < SARNEL_LINE_PIXELS; p += 2) Raw()[LumaAt(2, line, p)] = 216;
  const BYTE* picture = Convert();
  EXPECT_EQ(Pixel(picture, 0, 1)[0], (1193 * (191 - 16)) >> 10);
  // Column 2: source 10 and 11, 156/623 of the way up from 16 to 216: 16 + 50 = 66.
  EXPECT_EQ(Pixel(picture, 0, 2)[0], (1193 * (66 - 16)) >> 10);

  // The last column reads source pixels c + 701 (weight 1) and c + 702 (weight 0).
  FillLuma(16);
  Raw()[LumaAt(2, 5, c + 701)] = 235;
  EXPECT_EQ(Lit(Convert()), (std::vector<std::pair<int, int>>{{0, 623}}));
  EXPECT_EQ(Pixel(hardware->GetVideoImage(), 0, 623)[0], 255);
  FillLuma(16);
  Raw()[LumaAt(2, 5, c + 702)] = 235;
  EXPECT_TRUE(Lit(Convert()).empty());
}

TEST_F(FramesTest, FlipsMirrorColumnsAndRows)
{
  BuildOffline();
  const struct {
    int flipX, flipY;
    int row, col;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 623}, {0, 1, 467, 0}, {1, 1, 467, 623}};
  for (const auto& c : cases) {
    hardware->m_calibration.videoFlipX = c.flipX;
    hardware->m_calibration.videoFlipY = c.flipY;
    FillLuma(16);
    Raw()[LumaAt(2, 5, 8)] = 235;  // output row 0, column 0 unflipped
    EXPECT_EQ(Lit(Convert()), (std::vector<std::pair<int, int>>{{c.row, c.col}}))
        << "flip " << c.flipX << c.flipY;
  }
}

TEST_F(FramesTest, ColourPairsFollowTheColourFormulas)
{
  BuildOffline();
  hardware->m_videoSettings = &hardware->m_calibration.wfColorVideo;
  ASSERT_TRUE(Colour());
  // Every pair U 90, V 200 and both lumas Y: U - 128 = -38, V - 128 = 72, y = 1193 (Y - 16).
  auto fill = [&](int Y) {
    std::memset(Raw(), 0, sizeof(SarnelRawFrame));
    for (int field = 0; field < 2; ++field)
      for (int line = 0; line < SARNEL_FIELD_LINES; ++line) {
        BYTE* q = Raw() + SARNEL_FRAME_HEAD + field * SARNEL_COLOR_FIELD_BYTES + line * SARNEL_COLOR_LINE_BYTES;
        for (int i = 0; i < SARNEL_LINE_PIXELS / 2; ++i) q[4 * i] = 90, q[4 * i + 1] = (BYTE)Y, q[4 * i + 2] = 200, q[4 * i + 3] = (BYTE)Y;
      }
  };
  const struct {
    int Y;
    int blue, green, red;
  } colours[] = {
      {100, 21, 54, 212},   // (100212 - 78508) >> 10, (100212 + 15238 - 59976) >> 10, (100212 + 117720) >> 10
      {180, 114, 147, 255},  // red overflows and is clamped
      {5, 0, 0, 114},        // below the luma floor: y = 0; blue below zero is clamped
  };
  for (const auto& c : colours) {
    fill(c.Y);
    const BYTE* picture = Convert();
    for (int col : {100, 101}) {
      const BYTE* p = Pixel(picture, 10, col);
      EXPECT_EQ(p[0], c.blue) << c.Y;
      EXPECT_EQ(p[1], c.green) << c.Y;
      EXPECT_EQ(p[2], c.red) << c.Y;
    }
  }

  // Chroma of the first pair only: it lands on the first output pair, or the last one mirrored.
  fill(100);
  for (int line = 0; line < SARNEL_FIELD_LINES; ++line)
    for (int field = 0; field < 2; ++field) {
      BYTE* q = Raw() + SARNEL_FRAME_HEAD + field * SARNEL_COLOR_FIELD_BYTES + line * SARNEL_COLOR_LINE_BYTES;
      for (int i = 0; i < SARNEL_LINE_PIXELS / 2; ++i) q[4 * i] = q[4 * i + 2] = 128;
      q[4 * 4] = 240;  // U of the pair at source pixel 8
    }
  const BYTE* picture = Convert();
  EXPECT_GT(Pixel(picture, 0, 0)[0], Pixel(picture, 0, 2)[0]);
  EXPECT_EQ(Pixel(picture, 0, 0)[0], Pixel(picture, 0, 1)[0]);
  hardware->m_calibration.videoFlipX = 1;
  picture = Convert();
  EXPECT_GT(Pixel(picture, 0, 623)[0], Pixel(picture, 0, 621)[0]);
  EXPECT_EQ(Pixel(picture, 0, 622)[0], Pixel(picture, 0, 623)[0]);
}

TEST_F(FramesTest, ConversionRunsOncePerFrame)
{
  BuildOffline();
  FillLuma(128);
  const BYTE* picture = Convert();
  ASSERT_EQ(Pixel(picture, 100, 100)[0], 130);
  FillLuma(235);
  EXPECT_EQ(Pixel(hardware->GetVideoImage(), 100, 100)[0], 130) << "the same frame is not converted twice";
  hardware->StartFrameGrab();
  hardware->FinishFrameGrab();
  EXPECT_EQ(hardware->m_imageConverted, 0);
  EXPECT_EQ(hardware->m_displayBuffer, hardware->m_frameA);
  EXPECT_EQ(hardware->m_grabBuffer, hardware->m_frameB);
  EXPECT_EQ(Pixel(hardware->GetVideoImage(), 100, 100)[0], 0) << "the grabbed test picture";
}

TEST_F(FramesTest, WithoutTheLibraryTheGrabWritesTestPictures)
{
  BuildOffline();
  hardware->StartFrameGrab();
  hardware->FinishFrameGrab();
  EXPECT_TRUE(Lit(hardware->GetVideoImage()).empty()) << "black";
  for (size_t i = 0; i < 2u * SARNEL_MONO_FIELD_BYTES; ++i)
    ASSERT_EQ(Raw()[SARNEL_FRAME_HEAD + i], 16) << i;

  hardware->m_videoSettings = &hardware->m_calibration.wfColorVideo;
  hardware->StartFrameGrab();
  hardware->FinishFrameGrab();
  const BYTE* field1 = Raw() + SARNEL_FRAME_HEAD;
  const BYTE* field2 = field1 + SARNEL_COLOR_FIELD_BYTES;
  const struct {
    int line, pair;
  } spots[] = {{0, 0}, {242, 359}, {100, 200}};
  for (const auto& s : spots) {
    const BYTE* a = field1 + s.line * SARNEL_COLOR_LINE_BYTES + 4 * s.pair;
    const BYTE* b = field2 + s.line * SARNEL_COLOR_LINE_BYTES + 4 * s.pair;
    EXPECT_EQ(a[0], 448 * s.line / 485 + 16);
    EXPECT_EQ(b[0], (448 * s.line + 224) / 485 + 16);
    EXPECT_EQ(a[2], 896 * s.pair / 1439 + 16);
    EXPECT_EQ(b[2], a[2]);
    EXPECT_EQ(a[1], 16);
    EXPECT_EQ(a[3], 16);
  }
}

// Simulator frames through the grab, the conversion and the eye detectors.
class SimulatedFramesTest : public FramesTest {
protected:
  // Lights the eye, grabs a new frame and lends the converted picture to an eye image.
  void Look(CEyeImage& image)
  {
    hardware->Sarnel_SetPowerState(-1, SARNEL_POWER_MAIN);
    hardware->SetIllumination(1, hardware->m_videoSettings->infraredLevel);
    for (int i = 0; i < 2; ++i) {
      hardware->StartFrameGrab();
      hardware->FinishFrameGrab();
    }
    image.Clear();
    image.m_width = VIDEO_IMAGE_WIDTH;
    image.m_height = VIDEO_IMAGE_HEIGHT;
    image.m_fovW = hardware->m_calibration.videoFieldWidth;
    image.m_fovH = hardware->m_calibration.videoFieldHeight;
    image.m_pixels.Attach(VIDEO_IMAGE_HEIGHT, VIDEO_IMAGE_STRIDE, hardware->GetVideoImage());
    image.FindPupil();
    image.FindVertex();
  }
  void Keep(const CEyeImage& image, const char* name)
  {
    if (const char* folder = std::getenv("KORVANE_KEEP_FRAMES"))
      image.SaveToFile(CString((std::string(folder) + "/" + name).c_str()));
  }
};

TEST_F(SimulatedFramesTest, PupilAndVertexOfTheModelEyeAreFound)
{
  Build();
  ASSERT_TRUE(hardware->IsLibraryLoaded());
  // The vertex search looks within 50 pixels of the picture centre: where its window reaches
  // the iris (as bright as its threshold) or cuts the reflections, the vertex is not asked for.
  const struct {
    double x, y, pupil;
    bool vertex;
    const char* png;
  } eyes[] = {{0.0, 0.0, 2500.0, true, "centred.png"},
              {1000.0, 1000.0, 2500.0, false, "right-up.png"},
              {400.0, -300.0, 3000.0, true, ""},
              {-600.0, 300.0, 1800.0, false, "small-left.png"}};
  for (const auto& e : eyes) {
    VorlickEyeModel m = PlainEye();
    m.decentrationX = e.x;
    m.decentrationY = e.y;
    m.pupilRadius = e.pupil;
    ASSERT_TRUE(sim.SetEyeModel(&m));
    CEyeImage image;
    Look(image);
    Keep(image, e.png);
    ASSERT_EQ(image.m_pupilFound, 1) << e.x << "," << e.y;
    EXPECT_NEAR(image.m_pupilX, e.x, kPixel);
    EXPECT_NEAR(image.m_pupilY, e.y, kPixel);
    EXPECT_NEAR(image.m_pupilMeanR, e.pupil, 50.0);
    if (!e.vertex) continue;
    ASSERT_EQ(image.m_vertexFound, 1);
    EXPECT_NEAR(image.m_vertexX, e.x + m.vertexX, 2 * kPixel);
    EXPECT_NEAR(image.m_vertexY, e.y + m.vertexY, 2 * kPixel);
  }
}

TEST_F(SimulatedFramesTest, FlippedCameraShowsTheEyeMirrored)
{
  Build();
  VorlickEyeModel m = PlainEye();
  m.decentrationX = 1000.0;
  m.decentrationY = 1000.0;
  ASSERT_TRUE(sim.SetEyeModel(&m));
  hardware->m_calibration.videoFlipY = 1;
  CEyeImage image;
  Look(image);
  ASSERT_EQ(image.m_pupilFound, 1);
  EXPECT_NEAR(image.m_pupilX, 1000.0, kPixel);
  // The flipped rows put row 0 (the top) at the bottom, one pixel lower than the centre row.
  EXPECT_NEAR(image.m_pupilY, -1000.0 - kPixel, kPixel);
}

}  // namespace
