// Appending one row to a large workbook and saving it, through the workbook objects, against
// openpyxl loading, appending and saving the same file in the same run.
// Usage: xlsx_append_bench [rows] (5000 by default).
#include "platform/excel/Excel.h"
#include "platform/excel/XlsxBook.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The Python script in main builds its row from range(1, 260), which is also 259 values, so both
// numbers must change together or the two sides append rows of different width.
constexpr int kColumns = 259;

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Each step runs only if the one before returned EXCEL_OK, and the cell loop stops at the first
// failure. The new row goes at first + count, just past the used range: a sheet that starts at row
// 1 with 5000 rows gets row 5001. Quit is called after a failure too.
bool AppendWithObjects(const std::string& path)
{
  CExcelApplication app;
  CExcelWorkbooks books;
  CExcelWorkbook book;
  CExcelWorksheet sheet;
  CExcelRange used, rows, cells;
  int first = 0, count = 0;
  bool ok = app.CreateDispatch(L"Excel.Application") == EXCEL_OK && app.GetWorkbooks(books) == EXCEL_OK &&
            books.Open(CString(path.c_str()), book) == EXCEL_OK && book.GetActiveSheet(sheet) == EXCEL_OK &&
            sheet.GetUsedRange(used) == EXCEL_OK && used.GetRow(first) == EXCEL_OK &&
            used.GetRows(rows) == EXCEL_OK && rows.GetCount(count) == EXCEL_OK && sheet.GetCells(cells) == EXCEL_OK;
  for (int c = 1; ok && c <= kColumns; ++c) ok = cells.SetItem(first + count, c, FormatString(L"new %i", c)) == EXCEL_OK;
  ok = ok && book.Save() == EXCEL_OK;
  app.Quit();
  return ok;
}

}  // namespace

int main(int argc, char** argv)
{
  const int rowCount = argc > 1 ? std::atoi(argv[1]) : 5000;
  const std::string folder = (std::filesystem::temp_directory_path() / "korvane-xlsx-bench").string();
  std::filesystem::create_directories(folder);
  const std::string ours = folder + "/ours.xlsx", theirs = folder + "/theirs.xlsx";

  {
    // The book lives only in this block, so it is gone before either timing starts.
    CXlsxBook book;
    book.CreateNew("WF Exam Report");
    for (int r = 1; r <= rowCount; ++r)
      for (int c = 1; c <= kColumns; ++c) book.SetText(0, r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    if (!book.Save(ours)) {
      std::fprintf(stderr, "cannot write %s\n", ours.c_str());
      return 1;
    }
  }
  // Both sides start from the same bytes. Overwriting is needed because a run that returns early
  // leaves its folder behind.
  std::filesystem::copy_file(ours, theirs, std::filesystem::copy_options::overwrite_existing);

  auto start = std::chrono::steady_clock::now();
  if (!AppendWithObjects(ours)) {
    std::fprintf(stderr, "append through the workbook objects failed\n");
    return 1;
  }
  const double oursSeconds = Seconds(start);

  // The shell command wraps this script in double quotes, so the script itself may use only single
  // quotes.
  const std::string script =
      "import openpyxl,sys\n"
      "b=openpyxl.load_workbook(sys.argv[1])\n"
      "s=b.active\n"
      "s.append(['new %d' % c for c in range(1, 260)])\n"
      "b.save(sys.argv[1])\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + theirs + "'";
  // This time also covers starting the interpreter and importing openpyxl.
  start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "openpyxl failed\n");
    return 1;
  }
  const double theirSeconds = Seconds(start);

  std::printf("rows %d x %d columns\n", rowCount, kColumns);
  std::printf("workbook objects: %.3f s\n", oursSeconds);
  std::printf("openpyxl:         %.3f s\n", theirSeconds);
  // A goal of 0.05 means one twentieth: 0.2 s here against 4 s for openpyxl just meets it.
  std::printf("ratio:            %.4f (goal <= 0.05)\n", oursSeconds / theirSeconds);
  std::filesystem::remove_all(folder);
  return 0;
}
