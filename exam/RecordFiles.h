// Exam side records (the averaged coefficients of one wavefront exam), the planner's export
// record file, and dates as text.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>

class CWFExam;

// Stored form: its coefficients apply at the radius of the exam's fitted wavefront.
struct CExamSideRecord {
  double zernike[45];  // stored coefficients c_0..c_44
  uint8_t reserved[496];  // zeros
};
static_assert(sizeof(CExamSideRecord) == 856);
static_assert(offsetof(CExamSideRecord, zernike) == 0);
static_assert(offsetof(CExamSideRecord, reserved) == 360);

// The planner defines the content; this layer only stores its bytes.
constexpr int PVS_RECORD_SIZE = 624224;

// Packs the record into the file, replacing it; nothing is written when it cannot be created.
void SaveExamSideFile(const CExamSideRecord& record, const CString& path);
// 1 when the file holds a packed record of exactly 856 bytes with a matching digest; the record
// is filled only then, so a failed read leaves it as it was.
int LoadExamSideFile(CExamSideRecord& record, const CString& path);
// 1 when the file was written.
int SavePvsRecordFile(const void* record, const CString& path);

// g_MainFolder + "\Data\" + the GUID text.
CString GetExamSideFilePath(const GUID& examId);
// When the exam has a side file that reads back, its coefficients replace the fitted ones (the
// radius stays) and the result is 1; otherwise the exam is left alone and the result is 0.
int ApplyExamSideFile(CWFExam& exam);

// The date in the order of the user's date-format setting.
CString FormatDate(int year, int month, int day);
