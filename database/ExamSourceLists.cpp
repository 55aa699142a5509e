/*
 * Defines the pickers' shared state as program-wide globals; both lists start empty and each
 * source count starts at 0.
 */
#include "database/ExamSourceLists.h"

std::vector<int> g_ExamImageCounts;
std::vector<double> g_ExamScanDiameters;

GUID g_BothEyeSourceIdsOD[kMaxSourceExams] = {};
int g_BothEyeSourceCountOD = 0;
GUID g_BothEyeSourceIdsOS[kMaxSourceExams] = {};
int g_BothEyeSourceCountOS = 0;
GUID g_CompareSourceIdsOD[kMaxSourceExams] = {};
int g_CompareSourceCountOD = 0;
GUID g_CompareSourceIdsOS[kMaxSourceExams] = {};
int g_CompareSourceCountOS = 0;
