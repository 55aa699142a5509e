// Helpers of the patient archives, shared with the tests.
#pragma once

#include "database/ModuleContract.h"
#include "platform/base/String.h"

#include <string>

// Why an archive import failed: the first check that refused the file or one of its members.
enum class ArchiveFault {
  None,
  NoDatabase,      // no database is open
  NotAnArchive,    // the file does not open as a ZIP archive
  MemberEntry,     // a member's directory entry cannot be read
  MemberName,      // a member of a known kind not named by a well-formed GUID
  MemberSize,      // a member empty, of another size than its kind, or larger than the file can hold
  MemberData,      // a member's bytes cannot be read or fail their CRC
  RecordId,        // a record whose own identity is not the one its name gives
  UnpackedSize,    // a packed record claiming an unpacked size it cannot have
  Digest,          // a packed record that does not unpack to its digest
  SaveRefused,     // every member sound, but the module refused to store one of them
  NoPatient,       // no patient record in the archive
  Orphan,          // an exam or calibration of no patient in the archive or the database
};

// What an archive import did: the fault, the kind of the member it concerns ("" when none
// is known) and the patient's decoded name when the patient record was read. After a refused
// save, partial tells that not everything stored could be taken back.
struct ArchiveImport {
  ArchiveFault fault = ArchiveFault::None;
  std::string member;
  CString patient;
  bool partial = false;
};

// The line the import's failure box gives the archive file: its name, why, and what was stored.
CString ArchiveImportFailureText(const CString& fileName, const ArchiveImport& outcome);

// Exactly the braced 38-character GUID form, hexadecimal digits of either case.
bool IsGuidText(const std::string& text);
// First name, last name (both decoded), the GUID text and ".zip", with the characters that no
// file name may hold replaced by "_".
CString GetPatientArchiveName(const PatientRecord& record);
