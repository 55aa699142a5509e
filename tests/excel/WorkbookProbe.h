// What outside programs read from a written workbook: openpyxl's view of sheets, cells, formats,
// widths and package members, and LibreOffice's conversion to CSV.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace exceltest {

struct CellFormat {
  bool bold = false;
  std::string font, fill, horizontal, vertical;
  std::string left, right, top, bottom;
};

struct WorkbookProbe {
  bool ok = false;
  std::string output;  // the reader's own output, for failure messages
  std::vector<std::string> sheets;
  std::string active;
  std::map<std::string, std::string> cells;  // "Sheet!B3" -> value
  std::map<std::string, CellFormat> formats;  // "Sheet!B3"
  std::map<std::string, double> widths;  // "Sheet!B"
  std::map<std::string, std::string> members;  // name -> CRC

  std::string Cell(const std::string& sheet, const std::string& ref) const;
  bool Has(const std::string& sheet, const std::string& ref) const { return cells.count(sheet + "!" + ref) != 0; }
  // The cells of one sheet's row, by reference.
  std::map<std::string, std::string> Row(const std::string& sheet, int row) const;
};

// allCells: formats of every cell rather than of row 1 only.
WorkbookProbe ReadWithOpenpyxl(const std::string& localPath, bool allCells = false);
// The two-sheet workbook of openpyxl: "Kept" (A1, B2 italic, C width 33) and the active
// "Other" with A3:C7 filled, A3 bold green, B4 yellow, columns B:D one width-20 group.
bool MakeOpenpyxlFixture(const std::string& localPath);
// LibreOffice's CSV of the workbook's active sheet; empty when it could not convert it.
std::string ConvertWithLibreOffice(const std::string& localPath, const std::string& format = "csv");
// Runs LibreOffice's conversion of a file into another format into a folder; the new path.
std::string LibreOfficeConvert(const std::string& localPath, const std::string& format, const std::string& folder);

}  // namespace exceltest
