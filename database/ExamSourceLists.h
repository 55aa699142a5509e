// What the main window keeps about the current patient's exams for the pickers: per exam-header
// index the stored image count and wavefront scan diameter, and the wavefront exams it averaged
// into the exams of its both-eye and comparison displays.
#pragma once

#include "platform/base/Types.h"

#include <vector>

// One entry per index of theDatabase's exam-header table (a patient may have any number of
// exams): the image count (1 when unknown) and the scan diameter in µm (0 when unknown).
extern std::vector<int> g_ExamImageCounts;
extern std::vector<double> g_ExamScanDiameters;

constexpr int kMaxSourceExams = 1024;

// The exams averaged into the shown exam of each eye; count 0 when a single exam is shown.
extern GUID g_BothEyeSourceIdsOD[kMaxSourceExams];
extern int g_BothEyeSourceCountOD;
extern GUID g_BothEyeSourceIdsOS[kMaxSourceExams];
extern int g_BothEyeSourceCountOS;
// The same for the second exam of the comparison displays.
extern GUID g_CompareSourceIdsOD[kMaxSourceExams];
extern int g_CompareSourceCountOD;
extern GUID g_CompareSourceIdsOS[kMaxSourceExams];
extern int g_CompareSourceCountOS;
