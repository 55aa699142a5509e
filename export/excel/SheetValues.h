// Column groups and value rules the spreadsheet sheets share.
#pragma once

#include "export/excel/ExcelExportFrame.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CExamHeader;
class CPatient;
class CZernikeSurface;

// One settings flag string: character k '1' chooses column group k.
class FlagText {
public:
  FlagText(const char* flags, int count) : m_flags(flags), m_count(count) {}
  bool operator()(int k) const { return k >= 0 && k < m_count && m_flags[k] == '1'; }

private:
  const char* m_flags;
  int m_count;
};

// Fills a row's cells left to right.
class SheetCursor {
public:
  explicit SheetCursor(std::vector<ExcelCell>& row) : m_row(row) {}
  // A column always written: the text when chosen, else empty.
  void Put(bool chosen, const CString& text);
  void Put(const CString& text) { Put(true, text); }
  // A column written only when chosen.
  void PutWhenChosen(bool chosen, const CString& text);
  // Leaves a column as it is (a header-only column).
  void Skip() { ++m_next; }
  int NextColumn() const { return m_next + 1; }

private:
  std::vector<ExcelCell>& m_row;
  int m_next = 0;
};

CString GuidText(const GUID& id);

// Columns 1 to 44 of every sheet: export time, patient, exam, clinic, physician, operator and
// the exam note. clinicFlag chooses the eight clinic columns.
void WriteIdentityColumns(SheetCursor& out, const FlagText& flag, const CExamHeader& header, const CPatient& patient,
                          int clinicFlag);
// The two halves of those columns: export time, patient GUID and patient (1 to 20), then the
// exam's 24 columns from its GUID to its note.
void WritePatientColumns(SheetCursor& out, const FlagText& flag, const CExamHeader& header, const CPatient& patient);
void WriteExamColumns(SheetCursor& out, const FlagText& flag, const CExamHeader& header, int clinicFlag);

// Sph, Cyl, Axis and VD of the surface's refraction when shown; eighth rounds sphere and
// cylinder to 1/8 D first.
void WriteRefraction(SheetCursor& out, bool shown, bool eighth, const CZernikeSurface& surface);
// A zone column (written only when chosen) and the 45 coefficients, shown when chosen and shown.
void WriteZernike(SheetCursor& out, bool chosen, bool shown, const CString& zoneText, const CZernikeSurface& surface);

// The headers of columns 1 to 44, with the widths the sheets share.
void AppendIdentityHeaders(std::vector<ExcelColumn>& columns);
// Header columns: "<prefix> Zone" when withZone, then Sph, Cyl, Axis, VD.
void AppendRefractionHeaders(std::vector<ExcelColumn>& columns, const wchar_t* prefix, bool withZone);
// "<prefix> Zone" (header colour zoneColor) and "<prefix> C0" ... "<prefix> C44".
void AppendZernikeHeaders(std::vector<ExcelColumn>& columns, const wchar_t* prefix, int zoneColor);
