// A workbook held in memory as the parts of its .xlsx package. Only the parts that are changed
// are parsed and written again; every other part of the package goes back byte for byte, so a
// workbook from another program keeps what this one does not touch.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

// One change of cell formatting, as the automation objects make them one property at a time.
struct XlsxFormatChange {
  std::optional<bool> bold;
  std::optional<std::string> fontRgb;  // ARGB, "FF0000FF"
  std::optional<int> fillIndexed;  // indexed colour of a solid fill; -1 removes the fill
  std::optional<std::string> horizontal;  // "center", "left", ...
  std::optional<std::string> vertical;
  std::optional<int> borderIndexed;  // colour of the four edges
  std::optional<int> borderLineStyle;  // the automation's line style codes
  std::optional<int> borderWeight;  // the automation's weight codes
};

class CXlsxBook {
public:
  CXlsxBook();
  ~CXlsxBook();
  CXlsxBook(const CXlsxBook&) = delete;
  CXlsxBook& operator=(const CXlsxBook&) = delete;

  // A package of the operating system's path; false, with nothing kept, when it is not a
  // workbook this layer can read.
  bool Load(const std::string& localPath);
  // A new workbook of one empty sheet.
  void CreateNew(const std::string& sheetName);
  // Writes a temporary file beside the target and renames it over the target, so a failure
  // leaves the old file whole.
  bool Save(const std::string& localPath);

  int SheetCount() const { return (int)m_sheets.size(); }
  std::string SheetName(int sheet) const;
  bool IsWorksheet(int sheet) const;
  int ActiveSheet() const { return m_activeTab; }
  int FindSheet(const std::string& name) const;  // -1 when there is none
  bool RenameSheet(int sheet, const std::string& name);

  // The smallest rectangle of cells with a value or a format, 1-based; A1 for an empty sheet.
  // False when the sheet's part cannot be read.
  bool GetUsedRange(int sheet, int& firstRow, int& firstColumn, int& lastRow, int& lastColumn);
  // An empty text leaves the cell without a value.
  bool SetText(int sheet, int row, int column, const std::string& utf8);
  // The cell's value as text: strings, numbers as stored, booleans as "TRUE"/"FALSE".
  std::string GetText(int sheet, int row, int column);
  bool SetColumnWidth(int sheet, int firstColumn, int lastColumn, double width);
  bool ApplyFormat(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn,
                   const XlsxFormatChange& change);

  // "A" for 1, "Z" for 26, "AA" for 27 ...; and the reference "B3" read back (false if bad).
  static std::string ColumnName(int column);
  static bool ParseReference(const std::string& reference, int& row, int& column);

  struct Sheet;

private:
  struct Part {
    std::string name;
    std::string bytes;
    std::unique_ptr<pugi::xml_document> xml;  // parsed on first use
    bool dirty = false;  // written from xml rather than from bytes
  };
  Part* FindPart(const std::string& name);
  pugi::xml_document* Xml(const std::string& name);
  Sheet* Worksheet(int sheet);
  Sheet* WorksheetUpTo(int sheet, int row);
  bool LoadWholeSheet(Sheet& sheet);
  std::string SheetText(Sheet& sheet);
  bool LoadSharedStrings();
  int StyleFor(int oldStyle, const XlsxFormatChange& change);
  bool LoadStyles();

  std::vector<Part> m_parts;  // in package order
  std::string m_workbookPart;  // "xl/workbook.xml"
  std::vector<std::unique_ptr<Sheet>> m_sheets;
  int m_activeTab = 0;
  std::string m_sharedStringsPart;
  std::vector<std::string> m_sharedStrings;
  bool m_sharedLoaded = false;
  std::string m_stylesPart;
  struct Styles;
  std::unique_ptr<Styles> m_styles;
};
