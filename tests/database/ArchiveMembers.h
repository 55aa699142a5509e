// ZIP members read and written as a tool outside the program would, for tests that forge or
// damage patient archives.
#pragma once

#include "platform/base/File.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

using ArchiveMembers = std::vector<std::pair<std::string, std::vector<BYTE>>>;

// Every member in archive order; empty when the file does not open.
inline ArchiveMembers ReadArchiveMembers(const CString& path)
{
  ArchiveMembers members;
  unzFile zip = unzOpen64(MapPath(path).c_str());
  if (!zip) return members;
  for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    std::vector<BYTE> bytes((size_t)info.uncompressed_size);
    unzOpenCurrentFile(zip);
    unzReadCurrentFile(zip, bytes.data(), (unsigned)bytes.size());
    unzCloseCurrentFile(zip);
    members.emplace_back(name, std::move(bytes));
  }
  unzClose(zip);
  return members;
}

inline bool WriteArchiveMembers(const CString& path, const ArchiveMembers& members)
{
  zipFile zip = zipOpen(MapPath(path).c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : members) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK;
    if (ok && !bytes.empty()) ok = zipWriteInFileInZip(zip, bytes.data(), (unsigned)bytes.size()) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace korvane::test
