// The combined sheet "WF and CT Exams Report": a wavefront exam and the topography exam taken
// with it, 734 columns a row.
#pragma once

#include "export/excel/ExcelExportFrame.h"
#include "platform/base/String.h"

class CCTExam;
class CWFExam;

const ExcelSheetDescription& WFCTExamSheet();
// The row's texts for the chosen columns of the combined settings flags. With an angle alpha
// column chosen the wavefront exam may take the topography limbus and be saved.
void BuildWFCTExamRow(CWFExam& wavefront, CCTExam& topography, const CPatient& patient, std::vector<ExcelCell>& row);
// The frame's results (0, -1, -2, -3); the patient is the wavefront exam's.
int ExportWFCTExamsToExcel(CWFExam* wavefront, CCTExam* topography, CString path);
