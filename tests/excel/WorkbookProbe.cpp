/*
 * Runs outside programs over a workbook and brings back what they saw as plain strings and maps
 * that a test can compare. A reader script run by the system's Python prints one record per line,
 * with fields split by bars; ReadWithOpenpyxl sorts those records into a WorkbookProbe by their
 * first letter, under keys such as "Report!B3". Cell and Row then look things up by the same keys.
 * The LibreOffice side converts a file inside a folder and reads the result back, with a lock file
 * shared by the processes on the machine.
 */
#include "tests/excel/WorkbookProbe.h"

#include "tests/common/DataRootFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace exceltest {

namespace {

// The Debian interpreter, where the system's openpyxl lives (a user's python3 may lack it).
const char kPython[] = "/usr/bin/python3";

// The reader script beside this file; its path is fixed at build time, since the tests run from
// their build folder.
std::string Script() { return KORVANE_XLSX_PROBE; }

// Empty fields are kept, so positions stay fixed: "C|S|A1|" gives four parts, the last one empty.
// An empty line gives one empty part, so the caller may read p[0] without a check.
std::vector<std::string> Split(const std::string& line)
{
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t bar = line.find('|', at);
    parts.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return parts;
}

// Turns \n, \t, \r and \xNN back into their characters: \x41 becomes A. Another escaped character
// stands for itself, so a doubled backslash gives one; a lone backslash at the end is kept.
std::string Unescape(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      if (c == 'n') out += '\n';
      else if (c == 't') out += '\t';
      else if (c == 'r') out += '\r';
      else if (c == 'x' && i + 2 < text.size()) {
        out += (char)std::stoi(text.substr(i + 1, 2), nullptr, 16);
        i += 2;
      } else out += c;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string WorkbookProbe::Cell(const std::string& sheet, const std::string& ref) const
{
  auto it = cells.find(sheet + "!" + ref);
  return it == cells.end() ? std::string() : it->second;
}

std::map<std::string, std::string> WorkbookProbe::Row(const std::string& sheet, int row) const
{
  std::map<std::string, std::string> out;
  const std::string prefix = sheet + "!";
  for (const auto& [key, value] : cells) {
    // The prefix ends in "!", so sheet "S" does not take the cells of "S2".
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string ref = key.substr(prefix.size());
    const size_t digits = ref.find_first_of("0123456789");
    // The digits are compared as one number, so row 1 does not take A10.
    if (digits != std::string::npos && std::stoi(ref.substr(digits)) == row) out[ref] = value;
  }
  return out;
}

WorkbookProbe ReadWithOpenpyxl(const std::string& localPath, bool allCells)
{
  WorkbookProbe probe;
  std::vector<std::string> args{kPython, Script(), localPath};
  if (allCells) args.push_back("all");
  const int rc = korvane::test::RunProgram(args, &probe.output, 300);
  probe.ok = rc == 0;
  std::istringstream lines(probe.output);
  std::string line;
  // Records are told apart by letter and exact field count; other lines, such as a Python error,
  // are passed over but stay in output.
  while (std::getline(lines, line)) {
    const std::vector<std::string> p = Split(line);
    if (p[0] == "S" && p.size() == 4) {
      probe.sheets.push_back(p[2]);
      if (p[3] == "1") probe.active = p[2];
    } else if (p[0] == "C" && p.size() == 4) {
      probe.cells[p[1] + "!" + p[2]] = Unescape(p[3]);
    } else if (p[0] == "F" && p.size() == 12) {
      probe.formats[p[1] + "!" + p[2]] = CellFormat{p[3] == "1", p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]};
    } else if (p[0] == "W" && p.size() == 4) {
      probe.widths[p[1] + "!" + p[2]] = std::stod(p[3]);
    } else if (p[0] == "M" && p.size() == 3) {
      probe.members[p[1]] = p[2];
    }
  }
  return probe;
}

bool MakeOpenpyxlFixture(const std::string& localPath)
{
  std::string output;
  return korvane::test::RunProgram({kPython, Script(), "--make-other", localPath}, &output, 120) == 0;
}

std::string LibreOfficeConvert(const std::string& localPath, const std::string& format, const std::string& folder)
{
  // A private profile, so the conversion neither needs nor touches a user's one. One
  // conversion at a time on the machine: office programs started together under load stall.
  const std::string profile = folder + "/profile";
  // A flock lasts while a descriptor of this open file exists. O_CLOEXEC keeps soffice from
  // inheriting it, so the close below frees the lock. If the file cannot be opened, the conversion
  // runs unlocked.
  const int lock = open("/tmp/korvane-test-libreoffice.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock >= 0) flock(lock, LOCK_EX);
  std::string output;
  const int rc = korvane::test::RunProgram({"soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                            "--convert-to", format, "--outdir", folder, localPath},
                                           &output, 600);
  if (lock >= 0) close(lock);
  if (rc != 0) return std::string();
  // Rebuilds the name of the converted file: "/a/new.xlsx" with format "csv" gives folder +
  // "/new.csv". What follows a colon in the format is a filter name and no part of the extension.
  std::string base = localPath.substr(localPath.rfind('/') + 1);
  base = base.substr(0, base.rfind('.'));
  const std::string extension = format.substr(0, format.find(':'));
  const std::string converted = folder + "/" + base + "." + extension;
  // An exit code of 0 is not taken as proof: the path is returned when the file can be opened.
  std::ifstream check(converted);
  return check ? converted : std::string();
}

std::string ConvertWithLibreOffice(const std::string& localPath, const std::string& format)
{
  const std::string folder = korvane::test::MakeTempFolder("korvane-lo-");
  const std::string converted = LibreOfficeConvert(localPath, format, folder);
  std::string text;
  if (!converted.empty()) {
    std::ifstream in(converted, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // The text is already in memory here; the folder goes even when the conversion failed.
  korvane::test::RemoveTree(folder);
  return text;
}

}  // namespace exceltest
