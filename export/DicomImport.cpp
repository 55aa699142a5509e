#include "export/DicomImport.h"

#include "export/DicomText.h"
#include "platform/base/CodePage.h"
#include "platform/base/MessageBox.h"
#include "platform/dicomtk/DicomToolkit.h"

#include <exception>

int ReadDicomPatientW(const wchar_t* path, DicomPatientRecord* record)
{
  if (!path || !record) return 0;
  try {
    DicomDataSet set;
    if (!set.Open(CString(path))) return 0;
    // Texts of a set that cannot be decoded would become garbled names: nothing of it is taken.
    CString declared;
    if (!set.TextsReadable(&declared)) {
      ErrorBox(L"The DICOM file '" + CString(path) + L"' is written in the character set '" + declared +
               L"', which this program cannot read. Nothing of it was imported.");
      return 0;
    }
    // Other Patient IDs carries the GUID of a patient this system wrote: without it a patient
    // imported again would be entered twice. The names and the note are kept as the patient
    // dialog stores typed ones.
    const struct {
      uint32_t tag;
      CString DicomPatientRecord::*field;
      CString (*stored)(const CString&, bool*);
      int widenedBit;
    } attributes[] = {
        {DicomTag(0x0010, 0x0010), &DicomPatientRecord::PatientName, StoredNameOfDicom, kNameStarsWidened},
        {DicomTag(0x0010, 0x0020), &DicomPatientRecord::PatientID, nullptr, 0},
        {DicomTag(0x0010, 0x1000), &DicomPatientRecord::OtherPatientIDs, nullptr, 0},
        {DicomTag(0x0010, 0x0030), &DicomPatientRecord::PatientBirthDate, nullptr, 0},
        {DicomTag(0x0010, 0x0040), &DicomPatientRecord::PatientSex, nullptr, 0},
        {DicomTag(0x0008, 0x0070), &DicomPatientRecord::Manufacturer, nullptr, 0},
        {DicomTag(0x0008, 0x1090), &DicomPatientRecord::ManufacturerModelName, nullptr, 0},
        {DicomTag(0x0008, 0x1030), &DicomPatientRecord::StudyDescription, StoredTextOfDicom,
         kDescriptionStarsWidened},
    };
    // Patient attributes belong to the top level; a value nested in some item is not the
    // patient's.
    DicomPatientRecord read = *record;
    for (const auto& attribute : attributes) {
      DicomElement element;
      if (!set.FindTopLevel(attribute.tag, &element)) continue;
      const CString text = element.ValueText();
      bool widened = false;
      read.*attribute.field = attribute.stored ? attribute.stored(text, &widened) : text;
      if (widened) read.StarsWidened |= attribute.widenedBit;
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
