// The record, names and file layout of the export that hands a planned topography exam to the
// surgery system: a packed record, the colour eye picture and the infrared one, in a folder per
// patient and data type under the working directory, optionally packed into one zip archive.
#pragma once

#include "exam/RecordFiles.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CCTExam;
class CPatient;

constexpr int PVS_EXAM_COPY_SIZE = 623120;

#pragma pack(push, 1)

// Texts are NUL-padded system code page; the reader lays the record out with natural alignment,
// hence the explicit padding.
struct PvsRecord {
  GUID patientId;
  char groupName[51];
  char customId[51];
  char lastName[51];
  char firstName[51];
  char middleName[51];
  uint8_t padding1;
  int32_t birthYear;
  int32_t birthMonth;
  int32_t birthDay;
  int32_t sex;
  char address1[51];
  char address2[51];
  char city[51];
  char state[51];
  char zip[21];
  char country[51];
  char homePhone[21];
  char workPhone[21];
  char email[51];
  char note[101];
  uint8_t padding2[2];
  int32_t registrationYear;  // the five are 0 for a year outside 1..3009
  int32_t registrationMonth;
  int32_t registrationDay;
  int32_t registrationHour;
  int32_t registrationMinute;
  char imagePath[300];  // the exported colour picture
  int32_t reserved;
  int32_t exportYear;
  int32_t exportMonth;
  int32_t exportDay;
  int32_t exportHour;
  int32_t exportMinute;
  uint8_t examCopy[PVS_EXAM_COPY_SIZE];  // the exam's fixed record, zero-padded
};

#pragma pack(pop)

static_assert(sizeof(PvsRecord) == PVS_RECORD_SIZE);
static_assert(offsetof(PvsRecord, patientId) == 0 && offsetof(PvsRecord, groupName) == 16);
static_assert(offsetof(PvsRecord, customId) == 67 && offsetof(PvsRecord, lastName) == 118);
static_assert(offsetof(PvsRecord, firstName) == 169 && offsetof(PvsRecord, middleName) == 220);
static_assert(offsetof(PvsRecord, padding1) == 271 && offsetof(PvsRecord, birthYear) == 272);
static_assert(offsetof(PvsRecord, birthMonth) == 276 && offsetof(PvsRecord, birthDay) == 280);
static_assert(offsetof(PvsRecord, sex) == 284 && offsetof(PvsRecord, address1) == 288);
static_assert(offsetof(PvsRecord, address2) == 339 && offsetof(PvsRecord, city) == 390);
static_assert(offsetof(PvsRecord, state) == 441 && offsetof(PvsRecord, zip) == 492);
static_assert(offsetof(PvsRecord, country) == 513 && offsetof(PvsRecord, homePhone) == 564);
static_assert(offsetof(PvsRecord, workPhone) == 585 && offsetof(PvsRecord, email) == 606);
static_assert(offsetof(PvsRecord, note) == 657 && offsetof(PvsRecord, padding2) == 758);
static_assert(offsetof(PvsRecord, registrationYear) == 760 && offsetof(PvsRecord, registrationMonth) == 764);
static_assert(offsetof(PvsRecord, registrationDay) == 768 && offsetof(PvsRecord, registrationHour) == 772);
static_assert(offsetof(PvsRecord, registrationMinute) == 776 && offsetof(PvsRecord, imagePath) == 780);
static_assert(offsetof(PvsRecord, reserved) == 1080 && offsetof(PvsRecord, exportYear) == 1084);
static_assert(offsetof(PvsRecord, exportMonth) == 1088 && offsetof(PvsRecord, exportDay) == 1092);
static_assert(offsetof(PvsRecord, exportHour) == 1096 && offsetof(PvsRecord, exportMinute) == 1100);
static_assert(offsetof(PvsRecord, examCopy) == 1104);

// A zeroed record holding the patient (none: every patient field zero) and the group's name.
std::unique_ptr<PvsRecord> NewPvsRecord(const CPatient* patient, const CString& groupName);

// "MM-DD-YYYY hh-mm" of the export time, which also goes into the record.
CString PvsTimeStamp(const SYSTEMTIME& time);
void SetPvsExportTime(PvsRecord& record, const SYSTEMTIME& time);

// last name + "." + first name + " - " + the patient's GUID text, from the record's fields; the
// folder form replaces the characters a path cannot hold, the archive's form also the comma.
CString PvsPatientFolderName(const PvsRecord& record);
CString PvsZipName(const PvsRecord& record);

// The exam, marked pre-operative (1) or post-operative (0), without its colour picture's
// linear ruler, as the record's exam copy.
void SetPvsExamCopy(PvsRecord& record, const CCTExam& exam, int preOpData);

// A file's member name in the archive: its path below the patient folder, "\" as "_pvs_".
std::string PvsMemberName(const CString& patientFolder, const CString& path);
