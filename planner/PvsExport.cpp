/*
 * Fills the packed export record and derives the names that go with it. NewPvsRecord comes first,
 * because it zeroes the whole record and copies the patient; the export time and the exam copy are
 * then set in place. The folder and zip names are read back from the record's own fields, so they
 * need the patient to be filled in.
 */
#include "planner/PvsExport.h"

#include "database/ExamRecord.h"
#include "database/Patient.h"
#include "exam/CTExam.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "foundation/RecordFields.h"
#include "platform/base/CodePage.h"

#include <cstring>

// SetPvsExamCopy copies this many bytes into examCopy with no check at run time, so the limit is
// enforced here.
static_assert(sizeof(CTExamRecordFixed) <= PVS_EXAM_COPY_SIZE);

namespace {

CString ReplaceEach(CString text, const wchar_t* characters)
{
  for (const wchar_t* c = characters; *c; ++c) text.Replace(*c, L'_');
  return text;
}

const wchar_t kNotInPaths[] = L"\\/:*?\"<>|";
const wchar_t kNotInArchiveNames[] = L"\\/:*?\"<>|,";

// Only the names are cleaned; the GUID keeps patients of equal name apart. Last name "A/B" and
// first name "C,D" start a folder with "A_B.C,D" and an archive with "A_B.C_D".
CString NamesAndGuid(const PvsRecord& record, const wchar_t* replaced)
{
  // The record keeps the stored form for its reader; a name on disk shows the letters.
  CString names = DecodeNonLatinName(FromField(record.lastName)) + L"." + DecodeNonLatinName(FromField(record.firstName));
  return ReplaceEach(names, replaced) + L" - " + GuidString(record.patientId);
}

}  // namespace

std::unique_ptr<PvsRecord> NewPvsRecord(const CPatient* patient, const CString& groupName)
{
  auto record = std::make_unique<PvsRecord>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(PvsRecord));
  if (!patient) return record;
  PvsRecord& r = *record;
  const CPatient& p = *patient;
  r.patientId = p.id;
  ToField(r.groupName, groupName);
  ToField(r.customId, p.customId);
  ToField(r.lastName, p.lastName);
  ToField(r.firstName, p.firstName);
  ToField(r.middleName, p.middleName);
  r.birthYear = p.birthYear;
  r.birthMonth = p.birthMonth;
  r.birthDay = p.birthDay;
  r.sex = p.sex;
  ToField(r.address1, p.address.address1);
  ToField(r.address2, p.address.address2);
  ToField(r.city, p.address.city);
  ToField(r.state, p.address.state);
  ToField(r.zip, p.address.zip);
  ToField(r.country, p.address.country);
  ToField(r.homePhone, p.homePhone);
  ToField(r.workPhone, p.workPhone);
  ToField(r.email, p.email);
  ToField(r.note, p.note);
  // For any other year the five fields keep the zeros written above.
  if (p.registrationYear >= 1 && p.registrationYear <= 3009) {
    r.registrationYear = p.registrationYear;
    r.registrationMonth = p.registrationMonth;
    r.registrationDay = p.registrationDay;
    r.registrationHour = p.registrationHour;
    r.registrationMinute = p.registrationMinute;
  }
  return record;
}

CString PvsTimeStamp(const SYSTEMTIME& t)
{
  CString s;
  s.Format(L"%02i-%02i-%i %02i-%02i", (int)t.wMonth, (int)t.wDay, (int)t.wYear, (int)t.wHour, (int)t.wMinute);
  return s;
}

void SetPvsExportTime(PvsRecord& record, const SYSTEMTIME& t)
{
  record.exportYear = t.wYear;
  record.exportMonth = t.wMonth;
  record.exportDay = t.wDay;
  record.exportHour = t.wHour;
  record.exportMinute = t.wMinute;
}

CString PvsPatientFolderName(const PvsRecord& record) { return NamesAndGuid(record, kNotInPaths); }

CString PvsZipName(const PvsRecord& record) { return L"_PVS0_" + NamesAndGuid(record, kNotInArchiveNames) + L"_PVS1_.zip"; }

void SetPvsExamCopy(PvsRecord& record, const CCTExam& exam, int preOpData)
{
  // The marks and the cleared ruler go into a copy, so the caller's exam stays unchanged. Any
  // nonzero preOpData is stored as 1, and zero as 2.
  CCTExam copy = exam;
  copy.m_header.preop = preOpData ? 1 : 2;
  CEyeImage& color = copy.m_colorImage;
  color.m_linearRulerSet = 0;
  color.m_linearRulerX1 = color.m_linearRulerY1 = color.m_linearRulerX2 = color.m_linearRulerY2 = -1.0;
  const CExamHeader& h = copy.m_header;
  SYSTEMTIME saved{};
  saved.wYear = (WORD)h.year2;
  saved.wMonth = (WORD)h.month2;
  saved.wDay = (WORD)h.day2;
  saved.wHour = (WORD)h.hour2;
  saved.wMinute = (WORD)h.minute2;
  saved.wSecond = (WORD)h.second2;
  const int imageCount = (copy.m_eyeImage.HasPixels() ? 1 : 0) + (color.HasPixels() ? 1 : 0);
  auto fixed = std::make_unique<CTExamRecordFixed>();
  FillCTExamRecordFixed(copy, imageCount, saved, *fixed);
  // Clearing first keeps bytes of an earlier exam out of the tail when the fixed record is shorter
  // than the field.
  std::memset(record.examCopy, 0, sizeof record.examCopy);
  std::memcpy(record.examCopy, fixed.get(), sizeof(CTExamRecordFixed));
}

// The + 1 skips the separator, so the folder must come without a trailing backslash and must be
// the start of path. Below folder P, the file P\A\b.bin becomes A_pvs_b.bin. Characters outside
// the code page turn into question marks.
std::string PvsMemberName(const CString& patientFolder, const CString& path)
{
  CString relative = path.Mid(patientFolder.GetLength() + 1);
  relative.Replace(L"\\", L"_pvs_");
  return WideToAnsi(relative.str());
}
