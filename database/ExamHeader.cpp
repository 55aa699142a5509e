/*
 * Resets an exam header and turns its numeric codes into the texts shown for them, with an empty
 * text for a code outside the known ones.
 */
#include "database/ExamHeader.h"

CExamHeader::CExamHeader()
{
  Clear();
}

void CExamHeader::Clear()
{
  examId = GUID_NULL;
  linkedExamId = GUID_NULL;
  patientId = GUID_NULL;
  calibrationId = GUID_NULL;
  clinicId = GUID_NULL;
  physicianId = GUID_NULL;
  operatorId = GUID_NULL;
  type = 0;
  mode = 0;
  year = month = day = hour = minute = second = 0;
  // A cleared header therefore reads as "OD", not as an empty eye.
  eye = 1;
  preop = 0;
  seriesNumber = 0;
  note.Empty();
  year2 = month2 = day2 = hour2 = minute2 = second2 = 0;
  fromDatabase = 0;
  resultText.Empty();
  // Distance, angle and offsets keep their old values, so test valid before using them.
  angleKappa.valid = 0;
  angleAlpha.valid = 0;
}

CString CExamHeader::GetEyeText() const
{
  if (IsOD()) return L"OD";
  if (IsOS()) return L"OS";
  return CString();
}

CString CExamHeader::GetTypeText() const
{
  switch (type) {
    case 1: return L"Wavefront";
    case 2: return L"Corneal Topography";
    default: return CString();
  }
}

CString CExamHeader::GetModeText() const
{
  switch (mode) {
    case 1: return L"Auto";
    case 2: return L"Manual";
    case 3: return L"Vessant64";
    case 4: return L"Vessant256";
    default: return CString();
  }
}

CString CExamHeader::GetPreopText() const
{
  switch (preop) {
    case 1: return L"Pre";
    case 2: return L"Post";
    default: return CString();
  }
}

CString CExamHeader::GetVersionText() const
{
  // Each part is four bits, 0 to 15: 0x06200000 gives "6.2.0".
  return FormatString(L"%u.%u.%u", (version >> 24) & 0xF, (version >> 20) & 0xF,
                      (version >> 16) & 0xF);
}
