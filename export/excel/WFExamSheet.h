// The wavefront exam sheet "WF Exam Report": 259 columns, one exam a row.
#pragma once

#include "export/excel/ExcelExportFrame.h"
#include "platform/base/String.h"

class CWFExam;

const ExcelSheetDescription& WFExamSheet();
// The row's texts for the chosen columns of the wavefront settings flags.
void BuildWFExamRow(CWFExam& exam, const CPatient& patient, std::vector<ExcelCell>& row);
// The frame's results (0, -1, -2, -3).
int ExportWFExamToExcel(CWFExam* exam, CString path);
