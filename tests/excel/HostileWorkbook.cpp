/*
 * Builds a small xlsx package in which chosen parts can be inflated with a run of spaces. The
 * standard parts come first, the caller's members replace or join them by name, and the merged
 * list is then written one entry at a time as head, filler and tail. One ok flag runs through all
 * the steps, so the first failure stops the writing and decides the result.
 */
#include "tests/excel/HostileWorkbook.h"

#include <minizip/zip.h>

#include <algorithm>

namespace exceltest {
namespace {

const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::vector<HostileMember> StandardParts()
{
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  return {
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>", 0, ""},
      {"_rels/.rels",
       rels + "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
       0, ""},
      {"xl/workbook.xml",
       std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
           "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
       0, ""},
      {"xl/_rels/workbook.xml.rels",
       rels + "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
           "<Relationship Id=\"rId2\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>" +
           "<Relationship Id=\"rId3\" Type=\"" + kRel + "/styles\" Target=\"styles.xml\"/></Relationships>",
       0, ""},
      {"xl/worksheets/sheet1.xml",
       std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t>" +
           "</is></c></row></sheetData></worksheet>",
       0, ""},
      {"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMain + "\"><si><t>x</t></si></sst>", 0, ""},
      {"xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMain + "\"/>", 0, ""},
  };
}

bool WriteText(zipFile zip, const std::string& text)
{
  return text.empty() || zipWriteInFileInZip(zip, text.data(), (unsigned)text.size()) == ZIP_OK;
}

}  // namespace

bool WriteHostileWorkbook(const std::string& localPath, const std::vector<HostileMember>& members)
{
  std::vector<HostileMember> all = StandardParts();
  for (const HostileMember& m : members) {
    // Replacing in place keeps the part at its standard position. A name given twice by the caller
    // matches its own earlier entry, so the later one wins.
    auto same = std::find_if(all.begin(), all.end(), [&](const HostileMember& s) { return s.name == m.name; });
    if (same != all.end()) *same = m;
    else all.push_back(m);
  }
  zipFile zip = zipOpen64(localPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  const std::string filler(1 << 20, ' ');
  for (const HostileMember& m : all) {
    zip_fileinfo info{};
    // Zip64 sizes are asked for from 64 KiB below 4 GiB, which leaves the head and tail room under
    // the 32-bit limit.
    ok = zipOpenNewFileInZip64(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_BEST_COMPRESSION, m.filler > 0xFFFF0000u) == ZIP_OK &&
         WriteText(zip, m.head);
    // One block of 1 MiB serves every round, so 600 MiB takes 600 writes and no more memory than
    // one round.
    for (size_t left = m.filler; ok && left > 0;) {
      const size_t n = std::min(left, filler.size());
      ok = zipWriteInFileInZip(zip, filler.data(), (unsigned)n) == ZIP_OK;
      left -= n;
    }
    ok = ok && WriteText(zip, m.tail) && zipCloseFileInZip(zip) == ZIP_OK;
    if (!ok) break;
  }
  // zipClose comes first in the condition so that the handle is released even after a failed
  // entry.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace exceltest
