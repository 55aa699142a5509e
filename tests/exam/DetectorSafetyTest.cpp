// Every detector on pictures of any size and on two threads at once.
#include "exam/EyeImage.h"

#include "tests/exam/EyePictures.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace eyetest;

class DetectorSafety : public DetectorTest {};

struct SizeCase {
  const char* name;
  int width;
  int height;
  double fovW;
  double fovH;
  int pupil;
  int vertex;
  int alignment;
};

// A dark pupil of 3 mm on grey: each detector either fits its search into the picture or
// reports nothing. The rows on a boundary show where that lies.
const SizeCase kSizes[] = {
    {"empty", 0, 0, kFovW, kFovH, 0, 0, 0},
    {"one pixel", 1, 1, kFovW, kFovH, 0, 0, 0},
    {"10 x 8, box margin beyond the edge", 10, 8, kFovW, kFovH, 0, 0, 0},
    {"zoomed 200 x 150 over 4 x 3 mm", 200, 150, 4000.0, 3000.0, 0, 0, 1},
    {"default size without a field of view", kWidth, kHeight, 0.0, 0.0, 0, 1, 1},
    {"85 x 86, one column short of the live analysis", 85, 86, kFovW, kFovH, 1, 0, 0},
    {"86 x 86, just wide enough for it", 86, 86, kFovW, kFovH, 1, 0, 1},
    {"169 x 170, one column short of the ring search", 169, 170, kFovW, kFovH, 1, 0, 1},
    {"170 x 169, one row short of it", 170, 169, kFovW, kFovH, 1, 0, 1},
    {"170 x 170, just large enough", 170, 170, kFovW, kFovH, 1, 1, 1},
    {"default", kWidth, kHeight, kFovW, kFovH, 1, 1, 1},
};

TEST_F(DetectorSafety, SearchesStayInsideAnyPicture)
{
  for (const SizeCase& c : kSizes) {
    CEyeImage picture = MakePicture(150, c.width, c.height, c.fovW, c.fovH);
    if (c.fovW > 0.0) DrawDisc(picture, 0.0, 0.0, 3000.0, 20);
    // The frame is fenced once before and once after its pixels.
    for (bool atEnd : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (atEnd ? ", fenced after" : ", fenced before"));
      GuardedFrame frame(picture, atEnd);
      CEyeImage& image = frame.Image();
      image.FindPupil();
      EXPECT_EQ(image.m_pupilFound, c.pupil);
      image.FindVertex();
      EXPECT_EQ(image.m_vertexFound, c.vertex);
      image.AnalyzeAlignment(1, 100);
      EXPECT_EQ(image.m_alignFound, c.alignment);

      // Lens dots and limbus read through their own bounds; they must not fault either.
      image.m_pupilFound = 1;
      image.FindLensDots();
      EXPECT_EQ(image.m_lensDotsFound, 0);
      image.FindLimbusNear(0.0, 0.0, 5500.0);
      image.EnhanceContrast();
    }
  }
}

// Everything the detectors leave behind, for comparing two runs.
struct Findings {
  CEyeImage image;

  bool operator==(const Findings& other) const
  {
    const CEyeImage &a = image, &b = other.image;
    auto same = [](const void* x, const void* y, size_t size) {
      return std::memcmp(x, y, size) == 0;
    };
    return a.m_pupilFound == b.m_pupilFound && a.m_pupilX == b.m_pupilX &&
           a.m_pupilY == b.m_pupilY && same(a.m_pupilR, b.m_pupilR, sizeof a.m_pupilR) &&
           a.m_pupilThreshold == b.m_pupilThreshold && a.m_vertexFound == b.m_vertexFound &&
           a.m_vertexX == b.m_vertexX && a.m_vertexY == b.m_vertexY &&
           a.m_vertexRingRadius == b.m_vertexRingRadius && a.m_lensDotsFound == b.m_lensDotsFound &&
           same(a.m_lensDotX, b.m_lensDotX, sizeof a.m_lensDotX) &&
           same(a.m_lensDotY, b.m_lensDotY, sizeof a.m_lensDotY) &&
           a.m_alignFound == b.m_alignFound && a.m_alignOffsetX == b.m_alignOffsetX &&
           a.m_alignOffsetY == b.m_alignOffsetY && a.m_distanceOffset == b.m_distanceOffset &&
           a.m_spotOnRight == b.m_spotOnRight &&
           same(a.m_spotHistory, b.m_spotHistory, sizeof a.m_spotHistory) &&
           a.m_contour.GetCount() == b.m_contour.GetCount() && a.m_limbusFound == b.m_limbusFound &&
           a.m_limbusX == b.m_limbusX && a.m_limbusY == b.m_limbusY &&
           same(a.m_limbusR, b.m_limbusR, sizeof a.m_limbusR) &&
           same(a.m_histogram, b.m_histogram, sizeof a.m_histogram);
  }
};

// The pictures: an eye with pupil, lens dots, a ring of reflections and a limbus; the same
// eye shifted; and a dark frame.
std::vector<CEyeImage> Pictures()
{
  std::vector<CEyeImage> pictures;
  for (int shift = 0; shift < 2; ++shift) {
    CEyeImage image = MakePicture(200);
    DrawDisc(image, 300.0 * shift, 0.0, 5500.0, 120);
    DrawDisc(image, 300.0 * shift, -200.0 * shift, 2200.0, 20);
    DrawDisc(image, 3600.0, 100.0, 300.0, 10);
    DrawDisc(image, -3400.0, 0.0, 300.0, 10);
    DrawDisc(image, 0.0, -3700.0, 300.0, 10);
    DrawBrightRing(image, 316 + 3 * shift, 232, 17.0, 250);
    pictures.push_back(image);
  }
  pictures.push_back(MakePicture(15));
  return pictures;
}

// Runs every detector on the picture lent as a frame, the way the workers and the exam
// processing do, a few times over so that the history and the work data carry on.
Findings Analyse(const CEyeImage& picture)
{
  Findings f;
  f.image.CopyGeometryFrom(picture);
  f.image.m_pixels.Attach(picture.m_pixels.rows, picture.m_pixels.cols, picture.m_pixels.data);
  for (int round = 0; round < 3; ++round) {
    f.image.FindPupil();
    f.image.FindVertex();
    f.image.FindLensDots();
    f.image.AnalyzeAlignment(1, 100);
    f.image.FindLimbus();
  }
  f.image.m_pixels.Clear();  // the frame stays with its owner
  return f;
}

TEST_F(DetectorSafety, TwoThreadsGiveTheSerialResults)
{
  const std::vector<CEyeImage> pictures = Pictures();
  std::vector<Findings> serial;
  for (const CEyeImage& picture : pictures) serial.push_back(Analyse(picture));
  EXPECT_EQ(serial[0].image.m_pupilFound, 1);
  EXPECT_EQ(serial[0].image.m_lensDotsFound, 1);
  EXPECT_EQ(serial[0].image.m_alignFound, 1);
  EXPECT_EQ(serial[1].image.m_vertexRingRadius, 17);

  // Both threads read the same frames at the same time, each in its own eye image.
  std::vector<Findings> results[2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t)
    threads[t] = std::thread([&, t] {
      for (int i = 0; i < (int)pictures.size(); ++i)
        results[t].push_back(Analyse(pictures[(i + t) % pictures.size()]));
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < (int)pictures.size(); ++i)
      EXPECT_TRUE(results[t][i] == serial[(i + t) % pictures.size()])
          << "thread " << t << ", picture " << i;
}

}  // namespace
