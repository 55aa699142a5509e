/*
 * Checks the conversions between the in-memory database objects (patient, group, clinic,
 * physician, eye, exam header) and their fixed-layout records. Most tests fill an object, convert
 * it to a record, convert that into a second object and compare the two. Others look inside the
 * record, where text is cut to its field and every byte must be determined by the source. Names
 * outside the code page first go through the codec, so a cut must respect its tokens as well as
 * the field length.
 */
#include "database/RecordConversion.h"
#include "foundation/NonLatinName.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Derives bytes from n so that different small n give different ids and a shortened or reordered
// copy compares unequal. For n = 1, Data4 runs 0x01, 0x11 up to 0x71.
GUID MakeGuid(uint32_t n)
{
  GUID g{};
  g.Data1 = 0xC0000000u + n;
  g.Data2 = 0x5678;
  g.Data3 = 0x9ABC;
  for (int i = 0; i < 8; ++i) g.Data4[i] = (uint8_t)(0x10 * i + n);
  return g;
}

// No two numbers and no two texts here are equal, so a conversion that swaps two fields fails the
// comparison as surely as one that drops a field. Keep that when adding a field.
CPatient SamplePatient()
{
  CPatient p;
  p.id = MakeGuid(1);
  p.groupId = MakeGuid(2);
  p.customId = L"ID-42";
  p.lastName = L"Müller";
  p.firstName = L"Zoë";
  p.middleName = L"K";
  p.birthYear = 1961;
  p.birthMonth = 7;
  p.birthDay = 30;
  p.sex = 2;
  p.address.address1 = L"1 Main St";
  p.address.address2 = L"Apt 2";
  p.address.city = L"Springfield";
  p.address.state = L"IL";
  p.address.zip = L"62701";
  p.address.country = L"USA";
  p.homePhone = L"555-0100";
  p.workPhone = L"555-0199";
  p.email = L"zoe@example.org";
  p.note = L"Dry eye";
  p.registrationYear = 2024;
  p.registrationMonth = 3;
  p.registrationDay = 15;
  p.registrationHour = 9;
  p.registrationMinute = 41;
  p.registrationExtra = 1;
  return p;
}

// Walks lists of member pointers, one list per member type because a braced list in a range-for
// needs a single type. A field added to CPatient is compared only once it is listed here.
void ExpectSamePatient(const CPatient& a, const CPatient& b)
{
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.groupId, b.groupId);
  for (auto field : {&CPatient::customId, &CPatient::lastName, &CPatient::firstName, &CPatient::middleName,
                     &CPatient::homePhone, &CPatient::workPhone, &CPatient::email, &CPatient::note})
    EXPECT_EQ(a.*field, b.*field);
  for (auto field : {&CAddress::address1, &CAddress::address2, &CAddress::city, &CAddress::state, &CAddress::zip,
                     &CAddress::country})
    EXPECT_EQ(a.address.*field, b.address.*field);
  for (auto field : {&CPatient::birthYear, &CPatient::birthMonth, &CPatient::birthDay, &CPatient::sex,
                     &CPatient::registrationYear, &CPatient::registrationMonth, &CPatient::registrationDay,
                     &CPatient::registrationHour, &CPatient::registrationMinute, &CPatient::registrationExtra})
    EXPECT_EQ(a.*field, b.*field);
}

TEST(RecordConversion, PatientRoundTripsEveryFieldAndFillsNoStrayBytes)
{
  const CPatient patient = SamplePatient();
  // Records start from different garbage: what the conversion leaves must not depend on it.
  PatientRecord first, second;
  std::memset(&first, 0xAA, sizeof first);
  std::memset(&second, 0x55, sizeof second);
  PatientToRecord(patient, first);
  PatientToRecord(patient, second);
  // 0xAA and 0x55 differ in every bit, so a byte the conversion left unwritten would differ
  // between the records. This covers the bytes behind each terminator and any padding too.
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  // Without the cast a signed char would hold 0xFC as -4 and never equal it.
  EXPECT_EQ((unsigned char)first.lastName[1], 0xFCu);  // ü in the system code page

  CPatient back;
  RecordToPatient(first, back);
  ExpectSamePatient(patient, back);
}

TEST(RecordConversion, LongTextIsCutToTheFieldLessItsTerminator)
{
  CPatient patient;
  patient.lastName = CString(L'L', 60);
  patient.note = CString(L'n', 130);
  patient.address.zip = CString(L'9', 25);
  PatientRecord record;
  PatientToRecord(patient, record);
  // Each source text is longer than its field: 60 letters become 50, 130 become 100 and 25 become
  // 20. The terminator sits at index 50 of the name, so the array needs one element more than the
  // text it can keep.
  EXPECT_EQ(std::strlen(record.lastName), 50u);
  EXPECT_EQ(record.lastName[50], 0);
  EXPECT_EQ(std::strlen(record.note), 100u);
  EXPECT_EQ(std::strlen(record.zip), 20u);
  CPatient back;
  RecordToPatient(record, back);
  EXPECT_EQ(back.lastName, CString(L'L', 50));

  CClinic clinic;
  clinic.address.zip = CString(L'7', 25);
  ClinicRecord clinicRecord;
  ClinicToRecord(clinic, clinicRecord);
  EXPECT_EQ(std::strlen(clinicRecord.zip), 20u);
}

TEST(RecordConversion, CodedChineseNameRoundTripsThroughTheRecord)
{
  const CString name = L"张伟";
  CPatient patient;
  // Coding comes before the conversion, which leaves the record with ASCII characters. The reverse
  // conversion returns the text still coded: the test decodes the last name itself, while
  // GetFullName decodes both parts.
  patient.lastName = EncodeNonLatinName(name);
  patient.firstName = EncodeNonLatinName(L"李");
  PatientRecord record;
  PatientToRecord(patient, record);
  // The record carries plain ASCII only.
  for (char c : record.lastName) EXPECT_GE(c, 0);
  CPatient back;
  RecordToPatient(record, back);
  EXPECT_EQ(DecodeNonLatinName(back.lastName), name);
  EXPECT_EQ(back.GetFullName(), CString(L"李 张伟"));
}

TEST(RecordConversion, CodedTextTooLongForItsFieldLosesWholeLetters)
{
  // The kept letters worked out from the codec's token lengths (2 for a code-page letter,
  // "U<code>*" for another) against the 50 characters of a name and the 100 of a note.
  const struct {
    const wchar_t* typed;
    const wchar_t* kept;
    bool coded;  // the kept letters still need the codec
  } cases[] = {
      // 97 stored; "U432*" (ư) ends at 50, the next token would be torn.
      {L"Nguyễn Thị Phương Thảo Quỳnh Như", L"Nguyễn Thị Phư", true},
      // What is left holds Western letters only: stored as the dialog stores them typed.
      {L"Müller-Åström-Lindqvist-Bergström-Šťastná", L"Müller-Åström-Lindqvi",
       false},
      {L"Šťastná", L"Šťastná", true},  // fits: as it is
  };
  // The second case traced: the prefix "Chinese*" takes 8 characters and the 21 kept letters take
  // 2 each, so 8 + 42 = 50 fills the name exactly. The letters that needed the codec lie behind
  // the cut, so the prefix goes as well.
  for (const auto& c : cases) {
    CPatient patient;
    patient.lastName = EncodeNonLatinName(c.typed);
    // Typing the text twice pushes the long cases past the note's 100 characters. The first needs
    // 97 coded once, so twice with a blank comes to 8 + 89 + 2 + 89 = 188.
    patient.note = EncodeNonLatinName(CString(c.typed) + L" " + c.typed);
    PatientRecord record;
    PatientToRecord(patient, record);
    CPatient back;
    RecordToPatient(record, back);
    EXPECT_EQ(DecodeNonLatinName(back.lastName).ToUtf8(), CString(c.kept).ToUtf8());
    EXPECT_EQ(back.lastName.Find(L"Chinese*") == 0, c.coded) << back.lastName.ToUtf8();
    // Every token of what is kept is whole: it ends at a star.
    if (c.coded) { EXPECT_EQ(back.lastName.Right(1), CString(L"*")); }
    // The note's cut has no expected value in the table. What was kept must equal the beginning of
    // the typed text, which a torn token would spoil.
    const CString note = DecodeNonLatinName(back.note), whole = CString(c.typed) + L" " + c.typed;
    EXPECT_EQ(whole.Left(note.GetLength()), note) << note.ToUtf8();
    EXPECT_LE(back.note.GetLength(), 100);
  }
}

TEST(RecordConversion, OtherRecordsRoundTrip)
{
  CGroup group;
  group.id = MakeGuid(3);
  group.name = L"Glaucoma";
  GroupRecord groupRecord;
  GroupToRecord(group, groupRecord);
  CGroup groupBack;
  RecordToGroup(groupRecord, groupBack);
  EXPECT_EQ(groupBack.id, group.id);
  EXPECT_EQ(groupBack.name, group.name);

  CClinic clinic;
  clinic.id = MakeGuid(4);
  clinic.name = L"North";
  clinic.address = SamplePatient().address;
  ClinicRecord clinicRecord;
  ClinicToRecord(clinic, clinicRecord);
  CClinic clinicBack;
  RecordToClinic(clinicRecord, clinicBack);
  EXPECT_EQ(clinicBack.id, clinic.id);
  EXPECT_EQ(clinicBack.name, clinic.name);
  EXPECT_EQ(clinicBack.address.city, clinic.address.city);
  EXPECT_EQ(clinicBack.address.country, clinic.address.country);

  COperator op;
  op.id = MakeGuid(5);
  op.lastName = L"Lee";
  op.firstName = L"Ann";
  OperatorRecord opRecord;
  PhysicianToRecord(op, opRecord);
  COperator opBack;
  RecordToPhysician(opRecord, opBack);
  EXPECT_EQ(opBack.id, op.id);
  EXPECT_EQ(opBack.GetFullName(), CString(L"Ann Lee"));

  CEye eye;
  eye.id = MakeGuid(6);
  eye.patientId = MakeGuid(1);
  eye.eye = 2;
  // These values are exact binary fractions, so the equality checks below need no tolerance.
  eye.manifestVertex = 12.5;
  eye.manifestSphere = -3.25;
  eye.manifestCylinder = -0.75;
  eye.manifestAxis = 175;
  eye.k1 = 42.25;
  eye.k2 = 43.5;
  eye.k2Axis = 85;
  EyeRecord eyeRecord;
  EyeToRecord(eye, eyeRecord);
  CEye eyeBack;
  RecordToEye(eyeRecord, eyeBack);
  EXPECT_EQ(eyeBack.id, eye.id);
  EXPECT_EQ(eyeBack.patientId, eye.patientId);
  EXPECT_EQ(eyeBack.eye, 2);
  EXPECT_EQ(eyeBack.manifestAxis, 175);
  EXPECT_EQ(eyeBack.k2Axis, 85);
  for (auto field : {&CEye::manifestVertex, &CEye::manifestSphere, &CEye::manifestCylinder, &CEye::k1, &CEye::k2})
    EXPECT_EQ(eyeBack.*field, eye.*field);
}

TEST(RecordConversion, ExamHeaderRecordCarriesModeVersionAndTheWholeNote)
{
  CExamHeader header;
  header.examId = MakeGuid(10);
  header.patientId = MakeGuid(1);
  header.calibrationId = MakeGuid(11);
  header.clinicId = MakeGuid(12);
  header.physicianId = MakeGuid(13);
  header.operatorId = MakeGuid(14);
  header.type = 1;
  header.mode = 3;
  header.year = 2024;
  header.second = 59;
  header.eye = 4;
  header.preop = 2;
  header.seriesNumber = 7;
  header.version = 0x06214116;
  header.listIndex = 5;

  // Lengths on both sides of the limit: 100 is the longest note stored whole, and 120 is cut to
  // it.
  struct { int length; size_t stored; } notes[] = {{98, 98}, {99, 99}, {100, 100}, {120, 100}};
  for (const auto& n : notes) {
    header.note = CString(L'x', n.length);
    ExamHeaderRecord record;
    ExamHeaderToRecord(header, record);
    EXPECT_EQ(std::strlen(record.note), n.stored) << n.length;
    EXPECT_EQ(record.reserved1, 3);
    EXPECT_EQ((uint32_t)record.reserved2, 0x06214116u);
    EXPECT_EQ(record.reserved3, -1);
    EXPECT_EQ(record.reserved4, -1);
    EXPECT_EQ(record.operatorId, header.operatorId);
  }

  ExamHeaderRecord record;
  ExamHeaderToRecord(header, record);
  // The type argument decides how reserved2 is read. For type 0 the stored word gives the version
  // and -1 gives 4.0.0, as it does for type 1; type 2 yields 3.0.0 even with a stored word.
  struct { int type; int32_t reserved2; const wchar_t* version; } versions[] = {
      {0, (int32_t)0x06214116, L"6.2.1"}, {0, -1, L"4.0.0"}, {1, -1, L"4.0.0"}, {2, (int32_t)0x06214116, L"3.0.0"}};
  for (const auto& v : versions) {
    record.reserved2 = v.reserved2;
    CExamHeader back;
    // Differs from both the default 0 and the header's 5, so a reset or a copied position would
    // show.
    back.listIndex = 9;
    RecordToExamHeader(record, back, v.type);
    EXPECT_EQ(back.GetVersionText(), CString(v.version)) << v.type;
    EXPECT_EQ(back.fromDatabase, 1);
    EXPECT_EQ(back.listIndex, 9);  // not part of the record
    EXPECT_EQ(back.mode, 3);
    EXPECT_EQ(back.eye, 4);
    EXPECT_EQ(back.calibrationId, header.calibrationId);
    EXPECT_EQ(back.seriesNumber, 7);
  }
}

}  // namespace
