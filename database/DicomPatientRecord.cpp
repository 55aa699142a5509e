/*
 * Turns an opened patient into the texts of a DICOM record, and defines the two hooks, null until
 * something assigns them, through which a picture or an exam is exported.
 */
#include "database/DicomPatientRecord.h"

#include "database/Patient.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"

const wchar_t* const kDicomManufacturer = L"Halden Technologies";
const wchar_t* const kDicomModelName = L"Korvane VFA";

DicomPictureWriter g_WriteDicomPictureHook = nullptr;
ExamXmlExporter g_ExportExamXmlHook = nullptr;

void DicomPatientRecord::SetPatient(const CPatient& patient)
{
  const bool middle = !patient.middleName.IsEmpty();
  // Parts A, B and C give "A.B.C"; an empty middle name gives "A.C", without a doubled dot.
  PatientDottedName = DecodeNonLatinName(patient.firstName) + L".";
  if (middle) PatientDottedName += DecodeNonLatinName(patient.middleName) + L".";
  PatientDottedName += DecodeNonLatinName(patient.lastName);

  // The DICOM name keeps the stored form: a reader of this system's files decodes it again.
  PatientName = patient.lastName + L"^" + patient.firstName;
  if (middle) PatientName += L"^" + patient.middleName;

  // An empty custom id becomes "unknown", so this text is not blank for lack of one.
  PatientID = patient.customId.IsEmpty() ? CString(L"unknown") : patient.customId;
  GuidToString(patient.id, OtherPatientIDs);
  // Zero padding keeps eight digits: 1975, 3, 9 gives "19750309".
  PatientBirthDate.Format(L"%04i%02i%02i", patient.birthYear, patient.birthMonth, patient.birthDay);
  PatientSex = patient.sex == 1 ? L"M" : patient.sex == 2 ? L"F" : L"";

  Manufacturer = kDicomManufacturer;
  ManufacturerModelName = kDicomModelName;
  SoftwareVersions = L"6.2.0";
  Modality = L"OPM";
  ConversionType = L"SYN";

  StudyDescription.Empty();
  PerformingPhysicianName.Empty();
  StudyID.Empty();
  SeriesInstanceUID.Empty();
  SeriesNumber.Empty();
  AccessionNumber.Empty();
  Laterality.Empty();
  InstanceNumber.Empty();
  PatientOrientation.Empty();
}
