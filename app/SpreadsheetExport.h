// Excel Export of the patient page: every exam of the chosen patients into the three export
// workbooks, with a progress window for longer runs.
#pragma once

class CImgInfoWnd;

// The progress bar's percentage over an export of a number of exams: short exports take a
// rounded share per exam, long ones one percent per rounded hundredth, held at 99 while exams
// are left. It never passes 100, whatever the rounding adds up to.
struct ExportProgress {
  explicit ExportProgress(int exams);
  // After one more exam written, with that many exams left.
  void Advance(int examsLeft);
  int exams = 0;
  int step = 0;
  int percent = 0;
  int counter = 0;
};

// The progress window of the export under way, or null.
CImgInfoWnd* ExcelExportProgressWindow();

// Command 319 under its id.
void RegisterSpreadsheetExport();
