// Workbooks made to exhaust a reader: a package of one sheet whose parts are given as text with
// a run of filler that is compressed as it is written, so a part of hundreds of MB costs the
// writer neither the memory nor more than a few hundred kB of file.
#pragma once

#include <string>
#include <vector>

namespace exceltest {

struct HostileMember {
  std::string name;
  std::string head;  // text before the filler
  size_t filler = 0;  // bytes of ' ' after the head
  std::string tail;
};

// The package's directory parts (types, relationships, a workbook of one sheet "S" naming
// "xl/worksheets/sheet1.xml", shared strings and styles) followed by the members given; a given
// member of the same name takes the place of the standard one.
bool WriteHostileWorkbook(const std::string& localPath, const std::vector<HostileMember>& members);

}  // namespace exceltest
