// The patient, study, series and equipment values that travel with a picture into a DICOM file:
// one text per DICOM attribute, in the DICOM text form (dates YYYYMMDD, times HHMMSS, person
// names with "^" between the components). Whoever fills a field formats it; the record checks
// nothing. It is a plain value, copied into every call that takes it.
#pragma once

#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CExam;
class CPatient;

class DicomPatientRecord {
public:
  CString PatientDottedName;  // first.middle.last, decoded; written nowhere
  CString PatientName;
  CString PatientID;
  CString OtherPatientIDs;  // the patient's GUID text
  CString PatientBirthDate;
  CString PatientSex;
  CString AccessionNumber;
  CString Laterality;
  CString InstanceNumber;
  CString PatientOrientation;
  CString StudyDate;
  CString StudyTime;
  CString StudyID;
  CString StudyInstanceUID;
  CString PerformingPhysicianName;
  CString StudyDescription;
  CString Spare1;
  CString Spare2;
  CString SeriesInstanceUID;  // the GUID text of the shown exam
  CString SeriesNumber;
  CString Spare3;
  CString Manufacturer;
  CString InstitutionName;
  CString ManufacturerModelName;
  CString DeviceSerialNumber;
  CString SoftwareVersions;
  CString Modality;
  CString ConversionType;
  CString Spare4;
  CString Spare5;
  // Which received texts had a "*" replaced to be stored coded: kNameStarsWidened,
  // kDescriptionStarsWidened. Set by the readers, for the import's message; written nowhere.
  int StarsWidened = 0;

  // The reset for a newly opened patient: the patient's own fields, the equipment texts of this
  // system, and the study and series fields that belong to the last patient emptied. Study date
  // and time and the institution stay until the next exams are shown.
  void SetPatient(const CPatient& patient);
};

inline constexpr int kNameStarsWidened = 1;
inline constexpr int kDescriptionStarsWidened = 2;

// A record whose Manufacturer and ManufacturerModelName are these was written by this system.
extern const wchar_t* const kDicomManufacturer;
extern const wchar_t* const kDicomModelName;

// The screen save of the display windows and the main window's "Export Data" sit below the
// exports; the exports fill these at start-up. Both stay null without them.
// Writes one top-down RGB picture as a DICOM file with the writer of this edition, takes rgb
// over (array delete) and returns 1 when the file was written.
using DicomPictureWriter = int (*)(CString path, DicomPatientRecord record, BYTE* rgb, int columns,
                                   int rows);
extern DicomPictureWriter g_WriteDicomPictureHook;
using ExamXmlExporter = void (*)(CExam* first, CExam* second, Matrix<unsigned char>& picture,
                                 DicomPatientRecord record, BYTE* rows, int width, int height);
extern ExamXmlExporter g_ExportExamXmlHook;
