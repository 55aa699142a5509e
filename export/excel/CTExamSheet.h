// The topography exam sheet "CT Exam Report": 303 columns, one exam a row.
#pragma once

#include "export/excel/ExcelExportFrame.h"
#include "platform/base/String.h"

class CCTExam;

class FlagText;
class SheetCursor;

const ExcelSheetDescription& CTExamSheet();
// The topography columns from "Limbal Center X" to "Corneal SphAberr@6mm" (76 columns): the
// limbus under three flags from limbusFlag, the rest under 28 flags from valueFlag.
void AppendTopographyHeaders(std::vector<ExcelColumn>& columns);
void WriteTopographyValues(SheetCursor& out, const FlagText& flag, CCTExam& exam, int limbusFlag, int valueFlag);
// The row's texts for the chosen columns of the topography settings flags.
void BuildCTExamRow(CCTExam& exam, const CPatient& patient, std::vector<ExcelCell>& row);
// The frame's results (0, -1, -2, -3).
int ExportCTExamToExcel(CCTExam* exam, CString path);
