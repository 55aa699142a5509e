// The patient page's list rebuild, its date tests and the merge, for the main window and tests.
#pragma once

#include "database/DicomPatientRecord.h"
#include "database/Patient.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CMainWnd;
class CWnd;

// The registration-date range dialog: TRUE with both bounds (month/day/year) after OK.
using RegistrationFilterDialog = BOOL (*)(CWnd* parent, CString& from, CString& to);
// The registration-date dialog by default; tests answer in its place.
BOOL RunRegistrationFilterDialog(CWnd* parent, CString& from, CString& to);
extern RegistrationFilterDialog g_RegistrationFilterDialog;

// Bounds are month/day/year texts split at "/"; each part counts its leading digits only.
bool IsOnOrAfterDate(int year, int month, int day, const CString& bound);
bool IsOnOrBeforeDate(int year, int month, int day, const CString& bound);
int ComparePatientRows(LPARAM a, LPARAM b, LPARAM);
void SortPatientRows(CMainWnd& wnd);
// The rows from the patient table; reload false keeps the tables as last loaded by the list.
void RebuildPatientList(CMainWnd& wnd, bool reload = true);
void MergeSelectedPatients(CMainWnd& wnd);
// Whether the patient is still stored, read afresh: the list shows the table as last loaded,
// and another workstation may have deleted him since. When he is gone the operator is told and
// the patient page is shown with its list made anew; false then. A module that cannot tell
// leaves it to the saves.
bool IsPatientStillStored(CMainWnd& wnd, const GUID& id);
