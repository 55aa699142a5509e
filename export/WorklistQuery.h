// The modality worklist query of the patient import, and the date form it sends.
#pragma once

#include "database/DicomPatientRecord.h"
#include "platform/base/String.h"

// The callers' tables of worklist records hold this many.
constexpr int kWorklistTableSize = 1000;

// Asks the worklist server targetAE at host:port, as localAE (also the Scheduled Station AE
// Title), for its scheduled steps of the modality in the date range (as the date pickers show
// the dates), keeps the matches whose modality, names and patient ID pass the filters, drops
// repeated patients and fills table (kWorklistTableSize records) from index 0; count is set to 0
// before the matches are read and then holds the records filled, at most kWorklistTableSize.
// 1 when the query ran to the end; 0 after the failure box.
int QueryWorklist(DicomPatientRecord* table, CString modality, CString host, int port,
                  CString localAE, CString targetAE, CString patientID, CString firstName,
                  CString lastName, CString dateFrom, CString dateTo, int* count);

// A date as month, day and year (or day, month and year when the first part is above 12) between
// separators becomes YYYYMMDD; a date that starts with its year loses its separators. 1 when
// date holds separator (out is then the converted date, or date itself when its parts do not
// fit), 0 when it does not (out = date).
int ToDicomDate(const CString& date, CString* out, const CString& separator);
