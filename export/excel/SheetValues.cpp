/*
 * Turns an exam and its patient into the cells that open a spreadsheet row, and supplies the
 * refraction and Zernike blocks used further along it. The writers push cells through a
 * SheetCursor that moves one column per call, so a value's column follows from call order alone.
 * The header builders append titles in the same order, and nothing ties the two together: a cell
 * added, dropped or moved in a writer needs the same change in its header function. A flag that is
 * off blanks a cell or leaves it unwritten but does not shift the cells after it.
 */
#include "export/excel/SheetValues.h"

#include "database/Database.h"
#include "device/Hardware.h"
#include "exam/Refraction.h"
#include "exam/ZernikeSurface.h"
#include "foundation/GuidText.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"
#include "settings/Settings.h"

// An unchosen column is still marked for writing and goes out as an empty text. at() throws
// std::out_of_range when the writers make more calls than the row has cells.
void SheetCursor::Put(bool chosen, const CString& text)
{
  ExcelCell& cell = m_row.at(m_next++);
  cell.text = chosen ? text : CString();
  cell.write = true;
}

// With the group off, write is false, where Put would send an empty text. The cursor advances
// either way, so later columns keep their place.
void SheetCursor::PutWhenChosen(bool chosen, const CString& text)
{
  ExcelCell& cell = m_row.at(m_next++);
  cell.text = chosen ? text : CString();
  cell.write = chosen;
}

CString GuidText(const GUID& id)
{
  CString text;
  GuidToString(id, text);
  return text;
}

// The halves must run in this order to match AppendIdentityHeaders. They are separate functions
// because a sheet may set a column between them or write the exam half twice.
void WriteIdentityColumns(SheetCursor& out, const FlagText& flag, const CExamHeader& h, const CPatient& p,
                          int clinicFlag)
{
  WritePatientColumns(out, flag, h, p);
  WriteExamColumns(out, flag, h, clinicFlag);
}

// Texts go out as the letters themselves: a reader of the workbook has no use for the stored form.
void WritePatientColumns(SheetCursor& out, const FlagText& flag, const CExamHeader& h, const CPatient& p)
{
  SYSTEMTIME now;
  GetLocalTime(&now);
  out.Put(FormatString(L"%02i-%02i-%04i %02i:%02i", now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute));
  // Like the export time, this GUID takes no flag, so the row names its patient whatever columns
  // are chosen.
  out.Put(GuidText(h.patientId));
  out.Put(flag(0), p.customId);
  out.Put(flag(1), DecodeNonLatinName(p.firstName));
  out.Put(flag(2), DecodeNonLatinName(p.middleName));
  out.Put(flag(3), DecodeNonLatinName(p.lastName));
  out.Put(flag(4), FormatString(L"%02i-%02i-%04i", p.birthMonth, p.birthDay, p.birthYear));
  out.Put(flag(5), p.sex == 1 ? L"M" : L"F");
  const CString* address[] = {&p.address.address1, &p.address.address2, &p.address.city,
                              &p.address.state, &p.address.zip, &p.address.country};
  // The six address parts use flags 6 to 11, in the order of the array above.
  for (int i = 0; i < 6; ++i) out.Put(flag(6 + i), DecodeNonLatinName(*address[i]));
  out.Put(flag(12), p.workPhone);
  out.Put(flag(13), p.homePhone);
  out.Put(flag(14), p.email);
  out.Put(flag(15), DecodeNonLatinName(p.note));
  // The GUID comes from the patient record and is written even when no such group is found; the
  // name below also needs the group record.
  out.Put(flag(16), GuidText(p.groupId));
  const CGroup* group = theDatabase.FindGroup(p.groupId);
  out.Put(flag(17) && group, group ? DecodeNonLatinName(group->name) : CString());
}

void WriteExamColumns(SheetCursor& out, const FlagText& flag, const CExamHeader& h, int clinicFlag)
{
  out.Put(GuidText(h.examId));
  // The calibration is the one the hardware object holds at export time; it is not read from the
  // exam header.
  out.Put(flag(18), GuidText(theHardware.m_calibration.id));
  out.Put(h.GetTypeText());
  out.Put(flag(19), h.GetModeText());
  out.Put(flag(20), FormatString(L"%02i-%02i-%04i", h.month, h.day, h.year));
  out.Put(flag(21), FormatString(L"%02i:%02i:%02i", h.hour, h.minute, h.second));
  out.Put(flag(22), h.GetEyeText());
  out.Put(flag(23), h.GetPreopText());
  out.Put(flag(24), h.GetVersionText());

  const CClinic* clinic = theDatabase.FindClinic(h.clinicId);
  // One flag governs all eight clinic cells, and they also stay empty when the clinic record is
  // not found, the GUID included.
  const bool showClinic = flag(clinicFlag) && clinic;
  out.Put(showClinic, GuidText(h.clinicId));
  out.Put(showClinic, clinic ? DecodeNonLatinName(clinic->name) : CString());
  // Put's arguments are evaluated before it looks at chosen, so the address loop needs a real
  // object to read even without a clinic. The same holds for the null tests inside the physician
  // and operator texts.
  const CAddress none;
  const CAddress& a = clinic ? clinic->address : none;
  for (const CString* text : {&a.address1, &a.address2, &a.city, &a.state, &a.zip, &a.country})
    out.Put(showClinic, DecodeNonLatinName(*text));

  const CPhysician* physician = theDatabase.FindPhysician(h.physicianId);
  out.Put(flag(25) && physician, GuidText(h.physicianId));
  out.Put(flag(26) && physician, physician ? DecodeNonLatinName(physician->firstName) : CString());
  out.Put(flag(27) && physician, physician ? DecodeNonLatinName(physician->lastName) : CString());
  const COperator* op = theDatabase.FindOperator(h.operatorId);
  out.Put(flag(28) && op, GuidText(h.operatorId));
  out.Put(flag(29) && op, op ? DecodeNonLatinName(op->firstName) : CString());
  out.Put(flag(30) && op, op ? DecodeNonLatinName(op->lastName) : CString());
  out.Put(flag(31), DecodeNonLatinName(h.note));
}

// Writes four cells in any case. When shown is false the surface is not converted; the zeros are
// formatted but Put replaces them with empty texts.
void WriteRefraction(SheetCursor& out, bool shown, bool eighth, const CZernikeSurface& surface)
{
  double equivalent = 0.0, sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  if (shown) {
    ZernikeToRefraction(g_Settings.vertexDistance, surface, g_Settings.plusCylinder, equivalent, sphere, cylinder, axis);
    if (eighth) {
      sphere = RoundToEighth(sphere);
      cylinder = RoundToEighth(cylinder);
    }
  }
  out.Put(shown, FormatString(L"%.2f", sphere));
  out.Put(shown, FormatString(L"%.2f", cylinder));
  out.Put(shown, FormatString(L"%i", axis));
  // Whole millimetres, cut toward zero.
  out.Put(shown, FormatString(L"%i", g_Settings.vertexDistance / 1000));
}

// Fills 46 cells. A zone that is chosen but not shown keeps its zone text and gets 45 empty
// coefficient cells, which tells it apart from a group that was not chosen.
void WriteZernike(SheetCursor& out, bool chosen, bool shown, const CString& zoneText, const CZernikeSurface& surface)
{
  out.PutWhenChosen(chosen, zoneText);
  for (int i = 0; i < ZERNIKE_TERMS; ++i)
    out.Put(chosen && shown, chosen && shown ? FormatString(L"%6.10f", surface.GetCoefficient(i)) : CString());
}

// WriteRefraction does not write a zone cell, so a sheet that asks for withZone must put that cell
// itself just before calling it.
void AppendRefractionHeaders(std::vector<ExcelColumn>& columns, const wchar_t* prefix, bool withZone)
{
  const CString p = prefix;
  if (withZone) columns.push_back(ExcelColumn{p + L" Zone"});
  for (const wchar_t* part : {L" Sph", L" Cyl", L" Axis", L" VD"}) columns.push_back(ExcelColumn{p + part});
}

void AppendZernikeHeaders(std::vector<ExcelColumn>& columns, const wchar_t* prefix, int zoneColor)
{
  const CString p = prefix;
  columns.push_back(ExcelColumn{p + L" Zone", 12, zoneColor});
  for (int i = 0; i < ZERNIKE_TERMS; ++i) columns.push_back(ExcelColumn{FormatString(L"%s C%i", prefix, i)});
}

// The order is that of the Put calls in the two writers. The first 20 entries belong to the
// patient half and the other 24 to the exam half; WFCTExamSheet.cpp cuts the list at that point.
void AppendIdentityHeaders(std::vector<ExcelColumn>& columns)
{
  static const std::pair<const wchar_t*, int> kHeaders[] = {
      {L"Export Time", 16}, {L"Patient Unique ID", 40}, {L"ID", 12}, {L"First Name", 12},
      {L"Middle Name", 12}, {L"Last Name", 12}, {L"DOB", 12}, {L"Gender", 12}, {L"Add Line1", 12},
      {L"Add Line2", 12}, {L"City", 12}, {L"State", 12}, {L"Zip", 12}, {L"Country", 12},
      {L"Work Phone", 12}, {L"Home Phone", 12}, {L"Email", 12}, {L"Note", 40}, {L"Group GUID", 40},
      {L"Group Name", 12}, {L"Exam Unique ID", 40}, {L"Calibration Unique ID", 40}, {L"Exam Type", 20},
      {L"Mode", 12}, {L"Exam Date", 12}, {L"Exam Time", 12}, {L"Eye", 12}, {L"Pre/Post", 12}, {L"SW", 12},
      {L"Clinic Unique ID", 40}, {L"Clinic Name", 12}, {L"Clinic Add1", 12}, {L"Clinic Add2", 12},
      {L"Clinic City", 16}, {L"Clinic State", 16}, {L"Clinic Zip", 16}, {L"Clinic Country", 16},
      {L"Physician ID", 40}, {L"Physician First Name", 20}, {L"Physician Last Name", 20},
      {L"Operator ID", 40}, {L"Operator First Name", 20}, {L"Operator Last Name", 20}, {L"Exam Note", 16}};
  for (const auto& [header, width] : kHeaders) columns.push_back(ExcelColumn{header, width});
}
