// "Export Data": the shown exams with their patient as XML files, the screen picture and its
// DICOM form, in a new time folder below the configured export folder.
#pragma once

#include "database/DicomPatientRecord.h"
#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CExam;
class CEyeImage;

// first: a wavefront or topography exam (not null); second: another exam of the same patient or
// null. picture: the bytes of the encoded screen picture (JPEG or PNG). rows: the window's
// bottom-up 24-bit picture of width × height. Reports its own failures and success.
void ExportExamXml(CExam* first, CExam* second, Matrix<unsigned char>& picture,
                   DicomPatientRecord record, BYTE* rows, int width, int height);

// A folder name part with the ten characters a file name cannot hold replaced by "_".
CString MakeFolderNameSafe(CString name);

// PrepareColorImage, which completes a colour eye image before it is exported, lives with the
// circle-voting pupil search it uses.
#include "screens/topography/PupilByHough.h"
