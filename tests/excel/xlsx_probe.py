# Reads a workbook the way an outside program does (openpyxl) and prints what the tests check,
# one item a line:
#   S|index|name|active            a sheet
#   C|sheet|cell|value             a cell with a value (value with backslash escapes)
#   F|sheet|cell|bold|font|fill|horizontal|vertical|left|right|top|bottom
#                                  formatting of a cell of row 1, or of every cell with "all"
#   W|sheet|column|width           a column with a width
#   M|member|crc                   a member of the package
# Usage: xlsx_probe.py workbook.xlsx [all]
#        xlsx_probe.py --make-other workbook.xlsx      writes the two-sheet fixture
import sys
import zipfile


def rgb(color):
    from openpyxl.styles.colors import COLOR_INDEX
    if color is None:
        return ""
    if color.type == "indexed":
        index = color.indexed
        return COLOR_INDEX[index][2:] if index < len(COLOR_INDEX) else "?%d" % index
    if color.type == "rgb":
        return str(color.rgb)[-6:]
    return ""


def escape(value):
    text = str(value).replace("\\", "\\\\").replace("|", "\\x7c")
    return text.replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def make_other(path):
    from openpyxl import Workbook
    from openpyxl.styles import Font, PatternFill
    book = Workbook()
    first = book.active
    first.title = "Kept"
    first["A1"] = "keep me"
    first["B2"] = 42
    first["B2"].font = Font(italic=True)
    first.column_dimensions["C"].width = 33
    other = book.create_sheet("Other")
    for r in range(3, 8):
        for c in range(1, 4):
            other.cell(row=r, column=c, value="r%dc%d" % (r, c))
    other["A3"].font = Font(bold=True, color="FF00AA00")
    other["B4"].fill = PatternFill("solid", fgColor="FFFFFF00")
    other.column_dimensions.group("B", "D", hidden=False)
    other.column_dimensions["B"].width = 20
    book.active = 1
    book.save(path)


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    if sys.argv[1] == "--make-other":
        make_other(sys.argv[2])
        return
    import openpyxl
    path = sys.argv[1]
    every = len(sys.argv) > 2 and sys.argv[2] == "all"
    book = openpyxl.load_workbook(path)
    for i, sheet in enumerate(book.worksheets):
        print("S|%d|%s|%d" % (i, sheet.title, 1 if book.active == sheet else 0))
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    print("C|%s|%s|%s" % (sheet.title, cell.coordinate, escape(cell.value)))
                if cell.row == 1 or every:
                    b = cell.border
                    print("F|%s|%s|%d|%s|%s|%s|%s|%s|%s|%s|%s" % (
                        sheet.title, cell.coordinate, 1 if cell.font.b else 0, rgb(cell.font.color),
                        rgb(cell.fill.fgColor) if cell.fill.fill_type == "solid" else "",
                        cell.alignment.horizontal or "", cell.alignment.vertical or "",
                        b.left.style or "", b.right.style or "", b.top.style or "", b.bottom.style or ""))
        for key, dim in sorted(sheet.column_dimensions.items()):
            if dim.width:
                for c in range(dim.min or 0, (dim.max or 0) + 1):
                    print("W|%s|%s|%s" % (sheet.title, openpyxl.utils.get_column_letter(c), dim.width))
    with zipfile.ZipFile(path) as package:
        for info in package.infolist():
            print("M|%s|%08x" % (info.filename, info.CRC))


main()
