/*
 * Pins down the calibration record from two sides: its exact byte layout and the rules its methods
 * apply to stored values. The layout tests read the record as raw bytes, so a moved, resized or
 * reordered field fails even when code using its name still compiles. The method tests mostly run
 * tables of cases, setting a few fields on a record from MakeDefaults and comparing results with
 * numbers worked out by hand. The plausibility tests start from MakeCalibrated, which fills in the
 * tables that the defaults leave at zero, and then spoil or vary that record. Records are built
 * afresh inside the tests, so no state passes from one test to another.
 */
#include "device/Calibration.h"

#include "platform/base/Assert.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The record is 300 KB; tests keep it off the stack.
std::unique_ptr<CCalibration> MakeDefaults()
{
  auto cal = std::make_unique<CCalibration>();
  // Without this fill, a byte that SetDefaults skipped could already be zero and slip past the
  // check for stray bytes.
  std::memset(cal.get(), 0xAB, sizeof(CCalibration));  // SetDefaults must overwrite every byte
  cal->SetDefaults();
  return cal;
}

// The view borrows the record, so the pointer is good only while the caller's unique_ptr still
// holds it.
const uint8_t* Bytes(const CCalibration& cal) { return reinterpret_cast<const uint8_t*>(&cal); }

enum class Kind { Int32, Double, UInt8 };

// One expected value in the table below. A double holds any int32_t exactly, so a single value
// column serves integer and floating-point fields without rounding.
struct DefaultValue {
  size_t offset;
  Kind kind;
  double value;
};

// The factory record read at its stored offsets, independent of the member names.
const DefaultValue kDefaults[] = {
    {60, Kind::Double, 785.0},      {68, Kind::Int32, 256},          {72, Kind::Int32, 1},
    {76, Kind::Int32, 60000000},    {80, Kind::Int32, 2000},         {84, Kind::Int32, 10},
    {88, Kind::Int32, 60000000},    {92, Kind::Int32, 2000},         {96, Kind::Int32, 100},
    {100, Kind::Int32, 1024},       {112, Kind::Double, 75000.0},    {124, Kind::Double, 75000.0},
    {220, Kind::Int32, 12},         {224, Kind::Int32, 7},           {228, Kind::Int32, 180},
    {232, Kind::Int32, 18},         {236, Kind::Int32, 40},          {248, Kind::Int32, 30},
    {252, Kind::Int32, 160},        {624, Kind::Int32, 624},         {628, Kind::Int32, 468},
    {632, Kind::Double, 16000.0},   {640, Kind::Double, 12000.0},
    // wavefront mono video
    {676, Kind::Int32, 0}, {680, Kind::Int32, 50}, {684, Kind::Int32, 0}, {688, Kind::Int32, 150},
    {692, Kind::Int32, 255}, {696, Kind::Int32, 0}, {700, Kind::Int32, 255},
    // colour video
    {704, Kind::Int32, 1}, {708, Kind::Int32, 0}, {712, Kind::Int32, 50}, {716, Kind::Int32, 150},
    {720, Kind::Int32, 255}, {724, Kind::Int32, 0}, {728, Kind::Int32, 255},
    // topography mono video
    {732, Kind::Int32, 0}, {736, Kind::Int32, 0}, {740, Kind::Int32, 0}, {744, Kind::Int32, 150},
    {748, Kind::Int32, 255}, {752, Kind::Int32, 0}, {756, Kind::Int32, 255},
    {784, Kind::Int32, 280},        {788, Kind::Int32, 50},          {792, Kind::Int32, 50},
    {796, Kind::Int32, 50},         {804, Kind::Int32, 24},          {808, Kind::Double, 6129.0},
    {816, Kind::Double, 7099.0},    {824, Kind::Double, 7939.0},     {832, Kind::Double, 9000.0},
};

// Tells the coverage check how many bytes a table row accounts for, so a wrong size here would
// hide or invent stray bytes.
size_t SizeOf(Kind k) { return k == Kind::Double ? 8 : k == Kind::Int32 ? 4 : 1; }

// Copies the bytes out instead of casting the pointer, because the stored doubles need not be
// aligned: offsets 60 and 124 are not multiples of 8.
double ReadAt(const uint8_t* p, const DefaultValue& d)
{
  switch (d.kind) {
    case Kind::Int32: { int32_t v; std::memcpy(&v, p + d.offset, 4); return v; }
    case Kind::Double: { double v; std::memcpy(&v, p + d.offset, 8); return v; }
    default: return p[d.offset];
  }
}

// Works in two passes: the first checks the listed values and marks their bytes, the second
// demands zero in the unmarked rest. A new field with a non-zero default therefore needs a row in
// kDefaults, or the second pass fails at its offset.
TEST(Calibration, DefaultsSitAtTheirStoredOffsetsAndEveryOtherByteIsZero)
{
  auto cal = MakeDefaults();
  const uint8_t* p = Bytes(*cal);
  // One flag per byte of the record, set once a row of kDefaults has accounted for that byte.
  std::vector<bool> covered(sizeof(CCalibration), false);
  for (const DefaultValue& d : kDefaults) {
    EXPECT_EQ(ReadAt(p, d), d.value) << "offset " << d.offset;
    for (size_t i = 0; i < SizeOf(d.kind); ++i) covered[d.offset + i] = true;
  }
  // Null id, empty serial number, zero save time, zero reserved areas, a ring table of zeros
  // (not 1e9) and every field whose default is 0.
  size_t firstNonZero = sizeof(CCalibration);
  // Stops at the first stray byte, so a failure prints one offset to look up instead of up to
  // 300,000 messages.
  for (size_t i = 0; i < sizeof(CCalibration); ++i) {
    if (!covered[i] && p[i] != 0) {
      firstNonZero = i;
      break;
    }
  }
  // The record size doubles as the "none found" value, since no byte has that index.
  EXPECT_EQ(firstNonZero, sizeof(CCalibration));
}

TEST(Calibration, DefaultsThroughTheNamedFields)
{
  auto cal = MakeDefaults();
  EXPECT_EQ(cal->id, GUID_NULL);
  EXPECT_EQ(cal->ringCount, 24);
  EXPECT_EQ(cal->videoWidth, 624);
  EXPECT_EQ(cal->videoHeight, 468);
  EXPECT_EQ(cal->videoFieldWidth, 16000.0);
  EXPECT_EQ(cal->videoFieldHeight, 12000.0);
  EXPECT_EQ(cal->ballRadius[3], 9000.0);
  EXPECT_EQ(cal->ringRadius[3][25][359], 0.0);
  EXPECT_EQ(cal->wfColorVideo.colorFlag, 1);
  EXPECT_EQ(cal->wfColorVideo.whiteLevel, 50);
  EXPECT_EQ(cal->wfMonoVideo.infraredLevel, 50);
}

TEST(Calibration, RingTableIsBallMajorToTheLastByte)
{
  auto cal = MakeDefaults();
  const uint8_t* base = Bytes(*cal);
  // The cases step each index by itself from the origin, then take one cell in the middle and the
  // very last one, so two swapped dimensions cannot give the same offsets.
  struct { int b, r, m; } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 13, 180}, {3, 25, 359}};
  for (auto c : cases) {
    const size_t offset = reinterpret_cast<const uint8_t*>(&cal->ringRadius[c.b][c.r][c.m]) - base;
    // The table starts at byte 840, a ball takes 26 * 360 = 9360 doubles and a ring 360. For {2,
    // 13, 180} that is 18720 + 4680 + 180 = 23580 doubles, so byte 840 + 188640 = 189480.
    EXPECT_EQ(offset, 840u + 8u * (c.b * 9360u + c.r * 360u + c.m));
  }
  // One past the last cell is 840 + 8 * 37440 = 300360, the full record size, so nothing may
  // follow the ring table.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&cal->ringRadius[3][25][359] + 1) - base, 300360);
}

TEST(Calibration, CopiesCarryAllBytesAndAnyDifferenceCounts)
{
  auto source = std::make_unique<CCalibration>();
  uint8_t* p = reinterpret_cast<uint8_t*>(source.get());
  // Since 31 is odd, the pattern runs through all 256 byte values before it repeats (7, 38, 69,
  // ...), so a copy that is shifted or cut short shows up.
  for (size_t i = 0; i < sizeof(CCalibration); ++i) p[i] = (uint8_t)(i * 31 + 7);

  auto copy = std::make_unique<CCalibration>(*source);
  EXPECT_EQ(std::memcmp(copy.get(), source.get(), 300360), 0);
  EXPECT_TRUE(copy->IsSameAs(*source));

  // The first and last bytes of the record and a reserved byte each make a difference.
  for (size_t offset : {size_t(0), size_t(300), size_t(800), size_t(300359)}) {
    auto changed = std::make_unique<CCalibration>(*source);
    // Flipping the lowest bit changes the byte whatever the pattern put there, and it is the only
    // difference between the two records.
    reinterpret_cast<uint8_t*>(changed.get())[offset] ^= 1;
    EXPECT_FALSE(changed->IsSameAs(*source)) << "offset " << offset;
  }
}

TEST(Calibration, ScanFrequenciesFollowTheDirectionFlags)
{
  struct Case {
    int32_t xDirection, yDirection;
    double x, y;
    int32_t xHz, yHz;
  } cases[] = {
      {0, 0, 100, 100, 60200000, 59800000},
      {1, 1, 100, 100, 59800000, 60200000},
      {0, 0, 0, 0, 60000000, 60000000},
      {0, 0, -0.25, 0.25, 59999500, 59999500},
  };
  auto cal = MakeDefaults();
  for (const Case& c : cases) {
    cal->aodXDirection = c.xDirection;
    cal->aodYDirection = c.yDirection;
    int32_t xHz = 0, yHz = 0;
    cal->GetScanFrequencies(c.x, c.y, &xHz, &yHz);
    EXPECT_EQ(xHz, c.xHz) << c.x;
    EXPECT_EQ(yHz, c.yHz) << c.y;
  }

  // Halves round up, on both sides of the centre.
  cal->aodXDirection = 0;
  // At 1 Hz per micron the half reaches the rounding step: 60000000.5 becomes 60000001 and
  // 59999999.5 becomes 60000000. Rounding halves of the offset away from zero would give 59999999
  // for the second.
  cal->aodXHzPerMicron = 1;
  int32_t xHz = 0;
  // The null pointer also checks that a caller may ask for one axis alone.
  cal->GetScanFrequencies(0.5, 0, &xHz, nullptr);
  EXPECT_EQ(xHz, 60000001);
  cal->GetScanFrequencies(-0.5, 0, &xHz, nullptr);
  EXPECT_EQ(xHz, 60000000);
}

// An order flag of 1 keeps the sequence and 0 reverses it, and the flags belong to the arrays as
// they stand after the swap. In the last case X receives 1000..1511 and is then reversed to start
// at 1511, while Y keeps 0..511. Reversing before the swap would leave the reversed run in Y
// instead.
TEST(Calibration, DetectorOrderSwapsFirstThenReverses)
{
  struct Case {
    int32_t swap, xOrder, yOrder;
    uint16_t xFirst, xLast, yFirst, yLast;  // X reads 0..511, Y reads 1000..1511
  } cases[] = {
      {0, 1, 1, 0, 511, 1000, 1511},
      {0, 0, 0, 511, 0, 1511, 1000},
      {1, 1, 1, 1000, 1511, 0, 511},
      {1, 0, 1, 1511, 1000, 0, 511},
  };
  auto cal = MakeDefaults();
  for (const Case& c : cases) {
    cal->ladSwapXY = c.swap;
    cal->ladXOrder = c.xOrder;
    cal->ladYOrder = c.yOrder;
    // Refilled for each case, because the call reorders the arrays in place.
    uint16_t x[512], y[512];
    for (int i = 0; i < 512; ++i) {
      x[i] = (uint16_t)i;
      y[i] = (uint16_t)(1000 + i);
    }
    cal->OrderDetectorSignals(x, y);
    EXPECT_EQ(x[0], c.xFirst);
    EXPECT_EQ(x[511], c.xLast);
    EXPECT_EQ(y[0], c.yFirst);
    EXPECT_EQ(y[511], c.yLast);
  }
}

// A value out of range is replaced by the field's default, not by the nearest limit: a time of 700
// becomes 30, not 600. The ends 1 and 600, 1 and 255, and 0 and 65535 are kept, so zero is valid
// for the sensor threshold but not for the other two.
TEST(Calibration, TopographyLimitsAreWrittenBackWhenOutOfRange)
{
  struct Case {
    int32_t time, laser, sensor;
    int32_t wantTime, wantLaser, wantSensor;
  } cases[] = {
      {0, 0, -1, 30, 160, 30000},
      {700, 256, 65536, 30, 160, 30000},
      {1, 1, 0, 1, 1, 0},
      {600, 255, 65535, 600, 255, 65535},
  };
  auto cal = MakeDefaults();
  for (const Case& c : cases) {
    cal->ctAcquisitionTime = c.time;
    cal->ctLaserThreshold = c.laser;
    cal->ctSensorThreshold = c.sensor;
    cal->ClampTopographyLimits();
    EXPECT_EQ(cal->ctAcquisitionTime, c.wantTime);
    EXPECT_EQ(cal->ctLaserThreshold, c.wantLaser);
    EXPECT_EQ(cal->ctSensorThreshold, c.wantSensor);
  }
}

// Unlike the topography limits, these are corrected on reading. The factory record holds zeros
// here, so the fallbacks 3, 300 and 30 are what a new instrument works with. The upper limits are
// exclusive for decentration and movement: 1999 and 999 pass, 2000 and 1000 do not.
TEST(Calibration, WavefrontLimitsFallBackWithoutChangingTheRecord)
{
  struct Case {
    int32_t frames, decentration, movement;
    int32_t wantFrames, wantDecentration, wantMovement;
  } cases[] = {
      {0, 0, 0, 3, 300, 30},  // the factory record
      {25, 2000, 1000, 3, 300, 30},
      {19, 1999, 999, 19, 1999, 999},
      {1, 1, 1, 1, 1, 1},
  };
  auto cal = MakeDefaults();
  for (const Case& c : cases) {
    cal->wfAlignmentFrames = c.frames;
    cal->wfAllowedDecentration = c.decentration;
    cal->wfAllowedMovement = c.movement;
    EXPECT_EQ(cal->GetAlignmentFrames(), c.wantFrames);
    EXPECT_EQ(cal->GetAllowedDecentration(), c.wantDecentration);
    EXPECT_EQ(cal->GetAllowedMovement(), c.wantMovement);
    EXPECT_EQ(cal->wfAlignmentFrames, c.frames);
  }
}

// The count bounds loops over the 26 rings of the table, so the getter limits it to 1..26: 27 and
// 1000 read as 26, 0 and -5 as 1.
TEST(Calibration, RingCountNeverReachesBeyondTheTable)
{
  auto cal = MakeDefaults();
  const int32_t stored[] = {24, 26, 27, 1000, 1, 0, -5};
  const int32_t usable[] = {24, 26, 26, 26, 1, 1, 1};
  for (size_t i = 0; i < std::size(stored); ++i) {
    cal->ringCount = stored[i];
    EXPECT_EQ(cal->GetRingCount(), usable[i]) << stored[i];
    EXPECT_EQ(cal->ringCount, stored[i]);  // what was typed stays stored
  }
}

// A calibrated instrument: rising optometer curve and four balls whose rings grow outwards.
std::unique_ptr<CCalibration> MakeCalibrated()
{
  auto cal = MakeDefaults();
  // Gives a strictly rising curve from 1500 at k = 0 through 8000 at k = 10, so copying one point
  // over another breaks the order.
  for (int k = 0; k < CCalibration::kOptometerPoints; ++k) cal->optometerTable[k] = 8000 + 650 * (k - 10);
  for (int b = 0; b < CCalibration::kBalls; ++b)
    for (int r = 0; r < CCalibration::kRings; ++r)
      for (int m = 0; m < CCalibration::kMeridians; ++m)
        cal->ringRadius[b][r][m] = r < cal->ringCount ? 300.0 + 150.0 * r + 10.0 * b : 1e9;
  return cal;
}

// Each case spoils a sound record in one place and expects the name of that field. The names are
// compared as text, so renaming a string that FindImplausibleField returns means changing this
// table too.
TEST(Calibration, RecordsOutsideThePhysicalRangesNameTheirFirstBadField)
{
  // NaN compares false with everything, so a check written as "below the minimum or above the
  // maximum" would let it through. The NaN cases guard against that form.
  const double nan = std::nan("");
  struct Case {
    const char* field;
    std::function<void(CCalibration&)> spoil;
  };
  const Case cases[] = {
      {"aodXHzPerMicron", [](CCalibration& c) { c.aodXHzPerMicron = 2000000000; }},
      {"aodXHzPerMicron", [](CCalibration& c) { c.aodXHzPerMicron = 0; }},
      {"aodYHzPerMicron", [](CCalibration& c) { c.aodYHzPerMicron = -2000; }},
      {"aodXCentralFrequency", [](CCalibration& c) { c.aodXCentralFrequency = 0; }},
      {"aodYCentralFrequency", [](CCalibration& c) { c.aodYCentralFrequency = INT_MAX; }},
      {"aodYRmsPercent", [](CCalibration& c) { c.aodYRmsPercent = 101; }},
      {"ladExposureTime", [](CCalibration& c) { c.ladExposureTime = 0; }},
      {"ladXFocalDistance", [=](CCalibration& c) { c.ladXFocalDistance = nan; }},
      {"ladYFocalDistance", [](CCalibration& c) { c.ladYFocalDistance = -75000.0; }},
      {"optometerTable", [](CCalibration& c) { c.optometerTable[12] = c.optometerTable[8]; }},
      {"optometerTable", [](CCalibration& c) { c.optometerTable[20] = INT_MAX; }},
      {"optometerGap", [](CCalibration& c) { c.optometerGap = INT_MIN; }},
      {"videoWidth", [](CCalibration& c) { c.videoWidth = 2000000000; }},
      {"videoHeight", [](CCalibration& c) { c.videoHeight = 0; }},
      {"videoFieldWidth", [=](CCalibration& c) { c.videoFieldWidth = nan; }},
      {"videoFieldHeight", [](CCalibration& c) { c.videoFieldHeight = INFINITY; }},
      {"videoCrop", [](CCalibration& c) { c.videoCropLeft = 17; }},
      {"videoCrop", [](CCalibration& c) { c.videoCropBottom = 11; }},
      {"wfMonoVideo", [](CCalibration& c) { c.wfMonoVideo.brightness = 256; }},
      {"wfColorVideo", [](CCalibration& c) { c.wfColorVideo.whiteLevel = -1; }},
      {"ctMonoVideo", [](CCalibration& c) { c.ctMonoVideo.saturation = 1000; }},
      {"zernike", [=](CCalibration& c) { c.zernikeC4 = nan; }},
      {"ballRadius", [](CCalibration& c) { c.ballRadius[2] = c.ballRadius[1]; }},
      {"ballRadius", [](CCalibration& c) { c.ballRadius[0] = 0.0; }},
      {"ringRadius", [](CCalibration& c) { std::swap(c.ringRadius[1][3][90], c.ringRadius[1][4][90]); }},
      {"ringRadius", [=](CCalibration& c) { c.ringRadius[3][0][359] = nan; }},
      {"ringRadius", [](CCalibration& c) { c.ringRadius[0][23][0] = -1.0; }},
  };
  // The defaults must pass although their optometer and ring tables are still all zeros; a zero
  // radius there means not calibrated, not wrong.
  ASSERT_EQ(MakeDefaults()->FindImplausibleField(), nullptr) << "the factory defaults";
  // Confirms the starting point of the cases below. If it were already implausible, they could
  // report a field they had not touched.
  ASSERT_EQ(MakeCalibrated()->FindImplausibleField(), nullptr);
  for (const Case& c : cases) {
    // A fresh record per case keeps an earlier spoiled field from being reported first.
    auto cal = MakeCalibrated();
    c.spoil(*cal);
    const char* found = cal->FindImplausibleField();
    EXPECT_STREQ(found ? found : "nothing", c.field);
    EXPECT_FALSE(cal->IsPlausible());
  }
}

// The counterpart of the test above: unusual records that must not be rejected. A video crop of 16
// passes here where 17 fails there, and the negative radius sits in ring 25, beyond the count of
// 24.
TEST(Calibration, RecordsThatStayWithinTheRangesPass)
{
  const std::function<void(CCalibration&)> kept[] = {
      // An instrument without an optometer may carry anything in its table.
      [](CCalibration& c) { c.optometerEnabled = 0; c.optometerTable[3] = INT_MIN; },
      // A curve that falls from -10 D to +10 D, and a flat one.
      [](CCalibration& c) { for (int k = 0; k < 21; ++k) c.optometerTable[k] = 20000 - 500 * k; },
      [](CCalibration& c) { for (int k = 0; k < 21; ++k) c.optometerTable[k] = 0; },
      // Rings not found on a meridian, a ball not calibrated, rings past the count.
      [](CCalibration& c) { c.ringRadius[2][5][17] = 1e9; },
      [](CCalibration& c) { for (auto& ring : c.ringRadius[3]) for (double& v : ring) v = 0.0; },
      [](CCalibration& c) { c.ringRadius[0][25][0] = -5.0; },
      [](CCalibration& c) { c.aodXHzPerMicron = 100000; c.aodXRmsPercent = 0; c.videoCropLeft = 16; },
  };
  for (size_t i = 0; i < std::size(kept); ++i) {
    auto cal = MakeCalibrated();
    kept[i](*cal);
    const char* found = cal->FindImplausibleField();
    EXPECT_EQ(found, nullptr) << "case " << i << ": " << (found ? found : "");
  }
}

// Converting a double outside the int32_t range is undefined in C++, so the result has to be
// limited before the cast. With 2000000000 Hz per micron, a position of 2 gives 4060000000 on X,
// above INT32_MAX, and -3940000000 on Y, below INT32_MIN. NaN yields 0 on its own axis and leaves
// the other at the centre frequency.
TEST(Calibration, ScanFrequenciesSaturateAtTheRegisterLimits)
{
  // Records from exams and dialogs are not range checked; their registers saturate.
  auto cal = MakeDefaults();
  cal->aodXHzPerMicron = 2000000000;
  cal->aodYHzPerMicron = 2000000000;
  struct Case {
    double x, y;
    int32_t xHz, yHz;
  } cases[] = {
      {2.0, 2.0, INT32_MAX, INT32_MIN},
      {-3000.0, -3000.0, INT32_MIN, INT32_MAX},
      {0.0, 0.0, 60000000, 60000000},
      {std::nan(""), 0.0, 0, 60000000},
  };
  for (const Case& c : cases) {
    // Starting from 1 proves that the 0 expected for NaN was really written and not left over.
    int32_t xHz = 1, yHz = 1;
    cal->GetScanFrequencies(c.x, c.y, &xHz, &yHz);
    EXPECT_EQ(xHz, c.xHz) << c.x;
    EXPECT_EQ(yHz, c.yHz) << c.y;
  }
}

}  // namespace
