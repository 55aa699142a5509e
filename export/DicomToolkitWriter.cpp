/*
 * Writes one RGB image with its patient and study values as a DICOM file.
 * WriteDicomImageWithToolkit calls Write, which fills a data set through Writer, passes the pixels
 * through a staging file and saves the set. Every failure, returned or thrown, ends in the same
 * error box and a result of 0.
 */
#include "export/DicomToolkitWriter.h"

#include "export/DicomImageWriter.h"
#include "export/DicomText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/dicomtk/DicomToolkit.h"
#include "settings/SystemConfig.h"

#include <exception>

namespace {

// Gathers the outcome of all insertions, so that Write can list its attributes without checking
// each one. It holds only a reference: the data set must outlive it.
class Writer {
public:
  explicit Writer(DicomDataSet& set) : m_set(set) {}
  void Put(uint32_t tag, const CString& value)
  {
    m_element.SetTag(tag);
    m_element.SetValue(value);
    // Insert stands before m_ok so that it still runs after an earlier failure; a success never
    // clears that failure.
    m_ok = m_set.Insert(m_element) && m_ok;
  }
  void Put(uint32_t tag, int value)
  {
    m_element.SetTag(tag);
    m_element.SetValue(value);
    m_ok = m_set.Insert(m_element) && m_ok;
  }
  bool PutPixels(const CString& staging, const BYTE* rgb, size_t size)
  {
    m_element.SetTag(DicomTag(0x7FE0, 0x0010));
    // The standard allows Pixel Data as bytes or as words, so the representation is named here
    // instead of being left to the tag.
    m_element.SetRepresentation(kDicomVrOtherBytes);
    // A staging file that was not written whole must not reach the file.
    if (!WriteWholeFile(staging, rgb, size)) return false;
    if (!m_element.LoadValueFromFile(staging, 0, (long long)size)) return false;
    m_ok = m_set.Insert(m_element) && m_ok;
    return m_ok;
  }
  bool Ok() const { return m_ok; }

private:
  DicomDataSet& m_set;
  DicomElement m_element;
  bool m_ok = true;
};

bool Write(const CString& path, const DicomPatientRecord& record, const BYTE* rgb, int columns,
           int rows, const CString& staging)
{
  // Rows and Columns are 16-bit values in DICOM, so 65535 is the largest size that can be stated.
  if (!rgb || columns <= 0 || rows <= 0 || columns > 0xFFFF || rows > 0xFFFF) return false;
  DicomDataSet set;
  DicomUidGenerator uids;
  Writer w(set);
  w.Put(DicomTag(0x0010, 0x0010), DicomNameOfStored(record.PatientName));
  w.Put(DicomTag(0x0010, 0x0020), record.PatientID);
  w.Put(DicomTag(0x0010, 0x1000), record.OtherPatientIDs);
  w.Put(DicomTag(0x0010, 0x0030), record.PatientBirthDate);
  w.Put(DicomTag(0x0010, 0x0040), record.PatientSex);
  w.Put(DicomTag(0x0020, 0x000D), uids.MakeUid(DicomUidGenerator::kStudy));
  w.Put(DicomTag(0x0008, 0x1030), DicomTextOfStored(record.StudyDescription));
  w.Put(DicomTag(0x0008, 0x0020), record.StudyDate);
  w.Put(DicomTag(0x0008, 0x0030), record.StudyTime);
  w.Put(DicomTag(0x0008, 0x0018), uids.MakeUid(DicomUidGenerator::kInstance));
  w.Put(DicomTag(0x0008, 0x0016), CString(kSecondaryCaptureClassUid));
  w.Put(DicomTag(0x0008, 0x0060), record.Modality);
  w.Put(DicomTag(0x0008, 0x0070), record.Manufacturer);
  w.Put(DicomTag(0x0008, 0x1090), record.ManufacturerModelName);
  w.Put(DicomTag(0x0008, 0x1050), DicomNameOfStored(record.PerformingPhysicianName));
  // A required attribute of the study; the system knows no referring physician.
  w.Put(DicomTag(0x0008, 0x0090), CString());
  w.Put(DicomTag(0x0020, 0x0010), record.StudyID);
  w.Put(DicomTag(0x0020, 0x000E), SeriesUidOfRecord(record));
  w.Put(DicomTag(0x0020, 0x0011), record.SeriesNumber);
  w.Put(DicomTag(0x0008, 0x0050), record.AccessionNumber);
  w.Put(DicomTag(0x0020, 0x0060), record.Laterality);
  w.Put(DicomTag(0x0008, 0x0064), record.ConversionType);
  w.Put(DicomTag(0x0020, 0x0013), record.InstanceNumber);
  w.Put(DicomTag(0x0020, 0x0020), record.PatientOrientation);
  w.Put(DicomTag(0x0028, 0x0010), rows);
  w.Put(DicomTag(0x0028, 0x0011), columns);
  // These values describe the layout rgb must have: three samples per pixel, stored together as R,
  // G, B, each an unsigned 8-bit value with bit 7 as its highest.
  w.Put(DicomTag(0x0028, 0x0002), 3);
  w.Put(DicomTag(0x0028, 0x0004), CString(L"RGB"));
  w.Put(DicomTag(0x0028, 0x0006), 0);
  w.Put(DicomTag(0x0028, 0x0100), 8);
  w.Put(DicomTag(0x0028, 0x0101), 8);
  w.Put(DicomTag(0x0028, 0x0102), 7);
  w.Put(DicomTag(0x0028, 0x0103), 0);
  // The rows follow each other without padding, and rgb must hold this many bytes: 1024 x 768
  // pixels take 2359296. The casts come before the multiplication because 40000 x 30000 x 3 would
  // overflow an int.
  const size_t size = (size_t)columns * (size_t)rows * 3;
  if (!w.PutPixels(staging, rgb, size)) return false;
  // The file is saved only when every attribute was inserted.
  return w.Ok() && set.Save(path);
}

}  // namespace

int WriteDicomImageWithToolkit(CString path, DicomPatientRecord record, const BYTE* rgb,
                               int columns, int rows)
{
  // The name is fixed within the main folder, so two writes must not run at the same time.
  const CString staging = g_MainFolder + L"\\pixel.data";
  bool saved = false;
  try {
    saved = Write(path, record, rgb, columns, rows, staging);
  } catch (const std::exception&) {
    saved = false;
  }
  // Reached after success, failure and exception alike, and after Write has destroyed its data
  // set, so the pixel copy does not stay on the disk.
  if (FileExists(staging)) DeleteFile(staging);
  if (!saved) {
    ErrorBox(kDicomSaveFailure);
    return 0;
  }
  return 1;
}
