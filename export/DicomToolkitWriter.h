// The DICOM writer of the DICOM edition, through the toolkit objects.
#pragma once

#include "database/DicomPatientRecord.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

// rgb: rows × columns pixels, top row first, three bytes red, green, blue each; only read, the
// caller keeps it. The pixels reach the toolkit through the staging file g_MainFolder +
// "\pixel.data", which is gone again when the call returns. 1 when the file was saved;
// otherwise the error box has been shown and the result is 0.
int WriteDicomImageWithToolkit(CString path, DicomPatientRecord record, const BYTE* rgb,
                               int columns, int rows);
