// Video frames: the grab thread, the test pictures that stand in for a missing frame, and the
// conversion of a raw frame into the 624 × 468 eye picture.
#include "device/Hardware.h"

#include "platform/base/Thread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace {

// The grab waits for a new frame this long both in real time and on the program's clock: a
// camera delivers at its own pace, so a test that speeds the clock up must not starve the grab
// of frames, and the simulated camera delivers by the program's clock, so a test that slows it
// down must not either (a missed frame becomes the black test picture).
constexpr std::chrono::milliseconds kGrabWait{50};
constexpr DWORD kCameraFrameMs = 33;  // the camera's 30 frames a second
constexpr int kLastColumn = VIDEO_IMAGE_WIDTH - 1;  // 623: the column steps are 701/623
constexpr int kPairs = VIDEO_IMAGE_WIDTH / 2;
constexpr int kLastPair = kPairs - 1;  // 311: the chroma steps are 350/311
constexpr int kSourceColumns = 701;
constexpr int kSourcePairs = 350;

// Source column and fraction of every output column, and source pair and fraction of every
// output pair; the same for every frame.
struct ColumnSteps {
  int x0[VIDEO_IMAGE_WIDTH];
  int f[VIDEO_IMAGE_WIDTH];
  int t[kPairs];
  int g[kPairs];
};

const ColumnSteps& Steps()
{
  static const ColumnSteps steps = [] {
    ColumnSteps s{};
    for (int j = 0; j < VIDEO_IMAGE_WIDTH; ++j) {
      s.x0[j] = kSourceColumns * j / kLastColumn;
      s.f[j] = kSourceColumns * j % kLastColumn;
    }
    for (int k = 0; k < kPairs; ++k) {
      s.t[k] = kSourcePairs * k / kLastPair;
      s.g[k] = kSourcePairs * k % kLastPair;
    }
    return s;
  }();
  return steps;
}

// Grey of a monochrome luma byte, fixed point over 1,024.
const BYTE* GreyTable()
{
  static const auto table = [] {
    std::array<BYTE, 256> t{};
    for (int y = 0; y < 256; ++y) t[y] = (BYTE)std::clamp((1193 * (std::clamp(y, 16, 235) - 16)) >> 10, 0, 255);
    return t;
  }();
  return table.data();
}

BYTE Byte255(int v) { return (BYTE)std::clamp(v, 0, 255); }

}  // namespace

DWORD GrabFrameThread(void* hardware)
{
  static_cast<CHardware*>(hardware)->GrabFrame();
  return 0;
}

void CHardware::StartFrameGrab()
{
  // One grab at a time writes the grab buffer; the running one is joined by FinishFrameGrab.
  if (m_grabThread) return;
  HANDLE thread = CreateThread(GrabFrameThread, this, CREATE_SUSPENDED, nullptr);
  m_grabThread = thread;
  if (!thread) return;
  SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(thread);
  Sleep(1);
}

void CHardware::GrabFrame()
{
  SarnelRawFrame* buffer = m_grabBuffer;
  const int colour = m_videoSettings ? m_videoSettings->colorFlag : 0;
  if (m_library) {
    int32_t fresh = 0;
    const auto deadline = std::chrono::steady_clock::now() + kGrabWait;
    const DWORD clockStart = GetTickCount();
    DWORD askedAt = clockStart;
    int calls = 0;
    for (;;) {
      if (fresh) {
        // When the frame came: while the grab waits for it, as it was asked for; one that was
        // waiting already came within the camera's last frame, half of it before on average. The
        // time the library takes to hand it over is not the frame's.
        m_grabbedAt = calls > 1 ? askedAt : askedAt - kCameraFrameMs / 2;
        m_grabbedReal = 1;
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline && GetTickCount() - clockStart >= (DWORD)kGrabWait.count()) break;
      askedAt = GetTickCount();
      ++calls;
      if (!Sarnel_GetMostRecentVideoFrame(colour, 0, 0, &fresh, buffer->bytes)) break;
    }
  }
  WriteTestPicture(buffer);
  m_grabbedAt = GetTickCount();
  m_grabbedReal = 0;
}

void CHardware::WriteTestPicture(SarnelRawFrame* frame) const
{
  BYTE* field1 = frame->bytes + SARNEL_FRAME_HEAD;
  if (!m_videoSettings || !m_videoSettings->colorFlag) {
    // Black: the luma floor in every byte of both fields.
    std::memset(field1, 16, 2 * (size_t)SARNEL_MONO_FIELD_BYTES);
    return;
  }
  // Black with the colour varying across (V) and down (U); field 2 lies half a line lower.
  BYTE* field2 = field1 + SARNEL_COLOR_FIELD_BYTES;
  for (int line = 0; line < SARNEL_FIELD_LINES; ++line) {
    BYTE* a = field1 + (size_t)line * SARNEL_COLOR_LINE_BYTES;
    BYTE* b = field2 + (size_t)line * SARNEL_COLOR_LINE_BYTES;
    const BYTE u1 = (BYTE)(448 * line / 485 + 16);
    const BYTE u2 = (BYTE)((448 * line + 224) / 485 + 16);
    for (int i = 0; i < SARNEL_LINE_PIXELS / 2; ++i) {
      const BYTE v = (BYTE)(896 * i / 1439 + 16);
      BYTE* p = a + 4 * i;
      BYTE* q = b + 4 * i;
      p[0] = u1, p[1] = 16, p[2] = v, p[3] = 16;
      q[0] = u2, q[1] = 16, q[2] = v, q[3] = 16;
    }
  }
}

void CHardware::FinishFrameGrab()
{
  if (!m_grabThread) return;
  WaitForSingleObject(m_grabThread, INFINITE);
  CloseHandle(m_grabThread);
  m_grabThread = nullptr;
  std::swap(m_grabBuffer, m_displayBuffer);
  std::swap(m_grabbedAt, m_displayedAt);
  std::swap(m_grabbedReal, m_displayedReal);
  m_imageConverted = 0;
}

BYTE* CHardware::GetVideoImage()
{
  BYTE* out = m_videoImage.get();
  if (m_imageConverted) return out;

  const CCalibration& cal = m_calibration;
  int c = cal.videoCropLeft;
  int l = cal.videoCropTop;
  if (l > 10) l = 5;
  if (c > 16) c = 8;
  if (!cal.videoCropLeft && !cal.videoCropTop && !cal.videoCropRight && !cal.videoCropBottom) {
    l = 5;
    c = 8;
  }
  const bool colour = m_videoSettings && m_videoSettings->colorFlag;
  const bool flipX = cal.videoFlipX != 0;
  const bool flipY = cal.videoFlipY != 0;
  const int lineBytes = colour ? SARNEL_COLOR_LINE_BYTES : SARNEL_MONO_LINE_BYTES;
  const int fieldBytes = colour ? SARNEL_COLOR_FIELD_BYTES : SARNEL_MONO_FIELD_BYTES;
  const ColumnSteps& steps = Steps();
  const BYTE* grey = GreyTable();
  const BYTE* raw = m_displayBuffer->bytes + SARNEL_FRAME_HEAD;

  int luma[VIDEO_IMAGE_WIDTH];
  int u[kPairs], v[kPairs];
  for (int row = 0; row < VIDEO_IMAGE_HEIGHT; ++row) {
    // Rows from the top: the even ones from field 2, the odd ones from field 1.
    const BYTE* line = raw + (row % 2 == 0 ? fieldBytes : 0) + (size_t)(l + row / 2) * lineBytes;
    const int outRow = flipY ? VIDEO_IMAGE_HEIGHT - 1 - row : row;
    // The picture is stored bottom-up: the top row is the last one in memory.
    BYTE* dst = out + (size_t)(VIDEO_IMAGE_HEIGHT - 1 - outRow) * VIDEO_IMAGE_STRIDE;

    // Luma between neighbouring source pixels; the division truncates toward zero.
    const int step = colour ? 2 : 1;
    const BYTE* y0 = line + (colour ? 1 : 0) + (size_t)step * c;
    for (int j = 0; j < VIDEO_IMAGE_WIDTH; ++j) {
      const int a = y0[step * steps.x0[j]];
      const int b = y0[step * (steps.x0[j] + 1)];
      luma[j] = a + (b - a) * steps.f[j] / kLastColumn;
    }

    if (!colour) {
      for (int x = 0; x < VIDEO_IMAGE_WIDTH; ++x) {
        const BYTE g = grey[std::clamp(luma[flipX ? kLastColumn - x : x], 0, 255)];
        BYTE* p = dst + 3 * x;
        p[0] = p[1] = p[2] = g;
      }
      continue;
    }

    for (int k = 0; k < kPairs; ++k) {
      // The pair that holds source pixel c + 2t: U Y0 V Y1 start on a multiple of four bytes,
      // so an odd crop never reads V as U.
      const BYTE* s = line + ((2 * (c + 2 * steps.t[k])) & ~3);
      const int g = steps.g[k];
      u[k] = s[0] + (s[4] - s[0]) * g / kLastPair;
      v[k] = s[2] + (s[6] - s[2]) * g / kLastPair;
    }
    for (int x = 0; x < VIDEO_IMAGE_WIDTH; ++x) {
      const int pair = flipX ? kLastPair - x / 2 : x / 2;
      const int Y = std::clamp(luma[flipX ? kLastColumn - x : x], 16, 235);
      const int U = std::clamp(u[pair], 16, 240) - 128;
      const int V = std::clamp(v[pair], 16, 240) - 128;
      const int yy = 1193 * (Y - 16);
      BYTE* p = dst + 3 * x;
      p[0] = Byte255((yy + 2066 * U) >> 10);
      p[1] = Byte255((yy - 401 * U - 833 * V) >> 10);
      p[2] = Byte255((yy + 1635 * V) >> 10);
    }
  }
  m_imageConverted = 1;
  return out;
}
