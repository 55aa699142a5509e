// The topography exam sheet "CT Exam Report": 303 columns, one exam a row.
#pragma once

#include "export/excel/ExcelExportFrame.h"
#include "platform/base/String.h"

class CCTExam;

const ExcelSheetDescription& CTExamSheet();
// The row's texts for the chosen columns of the topography settings flags.
void BuildCTExamRow(CCTExam& exam, const CPatient& patient, std::vector<ExcelCell>& row);
// The frame's results (0, -1, -2, -3).
int ExportCTExamToExcel(CCTExam* exam, CString path);
