/*
 * Writes RGB pictures as DICOM Secondary Capture files and prepares the framed picture such a file
 * shows. WriteDicomImage fills a data set from the patient record, adds the pixels, settles the
 * character set and saves. WriteDicomImageOfEdition picks between it and the registered toolkit
 * writer and evens out their different ownership of the pixels. BuildFramedDicomPicture produces a
 * buffer in the layout and allocation both expect, so its result can be handed straight to either
 * function.
 */
#include "export/DicomImageWriter.h"

#include "exam/BasicImage.h"
#include "export/DicomText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/dicomtk/DicomToolkit.h"
#include "settings/DicomEdition.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include <memory>
#include <new>
#include <string>

const char* const kDicomInstanceUidRoot = SITE_INSTANCE_UID_ROOT;
const wchar_t* const kSecondaryCaptureClassUid = L"1.2.840.10008.5.1.4.1.1.7";
const wchar_t* const kDicomSaveFailure = L"Sorry, the saveing of  the DICOM format is failed";

DicomToolkitWriter g_WriteDicomImageWithToolkit = nullptr;

namespace {

CString NewInstanceUid()
{
  return DicomUidGenerator().MakeUid(DicomUidGenerator::kInstance);
}

// Text attributes in the character set their letters need (see PutDicomText).
class TextInserter {
public:
  explicit TextInserter(DcmDataset& set) : m_set(set) {}
  void Put(const DcmTagKey& tag, const CString& value)
  {
    PutDicomText(m_set, DicomTag(tag.getGroup(), tag.getElement()), value);
  }

private:
  // Held by reference, so the data set must outlive the inserter.
  DcmDataset& m_set;
};

bool IsHexDigit(wchar_t c)
{
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Expects a character IsHexDigit has accepted; anything else falls through to the last line and
// gives a meaningless value.
int HexValue(wchar_t c)
{
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return c - L'A' + 10;
}

}  // namespace

CString SeriesUidFromGuidText(const CString& text)
{
  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
  if (text.GetLength() != 38 || text[0] != L'{' || text[37] != L'}') return text;
  // The 32 hex digits of a GUID fill exactly 128 bits, so the shifts lose nothing.
  unsigned __int128 value = 0;
  for (int i = 1; i < 37; ++i) {
    const wchar_t c = text[i];
    // The four dash positions of the braced form. A dash elsewhere fails the hex test, and the
    // text is returned as it came.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != L'-') return text;
      continue;
    }
    if (!IsHexDigit(c)) return text;
    value = (value << 4) | (unsigned)HexValue(c);
  }
  std::wstring digits;
  // Peels off decimal digits from the right. The test comes last so that an all-zero GUID still
  // gives one digit, \"2.25.0\"; a GUID whose value is 31 gives \"2.25.31\". The longest result
  // has 5 + 39 = 44 characters, within the 64 a UID may have.
  do {
    digits.insert(digits.begin(), (wchar_t)(L'0' + (int)(value % 10)));
    value /= 10;
  } while (value != 0);
  return CString(L"2.25." + digits);
}

CString SeriesUidOfRecord(const DicomPatientRecord& record)
{
  return record.SeriesInstanceUID.IsEmpty() ? NewInstanceUid()
                                            : SeriesUidFromGuidText(record.SeriesInstanceUID);
}

int WriteDicomImage(CString path, DicomPatientRecord record, BYTE* rgb, int columns, int rows)
{
  // Ours from here on, whatever happens.
  std::unique_ptr<BYTE[]> pixels(rgb);

  bool saved = false;
  // Rows and Columns are 16-bit attributes, so a larger size could not be stated in the file.
  if (pixels && columns > 0 && rows > 0 && columns <= 0xFFFF && rows <= 0xFFFF) {
    DcmFileFormat file;
    DcmDataset& set = *file.getDataset();
    // New on each call, so saving the same picture twice gives two separate instances.
    const CString instanceUid = NewInstanceUid();
    // Study and series UIDs are required values; a record without them gets UIDs a peer accepts,
    // the record itself keeps its texts.
    const CString studyUid =
        record.StudyInstanceUID.IsEmpty() ? NewInstanceUid() : record.StudyInstanceUID;
    const CString seriesUid = SeriesUidOfRecord(record);

    TextInserter text(set);
    text.Put(DCM_SOPClassUID, CString(kSecondaryCaptureClassUid));
    text.Put(DCM_SOPInstanceUID, instanceUid);
    text.Put(DCM_StudyDate, record.StudyDate);
    text.Put(DCM_StudyTime, record.StudyTime);
    text.Put(DCM_AccessionNumber, record.AccessionNumber);
    text.Put(DCM_Modality, record.Modality);
    text.Put(DCM_ConversionType, record.ConversionType);
    text.Put(DCM_Manufacturer, record.Manufacturer);
    text.Put(DCM_ReferringPhysicianName, CString());
    text.Put(DCM_StudyDescription, DicomTextOfStored(record.StudyDescription));
    text.Put(DCM_PerformingPhysicianName, DicomNameOfStored(record.PerformingPhysicianName));
    text.Put(DCM_ManufacturerModelName, record.ManufacturerModelName);
    text.Put(DCM_PatientName, DicomNameOfStored(record.PatientName));
    text.Put(DCM_PatientID, record.PatientID);
    text.Put(DCM_PatientBirthDate, record.PatientBirthDate);
    text.Put(DCM_PatientSex, record.PatientSex);
    // Retired in the standard, but the import of this system reads its GUID back from it.
    text.Put(DCM_RETIRED_OtherPatientIDs, record.OtherPatientIDs);
    text.Put(DCM_DeviceSerialNumber, record.DeviceSerialNumber);
    text.Put(DCM_SoftwareVersions, record.SoftwareVersions);
    text.Put(DCM_StudyInstanceUID, studyUid);
    text.Put(DCM_SeriesInstanceUID, seriesUid);
    text.Put(DCM_StudyID, record.StudyID);
    text.Put(DCM_SeriesNumber, record.SeriesNumber);
    text.Put(DCM_InstanceNumber, CString(L"1"));
    text.Put(DCM_PatientOrientation, record.PatientOrientation);
    text.Put(DCM_Laterality, record.Laterality);
    text.Put(DCM_PhotometricInterpretation, CString(L"RGB"));
    // The backslash, escaped here, separates values in DICOM, so the attribute holds the two
    // values 4 and 3.
    text.Put(DCM_PixelAspectRatio, CString(L"4\\3"));

    set.putAndInsertUint16(DCM_SamplesPerPixel, 3);
    // 0 means the three colour bytes of a pixel lie together, which is how rgb is laid out.
    set.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    set.putAndInsertUint16(DCM_Rows, (Uint16)rows);
    set.putAndInsertUint16(DCM_Columns, (Uint16)columns);
    set.putAndInsertUint16(DCM_BitsAllocated, 8);
    set.putAndInsertUint16(DCM_BitsStored, 8);
    set.putAndInsertUint16(DCM_HighBit, 7);
    set.putAndInsertUint16(DCM_PixelRepresentation, 0);
    const unsigned long size = (unsigned long)columns * (unsigned long)rows * 3ul;
    set.putAndInsertUint8Array(DCM_PixelData, pixels.get(), size);
    // The data set has its own copy of the pixels by now, so the buffer can go before the save
    // needs memory.
    pixels.reset();

    const std::string local = MapPath(path);
    // Runs after the last text is inserted, since the character set has to suit all of them. If it
    // fails, no file is written.
    saved = SettleDicomCharacterSet(set) &&
            file.saveFile(local.c_str(), EXS_LittleEndianImplicit, EET_UndefinedLength,
                          EGL_withoutGL, EPD_withoutPadding)
                .good();
  }
  if (!saved) {
    ErrorBox(kDicomSaveFailure);
    return 0;
  }
  return 1;
}

int WriteDicomImageOfEdition(CString path, DicomPatientRecord record, BYTE* rgb, int columns,
                             int rows)
{
  if (g_DicomEdition && g_WriteDicomImageWithToolkit) {
    // The toolkit writer just reads the pixels, so this function releases them. On the other path
    // the raw pointer is passed on, because WriteDicomImage takes ownership itself and a second
    // owner would delete it twice.
    std::unique_ptr<BYTE[]> pixels(rgb);
    return g_WriteDicomImageWithToolkit(path, record, pixels.get(), columns, rows) ? 1 : 0;
  }
  return WriteDicomImage(path, record, rgb, columns, rows);
}

BYTE* BuildFramedDicomPicture(const BYTE* bits, int width, int height)
{
  if (!bits || width <= 0 || height <= 0) return nullptr;
  const int columns = width + 200;
  const size_t rowBytes = (size_t)columns * 3;
  // The trailing parentheses zero the buffer, which makes the side columns black without a
  // separate fill. The nothrow form turns a failed allocation into the null result.
  BYTE* out = new (std::nothrow) BYTE[rowBytes * (size_t)height]();
  if (!out) return nullptr;

  CBasicImage picture;
  picture.m_width = width;
  picture.m_height = height;
  // Attach takes a non-const pointer; the loop below just reads the pixels.
  picture.m_pixels.Attach(height, CBasicImage::GetStride(width), const_cast<BYTE*>(bits));
  for (int j = 0; j < height; ++j) {
    // The file runs top down, the picture bottom up.
    const int y = height - 1 - j;
    // For width 640 a row has 840 · 3 = 2520 bytes. The picture starts at byte 450 and fills 1920,
    // leaving 150 bytes, the 50 black columns on the right.
    BYTE* p = out + (size_t)j * rowBytes + 150 * 3;
    for (int x = 0; x < width; ++x) {
      *p++ = (BYTE)picture.GetR(x, y);
      *p++ = (BYTE)picture.GetG(x, y);
      *p++ = (BYTE)picture.GetB(x, y);
    }
  }
  return out;
}
