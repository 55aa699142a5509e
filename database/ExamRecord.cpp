/*
 * Converts wavefront and topography exams to and from one flat byte record: a fixed part opening
 * with the exam header and its own length, then the scan points of a wavefront exam, then
 * pictures, each behind a 4-byte count. The writers encode the pictures first, since their sizes
 * decide the record length, then stamp the save time, fill the fixed part and append the rest. The
 * readers copy the stored fixed part into a zeroed layout and take a group only if it ends inside
 * the stored length, so shorter layouts still load. A refused read can leave the exam partly
 * filled.
 */
#include "database/ExamRecord.h"

#include "database/RecordConversion.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "foundation/RecordFields.h"
#include "platform/base/String.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// Group copies go through bytes: members of packed records may sit at odd addresses.
template <class Group>
void CopyArrayOut(const Group& group, size_t offset, void* to, size_t bytes)
{
  std::memcpy(to, reinterpret_cast<const BYTE*>(&group) + offset, bytes);
}

template <class Group>
void CopyArrayIn(Group& group, size_t offset, const void* from, size_t bytes)
{
  std::memcpy(reinterpret_cast<BYTE*>(&group) + offset, from, bytes);
}

// Where an outline group's values live in the eye image: the pupil and the limbus are stored
// alike.
struct OutlineMembers {
  // Members are addressed by pointer so that one Put and one Get function serve both outlines. The
  // order here must match the initialisers of kPupil and kLimbus.
  int CEyeImage::*found;
  double CEyeImage::*x;
  double CEyeImage::*y;
  double (CEyeImage::*radius)[EYE_MERIDIANS];
  double CEyeImage::*minRadius;
  double CEyeImage::*maxRadius;
  double CEyeImage::*meanRadius;
};

const OutlineMembers kPupil = {&CEyeImage::m_pupilFound, &CEyeImage::m_pupilX,    &CEyeImage::m_pupilY,
                               &CEyeImage::m_pupilR,     &CEyeImage::m_pupilMinR, &CEyeImage::m_pupilMaxR,
                               &CEyeImage::m_pupilMeanR};
const OutlineMembers kLimbus = {&CEyeImage::m_limbusFound, &CEyeImage::m_limbusX,    &CEyeImage::m_limbusY,
                                &CEyeImage::m_limbusR,     &CEyeImage::m_limbusMinR, &CEyeImage::m_limbusMaxR,
                                &CEyeImage::m_limbusMeanR};
// The radius copies use the record's array size on both sides, so a differing meridian count would
// overrun one of them; this stops the build instead. The limbus is covered too, because the radius
// member pointer allows only one array type.
static_assert(sizeof(OutlineGroup::radius) == sizeof(CEyeImage::m_pupilR));

void PutOutline(const CEyeImage& image, const OutlineMembers& m, OutlineGroup& g)
{
  // Nothing is written for an absent outline, so the group must already be zeroed by the caller
  // for its flag to read 0. The other Put functions for groups rely on the same.
  if (!(image.*m.found)) return;
  g.present = 1;
  g.x = image.*m.x;
  g.y = image.*m.y;
  CopyArrayIn(g, offsetof(OutlineGroup, radius), image.*m.radius, sizeof(OutlineGroup::radius));
  g.minRadius = image.*m.minRadius;
  g.maxRadius = image.*m.maxRadius;
  g.meanRadius = image.*m.meanRadius;
}

void PutVertex(const CEyeImage& image, VertexGroup& g)
{
  if (!image.m_vertexFound) return;
  g.present = 1;
  g.x = image.m_vertexX;
  g.y = image.m_vertexY;
}

void PutRadialRuler(const CEyeImage& image, RadialRulerGroup& g)
{
  if (!image.m_radialRulerSet) return;
  g.present = 1;
  g.x = image.m_radialRulerX;
  g.y = image.m_radialRulerY;
  g.radius = image.m_radialRulerR;
}

void PutDisk(const CEyeImage& image, DiskGroup& g)
{
  if (!image.m_diskSet) return;
  g.present = 1;
  g.x = image.m_diskX;
  g.y = image.m_diskY;
  g.outerRadius = image.m_diskR;
  g.innerRadius = image.m_diskInnerR;
}

void PutLinearRuler(const CEyeImage& image, LinearRulerGroup& g)
{
  if (!image.m_linearRulerSet) return;
  g.present = 1;
  g.x1 = image.m_linearRulerX1;
  g.y1 = image.m_linearRulerY1;
  g.x2 = image.m_linearRulerX2;
  g.y2 = image.m_linearRulerY2;
}

// A group not taken leaves its flag and values at 0.
void GetOutline(const OutlineGroup& g, bool take, const OutlineMembers& m, CEyeImage& image)
{
  // Only a flag of exactly 1 counts as present. The image members are assigned either way, so
  // values of an earlier exam in the same object do not survive.
  take = take && g.present == 1;
  image.*m.found = take ? 1 : 0;
  image.*m.x = take ? g.x : 0.0;
  image.*m.y = take ? g.y : 0.0;
  if (take)
    CopyArrayOut(g, offsetof(OutlineGroup, radius), image.*m.radius, sizeof(OutlineGroup::radius));
  else
    std::memset(image.*m.radius, 0, sizeof(OutlineGroup::radius));
  image.*m.minRadius = take ? g.minRadius : 0.0;
  image.*m.maxRadius = take ? g.maxRadius : 0.0;
  image.*m.meanRadius = take ? g.meanRadius : 0.0;
}

void GetVertex(const VertexGroup& g, bool take, CEyeImage& image)
{
  take = take && g.present == 1;
  image.m_vertexFound = take ? 1 : 0;
  image.m_vertexX = take ? g.x : 0.0;
  image.m_vertexY = take ? g.y : 0.0;
}

void GetRadialRuler(const RadialRulerGroup& g, bool take, CEyeImage& image)
{
  take = take && g.present == 1;
  image.m_radialRulerSet = take ? 1 : 0;
  image.m_radialRulerX = take ? g.x : 0.0;
  image.m_radialRulerY = take ? g.y : 0.0;
  image.m_radialRulerR = take ? g.radius : 0.0;
}

void GetDisk(const DiskGroup& g, bool take, CEyeImage& image)
{
  take = take && g.present == 1;
  image.m_diskSet = take ? 1 : 0;
  image.m_diskX = take ? g.x : 0.0;
  image.m_diskY = take ? g.y : 0.0;
  image.m_diskR = take ? g.outerRadius : 0.0;
  image.m_diskInnerR = take ? g.innerRadius : 0.0;
}

void GetLinearRuler(const LinearRulerGroup& g, bool take, CEyeImage& image)
{
  take = take && g.present == 1;
  image.m_linearRulerSet = take ? 1 : 0;
  image.m_linearRulerX1 = take ? g.x1 : 0.0;
  image.m_linearRulerY1 = take ? g.y1 : 0.0;
  image.m_linearRulerX2 = take ? g.x2 : 0.0;
  image.m_linearRulerY2 = take ? g.y2 : 0.0;
}

void PutTime(const SYSTEMTIME& t, RecordTime& r)
{
  r.year = t.wYear;
  r.month = t.wMonth;
  r.day = t.wDay;
  r.hour = t.wHour;
  r.minute = t.wMinute;
  r.second = t.wSecond;
}

void SetSaveTime(CExamHeader& h, const SYSTEMTIME& t)
{
  h.year2 = t.wYear;
  h.month2 = t.wMonth;
  h.day2 = t.wDay;
  h.hour2 = t.wHour;
  h.minute2 = t.wMinute;
  h.second2 = t.wSecond;
}

void GetSaveTime(const RecordTime& r, bool take, CExamHeader& h)
{
  // A record that ends before its save time gets the exam's own date and time instead. The header
  // must therefore be converted from the record before this is called.
  h.year2 = take ? r.year : h.year;
  h.month2 = take ? r.month : h.month;
  h.day2 = take ? r.day : h.day;
  h.hour2 = take ? r.hour : h.hour;
  h.minute2 = take ? r.minute : h.minute;
  h.second2 = take ? r.second : h.second;
}

// One encoded picture; size 0 when the image has no pixels or did not encode.
struct EncodedImage {
  // Owned here and released with std::free, so it must come from the malloc family. Copying is
  // deleted because two owners would free the same buffer twice.
  BYTE* data = nullptr;
  int size = 0;
  EncodedImage() = default;
  EncodedImage(const EncodedImage&) = delete;
  EncodedImage& operator=(const EncodedImage&) = delete;
  ~EncodedImage() { std::free(data); }
};

// Encodes each picture that has pixels, in order, into encoded; one that does not encode keeps a
// zero byte count. Adds what each takes in the record to length; gives the number encoded.
int EncodeImages(std::initializer_list<const CEyeImage*> pictures, EncodedImage (&encoded)[2], uint64_t& length)
{
  int count = 0;
  for (const CEyeImage* image : pictures) {
    // A picture without pixels takes no slot, so the used slots are packed from 0. The count test
    // keeps a longer list from running past the array.
    if (!image->HasPixels() || count == 2) continue;
    EncodedImage& e = encoded[count++];
    // A failed encoding still occupies its slot and counts as a picture, so the stored image count
    // and the byte counts in the record stay in step.
    if (!image->SaveToMemory(&e.size, &e.data, 1) || e.size < 0) e.size = 0;
    // The 4 is the byte count in front of the data: pictures of 1000 and 0 bytes add 1004 and 4.
    // PutImage must advance by exactly these amounts.
    length += (uint64_t)e.size + 4;
  }
  return count;
}

// The zeroed record of length bytes; false when it is too long to store or to allocate.
bool AllocateRecord(uint64_t length, std::vector<BYTE>& record)
{
  // The length is summed in 64 bits, so it reaches this test without having wrapped; the limit is
  // the largest signed 32-bit value.
  if (length > 0x7FFFFFFF) return false;
  try {
    // The zero fill matters: PutImage writes nothing for an empty picture and counts on its byte
    // count being 0 already.
    record.assign((size_t)length, 0);
  } catch (...) {
    return false;
  }
  return true;
}

// Appends byte count and bytes; a picture that produced no data keeps its zero count.
void PutImage(const EncodedImage& image, BYTE*& at)
{
  if (image.size > 0 && image.data) {
    std::memcpy(at, &image.size, 4);
    std::memcpy(at + 4, image.data, (size_t)image.size);
    // The position is the caller's own variable, so the next picture starts where this one ends:
    // 1000 bytes move it by 1000 here and by 4 below.
    at += image.size;
  }
  at += 4;
}

// Reads through a record without ever passing its end.
class RecordReader {
public:
  // The reader only points into the caller's record, which must stay alive and unchanged while it
  // is used.
  RecordReader(const BYTE* data, size_t size, size_t pos) : m_data(data), m_size(size), m_pos(pos) {}
  // Comparing with the remainder avoids an addition that could wrap, and the first test keeps the
  // subtraction from going below 0. With size 100 and position 90, 10 bytes fit and 11 do not.
  bool Has(uint64_t bytes) const { return m_pos <= m_size && bytes <= m_size - m_pos; }
  const BYTE* Take(uint64_t bytes)
  {
    // A refused request leaves the position where it was.
    if (!Has(bytes)) return nullptr;
    const BYTE* at = m_data + m_pos;
    m_pos += (size_t)bytes;
    return at;
  }
  bool TakeInt(int32_t& value)
  {
    const BYTE* at = Take(4);
    if (!at) return false;
    // Copied rather than read through an int pointer, because picture sizes are arbitrary and the
    // count can sit at an odd address.
    std::memcpy(&value, at, 4);
    return true;
  }

private:
  const BYTE* m_data;
  size_t m_size;
  size_t m_pos;
};

// The next picture: 1 decoded or empty, 0 when its stated size passes the record's end.
int GetImage(RecordReader& reader, CBasicImage& image)
{
  int32_t n = 0;
  // A negative count is refused before the cast below, which would turn it into a huge unsigned
  // size.
  if (!reader.TakeInt(n) || n < 0) return 0;
  const BYTE* bytes = reader.Take((uint64_t)n);
  if (!bytes) return 0;
  // An empty picture leaves the image as the reader cleared it at its start.
  if (n > 0) image.LoadFromMemory(n, bytes);
  return 1;
}

// Copies the stored fixed part into a zeroed layout; what lies beyond the stored length stays
// zero and is never taken. False when the record is shorter than its own length field says.
template <class Fixed>
bool ReadFixed(const BYTE* record, size_t size, Fixed& fixed, int32_t& fixedLength)
{
  std::memset(static_cast<void*>(&fixed), 0, sizeof fixed);
  // The record must reach this far before its length field is read. The layout is already zeroed
  // by then, even when the read is refused.
  if (!record || size < (size_t)EXAM_RECORD_FIXED_START) return false;
  std::memcpy(&fixedLength, record + EXAM_RECORD_HEADER_SIZE, 4);
  if (fixedLength < 0 || (uint64_t)EXAM_RECORD_HEADER_SIZE + (uint64_t)fixedLength > size) return false;
  // The stored length counts from the end of the exam header, so the header size is added to get
  // the end of the fixed part.
  const size_t stored = (size_t)EXAM_RECORD_HEADER_SIZE + (size_t)fixedLength;
  // The smaller size wins in both directions. If the layout had 5000 bytes, a stored part of 4200
  // would leave the last 800 zero, and one of 5600 would lose its last 600 here.
  std::memcpy(static_cast<void*>(&fixed), record, stored < sizeof fixed ? stored : sizeof fixed);
  return true;
}

// Gives the refusal, telling the caller why when it asked.
int Refuse(ExamRecordFault* fault, ExamRecordFault why)
{
  if (fault) *fault = why;
  return 0;
}

// A group is taken when it ends inside the stored fixed part.
constexpr bool Inside(size_t end, int32_t fixedLength)
{
  // Ends are measured from the start of the record. With a header of 100 bytes and a fixed length
  // of 60, a group ending at 160 is taken and one ending at 161 is not. The length must have
  // passed the negative test in ReadFixed, or the cast would make it huge.
  return end <= (size_t)EXAM_RECORD_HEADER_SIZE + (size_t)fixedLength;
}
#define INSIDE(Layout, member, fixedLength) \
  Inside(offsetof(Layout, member) + sizeof(Layout::member), fixedLength)

}  // namespace

void FillExamHeaderRecord(const CExamHeader& header, ExamHeaderRecord& record)
{
  ExamHeaderToRecord(header, record);
}

int WriteWFExamRecord(CWFExam& exam, const SYSTEMTIME& written, std::vector<BYTE>& record)
{
  const int pointSize = exam.m_signalStorage == 1   ? WF_POINT_SIZE_SIGNALS
                        : exam.m_signalStorage == 0 ? WF_POINT_SIZE_DISPLACEMENTS
                                                    : 0;
  const int pointCount = exam.m_points.GetCount();
  // Widened before multiplying, so a large point count cannot wrap in 32 bits and slip under the
  // limit in AllocateRecord.
  uint64_t length = (uint64_t)pointCount * (uint64_t)pointSize + sizeof(WFExamRecordFixed);

  EncodedImage images[2];
  const int imageCount = EncodeImages({&exam.m_eyeImage, &exam.m_eyeImage2}, images, length);
  // Checked before the save time is stamped, so a record that cannot be built leaves the exam's
  // header as it was.
  if (!AllocateRecord(length, record)) return 0;

  SetSaveTime(exam.m_header, written);
  auto fixed = std::make_unique<WFExamRecordFixed>();
  // Groups that are absent are skipped below, and this is what makes their flags and values 0.
  std::memset(static_cast<void*>(fixed.get()), 0, sizeof *fixed);
  WFExamRecordFixed& r = *fixed;
  FillExamHeaderRecord(exam.m_header, r.header);
  // The points are written at sizeof(WFExamRecordFixed), but a reader looks for them at the header
  // size plus this length, so the two must agree when the layout changes.
  r.fixedLength = WF_EXAM_FIXED_LENGTH;
  r.scanDiameter = exam.m_scanDiameter;
  r.optometerPosition = exam.m_targetPosition;
  r.prescanSphere = exam.m_prescanSphere;
  r.prescanCylinder = exam.m_prescanCylinder;
  r.prescanAxis = exam.m_prescanAxis;
  r.trialLensPower = exam.m_trialLensPower;
  r.trialLensBaseCurve = exam.m_baseCurve;
  r.pointForm = exam.m_signalStorage;
  r.pointCount = pointCount;
  // The slot size is stored as well, so a reader steps by what was written and not by its own
  // structure size.
  r.pointSize = pointSize;
  r.imageCount = imageCount;
  const CEyeImage& eye = exam.m_eyeImage;
  if (eye.m_lensDotsFound) {
    r.lensDots.present = 1;
    CopyArrayIn(r.lensDots, offsetof(LensDotsGroup, x), eye.m_lensDotX, sizeof eye.m_lensDotX);
    CopyArrayIn(r.lensDots, offsetof(LensDotsGroup, y), eye.m_lensDotY, sizeof eye.m_lensDotY);
  }
  PutVertex(eye, r.vertex);
  PutOutline(eye, kPupil, r.pupil);
  PutOutline(eye, kLimbus, r.limbus);
  PutTime(written, r.written);
  ToField(r.trialLensBaseCurveText, exam.m_otherBaseCurve);
  ToField(r.lensOrderNote, exam.m_lensNotes);
  // The field named as reserved carries the optometer setting; ReadWFExamRecord takes it back from
  // here.
  r.lensOrderReserved = exam.m_optometerSetting;
  r.lensManifestSphere = exam.m_manifestSphere;
  r.lensManifestCylinder = exam.m_manifestCylinder;
  r.lensManifestAxis = exam.m_manifestAxis;
  r.alignedOnIrDots = exam.m_alignedOnIrDots ? 1 : 0;
  r.linkedExamId = exam.m_header.linkedExamId;
  r.scanCenterX = exam.m_scanCentreX;
  r.scanCenterY = exam.m_scanCentreY;
  PutRadialRuler(eye, r.radialRuler);
  PutDisk(eye, r.disk);
  PutLinearRuler(eye, r.linearRuler);
  std::memcpy(record.data(), fixed.get(), sizeof *fixed);

  BYTE* at = record.data() + sizeof(WFExamRecordFixed);
  for (int i = 0; i < pointCount; ++i) {
    const CScanPoint* p = exam.m_points.GetAt(i);
    if (!p) break;
    if (pointSize == WF_POINT_SIZE_DISPLACEMENTS) {
      // The values are matched by position, so their order must follow the member order of
      // ScanPointRecord0.
      ScanPointRecord0 q{p->m_shot, p->m_rejected, p->m_r, p->m_angle, p->m_dx, p->m_dy};
      std::memcpy(at, &q, sizeof q);
    } else if (pointSize == WF_POINT_SIZE_SIGNALS) {
      ScanPointRecord1 q{};
      q.shot = p->m_shot;
      q.rejected = p->m_rejected;
      q.radius = p->m_r;
      q.angle = p->m_angle;
      CopyArrayIn(q, offsetof(ScanPointRecord1, xSamples), p->m_xSignal.m_samples, sizeof p->m_xSignal.m_samples);
      CopyArrayIn(q, offsetof(ScanPointRecord1, ySamples), p->m_ySignal.m_samples, sizeof p->m_ySignal.m_samples);
      std::memcpy(at, &q, sizeof q);
    }
    at += pointSize;
  }
  // Pictures follow the last point directly, in the order in which EncodeImages filled the slots.
  for (int i = 0; i < imageCount; ++i) PutImage(images[i], at);
  return 1;
}

void FillCTExamRecordFixed(const CCTExam& exam, int imageCount, const SYSTEMTIME& written, CTExamRecordFixed& r)
{
  const CEyeImage& eye = exam.m_eyeImage;
  const CEyeImage& color = exam.m_colorImage;
  // Cleared here, so the caller may pass an uninitialised layout and the Put functions still find
  // zeroed groups.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  FillExamHeaderRecord(exam.m_header, r.header);
  r.fixedLength = CT_EXAM_FIXED_LENGTH;
  r.imageCount = imageCount;
  PutOutline(eye, kLimbus, r.limbus);
  PutOutline(eye, kPupil, r.pupil);
  PutVertex(eye, r.vertex);
  if (eye.m_ringsFound) {
    r.rings.present = 1;
    CopyArrayIn(r.rings, offsetof(RingsGroup, radius), eye.m_rings, sizeof eye.m_rings);
  } else {
    // Missing rings are stored as a table full of EYE_UNSET rather than zeros, since a zero would
    // read as a radius. The present flag stays 0.
    double unset[EYE_MAX_RINGS][EYE_MERIDIANS];
    for (auto& ring : unset)
      for (double& v : ring) v = EYE_UNSET;
    CopyArrayIn(r.rings, offsetof(RingsGroup, radius), unset, sizeof unset);
  }
  PutTime(written, r.written);
  r.linkedExamId = exam.m_header.linkedExamId;
  PutRadialRuler(eye, r.radialRuler);
  PutDisk(eye, r.disk);
  PutLinearRuler(eye, r.linearRuler);
  // The writer refuses an exam whose eye image has no pixels, so a count of 2 means that the
  // second picture is the colour image. With one picture the colour groups stay zero.
  if (imageCount == 2) {
    PutOutline(color, kLimbus, r.colorLimbus);
    PutOutline(color, kPupil, r.colorPupil);
    PutVertex(color, r.colorVertex);
    PutRadialRuler(color, r.colorRadialRuler);
    PutDisk(color, r.colorDisk);
    PutLinearRuler(color, r.colorLinearRuler);
  }
}

int WriteCTExamRecord(CCTExam& exam, const SYSTEMTIME& written, std::vector<BYTE>& record)
{
  const CEyeImage& eye = exam.m_eyeImage;
  const CEyeImage& color = exam.m_colorImage;
  // Decided before anything is encoded or stamped. The result differs in meaning from the 0 below,
  // which stands for a record too long to store or allocate.
  if (!eye.HasPixels()) return EXAM_RECORD_NO_IMAGE;
  EncodedImage images[2];
  uint64_t length = sizeof(CTExamRecordFixed);
  const int imageCount = EncodeImages({&eye, &color}, images, length);  // the eye image first, always
  if (!AllocateRecord(length, record)) return 0;

  // The same time goes into the exam's header and into the record, so the exam in memory agrees
  // with what a later read returns.
  SetSaveTime(exam.m_header, written);
  auto fixed = std::make_unique<CTExamRecordFixed>();
  FillCTExamRecordFixed(exam, imageCount, written, *fixed);
  std::memcpy(record.data(), fixed.get(), sizeof *fixed);
  BYTE* at = record.data() + sizeof(CTExamRecordFixed);
  for (int i = 0; i < imageCount; ++i) PutImage(images[i], at);
  return 1;
}

int ReadWFExamRecord(const BYTE* record, size_t size, CWFExam& exam, int databaseType, ExamRecordFault* fault)
{
  using F = ExamRecordFault;
  if (fault) *fault = F::None;
  // Emptied before any check, so a refused record leaves no points or pictures of the previous
  // exam behind.
  exam.m_points.RemoveAll();
  exam.m_eyeImage.Clear();
  exam.m_eyeImage2.Clear();
  auto fixed = std::make_unique<WFExamRecordFixed>();
  int32_t fixedLength = 0;
  if (!ReadFixed(record, size, *fixed, fixedLength)) return Refuse(fault, F::LengthField);
  const WFExamRecordFixed& r = *fixed;
  // The scalar fields up to the image count are in every layout.
  if (!INSIDE(WFExamRecordFixed, imageCount, fixedLength)) return Refuse(fault, F::FixedPart);
  const int form = r.pointForm;
  // Only the two point forms exist; any other would give zero-sized slots, and a count of
  // millions of them would pass every length check below.
  if (form != 0 && form != 1) return Refuse(fault, F::PointForm);
  const int formSize = form == 1 ? WF_POINT_SIZE_SIGNALS : WF_POINT_SIZE_DISPLACEMENTS;
  // Both factors must be non-negative before they are widened. Two such 32-bit values multiply to
  // less than 2^62, so the product tested below cannot wrap.
  if (r.pointCount < 0) return Refuse(fault, F::PointCount);
  if (r.pointSize < 0) return Refuse(fault, F::PointSize);
  // Up to three pictures are accepted, but only the first two are read at the end.
  if (r.imageCount < 0 || r.imageCount > 3) return Refuse(fault, F::ImageCount);
  // A point slot smaller than its form would make each point read into the next one.
  if (r.pointCount > 0 && r.pointSize < formSize) return Refuse(fault, F::PointSize);
  // Starts at the stored end of the fixed part and not at sizeof the layout, so records with a
  // shorter or longer fixed part still find their points.
  RecordReader reader(record, size, (size_t)EXAM_RECORD_HEADER_SIZE + (size_t)fixedLength);
  // Every point must lie in the bytes the record holds before the first one is built.
  if (!reader.Has((uint64_t)r.pointCount * (uint64_t)r.pointSize)) return Refuse(fault, F::PointCount);

  CExamHeader& h = exam.m_header;
  // The checks above leave the header untouched on refusal. From here on a refusal can leave new
  // header values beside incomplete points or pictures. The save time and linked exam further down
  // also need the header filled first.
  RecordToExamHeader(r.header, h, databaseType);
  exam.m_scanDiameter = r.scanDiameter;
  exam.m_targetPosition = r.optometerPosition;
  exam.m_prescanSphere = r.prescanSphere;
  exam.m_prescanCylinder = r.prescanCylinder;
  exam.m_prescanAxis = r.prescanAxis;
  exam.m_trialLensPower = r.trialLensPower;
  exam.m_baseCurve = r.trialLensBaseCurve;
  exam.m_signalStorage = form;

  CEyeImage& eye = exam.m_eyeImage;
  const bool dots = INSIDE(WFExamRecordFixed, lensDots, fixedLength) && r.lensDots.present == 1;
  eye.m_lensDotsFound = dots ? 1 : 0;
  if (dots) {
    CopyArrayOut(r.lensDots, offsetof(LensDotsGroup, x), eye.m_lensDotX, sizeof eye.m_lensDotX);
    CopyArrayOut(r.lensDots, offsetof(LensDotsGroup, y), eye.m_lensDotY, sizeof eye.m_lensDotY);
  } else {
    std::memset(eye.m_lensDotX, 0, sizeof eye.m_lensDotX);
    std::memset(eye.m_lensDotY, 0, sizeof eye.m_lensDotY);
  }
  GetVertex(r.vertex, INSIDE(WFExamRecordFixed, vertex, fixedLength), eye);
  GetOutline(r.pupil, INSIDE(WFExamRecordFixed, pupil, fixedLength), kPupil, eye);
  GetOutline(r.limbus, INSIDE(WFExamRecordFixed, limbus, fixedLength), kLimbus, eye);
  GetSaveTime(r.written, INSIDE(WFExamRecordFixed, written, fixedLength), h);
  // One test on the manifest axis decides for the whole block, which relies on the other lens
  // fields lying before it in the layout.
  if (INSIDE(WFExamRecordFixed, lensManifestAxis, fixedLength)) {
    exam.m_otherBaseCurve = FromField(r.trialLensBaseCurveText);
    exam.m_lensNotes = FromField(r.lensOrderNote);
    exam.m_optometerSetting = r.lensOrderReserved;
    exam.m_manifestSphere = r.lensManifestSphere;
    exam.m_manifestCylinder = r.lensManifestCylinder;
    exam.m_manifestAxis = r.lensManifestAxis;
  } else {
    exam.m_otherBaseCurve = CString();
    exam.m_lensNotes = CString();
    exam.m_optometerSetting = 0.0;
    // A record without these fields gets these fixed values and not the zeros of the layout, since
    // 0 could be a real sphere, cylinder or axis.
    exam.m_manifestSphere = 1e9;
    exam.m_manifestCylinder = 1e9;
    exam.m_manifestAxis = 1000000000;
  }
  exam.m_alignedOnIrDots = INSIDE(WFExamRecordFixed, alignedOnIrDots, fixedLength) ? r.alignedOnIrDots : 0;
  h.linkedExamId = INSIDE(WFExamRecordFixed, linkedExamId, fixedLength) ? r.linkedExamId : GUID_NULL;
  // Testing the second coordinate covers both, as long as X lies before Y in the layout.
  const bool centre = INSIDE(WFExamRecordFixed, scanCenterY, fixedLength);
  exam.m_scanCentreX = centre ? r.scanCenterX : 0.0;
  exam.m_scanCentreY = centre ? r.scanCenterY : 0.0;
  // A ruler flagged as present but with a radius of 0 counts as not set; the disk below is treated
  // the same way. The topography reader goes by the flag alone.
  GetRadialRuler(r.radialRuler, INSIDE(WFExamRecordFixed, radialRuler, fixedLength) && r.radialRuler.radius > 0, eye);
  GetDisk(r.disk, INSIDE(WFExamRecordFixed, disk, fixedLength) && r.disk.outerRadius > 0, eye);
  // A ruler from (10, 5) to (10, 5) is dropped, one from (10, 5) to (10, 8) is kept.
  const bool lineHasLength = r.linearRuler.x1 != r.linearRuler.x2 || r.linearRuler.y1 != r.linearRuler.y2;
  GetLinearRuler(r.linearRuler, INSIDE(WFExamRecordFixed, linearRuler, fixedLength) && lineHasLength, eye);

  for (int i = 0; i < r.pointCount; ++i) {
    // Steps by the stored slot size, while the copies below take only the form's own size. Extra
    // bytes at the end of a larger slot are skipped.
    const BYTE* at = reader.Take((uint64_t)r.pointSize);
    if (!at) return Refuse(fault, F::PointCount);
    CScanPoint p;
    if (form == 1) {
      ScanPointRecord1 q;
      std::memcpy(&q, at, sizeof q);
      p.m_shot = q.shot;
      p.m_rejected = q.rejected;
      p.m_r = q.radius;
      p.m_angle = q.angle;
      CopyArrayOut(q, offsetof(ScanPointRecord1, xSamples), p.m_xSignal.m_samples, sizeof p.m_xSignal.m_samples);
      CopyArrayOut(q, offsetof(ScanPointRecord1, ySamples), p.m_ySignal.m_samples, sizeof p.m_ySignal.m_samples);
    } else {
      ScanPointRecord0 q;
      std::memcpy(&q, at, sizeof q);
      p.m_shot = q.shot;
      p.m_rejected = q.rejected;
      p.m_r = q.radius;
      p.m_angle = q.angle;
      p.m_dx = q.displacementX;
      p.m_dy = q.displacementY;
    }
    if (!exam.m_points.AddTail(&p)) return Refuse(fault, F::Memory);
  }
  // The reader now stands just behind the last point, so the pictures must be taken here and in
  // this order.
  if (r.imageCount > 0 && !GetImage(reader, exam.m_eyeImage)) return Refuse(fault, F::ImageSize);
  if (r.imageCount > 1 && !GetImage(reader, exam.m_eyeImage2)) return Refuse(fault, F::ImageSize);
  return 1;
}

int ReadCTExamRecord(const BYTE* record, size_t size, CCTExam& exam, int databaseType, ExamRecordFault* fault)
{
  using F = ExamRecordFault;
  if (fault) *fault = F::None;
  exam.m_eyeImage.Clear();
  // A colour picture left from an earlier exam in the same object would show with this one.
  exam.m_colorImage.Clear();
  auto fixed = std::make_unique<CTExamRecordFixed>();
  int32_t fixedLength = 0;
  if (!ReadFixed(record, size, *fixed, fixedLength)) return Refuse(fault, F::LengthField);
  const CTExamRecordFixed& r = *fixed;
  // A record too short to hold the count is taken to have one picture, the eye image.
  const int imageCount = INSIDE(CTExamRecordFixed, imageCount, fixedLength) ? r.imageCount : 1;
  if (imageCount < 0 || imageCount > 3) return Refuse(fault, F::ImageCount);

  CExamHeader& h = exam.m_header;
  RecordToExamHeader(r.header, h, databaseType);
  CEyeImage& eye = exam.m_eyeImage;
  GetOutline(r.limbus, INSIDE(CTExamRecordFixed, limbus, fixedLength), kLimbus, eye);
  GetOutline(r.pupil, INSIDE(CTExamRecordFixed, pupil, fixedLength), kPupil, eye);
  // The vertex belongs to the ring table: without the rings it is not taken.
  const bool rings = INSIDE(CTExamRecordFixed, rings, fixedLength);
  GetVertex(r.vertex, rings, eye);
  if (rings && r.rings.present == 1) {
    eye.m_ringsFound = 1;
    CopyArrayOut(r.rings, offsetof(RingsGroup, radius), eye.m_rings, sizeof eye.m_rings);
  } else {
    eye.m_ringsFound = 0;
    // The same filling as the writer uses, so rings that were not found look alike whether the
    // exam was measured or loaded.
    for (auto& ring : eye.m_rings)
      for (double& v : ring) v = EYE_UNSET;
  }
  GetSaveTime(r.written, INSIDE(CTExamRecordFixed, written, fixedLength), h);
  h.linkedExamId = INSIDE(CTExamRecordFixed, linkedExamId, fixedLength) ? r.linkedExamId : GUID_NULL;
  GetRadialRuler(r.radialRuler, INSIDE(CTExamRecordFixed, radialRuler, fixedLength), eye);
  GetDisk(r.disk, INSIDE(CTExamRecordFixed, disk, fixedLength), eye);
  GetLinearRuler(r.linearRuler, INSIDE(CTExamRecordFixed, linearRuler, fixedLength), eye);
  CEyeImage& color = exam.m_colorImage;
  // These groups end beyond the stored length in records of shorter layouts, and each one is then
  // reset on its own. They are read without regard to the image count.
  GetOutline(r.colorLimbus, INSIDE(CTExamRecordFixed, colorLimbus, fixedLength), kLimbus, color);
  GetOutline(r.colorPupil, INSIDE(CTExamRecordFixed, colorPupil, fixedLength), kPupil, color);
  GetVertex(r.colorVertex, INSIDE(CTExamRecordFixed, colorVertex, fixedLength), color);
  GetRadialRuler(r.colorRadialRuler, INSIDE(CTExamRecordFixed, colorRadialRuler, fixedLength), color);
  // Older writers stopped this group before its inner radius, which then reads as 0.
  GetDisk(r.colorDisk, Inside(offsetof(CTExamRecordFixed, colorDisk) + sizeof(DiskGroup) - 8, fixedLength), color);
  GetLinearRuler(r.colorLinearRuler, INSIDE(CTExamRecordFixed, colorLinearRuler, fixedLength), color);

  RecordReader reader(record, size, (size_t)EXAM_RECORD_HEADER_SIZE + (size_t)fixedLength);
  // The eye picture is read whatever the count says, so its byte count has to be there even if it
  // is 0.
  if (!GetImage(reader, eye)) return Refuse(fault, F::ImageSize);
  if (imageCount == 2) {
    int32_t n = 0;
    // Looks at the second count on a copy, so the real reader still stands before it for GetImage.
    // A missing or zero count leaves the colour image empty without refusing the exam; a positive
    // count that passes the record's end does refuse it.
    RecordReader peek = reader;
    if (peek.TakeInt(n) && n > 0 && !GetImage(reader, color)) return Refuse(fault, F::ImageSize);
  }
  return 1;
}

GUID PeekExamRecord(const BYTE* record, size_t size, int examType, double& scanDiameter, int& imageCount)
{
  // Gives a defined 0 for topography records and for unreadable ones. The image count has no such
  // default: it keeps the caller's value when the field is not reached, so set it before the call.
  scanDiameter = 0.0;
  int32_t fixedLength = 0;
  if (!record || size < (size_t)EXAM_RECORD_FIXED_START) return GUID_NULL;
  std::memcpy(&fixedLength, record + EXAM_RECORD_HEADER_SIZE, 4);
  // The same length rule as in ReadFixed, applied without copying the layout or building an exam.
  if (fixedLength < 0 || (uint64_t)EXAM_RECORD_HEADER_SIZE + (uint64_t)fixedLength > size) return GUID_NULL;
  GUID linked = GUID_NULL;
  auto readAt = [&](size_t offset, void* to, size_t bytes) {
    // Offsets count from the record's start because the layouts include the header. A field beyond
    // the stored length leaves its target unchanged.
    if (Inside(offset + bytes, fixedLength)) std::memcpy(to, record + offset, bytes);
  };
  if (examType == 1) {
    readAt(offsetof(WFExamRecordFixed, linkedExamId), &linked, sizeof linked);
    readAt(offsetof(WFExamRecordFixed, scanDiameter), &scanDiameter, sizeof scanDiameter);
    readAt(offsetof(WFExamRecordFixed, imageCount), &imageCount, sizeof imageCount);
  } else {
    readAt(offsetof(CTExamRecordFixed, linkedExamId), &linked, sizeof linked);
    readAt(offsetof(CTExamRecordFixed, imageCount), &imageCount, sizeof imageCount);
  }
  // A null GUID can mean no linked exam, a record too short to hold one, or a record that failed
  // the checks above.
  return linked;
}
