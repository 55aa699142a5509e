// What the exam page shares with the commands of later steps: the multi-exam counts, the
// per-exam caches of the current patient and the task check's need.
#pragma once

#include "database/ExamSourceLists.h"
#include "settings/Task.h"

#include <vector>

// The counts of the exams averaged into the shown exams, as the pickers and screens read them.
inline int& g_MultiExamCountOD = g_BothEyeSourceCountOD;
inline int& g_MultiExamCountOS = g_BothEyeSourceCountOS;
// Per exam header of the current patient, the scan diameter (µm) and image count of the stored
// exam are g_ExamScanDiameters and g_ExamImageCounts, which the pickers show as the lists do.

// Bit 1 a wavefront exam, bit 2 a topography exam, from all eight display codes of the task.
int TaskNeed(const CTask& task);
// The main window's exam-page commands and back step under their command ids.
void RegisterExamPage();
// The patient page's rebuild and commands.
void RegisterPatientPage();
