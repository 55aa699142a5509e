// The laser scan: positions on the eye as deflector frequencies, the exam sequence and the two
// detector readings of every point in the orientation the calibration prescribes.
#include "device/Hardware.h"

#include "platform/base/MessageBox.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <vector>

namespace {

// Together these allow about ten seconds: 100 polls with a pause of 100 ms before each.
constexpr int kSequencePolls = 100;
constexpr DWORD kSequencePollMs = 100;

}  // namespace

// Converts positions into deflector frequencies and gives every point the same two amplitude
// settings. The count must not be negative, as the cast would turn it into a huge size; the
// callers here reject anything below 1 first. The caller owns the array.
std::unique_ptr<SarnelScanPoint[]> CHardware::MakeScanPoints(int count, const double* x, const double* y) const
{
  auto points = std::make_unique<SarnelScanPoint[]>((size_t)count);
  for (int i = 0; i < count; ++i) {
    SarnelScanPoint& p = points[i];
    m_calibration.GetScanFrequencies(x[i], y[i], &p.xHz, &p.yHz);
    p.xRmsPercent = m_calibration.aodXRmsPercent;
    p.yRmsPercent = m_calibration.aodYRmsPercent;
  }
  return points;
}

// The wire form of a point array: rows of four ints.
static const int32_t (*AsRows(const SarnelScanPoint* points))[4]
{
  // Holds only while a SarnelScanPoint is exactly four 32-bit integers without padding. The result
  // points into the caller's array and must not outlive it.
  return reinterpret_cast<const int32_t(*)[4]>(points);
}

void CHardware::OrderSignals(short* x, short* y) const
{
  // Signed and unsigned 16-bit samples share their storage; 0..32,767 reads the same in both.
  m_calibration.OrderDetectorSignals(reinterpret_cast<uint16_t*>(x), reinterpret_cast<uint16_t*>(y));
}

// Starts the sequence and blocks the calling thread until the device reports its end. True means
// finished without a device error; the samples are then fetched with ReadExamSignals, using the
// same count.
bool CHardware::RunExamSequence(int count, const double* x, const double* y)
{
  if (!m_library || count < 1 || !x || !y) return false;
  {
    const std::unique_ptr<SarnelScanPoint[]> points = MakeScanPoints(count, x, y);
    if (!Sarnel_StartExamSequence(count, m_calibration.ladExposureTime, 1, 0, AsRows(points.get()), 1))
      return false;
  }
  int32_t finished = 0, error = 0;
  for (int poll = 0; poll < kSequencePolls; ++poll) {
    Sleep(kSequencePollMs);
    // Both flags are cleared before the query, so the decision never rests on values from an
    // earlier poll.
    finished = 0;
    error = 0;
    if (!Sarnel_IsExamFinished(&finished, &error)) return false;
    if (finished) break;
  }
  if (!finished) {
    // A sequence that never ends is a failure the operator must see, as a device error is.
    ErrorBox(L"Exam sequence timed out.");
    return false;
  }
  if (error) {
    ErrorBox(L"DDS error.");
    return false;
  }
  return true;
}

// Both buffers must hold count * SARNEL_LAD_SAMPLES values; point i starts at i *
// SARNEL_LAD_SAMPLES.
bool CHardware::ReadExamSignals(int count, short* x, short* y)
{
  if (!m_library || count < 1 || !x || !y) return false;
  std::vector<SarnelResultRecord> records((size_t)count);
  int32_t n = 0, unused1 = 0, unused2 = 0;
  // A result with a different number of points counts as a failure, since its records couldn't be
  // matched to the requested positions.
  const bool ok = Sarnel_GetExamResultData(&n, &unused1, &unused2, reinterpret_cast<BYTE*>(records.data()), 0) &&
                  n == count;
  const size_t samples = (size_t)count * SARNEL_LAD_SAMPLES;
  if (!ok) {
    // After a failed read the buffers hold zeros, so earlier samples can't be mistaken for new
    // ones. The argument check above returns without touching them.
    std::fill(x, x + samples, (short)0);
    std::fill(y, y + samples, (short)0);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    short* xi = x + (size_t)i * SARNEL_LAD_SAMPLES;
    short* yi = y + (size_t)i * SARNEL_LAD_SAMPLES;
    std::copy(std::begin(records[i].x), std::end(records[i].x), xi);
    std::copy(std::begin(records[i].y), std::end(records[i].y), yi);
    OrderSignals(xi, yi);
  }
  return true;
}

void CHardware::StartContinuousScan(int count, const double* x, const double* y)
{
  if (!m_library || count < 1 || !x || !y) return;
  const std::unique_ptr<SarnelScanPoint[]> points = MakeScanPoints(count, x, y);
  Sarnel_StartContinuousScanning(count, m_calibration.ladExposureTime, AsRows(points.get()));
}

// The frequencies are stored before the library check, so m_aodFrequency follows the requested
// position even when no device library is present.
void CHardware::SetAODPosition(double x, double y)
{
  m_calibration.GetScanFrequencies(x, y, &m_aodFrequency[0], &m_aodFrequency[1]);
  if (!m_library) return;
  Sarnel_SetAOD(m_aodFrequency[0], m_aodFrequency[1], m_calibration.aodXRmsPercent, m_calibration.aodYRmsPercent);
}

bool CHardware::ReadLADSignals(short x[SARNEL_LAD_SAMPLES], short y[SARNEL_LAD_SAMPLES])
{
  if (!m_library || !x || !y) return false;
  if (!Sarnel_ReadLAD(m_calibration.ladExposureTime, x, y)) {
    std::fill(x, x + SARNEL_LAD_SAMPLES, (short)0);
    std::fill(y, y + SARNEL_LAD_SAMPLES, (short)0);
    return false;
  }
  OrderSignals(x, y);
  return true;
}
