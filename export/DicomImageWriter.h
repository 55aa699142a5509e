// Screen pictures as DICOM Secondary Capture files: our own writer over DCMTK, the slot of the
// toolkit writer of the DICOM edition, and the choice between the two.
#pragma once

#include "database/DicomPatientRecord.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

// The instance UID root of DCMTK's generator; every UID this writer makes starts with it.
extern const char* const kDicomInstanceUidRoot;
// Secondary Capture Image Storage, the class of every screen file.
extern const wchar_t* const kSecondaryCaptureClassUid;
// The box of a DICOM screen file that could not be written.
extern const wchar_t* const kDicomSaveFailure;

// rgb: rows × columns pixels, top row first, three bytes red, green, blue each. The function
// owns rgb from the call on and releases it (array delete) on every path. 1 when the file was
// saved; otherwise the error box has been shown and the result is 0.
int WriteDicomImage(CString path, DicomPatientRecord record, BYTE* rgb, int columns, int rows);

// The toolkit writer of the DICOM edition: the same picture, only read (the caller keeps it),
// 1 when saved, else 0 after its failure box. Null until the toolkit writer is registered.
using DicomToolkitWriter = int (*)(CString path, DicomPatientRecord record, const BYTE* rgb,
                                   int columns, int rows);
extern DicomToolkitWriter g_WriteDicomImageWithToolkit;

// The writer of this edition: the toolkit writer in the DICOM edition when it is there, else
// WriteDicomImage. Takes rgb over in both cases; 1 when the file was written.
int WriteDicomImageOfEdition(CString path, DicomPatientRecord record, BYTE* rgb, int columns,
                             int rows);

// The framed picture of a DICOM screen file: a new top-down RGB buffer of (width + 200) × height
// pixels, 150 black columns, the picture, 50 black columns. bits is a bottom-up 24-bit picture
// (blue, green, red, rows padded to 4 bytes). The caller releases the result with delete[];
// null when the size is unusable.
BYTE* BuildFramedDicomPicture(const BYTE* bits, int width, int height);

// A series UID for the Series Instance UID field: a braced GUID text becomes "2.25." and the
// GUID as one decimal number, so the same exam always gives the same series; any other text is
// kept as it is.
CString SeriesUidFromGuidText(const CString& text);
// The Series Instance UID a file of the record carries: its series text as above, or a new UID
// when it has none (the attribute is required).
CString SeriesUidOfRecord(const DicomPatientRecord& record);
