#include "export/DicomImport.h"

#include "platform/base/CodePage.h"
#include "platform/dicomtk/DicomToolkit.h"

#include <exception>

int ReadDicomPatientW(const wchar_t* path, DicomPatientRecord* record)
{
  if (!path || !record) return 0;
  try {
    DicomDataSet set;
    if (!set.Open(CString(path))) return 0;
    // Other Patient IDs carries the GUID of a patient this system wrote: without it a patient
    // imported again would be entered twice.
    const struct {
      uint32_t tag;
      CString DicomPatientRecord::*field;
    } attributes[] = {
        {DicomTag(0x0010, 0x0010), &DicomPatientRecord::PatientName},
        {DicomTag(0x0010, 0x0020), &DicomPatientRecord::PatientID},
        {DicomTag(0x0010, 0x1000), &DicomPatientRecord::OtherPatientIDs},
        {DicomTag(0x0010, 0x0030), &DicomPatientRecord::PatientBirthDate},
        {DicomTag(0x0010, 0x0040), &DicomPatientRecord::PatientSex},
        {DicomTag(0x0008, 0x0070), &DicomPatientRecord::Manufacturer},
        {DicomTag(0x0008, 0x1090), &DicomPatientRecord::ManufacturerModelName},
        {DicomTag(0x0008, 0x1030), &DicomPatientRecord::StudyDescription},
    };
    // Patient attributes belong to the top level; a value nested in some item is not the
    // patient's.
    DicomPatientRecord read = *record;
    for (const auto& attribute : attributes) {
      DicomElement element;
      if (set.FindTopLevel(attribute.tag, &element)) read.*attribute.field = element.ValueText();
    }
    *record = read;
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int ReadDicomPatient(const char* path, DicomPatientRecord* record)
{
  if (!path) return 0;
  return ReadDicomPatientW(CString(AnsiToWide(path)).GetString(), record);
}
