#include "exam/EyeImage.h"

#include "tests/exam/EyePictures.h"

namespace {

using namespace eyetest;

class Vertex : public DetectorTest {};

// µm per pixel of the default camera, in both directions.
constexpr double kPixel = kFovW / kWidth;

TEST_F(Vertex, RingOfReflectionsGivesItsCentreAndRadius)
{
  // A bright patch beside the ring pulls the bright centroid off by a few pixels; the ring
  // search must bring the centre back.
  CEyeImage image = MakePicture(20);
  DrawBrightRing(image, 330, 220, 18.0, 250);
  for (int y = 216; y < 224; ++y)
    for (int x = 358; x < 366; ++x) SetGrey(image, x, y, 250);
  image.FindVertex();
  ASSERT_EQ(image.m_vertexFound, 1);
  EXPECT_EQ(image.m_vertexRingRadius, 18);
  EXPECT_NEAR(image.m_vertexX, (330 - kWidth / 2.0) * kPixel, kPixel);
  EXPECT_NEAR(image.m_vertexY, (220 - kHeight / 2.0) * kPixel, kPixel);
}

TEST_F(Vertex, WithoutAnyRingTheBrightCentroidIsTheVertex)
{
  // Nothing reaches the ring threshold on a black picture: ring radius 0, found all the same.
  CEyeImage black = MakePicture(0);
  black.m_vertexX = 99.0;
  black.FindVertex();
  EXPECT_EQ(black.m_vertexFound, 1);
  EXPECT_EQ(black.m_vertexRingRadius, 0);
  EXPECT_DOUBLE_EQ(black.m_vertexX, 0.0);
  EXPECT_DOUBLE_EQ(black.m_vertexY, 0.0);
}

TEST_F(Vertex, EmptyPictureLeavesTheVertexUnset)
{
  CEyeImage image;
  image.m_vertexFound = 1;
  image.m_vertexX = 5.0;
  image.m_vertexRingRadius = 17;
  image.FindVertex();
  EXPECT_EQ(image.m_vertexFound, 0);
  EXPECT_EQ(image.m_vertexX, 0.0);
  EXPECT_EQ(image.m_vertexRingRadius, 0);
}

}  // namespace
