// A ZIP file written member by member that remembers whether every step of the writer succeeded.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <string>

class CZipFileWriter {
public:
  // localPath is a path of the operating system (already mapped).
  explicit CZipFileWriter(const std::string& localPath);
  ~CZipFileWriter();
  CZipFileWriter(const CZipFileWriter&) = delete;
  CZipFileWriter& operator=(const CZipFileWriter&) = delete;

  bool Opened() const { return m_zip != nullptr; }
  // A member deflated; stamp, when given, becomes its date and time.
  void Add(const std::string& name, const void* data, size_t size, const SYSTEMTIME* stamp = nullptr);
  // True when every member and the central directory were written.
  bool Close();

private:
  void* m_zip = nullptr;
  bool m_ok = false;
};
