// Files and folders under the program's Windows-style paths.
// "C:\Halden\Data" lives at <data root>/c/Halden/Data; an absolute POSIX path is taken as it is.
// The data root is $KORVANE_ROOT, else $XDG_DATA_HOME/korvane, else ~/.local/share/korvane,
// read at every call so that a test can point it elsewhere.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

std::string GetDataRoot();

// The local path of a program path: backslashes become slashes, doubled separators collapse,
// a drive letter "X:" becomes the folder "x" under the data root. A relative path stays relative.
// ".." in a drive path stops at the drive's folder, as it stops at a drive's root, so a
// program path never leads out of the data root.
std::string MapPath(const CString& path);

// The program path of a local path, the other way round: under a drive's folder of the data root
// it is "X:\\…" again, so that what the operator picked is stored as the program writes its own
// paths; anything else (outside the data root, relative) stays the local path as it is.
CString UnmapPath(const std::string& localPath);

BOOL PathFileExists(const CString& path);  // a file or a folder
BOOL FileExists(const CString& path);      // a regular file
BOOL FolderExists(const CString& path);

// One level, as on the original platform: fails when the parent is missing or the folder exists.
BOOL CreateDirectory(const CString& path);
// Every missing level; true when the folder exists afterwards.
BOOL CreateDirectoryTree(const CString& path);
BOOL RemoveDirectory(const CString& path);  // an empty folder
// A file; a read-only file is refused, as on the original platform.
BOOL DeleteFile(const CString& path);
// failIfExists as on the original platform: TRUE refuses to overwrite. A read-only target is
// refused; the copy keeps the source's read-only attribute and last-write time.
BOOL CopyFile(const CString& from, const CString& to, BOOL failIfExists);
// A folder with everything in it; the target folders are created as needed.
BOOL CopyFolder(const CString& from, const CString& to);
// Tests make a folder copy fail where permissions cannot (root ignores them): the check sees
// every CopyFolder before it starts and refuses it by returning false. Null: no check.
using FolderCopyCheck = bool (*)(const CString& from, const CString& to);
FolderCopyCheck SetFolderCopyCheck(FolderCopyCheck check);
// A folder and everything in it; TRUE when nothing of it is left (also when it never existed).
BOOL RemoveFolderTree(const CString& path);
// A file or a folder; fails when the target exists.
BOOL MoveFile(const CString& from, const CString& to);

// Whole-file reads and writes; a write replaces the file through a temporary in its folder so a
// failed write never leaves a half-written file.
BOOL ReadWholeFile(const CString& path, std::vector<BYTE>& bytes);
BOOL WriteWholeFile(const CString& path, const void* data, size_t size);
inline BOOL WriteWholeFile(const CString& path, const std::vector<BYTE>& bytes)
{
  return WriteWholeFile(path, bytes.data(), bytes.size());
}
// Removes the temporaries that whole-file writes of a killed process left in folder (a write
// that was still running in a live process keeps its own); the number removed.
int RemoveDeadWritersTemps(const CString& folder);

// -1 when the file is missing.
long long GetFileSize(const CString& path);
BOOL GetFileLastWriteTime(const CString& path, SYSTEMTIME& localTime);

// Read-only attribute = no write permission for anyone.
BOOL IsFileReadOnly(const CString& path);
BOOL SetFileReadOnly(const CString& path, BOOL readOnly);

// Names (not paths) of the files of a folder matching a wildcard pattern ("*.set", "*"), or of its
// sub-folders when folders is true. Matching ignores case, as on the original platform; the
// names come sorted the same way.
std::vector<CString> ListFolder(const CString& folder, const CString& pattern = L"*", bool folders = false);

// The folder the running program lives in (local path).
std::string GetProgramFolder();

// The same whole-file operations on local (already mapped) paths, for the platform's own stores.
// error (when given) receives errno of a failed read: ENOENT for a missing file.
BOOL ReadLocalFile(const std::string& localPath, std::vector<BYTE>& bytes, int* error = nullptr);
BOOL WriteLocalFile(const std::string& localPath, const void* data, size_t size);
BOOL CreateLocalDirectoryTree(const std::string& localPath);
