// The DICOM patient record: the reset for an opened patient and its value semantics.
#include "database/DicomPatientRecord.h"
#include "database/Patient.h"
#include "foundation/NonLatinName.h"

#include <gtest/gtest.h>

namespace {

// Builds patients and checks the DICOM strings that SetPatient derives from them, then what a
// second SetPatient clears or keeps, and last that copied records share nothing. MakePatient
// supplies the same identity, birth date and sex each time and varies just the three name parts,
// so the tests that need another sex or custom ID change the patient before they pass it on. The
// expected strings follow from those fixed values: birth 1961, 4, 9 becomes "19610409" and sex 1
// becomes "M".
CPatient MakePatient(const wchar_t* first, const wchar_t* middle, const wchar_t* last)
{
  CPatient p;
  p.id = GUID{0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  p.firstName = first;
  p.middleName = middle;
  p.lastName = last;
  p.customId = L"P0001";
  p.birthYear = 1961;
  p.birthMonth = 4;
  p.birthDay = 9;
  p.sex = 1;
  return p;
}

TEST(DicomPatientRecord, NamesOfThePatient)
{
  // The name runs last^first^middle and the dotted form first.middle.last; an empty middle name
  // must leave neither a trailing caret nor a double dot.
  struct Case {
    const wchar_t* middle;
    const wchar_t* name;
    const wchar_t* dotted;
  } cases[] = {
      {L"", L"Smith^John", L"John.Smith"},
      {L"Q", L"Smith^John^Q", L"John.Q.Smith"},
  };
  for (const Case& c : cases) {
    DicomPatientRecord r;
    r.SetPatient(MakePatient(L"John", c.middle, L"Smith"));
    EXPECT_EQ(r.PatientName, CString(c.name));
    EXPECT_EQ(r.PatientDottedName, CString(c.dotted));
  }
}

TEST(DicomPatientRecord, CodedNamesAreDecodedOnlyInTheDottedName)
{
  const CString coded = EncodeNonLatinName(L"\u5f20\u4e09");
  // If the encoding returned the name unchanged, the checks below could not tell a decoded name
  // from a coded one.
  ASSERT_NE(coded, CString(L"\u5f20\u4e09"));
  DicomPatientRecord r;
  r.SetPatient(MakePatient(L"Li", L"", coded));
  EXPECT_EQ(r.PatientName, coded + L"^Li");
  EXPECT_EQ(r.PatientDottedName, CString(L"Li.\u5f20\u4e09"));
}

TEST(DicomPatientRecord, IdentityBirthSexAndEquipment)
{
  CPatient p = MakePatient(L"John", L"", L"Smith");
  DicomPatientRecord r;
  r.SetPatient(p);
  EXPECT_EQ(r.PatientID, CString(L"P0001"));
  // The GUID's three leading numbers and then its eight bytes in order, in lower case and with
  // braces: 0x01234567, 0x89ab, 0xcdef, 01 23 and so on.
  EXPECT_EQ(r.OtherPatientIDs, CString(L"{01234567-89ab-cdef-0123-456789abcdef}"));
  EXPECT_EQ(r.PatientBirthDate, CString(L"19610409"));
  EXPECT_EQ(r.PatientSex, CString(L"M"));
  EXPECT_EQ(r.Manufacturer, CString(L"Halden Technologies"));
  EXPECT_EQ(r.ManufacturerModelName, CString(L"Korvane VFA"));
  EXPECT_EQ(r.SoftwareVersions, CString(L"6.2.0"));
  EXPECT_EQ(r.Modality, CString(L"OPM"));
  EXPECT_EQ(r.ConversionType, CString(L"SYN"));

  // An empty custom ID gives the word "unknown" instead of an empty Patient ID.
  p.customId.Empty();
  p.sex = 2;
  r.SetPatient(p);
  EXPECT_EQ(r.PatientID, CString(L"unknown"));
  EXPECT_EQ(r.PatientSex, CString(L"F"));
  // Codes other than 1 and 2 give an empty sex. The record still holds "F" from the call before,
  // so this also shows that the old value is overwritten.
  for (int sex : {0, 3, -1}) {
    p.sex = sex;
    r.SetPatient(p);
    EXPECT_TRUE(r.PatientSex.IsEmpty()) << sex;
  }
}

TEST(DicomPatientRecord, AnotherPatientEmptiesTheStudyButKeepsDateTimeAndInstitution)
{
  DicomPatientRecord r;
  r.SetPatient(MakePatient(L"John", L"", L"Smith"));
  // Set by hand after the first SetPatient, so that the second call has both kinds of field to
  // sort: those of the study, which go, and those that stay.
  r.StudyDate = L"20190513";
  r.StudyTime = L"142530";
  r.InstitutionName = L"Eye Clinic";
  r.StudyDescription = L"OD Wavefront";
  r.PerformingPhysicianName = L"Doe. Jane";
  r.StudyID = L"1";
  r.SeriesInstanceUID = L"{00000000-0000-0000-0000-000000000001}";
  r.SeriesNumber = L"2";
  r.AccessionNumber = L"A1";
  r.Laterality = L"R";
  r.InstanceNumber = L"3";
  r.PatientOrientation = L"A\\F";
  r.DeviceSerialNumber = L"SN";

  r.SetPatient(MakePatient(L"Ann", L"", L"Lee"));
  EXPECT_EQ(r.PatientName, CString(L"Lee^Ann"));
  // Pointers let the loop look at the record's own fields; a field that survived is printed with
  // its value.
  for (const CString* f : {&r.StudyDescription, &r.PerformingPhysicianName, &r.StudyID,
                           &r.SeriesInstanceUID, &r.SeriesNumber, &r.AccessionNumber,
                           &r.Laterality, &r.InstanceNumber, &r.PatientOrientation})
    EXPECT_TRUE(f->IsEmpty()) << *f;
  EXPECT_EQ(r.StudyDate, CString(L"20190513"));
  EXPECT_EQ(r.StudyTime, CString(L"142530"));
  EXPECT_EQ(r.InstitutionName, CString(L"Eye Clinic"));
  // The serial number of the device outlives the change of patient too.
  EXPECT_EQ(r.DeviceSerialNumber, CString(L"SN"));
}

TEST(DicomPatientRecord, CopiesAreIndependentValues)
{
  DicomPatientRecord a;
  a.SetPatient(MakePatient(L"John", L"Q", L"Smith"));
  a.Spare5 = L"last";
  DicomPatientRecord b(a);
  EXPECT_EQ(b.PatientName, a.PatientName);
  EXPECT_EQ(b.Spare5, CString(L"last"));
  // Writing to the copy must not reach the record it was made from.
  b.PatientName = L"Other^One";
  EXPECT_EQ(a.PatientName, CString(L"Smith^John^Q"));

  DicomPatientRecord c;
  c = a;
  // The same the other way round for assignment: emptying the source leaves the assigned record as
  // it was.
  a.Spare5.Empty();
  EXPECT_EQ(c.Spare5, CString(L"last"));

  // Assignment to itself must keep the contents; one that cleared its target before copying would
  // lose them.
  DicomPatientRecord& same = c;
  c = same;
  EXPECT_EQ(c.PatientName, CString(L"Smith^John^Q"));
  EXPECT_EQ(c.Spare5, CString(L"last"));

  const DicomPatientRecord empty;
  EXPECT_TRUE(empty.PatientName.IsEmpty() && empty.Modality.IsEmpty() && empty.Spare5.IsEmpty());
}

}  // namespace
