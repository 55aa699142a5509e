/*
 * Writes deflated members one after another into a new ZIP file. A failed step clears m_ok, after
 * which Add does nothing and Close reports false, so callers need to check only Close.
 */
#include "foundation/ZipFileWriter.h"

#include <minizip/zip.h>

#include <algorithm>

CZipFileWriter::CZipFileWriter(const std::string& localPath)
    : m_zip(zipOpen64(localPath.c_str(), APPEND_STATUS_CREATE))
{
  m_ok = m_zip != nullptr;
}

CZipFileWriter::~CZipFileWriter()
{
  if (m_zip) zipClose((zipFile)m_zip, nullptr);
}

void CZipFileWriter::Add(const std::string& name, const void* data, size_t size, const SYSTEMTIME* stamp)
{
  if (!m_ok) return;
  zip_fileinfo info{};
  if (stamp) {
    info.tmz_date.tm_year = stamp->wYear;
    // SYSTEMTIME counts months from 1, the zip date from 0: March is 3 there and 2 here.
    info.tmz_date.tm_mon = stamp->wMonth - 1;
    info.tmz_date.tm_mday = stamp->wDay;
    info.tmz_date.tm_hour = stamp->wHour;
    info.tmz_date.tm_min = stamp->wMinute;
    info.tmz_date.tm_sec = stamp->wSecond;
  }
  zipFile zip = (zipFile)m_zip;
  if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, size >= 0xFFFFFFFFu) != ZIP_OK) {
    m_ok = false;
    return;
  }
  // minizip takes at most an unsigned count a call.
  for (size_t at = 0; m_ok && at < size;) {
    // Pieces of at most 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5.
    const unsigned chunk = (unsigned)std::min<size_t>(size - at, 1u << 30);
    if (zipWriteInFileInZip(zip, (const char*)data + at, chunk) != ZIP_OK) m_ok = false;
    at += chunk;
  }
  if (zipCloseFileInZip(zip) != ZIP_OK) m_ok = false;
}

bool CZipFileWriter::Close()
{
  if (!m_zip) return false;
  if (zipClose((zipFile)m_zip, nullptr) != ZIP_OK) m_ok = false;
  // Cleared even after a failure, so the destructor does not close the handle again.
  m_zip = nullptr;
  return m_ok;
}
