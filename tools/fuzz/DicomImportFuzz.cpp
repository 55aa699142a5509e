// DICOM files as the patient import reads them (first byte 0), and worklist answers as the
// toolkit hands them over (first byte 1): the rest of the input is the data set, with or
// without its meta information, in whatever character set it names. What the import and the
// worklist make of it follows: names split and repaired, birth dates converted.
#include "export/DicomImport.h"
#include "export/DicomPersonName.h"
#include "export/WorklistQuery.h"
#include "foundation/AccentedLetters.h"
#include "platform/base/File.h"
#include "platform/dicomtk/DicomToolkit.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

void UsePatient(const CString& name, const CString& birth)
{
  CString first, last, middle, date;
  SplitDicomPersonName(RepairAccentedLetters(name), &first, &last, &middle);
  if (ToDicomDate(birth, &date, L"/") == 0) ToDicomDate(birth, &date, L"-");
}

CString Text(const DicomDataSet& set, uint32_t tag, bool descend)
{
  DicomElement element;
  const bool found = descend ? set.Find(tag, &element) : set.FindTopLevel(tag, &element);
  return found ? element.ValueText() : CString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzz::Prepare();
  static const bool folder = CreateDirectoryTree(L"C:\\Halden");
  if (!folder || size == 0) return 0;
  const CString file = L"C:\\Halden\\fuzz.dcm";
  if (!fuzz::WriteInput(file, data + 1, size - 1)) return 0;
  if (data[0] == 0) {
    DicomPatientRecord record;
    if (ReadDicomPatientW(file.GetString(), &record))
      UsePatient(record.PatientName, record.PatientBirthDate);
    return 0;
  }
  // A worklist match: the attributes the query reads, nested ones too.
  DicomDataSet match;
  if (!match.Open(file)) return 0;
  for (uint32_t tag : {DicomTag(0x0008, 0x0060), DicomTag(0x0010, 0x0040), DicomTag(0x0040, 0x0001),
                       DicomTag(0x0040, 0x0002), DicomTag(0x0040, 0x0100)})
    Text(match, tag, true);
  for (uint32_t tag : {DicomTag(0x0010, 0x0020), DicomTag(0x0008, 0x1030), DicomTag(0x0008, 0x0090)})
    Text(match, tag, false);
  UsePatient(Text(match, DicomTag(0x0010, 0x0010), false), Text(match, DicomTag(0x0010, 0x0030), false));
  DicomElement steps;
  if (match.Find(DicomTag(0x0040, 0x0100), &steps) && steps.ValueItems())
    for (size_t i = 0; i < steps.ValueItems()->Count(); ++i)
      Text(steps.ValueItems()->Item(i), DicomTag(0x0008, 0x0060), false);
  return 0;
}
