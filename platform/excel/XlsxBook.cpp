/*
 * Reads an .xlsx package into memory as named parts, changes cells, column widths and formats in
 * it, and writes the package back. Load or CreateNew fills the parts and the sheet list. A part
 * stays raw bytes until Xml builds its document; whoever changes the document must mark the part
 * dirty, because Save writes documents of dirty parts and the original bytes of the rest.
 * Worksheet keeps a sheet's rows as text until WorksheetUpTo finds that a row inside them is
 * needed. Formats pass through LoadStyles and StyleFor, which map a cell's old style number to a
 * new one.
 */
#include "platform/excel/XlsxBook.h"

#include "foundation/ZipFileWriter.h"

#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <set>

namespace {

// What a workbook of this program can be. Its largest sheet part, 5,000 rows of the widest
// record sheet with every column chosen, inflates to about 200 MB; the caps leave a generous
// margin over that.
constexpr size_t kMaxPartSize = size_t(512) << 20;
// The sum of all members' inflated sizes: 1 GiB, so two parts at the single-part cap of 512 MiB
// just fit.
constexpr size_t kMaxPackageSize = size_t(1) << 30;
constexpr size_t kMaxMembers = 4096;
// Shared strings and styles are built whole as documents, which costs many times their text;
// this program writes neither beyond a few kB, other programs a few MB.
constexpr size_t kMaxSharedStringsSize = size_t(32) << 20;
constexpr size_t kMaxStylesSize = size_t(8) << 20;
// The same holds for the package's directory parts: types, relationships and the workbook.
constexpr size_t kMaxDirectoryPartSize = size_t(8) << 20;
// The row limit of the .xlsx format. ParseReference checks it after each digit, so the number
// cannot overflow an int however many digits follow.
constexpr int kMaxRow = 1048576;
// The last column is XFD: X=24, F=6, D=4 gives 24*676 + 6*26 + 4 = 16384.
constexpr int kMaxColumn = 16384;

const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The declaration is kept as a node because Serialize prints just what is in the tree and would
// otherwise drop it. Whitespace is kept where it is an element's only content, so a cell text of
// one blank survives while indentation between elements goes. Comments and processing instructions
// are not kept, which leaves the rows marker the only instruction in a sheet's document.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Names are compared without their namespace prefix: producers differ in the prefixes they use.
bool Is(const pugi::xml_node& node, const char* local)
{
  // Text nodes have no element name, so the loops over siblings can pass any node here and skip
  // what is not an element.
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& parent, const char* local)
{
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (Is(n, local)) return n;
  return pugi::xml_node();
}

// Counts from 0 and among matching children only: the index goes down just when the name matched,
// so other elements in between do not shift the result. Too high or negative an index gives an
// empty node.
pugi::xml_node NthChild(const pugi::xml_node& parent, const char* local, int index)
{
  if (index < 0) return pugi::xml_node();
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (Is(n, local) && index-- == 0) return n;
  return pugi::xml_node();
}

int CountChildren(const pugi::xml_node& parent, const char* local)
{
  int count = 0;
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (Is(n, local)) ++count;
  return count;
}

// The element name of a new child, with the parent's prefix.
std::string Qualified(const pugi::xml_node& parent, const char* local)
{
  // Under a parent "x:sheetData" the name "row" becomes "x:row". Without the prefix the new
  // element would fall outside the spreadsheet namespace in files that declare it with one.
  const char* name = parent.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string(name, colon + 1) + local : std::string(local);
}

pugi::xml_node Append(pugi::xml_node parent, const char* local)
{
  return parent.append_child(Qualified(parent, local).c_str());
}

// An empty "before" means the end of the parent, so callers can pass on the result of a search
// that found nothing.
pugi::xml_node InsertBefore(pugi::xml_node parent, const char* local, const pugi::xml_node& before)
{
  return before ? parent.insert_child_before(Qualified(parent, local).c_str(), before) : Append(parent, local);
}

// The first child named by one of the names, in the schema's order after the new element.
pugi::xml_node FirstOf(const pugi::xml_node& parent, std::initializer_list<const char*> names)
{
  // The order of the result is the document's, not that of the names: the outer loop runs over the
  // children, so the earliest child matching any of the names wins.
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    for (const char* local : names)
      if (Is(n, local)) return n;
  return pugi::xml_node();
}

// The attribute "id" of the relationships namespace, whatever its prefix.
pugi::xml_attribute RelationId(const pugi::xml_node& node)
{
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    // A colon is required, so "r:id" matches while the sheet element's own "sheetId" does not.
    const char* colon = std::strchr(a.name(), ':');
    if (colon && std::strcmp(colon + 1, "id") == 0) return a;
  }
  return pugi::xml_attribute();
}

bool EndsWith(const std::string& text, const char* tail)
{
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A relationship target resolved against the folder of its source part.
std::string ResolveTarget(const std::string& sourcePart, const std::string& target)
{
  // A target with a leading slash counts from the package root, and part names are stored without
  // that slash.
  if (!target.empty() && target[0] == '/') return target.substr(1);
  // Without a slash in the source part, rfind gives npos and npos + 1 wraps to 0, so the folder is
  // empty. For "xl/workbook.xml" it is "xl/", and the target "worksheets/sheet1.xml" becomes
  // "xl/worksheets/sheet1.xml".
  std::string folder = sourcePart.substr(0, sourcePart.rfind('/') + 1);
  std::string path = folder + target;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string piece = path.substr(at, slash - at);
    if (piece == "..") {
      // Steps above the package root are dropped, so "../../a.xml" from "xl/workbook.xml" ends as
      // "a.xml".
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// The package convention for where a part's relationships stand: "xl/workbook.xml" has them in
// "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(const std::string& part)
{
  const size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append((const char*)data, size); }
};

// The node as UTF-8 without added indentation or line breaks. The result is both what Save writes
// for a changed part and the key by which the style lists recognise equal entries, so the output
// must depend on nothing but the node's content.
std::string Serialize(const pugi::xml_node& node)
{
  StringWriter writer;
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.text;
}

// Inflates the archive's current member into sink and gives its size; false when it is damaged
// or grows past limit, in which case inflating stops there. The sink is reserved to the limit
// by the caller, so it never grows either.
bool InflateMember(unzFile zip, size_t limit, std::string* sink, size_t& size)
{
  size = 0;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  char buffer[65536];
  int n;
  bool ok = true;
  while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
    // size never exceeds limit, so the subtraction cannot wrap. With a limit of 100,000, a first
    // block of 65,536 leaves 34,464, and a second block larger than that fails before it is
    // appended.
    if ((size_t)n > limit - size) {
      ok = false;
      break;
    }
    if (sink) sink->append(buffer, (size_t)n);
    size += (size_t)n;
  }
  if (n < 0) ok = false;
  // Closing checks the member's CRC.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  return ok;
}

// Goes over the archive twice: first adding up the claimed sizes, then inflating each member into
// a name and its bytes. On failure members may hold those read so far, so the caller must go by
// the result.
bool ReadPackage(const std::string& localPath, std::vector<std::pair<std::string, std::string>>& members)
{
  unzFile zip = unzOpen64(localPath.c_str());
  if (!zip) return false;
  // The sizes the members claim are taken only as limits: a package claiming more than the caps
  // is refused before anything is inflated, and a member that inflates past its claim is
  // damaged, so inflating stops there.
  bool ok = true;
  uint64_t claimed = 0;
  size_t count = 0;
  int more = unzGoToFirstFile(zip);
  for (; ok && more == UNZ_OK; more = unzGoToNextFile(zip)) {
    // Each member is held to the part cap before its size is added, so with at most 4096 members
    // the sum stays far from the 64-bit range.
    unz_file_info64 info{};
    ok = ++count <= kMaxMembers && unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
         info.uncompressed_size <= kMaxPartSize && (claimed += info.uncompressed_size) <= kMaxPackageSize;
  }
  // Any other end of the walk means that the archive's directory could not be read through.
  if (more != UNZ_END_OF_LIST_OF_FILE) ok = false;
  size_t total = 0;
  more = ok ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE;
  for (; ok && more == UNZ_OK; more = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info{};
    if (members.size() >= kMaxMembers ||
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > std::min<uint64_t>(kMaxPartSize, kMaxPackageSize - total)) {
      ok = false;
      break;
    }
    const size_t claim = (size_t)info.uncompressed_size;
    std::string bytes;
    bytes.reserve(claim);
    size_t size = 0;
    // Inflating already stops above the claim; the comparison also refuses a member that ends
    // short of it.
    if (!InflateMember(zip, claim, &bytes, size) || size != claim) {
      ok = false;
      break;
    }
    total += size;
    // minizip writes no terminator when the name fills the buffer, so the length is bounded by the
    // buffer's size instead of searched for past its end.
    members.emplace_back(std::string(name, strnlen(name, sizeof name)), std::move(bytes));
  }
  if (more != UNZ_END_OF_LIST_OF_FILE) ok = false;
  unzClose(zip);
  return ok;
}

// Text of a cell's inline or shared string item: its plain text or its runs' texts.
std::string ItemText(const pugi::xml_node& item)
{
  // A plain text child wins over runs. Only elements named "r" are joined otherwise, so phonetic
  // hints beside the runs do not get into the text.
  pugi::xml_node t = Child(item, "t");
  if (t) return t.text().get();
  std::string text;
  for (pugi::xml_node r = item.first_child(); r; r = r.next_sibling())
    if (Is(r, "r")) text += Child(r, "t").text().get();
  return text;
}

// Characters XML cannot carry are written in the workbook format's own escape.
std::string CellXmlText(const std::string& utf8)
{
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    // XML 1.0 allows just tab, line feed and carriage return below 0x20. Byte 0x01 becomes
    // "_x0001_". The bytes of multi-byte UTF-8 characters are 0x80 and up and pass through
    // unchanged.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      char escape[16];
      std::snprintf(escape, sizeof escape, "_x%04X_", c);
      out += escape;
    } else {
      out += (char)c;
    }
  }
  return out;
}

int IntAttribute(const pugi::xml_node& node, const char* name, int otherwise)
{
  pugi::xml_attribute a = node.attribute(name);
  return a ? a.as_int(otherwise) : otherwise;
}

// The automation's border codes as the file's edge style, and back.
std::string EdgeStyle(int lineStyle, int weight)
{
  // An empty result stands for no line, and SetEdge then strips the edge bare. Line styles and
  // weights are separate number ranges that overlap: 4 as a line style gives a dash-dot line, 4 as
  // a weight a thick one.
  if (lineStyle == -4142) return "";
  if (lineStyle == -4115) return weight == -4138 || weight == 4 ? "mediumDashed" : "dashed";
  if (lineStyle == -4118) return "dotted";
  if (lineStyle == -4119) return "double";
  if (lineStyle == 4) return weight == -4138 || weight == 4 ? "mediumDashDot" : "dashDot";
  // What is left is treated as a continuous line, which takes its look from the weight alone:
  // style 1 with weight -4138 gives "medium", and a weight not listed gives "thin".
  switch (weight) {
  case 1: return "hair";
  case -4138: return "medium";
  case 4: return "thick";
  default: return "thin";
  }
}

void SplitEdgeStyle(const std::string& style, int& lineStyle, int& weight)
{
  // A continuous thin line is the starting point, and each branch changes just what differs:
  // "mediumDashed" gives -4115 and -4138, which EdgeStyle turns back into "mediumDashed". A style
  // that no branch names keeps these defaults.
  lineStyle = 1;
  weight = 2;
  if (style.empty() || style == "none") lineStyle = -4142;
  else if (style == "hair") weight = 1;
  else if (style == "medium") weight = -4138;
  else if (style == "thick") weight = 4;
  else if (style == "dashed") lineStyle = -4115;
  else if (style == "mediumDashed") lineStyle = -4115, weight = -4138;
  else if (style == "dotted") lineStyle = -4118;
  else if (style == "double") lineStyle = -4119, weight = 4;
  else if (style == "dashDot") lineStyle = 4;
  else if (style == "mediumDashDot") lineStyle = 4, weight = -4138;
}

// Workbook parts of a new workbook.
const char kNewContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
// Load finds the workbook part through the relationship whose type ends in "/officeDocument".
const char kNewRootRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";
// The id rId1 is the one CreateNew puts on the workbook's sheet element; the two must agree for
// the sheet to be found after saving.
const char kNewWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";
const char kNewSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";
// Entry 0 of each list is the default, used by cells without a style number. The two fills are the
// ones Excel reserves at positions 0 and 1, so a fill added later starts at index 2.
const char kNewStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

// One entry of the workbook's sheet list together with what has been built of its part. Its nodes
// point into the document the part owns, so they must be renewed or emptied whenever that document
// is replaced, as LoadWholeSheet does.
struct CXlsxBook::Sheet {
  std::string name;
  std::string part;  // empty for a sheet whose part is missing
  // False for other kinds of sheet, such as chart sheets, which keep their place in the list but
  // cannot be opened by Worksheet.
  bool worksheet = false;
  // Set once data is valid and either the raw text or the row map describes the existing rows.
  bool loaded = false;
  // The part cannot be worked on as cells. Worksheet refuses the sheet from then on, while the
  // other sheets stay usable.
  bool broken = false;
  pugi::xml_node data;  // sheetData
  // Row number to row element, sorted so that FindRow can find the neighbour for an insertion.
  // While the rows are text it holds only rows added below them.
  std::map<int, pugi::xml_node> rows;
  // Rows not built: their text, which stands at the marker in sheetData, and their extent.
  bool raw = false;
  std::string rawRows;
  // The last row element in the text, even one without content. It decides whether a row can be
  // added behind the text, while the fields below serve the used range: with an empty row element
  // 10 under data ending in row 8, this is 10 and rawContentLastRow is 8.
  int rawLastRow = 0;
  int rawFirstRow = 0, rawFirstColumn = 0, rawContentLastRow = 0, rawLastColumn = 0;
  // The cell found last, where the next search of its row starts when it lies further right:
  // rows are written and formatted left to right. Forgotten whenever a cell or row may go.
  pugi::xml_node hintCell;
  // The position hintCell stands for. It is stored beside the node so that a search need not parse
  // the reference again.
  int hintRow = 0, hintColumn = 0;
};

// The style sheet's lists and the formats already made, so a format is added once.
struct CXlsxBook::Styles {
  // The list elements inside the styles part's document; xfs is cellXfs, whose positions are the
  // style numbers cells carry.
  pugi::xml_node fonts, fills, borders, xfs;
  // The XML text of an entry to its position in the list, so equality means equal text.
  std::map<std::string, int> fontIndex, fillIndex, borderIndex, xfIndex;
  // The old style number and the ChangeKey of a change to the resulting style number.
  std::map<std::pair<int, std::string>, int> made;
};

// Both are defined here rather than in the class because Sheet and Styles are complete only from
// this point, and unique_ptr can destroy only a complete type.
CXlsxBook::CXlsxBook() = default;
CXlsxBook::~CXlsxBook() = default;

// Letters form a base-26 number without a zero, hence the minus 1 in each step: for 28, 27 % 26 =
// 1 gives "B", 27 / 26 = 1 gives "A", together "AB". A column below 1 gives an empty name.
std::string CXlsxBook::ColumnName(int column)
{
  std::string name;
  for (; column > 0; column = (column - 1) / 26) name.insert(name.begin(), char('A' + (column - 1) % 26));
  return name;
}

// Takes a single cell, with or without dollar signs: "$AB$12" gives column 1*26 + 2 = 28 and row
// 12. Ranges such as "A1:B2", a lone "B" and "A0" are refused. row and column are overwritten in
// either case, so they mean something only when the result is true.
bool CXlsxBook::ParseReference(const std::string& reference, int& row, int& column)
{
  size_t i = 0;
  column = 0;
  row = 0;
  while (i < reference.size() && reference[i] == '$') ++i;
  for (; i < reference.size() && std::isalpha((unsigned char)reference[i]); ++i) {
    column = column * 26 + (std::toupper((unsigned char)reference[i]) - 'A' + 1);
    if (column > kMaxColumn) return false;
  }
  if (i < reference.size() && reference[i] == '$') ++i;
  const size_t digits = i;
  for (; i < reference.size() && std::isdigit((unsigned char)reference[i]); ++i) {
    row = row * 10 + (reference[i] - '0');
    if (row > kMaxRow) return false;
  }
  return i == reference.size() && i > digits && column > 0 && row > 0;
}

// The pointer is meant for immediate use: adding to m_parts may move the entries, so look the part
// up again after that.
CXlsxBook::Part* CXlsxBook::FindPart(const std::string& name)
{
  for (Part& p : m_parts)
    if (p.name == name) return &p;
  return nullptr;
}

// Builds the document on first use and hands out the same one afterwards, so changes made through
// it are seen by later callers. Null when the part is missing or is not XML. The original bytes
// are kept, and Save uses them unless the part is dirty, so a change without the dirty flag is not
// written.
pugi::xml_document* CXlsxBook::Xml(const std::string& name)
{
  Part* part = FindPart(name);
  if (!part) return nullptr;
  if (!part->xml) {
    auto doc = std::make_unique<pugi::xml_document>();
    if (!doc->load_buffer(part->bytes.data(), part->bytes.size(), kParse, pugi::encoding_utf8)) return nullptr;
    part->xml = std::move(doc);
  }
  return part->xml.get();
}

// Follows the package's own chain: root relationships to the workbook part, the workbook's
// relationships to sheets, strings and styles. Cells, strings and formats are not parsed yet.
// Whatever was held before is dropped first, and a failure leaves no parts and no sheets, so a
// following Save returns false.
bool CXlsxBook::Load(const std::string& localPath)
{
  m_parts.clear();
  m_sheets.clear();
  m_sharedStrings.clear();
  m_sharedLoaded = false;
  m_styles.reset();
  m_stylesPart.clear();
  m_sharedStringsPart.clear();
  m_activeTab = 0;

  std::vector<std::pair<std::string, std::string>> members;
  bool ok = ReadPackage(localPath, members);
  for (auto& [name, bytes] : members) {
    // Held to the cap before Xml can build a document from it.
    if (bytes.size() > kMaxDirectoryPartSize && (name == "[Content_Types].xml" || EndsWith(name, ".rels"))) ok = false;
    m_parts.push_back(Part{name, std::move(bytes), nullptr, false});
  }

  // The usual place, used when the root relationships name none.
  m_workbookPart = "xl/workbook.xml";
  if (ok) {
    if (pugi::xml_document* rels = Xml("_rels/.rels")) {
      for (pugi::xml_node r : Child(*rels, "Relationships").children())
        if (Is(r, "Relationship") && EndsWith(r.attribute("Type").value(), "/officeDocument"))
          m_workbookPart = ResolveTarget("", r.attribute("Target").value());
    }
  }
  const Part* workbookPart = ok ? FindPart(m_workbookPart) : nullptr;
  pugi::xml_document* workbook =
      workbookPart && workbookPart->bytes.size() <= kMaxDirectoryPartSize ? Xml(m_workbookPart) : nullptr;
  pugi::xml_node root = workbook ? Child(*workbook, "workbook") : pugi::xml_node();
  pugi::xml_node sheets = Child(root, "sheets");
  if (!sheets) ok = false;

  std::map<std::string, std::pair<std::string, std::string>> targets;  // id -> type, part
  // Relationships come first, because a sheet element carries nothing but an id that has to be
  // looked up among them.
  if (ok) {
    if (pugi::xml_document* rels = Xml(RelsPartOf(m_workbookPart))) {
      for (pugi::xml_node r : Child(*rels, "Relationships").children()) {
        if (!Is(r, "Relationship")) continue;
        const std::string type = r.attribute("Type").value();
        const std::string part = ResolveTarget(m_workbookPart, r.attribute("Target").value());
        targets[r.attribute("Id").value()] = {type, part};
        if (EndsWith(type, "/sharedStrings")) m_sharedStringsPart = part;
        if (EndsWith(type, "/styles")) m_stylesPart = part;
      }
    }
    for (pugi::xml_node s : sheets.children()) {
      if (!Is(s, "sheet")) continue;
      auto sheet = std::make_unique<Sheet>();
      sheet->name = s.attribute("name").value();
      auto t = targets.find(RelationId(s).value());
      if (t != targets.end() && FindPart(t->second.second)) {
        sheet->part = t->second.second;
        sheet->worksheet = EndsWith(t->second.first, "/worksheet");
        // Each sheet owns the document of its part: a second sheet on the same part (or one on
        // the strings or styles) would be left pointing into a document the other rebuilt.
        const bool shared = sheet->part == m_sharedStringsPart || sheet->part == m_stylesPart ||
                            std::any_of(m_sheets.begin(), m_sheets.end(),
                                        [&](const std::unique_ptr<Sheet>& o) { return o->part == sheet->part; });
        // Refuses this one sheet instead of the whole workbook. The first sheet on the part stays
        // usable unless the part holds the strings or styles.
        if (shared) sheet->broken = true;
      }
      // Sheets without a part are listed too: the index into m_sheets must equal the position
      // among the workbook's sheet elements, by which RenameSheet finds the element to change.
      m_sheets.push_back(std::move(sheet));
    }
    if (m_sheets.empty()) ok = false;
    // Parts that are built whole as documents are held to what a workbook can need of them.
    const Part* strings = m_sharedStringsPart.empty() ? nullptr : FindPart(m_sharedStringsPart);
    const Part* styles = m_stylesPart.empty() ? nullptr : FindPart(m_stylesPart);
    if ((strings && strings->bytes.size() > kMaxSharedStringsSize) || (styles && styles->bytes.size() > kMaxStylesSize))
      ok = false;
    pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView");
    // A tab number beyond the last sheet falls back to the last. The inner max keeps the upper
    // bound at 0 when there are no sheets, since clamp needs its bounds in order.
    m_activeTab = std::clamp(IntAttribute(view, "activeTab", 0), 0, std::max(0, (int)m_sheets.size() - 1));
  }
  if (!ok) {
    m_parts.clear();
    m_sheets.clear();
    m_sharedStringsPart.clear();
    m_stylesPart.clear();
  }
  return ok;
}

// Sets up a workbook with one empty sheet in memory; nothing is written until Save. The parts
// start as text without a document, which Save writes from their bytes as long as nothing has
// built and changed them.
void CXlsxBook::CreateNew(const std::string& sheetName)
{
  m_parts.clear();
  m_sheets.clear();
  m_styles.reset();
  m_sharedStrings.clear();
  // There is no strings part, so there is nothing to load later.
  m_sharedLoaded = true;
  m_sharedStringsPart.clear();
  const std::string workbook =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" + kRelNs + "\">"
      "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
      "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  m_parts.push_back(Part{"[Content_Types].xml", kNewContentTypes, nullptr, true});
  m_parts.push_back(Part{"_rels/.rels", kNewRootRels, nullptr, true});
  m_parts.push_back(Part{"xl/workbook.xml", workbook, nullptr, true});
  m_parts.push_back(Part{"xl/_rels/workbook.xml.rels", kNewWorkbookRels, nullptr, true});
  m_parts.push_back(Part{"xl/worksheets/sheet1.xml", kNewSheet, nullptr, true});
  m_parts.push_back(Part{"xl/styles.xml", kNewStyles, nullptr, true});
  m_workbookPart = "xl/workbook.xml";
  m_stylesPart = "xl/styles.xml";
  auto sheet = std::make_unique<Sheet>();
  sheet->name = "Sheet1";
  sheet->part = "xl/worksheets/sheet1.xml";
  sheet->worksheet = true;
  m_sheets.push_back(std::move(sheet));
  m_activeTab = 0;
  // Goes through RenameSheet for its checks on the name; one it refuses leaves the sheet as
  // "Sheet1".
  if (sheetName != "Sheet1") RenameSheet(0, sheetName);
}

std::string CXlsxBook::SheetName(int sheet) const
{
  return sheet >= 0 && sheet < SheetCount() ? m_sheets[sheet]->name : std::string();
}

bool CXlsxBook::IsWorksheet(int sheet) const
{
  return sheet >= 0 && sheet < SheetCount() && m_sheets[sheet]->worksheet;
}

// Ignores case, as sheet names in a workbook must differ by more than case. Gives the first match,
// or -1.
int CXlsxBook::FindSheet(const std::string& name) const
{
  for (int i = 0; i < SheetCount(); ++i)
    if (strcasecmp(m_sheets[i]->name.c_str(), name.c_str()) == 0) return i;
  return -1;
}

// The checks come before the first change, so a refused name leaves the document and the sheet
// list as they were. Both are then changed together, since lookups use the list while Save writes
// the document.
bool CXlsxBook::RenameSheet(int sheet, const std::string& name)
{
  if (sheet < 0 || sheet >= SheetCount()) return false;
  // The names the workbook format allows: 1 to 31 characters, none of []:*?/\ and unique.
  size_t characters = 0;
  // Counts characters rather than bytes: UTF-8 continuation bytes have the top bits 10 and are
  // skipped, so a two-byte letter counts once towards the 31.
  for (unsigned char c : name)
    if ((c & 0xC0) != 0x80) ++characters;
  if (characters == 0 || characters > 31 || name.find_first_of("[]:*?/\\") != std::string::npos) return false;
  const int same = FindSheet(name);
  // A match on the sheet itself is allowed, which lets a rename change nothing but the case, such
  // as "data" to "Data".
  if (same >= 0 && same != sheet) return false;
  pugi::xml_document* workbook = Xml(m_workbookPart);
  if (!workbook) return false;
  pugi::xml_node node = NthChild(Child(Child(*workbook, "workbook"), "sheets"), "sheet", sheet);
  if (!node) return false;
  node.attribute("name").set_value(name.c_str());
  FindPart(m_workbookPart)->dirty = true;
  m_sheets[sheet]->name = name;
  return true;
}

namespace {

// Name of the processing instruction that holds the place of the raw rows. Worksheet inserts it
// and SheetText searches for its printed form, so both must use this constant.
const char kRowsMarker[] = "korvane-rows";

// The extent of the rows of a sheet part that stay text: the last row element, and the
// rectangle of the cells with a value or a format.
struct RowsExtent {
  int lastRow = 0;
  // The minimums start at the largest int so that the first cell with content replaces them;
  // contentLastRow still at 0 means that there was none.
  int firstRow = INT32_MAX, firstColumn = INT32_MAX, contentLastRow = 0, lastColumn = 0;
};

bool StartsWith(const std::string& text, size_t at, const char* prefix)
{
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Reads the rows of a sheetData element's content without building them: rows and cells in
// order, their references, whether a cell holds a value or a format. False when damaged.
bool ScanRows(const std::string& text, RowsExtent& e)
{
  // A small tokenizer with the state of the open row and cell. It holds rows and cells to the
  // order and limits that LoadWholeSheet applies, so text accepted here can be built later if a
  // change reaches into it. A refusal is not final: Worksheet then tries to build the whole sheet.
  int row = 0, lastColumn = 0, cellColumn = 0;
  bool inRow = false, inCell = false, content = false;
  // Takes the open cell into the extent if it had content. It runs at the closing tag or at once
  // for a self-closed cell, because a value inside is known only by then.
  auto endCell = [&] {
    if (content) {
      e.firstRow = std::min(e.firstRow, row);
      e.contentLastRow = std::max(e.contentLastRow, row);
      e.firstColumn = std::min(e.firstColumn, cellColumn);
      e.lastColumn = std::max(e.lastColumn, cellColumn);
    }
    inCell = false;
  };
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    // Moves past the end mark of a construct that is not an element; false when the mark is
    // missing.
    auto skipTo = [&](const char* end) {
      const size_t found = text.find(end, at);
      if (found == std::string::npos) return false;
      at = found + std::strlen(end);
      return true;
    };
    // Comments, CDATA sections and instructions may contain '<', which must not be taken for the
    // start of a tag.
    if (StartsWith(text, at, "<!--")) {
      if (!skipTo("-->")) return false;
      continue;
    }
    if (StartsWith(text, at, "<![CDATA[")) {
      if (!skipTo("]]>")) return false;
      continue;
    }
    if (StartsWith(text, at, "<?")) {
      if (!skipTo("?>")) return false;
      continue;
    }
    const bool closing = at + 1 < text.size() && text[at + 1] == '/';
    size_t i = at + (closing ? 2 : 1);
    const size_t nameStart = i;
    while (i < text.size() && !std::isspace((unsigned char)text[i]) && text[i] != '/' && text[i] != '>') ++i;
    // The name is cut at its prefix, as Is does, so "x:row" and "row" count the same.
    std::string name = text.substr(nameStart, i - nameStart);
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos) name.erase(0, colon + 1);
    // Attributes up to the tag's end; values may hold '>' and '/'.
    std::string r, style;
    bool selfClosing = false;
    for (;;) {
      while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
      if (i >= text.size()) return false;
      if (text[i] == '>') break;
      if (text[i] == '/') {
        selfClosing = true;
        ++i;
        continue;
      }
      const size_t attrStart = i;
      while (i < text.size() && text[i] != '=' && !std::isspace((unsigned char)text[i]) && text[i] != '>') ++i;
      const std::string attr = text.substr(attrStart, i - attrStart);
      while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
      if (i >= text.size() || text[i] != '=') return false;
      ++i;
      while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
      if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
      // Jumps to the matching quote, which is why a '>' within a value does not end the tag.
      const size_t end = text.find(text[i], i + 1);
      if (end == std::string::npos) return false;
      if (attr == "r") r = text.substr(i + 1, end - i - 1);
      if (attr == "s") style = text.substr(i + 1, end - i - 1);
      i = end + 1;
    }
    at = i + 1;
    if (closing) {
      if (name == "c" && inCell) endCell();
      // The end of a row also closes whatever cell state is left, so the next row starts afresh.
      if (name == "row") inRow = inCell = false;
      continue;
    }
    if (name == "row") {
      if (inRow) return false;
      // A row without a number follows the one before: after row 7 it is row 8.
      int number = e.lastRow + 1;
      if (!r.empty()) {
        char* end = nullptr;
        const long value = std::strtol(r.c_str(), &end, 10);
        // Anything behind the digits fails as well: "12x" leaves end at the x.
        if (*end || value < 1 || value > kMaxRow) return false;
        number = (int)value;
      }
      // Row numbers must rise strictly, so duplicates are refused. Both the append behind the text
      // and the sorted row map rely on it.
      if (number <= e.lastRow) return false;
      e.lastRow = row = number;
      lastColumn = 0;
      inRow = !selfClosing;
    } else if (name == "c") {
      if (!inRow || inCell) return false;
      // A cell without a reference stands right of the one before it. One with a reference must
      // name its own row, so "B4" inside row 5 counts as damage.
      int cr = row, cc = lastColumn + 1;
      if (!r.empty() && (!CXlsxBook::ParseReference(r, cr, cc) || cr != row)) return false;
      if (cc <= lastColumn || cc > kMaxColumn) return false;
      lastColumn = cellColumn = cc;
      // Style 0 is the default and does not count as a format, the same rule as in HasContent.
      content = !style.empty() && style != "0";
      inCell = true;
      if (selfClosing) endCell();
    } else if (inCell && (name == "v" || name == "is" || name == "f")) {
      content = true;
    }
  }
  // Text that ends within an open row is damaged.
  return !inRow;
}

// The element's qualified name and the span of its content in a part's text; false when the
// part has no such element written plainly.
bool FindSheetData(const std::string& text, size_t& contentStart, size_t& contentEnd)
{
  // Works on the text because parsing the part first would build the very cells that are to be
  // avoided. From each hit it walks back over a possible prefix to '<', so closing tags, longer
  // names and attribute text are passed over.
  size_t at = 0;
  while ((at = text.find("sheetData", at)) != std::string::npos) {
    size_t open = at;
    while (open > 0 && text[open - 1] != '<' && (std::isalnum((unsigned char)text[open - 1]) || text[open - 1] == ':' ||
                                                 text[open - 1] == '_' || text[open - 1] == '-'))
      --open;
    // "<x:sheetData" is accepted; "</sheetData" stops at the slash, and "<mysheetData" has no
    // colon before the name.
    if (open == 0 || text[open - 1] != '<' || (open != at && text[at - 1] != ':')) {
      at += 9;
      continue;
    }
    const size_t after = at + 9;
    if (after >= text.size() || !(text[after] == '>' || text[after] == '/' || std::isspace((unsigned char)text[after]))) {
      at = after;
      continue;
    }
    // Carries the prefix, so for "x:sheetData" the end is searched as "</x:sheetData".
    const std::string qname = text.substr(open, after - open);
    const size_t tagEnd = text.find('>', after);
    if (tagEnd == std::string::npos) return false;
    contentStart = tagEnd + 1;
    if (text[tagEnd - 1] == '/') {
      // A self-closed element has no content. The empty span behind the tag lets the caller cut
      // out nothing and still get valid text.
      contentEnd = contentStart;
      return true;
    }
    contentEnd = text.find("</" + qname, contentStart);
    return contentEnd != std::string::npos;
  }
  return false;
}

}  // namespace

// Gives the sheet ready for work, building it on first use; null for a bad index, a sheet of
// another kind or a damaged one. The rows may still be text, so a caller that touches cells goes
// through WorksheetUpTo instead.
CXlsxBook::Sheet* CXlsxBook::Worksheet(int index)
{
  if (index < 0 || index >= SheetCount()) return nullptr;
  Sheet* sheet = m_sheets[index].get();
  if (!sheet->worksheet || sheet->broken) return nullptr;
  if (sheet->loaded) return sheet;
  Part* part = FindPart(sheet->part);
  // Rows stay text until a change reaches into them: a row appended to a large sheet then costs
  // neither building nor writing out every cell of it.
  size_t start = 0, end = 0;
  // Needs the part still unparsed, since the rows are cut out of its bytes.
  if (part && !part->xml && FindSheetData(part->bytes, start, end)) {
    std::string rows = part->bytes.substr(start, end - start);
    RowsExtent extent;
    auto doc = std::make_unique<pugi::xml_document>();
    // The part without its rows is small whatever the size of the sheet, and it is all that gets
    // parsed here.
    const std::string rest = part->bytes.substr(0, start) + part->bytes.substr(end);
    if (ScanRows(rows, extent) && doc->load_buffer(rest.data(), rest.size(), kParse, pugi::encoding_utf8)) {
      pugi::xml_node data = Child(Child(*doc, "worksheet"), "sheetData");
      if (data) {
        // Moving the pointer leaves the document where it is on the heap, so the node found in it
        // stays valid.
        part->xml = std::move(doc);
        sheet->data = data;
        // The marker is the first child of sheetData, so rows appended later stand behind it, and
        // behind the old rows once the text is put back.
        data.prepend_child(pugi::node_pi).set_name(kRowsMarker);
        sheet->rawRows = std::move(rows);
        sheet->raw = true;
        sheet->rawLastRow = extent.lastRow;
        if (extent.contentLastRow > 0) {
          sheet->rawFirstRow = extent.firstRow;
          sheet->rawFirstColumn = extent.firstColumn;
          sheet->rawContentLastRow = extent.contentLastRow;
          sheet->rawLastColumn = extent.lastColumn;
        }
        sheet->loaded = true;
        return sheet;
      }
    }
  }
  return LoadWholeSheet(*sheet) ? sheet : nullptr;
}

// The part's current text: its document, with the marker replaced by the rows while they are raw.
// Rows added since are included, so both Save and the switch to a fully built sheet keep them.
std::string CXlsxBook::SheetText(Sheet& sheet)
{
  std::string text = Serialize(*FindPart(sheet.part)->xml);
  if (sheet.raw) {
    const std::string marker = std::string("<?") + kRowsMarker + "?>";
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), sheet.rawRows);
  }
  return text;
}

// Builds every row as nodes, either on first use or when a row kept as text is needed, and fills
// the row map. Missing references are written into the tree, because FindCell and CellColumn read
// them from there. Rows or cells out of order, repeated or beyond the limits mark the sheet
// broken.
bool CXlsxBook::LoadWholeSheet(Sheet& sheet)
{
  // The cell found last may lie in the document that is about to be replaced.
  sheet.hintCell = pugi::xml_node();
  Part* part = FindPart(sheet.part);
  if (sheet.raw) {
    // The rows kept as text join the rest: the whole part is built again from its text.
    const std::string text = SheetText(sheet);
    part->xml.reset();
    sheet.raw = false;
    sheet.rawRows.clear();
    sheet.rows.clear();
    // The old document is gone: nothing may point into it any more, also when the text fails.
    sheet.data = pugi::xml_node();
    auto doc = std::make_unique<pugi::xml_document>();
    if (!doc->load_buffer(text.data(), text.size(), kParse, pugi::encoding_utf8)) {
      sheet.broken = true;
      sheet.loaded = false;
      return false;
    }
    part->xml = std::move(doc);
  }
  pugi::xml_document* doc = Xml(sheet.part);
  pugi::xml_node root = doc ? Child(*doc, "worksheet") : pugi::xml_node();
  if (!root) {
    sheet.broken = true;
    return false;
  }
  sheet.data = Child(root, "sheetData");
  if (!sheet.data) {
    // sheetData follows the sheet's views, formats and columns.
    pugi::xml_node after = FirstOf(root, {"sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios",
                                          "autoFilter", "sortState", "dataConsolidate", "customSheetViews",
                                          "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
                                          "hyperlinks", "printOptions", "pageMargins", "pageSetup",
                                          "headerFooter", "drawing", "legacyDrawing", "tableParts", "extLst"});
    sheet.data = InsertBefore(root, "sheetData", after);
  }
  // Rows and cells may leave out their references; they follow the one before them.
  int lastRow = 0;
  for (pugi::xml_node row = sheet.data.first_child(); row; row = row.next_sibling()) {
    if (!Is(row, "row")) continue;
    int r = IntAttribute(row, "r", lastRow + 1);
    if (r <= lastRow || r > kMaxRow) {
      sheet.broken = true;
      return false;
    }
    // This alone does not mark the part dirty: a sheet that is merely read is saved with its
    // original bytes.
    if (!row.attribute("r")) row.append_attribute("r") = r;
    lastRow = r;
    sheet.rows[r] = row;
    int lastColumn = 0;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (!Is(c, "c")) continue;
      int cr = 0, cc = lastColumn + 1;
      pugi::xml_attribute ref = c.attribute("r");
      // A reference must parse and name this row, and columns must rise strictly. FindCell needs
      // that order to stop at the first larger column.
      if ((ref && (!ParseReference(ref.value(), cr, cc) || cr != r)) || cc <= lastColumn || cc > kMaxColumn) {
        sheet.broken = true;
        return false;
      }
      if (!ref) c.append_attribute("r") = (ColumnName(cc) + std::to_string(r)).c_str();
      lastColumn = cc;
    }
  }
  sheet.loaded = true;
  return true;
}

// The sheet with every row built when a change or a read reaches row or above.
CXlsxBook::Sheet* CXlsxBook::WorksheetUpTo(int index, int row)
{
  Sheet* sheet = Worksheet(index);
  // With text up to row 500, a call for row 501 leaves it alone and a call for row 500 builds the
  // whole sheet. Callers pass the first row they touch, since the rows below it are then behind
  // the text too.
  if (sheet && sheet->raw && row <= sheet->rawLastRow && !LoadWholeSheet(*sheet)) return nullptr;
  return sheet;
}

namespace {

// 0 when the reference cannot be read, which is below any real column.
int CellColumn(const pugi::xml_node& cell)
{
  int row, column;
  return CXlsxBook::ParseReference(cell.attribute("r").value(), row, column) ? column : 0;
}

// Must agree with what ScanRows counts as content, or the used range would change when a sheet's
// text is built into nodes.
bool HasContent(const pugi::xml_node& cell)
{
  if (Child(cell, "v") || Child(cell, "is") || Child(cell, "f")) return true;
  const char* style = cell.attribute("s").value();
  return *style && std::strcmp(style, "0") != 0;
}

// The cell of that column in the row, made when missing and make is set.
pugi::xml_node FindCell(CXlsxBook::Sheet& sheet, pugi::xml_node row, int rowNumber, int column, bool make)
{
  pugi::xml_node from = row.first_child();
  // The hint helps only for the same row and a column at or right of it; the search then starts
  // behind the hinted cell.
  if (sheet.hintCell && sheet.hintRow == rowNumber && sheet.hintColumn <= column) {
    if (sheet.hintColumn == column) return sheet.hintCell;
    from = sheet.hintCell.next_sibling();
  } else {
    pugi::xml_node last = row.last_child();
    while (last && !Is(last, "c")) last = last.previous_sibling();
    const int lastColumn = last ? CellColumn(last) : 0;
    if (lastColumn == column) return last;
    // Right of the last cell there is nothing to search, so the loop is skipped and the cell is
    // appended. Filling a row left to right therefore does not scan it again for each cell.
    if (lastColumn < column) from = pugi::xml_node();
  }
  pugi::xml_node before;
  for (pugi::xml_node c = from; c; c = c.next_sibling()) {
    if (!Is(c, "c")) continue;
    const int cc = CellColumn(c);
    if (cc == column) {
      sheet.hintCell = c;
      sheet.hintRow = rowNumber;
      sheet.hintColumn = column;
      return c;
    }
    // The first cell further right is where a new one goes: asking for column 3 in a row with A, B
    // and D stops at D and inserts before it, which keeps the order.
    if (cc > column) {
      before = c;
      break;
    }
  }
  if (!make) return pugi::xml_node();
  // Cells come before a row's extension list, which ends the row.
  if (!before) {
    pugi::xml_node end = row.last_child();
    if (end && Is(end, "extLst")) before = end;
  }
  pugi::xml_node cell = InsertBefore(row, "c", before);
  cell.append_attribute("r") = (CXlsxBook::ColumnName(column) + std::to_string(rowNumber)).c_str();
  sheet.hintCell = cell;
  sheet.hintRow = rowNumber;
  sheet.hintColumn = column;
  return cell;
}

pugi::xml_node FindRow(CXlsxBook::Sheet& sheet, int row, bool make);

}  // namespace

namespace {
pugi::xml_node FindRow(CXlsxBook::Sheet& sheet, int row, bool make)
{
  // lower_bound gives the row itself or the next one below it. A new row goes before that one, or
  // at the end of sheetData when there is none. While rows are text the end is behind the marker,
  // which is right only because WorksheetUpTo has made sure that the row lies below the text.
  auto it = sheet.rows.lower_bound(row);
  if (it != sheet.rows.end() && it->first == row) return it->second;
  if (!make) return pugi::xml_node();
  pugi::xml_node node = InsertBefore(sheet.data, "row", it != sheet.rows.end() ? it->second : pugi::xml_node());
  node.append_attribute("r") = row;
  sheet.rows[row] = node;
  return node;
}
}  // namespace

// Joins the extent scanned from the raw text with the built rows, so asking for it does not force
// the rows to be built. A sheet without content is reported as the single cell A1.
bool CXlsxBook::GetUsedRange(int index, int& firstRow, int& firstColumn, int& lastRow, int& lastColumn)
{
  Sheet* sheet = Worksheet(index);
  if (!sheet) return false;
  firstRow = firstColumn = INT32_MAX;
  lastRow = lastColumn = 0;
  if (sheet->raw && sheet->rawContentLastRow > 0) {
    firstRow = sheet->rawFirstRow;
    firstColumn = sheet->rawFirstColumn;
    lastRow = sheet->rawContentLastRow;
    lastColumn = sheet->rawLastColumn;
  }
  for (auto& [r, row] : sheet->rows) {
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (!Is(c, "c") || !HasContent(c)) continue;
      const int cc = CellColumn(c);
      firstRow = std::min(firstRow, r);
      lastRow = std::max(lastRow, r);
      firstColumn = std::min(firstColumn, cc);
      lastColumn = std::max(lastColumn, cc);
    }
  }
  if (lastRow == 0) firstRow = firstColumn = lastRow = lastColumn = 1;
  return true;
}

// Writes the text into the cell itself, so the shared strings stay untouched. An empty text clears
// the cell and creates neither row nor cell for it; clearing one that does not exist succeeds.
bool CXlsxBook::SetText(int index, int row, int column, const std::string& utf8)
{
  Sheet* sheet = WorksheetUpTo(index, row);
  if (!sheet || row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) return false;
  FindPart(sheet->part)->dirty = true;
  pugi::xml_node r = FindRow(*sheet, row, !utf8.empty());
  if (!r) return true;
  // The attribute tells which columns the row covers and would be out of date after a cell is
  // added. It is optional in the format, so it is dropped.
  r.remove_attribute("spans");
  pugi::xml_node cell = FindCell(*sheet, r, row, column, !utf8.empty());
  if (!cell) return true;
  // Old value, inline text and formula all go: a formula left behind would compete with the new
  // text.
  for (const char* value : {"v", "is", "f"})
    while (pugi::xml_node n = Child(cell, value)) cell.remove_child(n);
  cell.remove_attribute("t");
  if (utf8.empty()) {
    // A cell that carries a format stays when its text is cleared. Otherwise it is removed, and
    // the hint is emptied first because it may point at this very cell.
    if (!HasContent(cell)) {
      sheet->hintCell = pugi::xml_node();
      cell.parent().remove_child(cell);
    }
    return true;
  }
  cell.append_attribute("t") = "inlineStr";
  pugi::xml_node t = Append(Append(cell, "is"), "t");
  const std::string text = CellXmlText(utf8);
  if (!text.empty() && (std::isspace((unsigned char)text.front()) || std::isspace((unsigned char)text.back())))
    t.append_attribute("xml:space") = "preserve";
  t.text().set(text.c_str());
  return true;
}

// Reads the strings on first need into a list whose positions are the numbers cells refer to. The
// document is local and is freed at the end, so only the texts stay in memory. A workbook without
// a strings part is no error.
bool CXlsxBook::LoadSharedStrings()
{
  if (m_sharedLoaded) return true;
  m_sharedLoaded = true;
  if (m_sharedStringsPart.empty()) return true;
  Part* part = FindPart(m_sharedStringsPart);
  if (!part) return true;
  pugi::xml_document doc;
  if (!doc.load_buffer(part->bytes.data(), part->bytes.size(), kParse, pugi::encoding_utf8)) return false;
  for (pugi::xml_node si : Child(doc, "sst").children())
    if (Is(si, "si")) m_sharedStrings.push_back(ItemText(si));
  return true;
}

// Gives the stored value as text. A number comes back as written in the file, without its number
// format, and a formula cell gives its last stored result. A missing sheet, row or cell gives an
// empty text, and so does a string number outside the list. Reading a row that is still text
// builds the whole sheet.
std::string CXlsxBook::GetText(int index, int row, int column)
{
  Sheet* sheet = WorksheetUpTo(index, row);
  if (!sheet) return std::string();
  pugi::xml_node r = FindRow(*sheet, row, false);
  pugi::xml_node cell = r ? FindCell(*sheet, r, row, column, false) : pugi::xml_node();
  if (!cell) return std::string();
  const std::string type = cell.attribute("t").value();
  if (type == "inlineStr") return ItemText(Child(cell, "is"));
  const std::string value = Child(cell, "v").text().get();
  if (type == "s") {
    LoadSharedStrings();
    char* end = nullptr;
    const long i = std::strtol(value.c_str(), &end, 10);
    return end != value.c_str() && i >= 0 && i < (long)m_sharedStrings.size() ? m_sharedStrings[i] : std::string();
  }
  if (type == "b") return value == "1" ? "TRUE" : value.empty() ? "" : "FALSE";
  return value;
}

// Column widths stand outside sheetData, so the rows can stay text. The width is in characters and
// is stored in steps of 1/256: for 10, (70 + 5) / 7 * 256 is 2742.86, cut to 2742, which gives
// 10.7109375. Existing column ranges are split at the new range's borders, and gaps in it are then
// filled.
bool CXlsxBook::SetColumnWidth(int index, int firstColumn, int lastColumn, double width)
{
  Sheet* sheet = Worksheet(index);
  // Written as a negation so that a width that is not a number is refused too.
  if (!sheet || firstColumn < 1 || lastColumn < firstColumn || lastColumn > kMaxColumn || !(width >= 0) ||
      width > 255)
    return false;
  FindPart(sheet->part)->dirty = true;
  pugi::xml_node root = sheet->data.parent();
  pugi::xml_node cols = Child(root, "cols");
  if (!cols) cols = InsertBefore(root, "cols", sheet->data);
  // A width in characters is stored with the cell padding of the default font (7-pixel digits).
  const double stored = std::floor((width * 7.0 + 5.0) / 7.0 * 256.0) / 256.0;
  auto AddRange = [&](pugi::xml_node at, int min, int max) {
    pugi::xml_node col = InsertBefore(cols, "col", at);
    col.append_attribute("min") = min;
    col.append_attribute("max") = max;
    col.append_attribute("width") = stored;
    col.append_attribute("customWidth") = 1;
  };
  // A header sets its widths left to right: a range past every column range goes at the end.
  pugi::xml_node last = cols.last_child();
  while (last && !Is(last, "col")) last = last.previous_sibling();
  // Ranges are in ascending order, so looking at the last one is enough to know that nothing
  // overlaps.
  if (!last || IntAttribute(last, "max", 0) < firstColumn) {
    AddRange(pugi::xml_node(), firstColumn, lastColumn);
    return true;
  }
  // Column ranges that overlap the new one are cut around it.
  pugi::xml_node before;
  for (pugi::xml_node col = cols.first_child(); col;) {
    pugi::xml_node next = col.next_sibling();
    if (Is(col, "col")) {
      const int min = IntAttribute(col, "min", 0), max = IntAttribute(col, "max", 0);
      // For an existing range 2 to 8 and a new one 4 to 5, a copy before becomes 2 to 3, a copy
      // behind becomes 6 to 8, and the element itself shrinks to 4 to 5. The copies are taken
      // before the width changes, so the outer columns keep theirs.
      if (max >= firstColumn && min <= lastColumn) {
        if (min < firstColumn) {
          pugi::xml_node left = cols.insert_copy_before(col, col);
          left.attribute("max").set_value(firstColumn - 1);
        }
        if (max > lastColumn) {
          pugi::xml_node right = cols.insert_copy_after(col, col);
          right.attribute("min").set_value(lastColumn + 1);
          next = right;
        }
        col.attribute("min").set_value(std::max(min, firstColumn));
        col.attribute("max").set_value(std::min(max, lastColumn));
        // Each column of the range keeps its other attributes; only the width changes.
        for (pugi::xml_node n : {col}) {
          n.remove_attribute("width");
          n.remove_attribute("customWidth");
          n.append_attribute("width") = stored;
          n.append_attribute("customWidth") = 1;
        }
      } else if (min > lastColumn && !before) {
        before = col;
      }
    }
    col = next;
  }
  // The columns of the range that no element covered get one each run.
  std::vector<bool> covered(lastColumn - firstColumn + 1, false);
  for (pugi::xml_node col : cols.children()) {
    if (!Is(col, "col")) continue;
    for (int c = std::max(firstColumn, IntAttribute(col, "min", 0));
         c <= std::min(lastColumn, IntAttribute(col, "max", 0)); ++c)
      covered[c - firstColumn] = true;
  }
  // With 2 to 3 and 6 to 7 present and 1 to 8 asked for, the runs are 1, 4 to 5, and 8. Each goes
  // before the first range that starts behind it, which keeps the list in ascending order.
  for (int c = firstColumn; c <= lastColumn;) {
    if (covered[c - firstColumn]) {
      ++c;
      continue;
    }
    int end = c;
    while (end < lastColumn && !covered[end + 1 - firstColumn]) ++end;
    pugi::xml_node at;
    for (pugi::xml_node col : cols.children())
      if (Is(col, "col") && IntAttribute(col, "min", 0) > end) {
        at = col;
        break;
      }
    AddRange(at, c, end);
    c = end + 1;
  }
  return true;
}

// Finds the lists of the style sheet and indexes their entries; repeated calls return at once. It
// must have succeeded before StyleFor, which uses m_styles unchecked. m_styles is set only at the
// end, so a failure does not leave half-filled lists in use.
bool CXlsxBook::LoadStyles()
{
  if (m_styles) return true;
  if (m_stylesPart.empty() || !FindPart(m_stylesPart)) {
    // A workbook without a style sheet gets the plain one, named in its relationships and types.
    m_stylesPart = ResolveTarget(m_workbookPart, "styles.xml");
    // The name is taken by a part that the workbook does not refer to as its styles, so it is not
    // overwritten.
    if (FindPart(m_stylesPart)) return false;
    pugi::xml_document* rels = Xml(RelsPartOf(m_workbookPart));
    if (!rels) {
      m_parts.push_back(Part{RelsPartOf(m_workbookPart),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>",
                             nullptr, true});
      rels = Xml(RelsPartOf(m_workbookPart));
    }
    pugi::xml_document* types = Xml("[Content_Types].xml");
    if (!rels || !types) return false;
    pugi::xml_node list = Child(*rels, "Relationships");
    std::set<std::string> ids;
    for (pugi::xml_node r : list.children()) ids.insert(r.attribute("Id").value());
    std::string id;
    // Counts up until the id is free: rIdStyles1, then rIdStyles2 if the first is taken.
    for (int n = 1; id.empty() || ids.count(id); ++n) id = "rIdStyles" + std::to_string(n);
    pugi::xml_node rel = Append(list, "Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
    rel.append_attribute("Target") = "styles.xml";
    pugi::xml_node over = Append(Child(*types, "Types"), "Override");
    over.append_attribute("PartName") = ("/" + m_stylesPart).c_str();
    over.append_attribute("ContentType") = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
    FindPart(RelsPartOf(m_workbookPart))->dirty = true;
    FindPart("[Content_Types].xml")->dirty = true;
    // Added after the relationship and the type entry, without which a reader would not find the
    // part or know its kind.
    m_parts.push_back(Part{m_stylesPart, kNewStyles, nullptr, true});
  }
  pugi::xml_document* doc = Xml(m_stylesPart);
  pugi::xml_node root = doc ? Child(*doc, "styleSheet") : pugi::xml_node();
  if (!root) return false;
  auto styles = std::make_unique<Styles>();
  // The lists in the style sheet's order, made where missing.
  const char* const order[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"};
  pugi::xml_node* lists[] = {nullptr, &styles->fonts, &styles->fills, &styles->borders, nullptr, &styles->xfs};
  for (int i = 1; i < 6; ++i) {
    // cellStyleXfs is not changed here, so it has no target; it stays in the order because a
    // missing list must be placed correctly relative to it.
    if (!lists[i]) continue;
    pugi::xml_node node = Child(root, order[i]);
    if (!node) {
      pugi::xml_node after;
      // A missing list goes before the nearest later list that is present, since the schema fixes
      // their order.
      for (int j = i + 1; j < 6 && !after; ++j) after = Child(root, order[j]);
      if (!after) after = FirstOf(root, {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"});
      node = InsertBefore(root, order[i], after);
    }
    *lists[i] = node;
  }
  // Each list needs an entry 0: it is what cells without a style use and what CopyOf falls back
  // to.
  if (!Child(styles->fonts, "font")) Append(styles->fonts, "font");
  if (!Child(styles->fills, "fill")) Append(Append(styles->fills, "fill"), "patternFill").append_attribute("patternType") = "none";
  if (!Child(styles->borders, "border")) Append(styles->borders, "border");
  if (!Child(styles->xfs, "xf")) Append(styles->xfs, "xf");
  auto index = [](pugi::xml_node list, const char* local, std::map<std::string, int>& map) {
    int i = 0;
    for (pugi::xml_node n : list.children())
      if (Is(n, local)) map.emplace(Serialize(n), i++);
  };
  index(styles->fonts, "font", styles->fontIndex);
  index(styles->fills, "fill", styles->fillIndex);
  index(styles->borders, "border", styles->borderIndex);
  index(styles->xfs, "xf", styles->xfIndex);
  m_styles = std::move(styles);
  return true;
}

namespace {

// Appends the node to its list unless an equal one is there; the index of the one kept.
int Intern(pugi::xml_node list, pugi::xml_node node, std::map<std::string, int>& map, const char* local)
{
  // The node must already be the last entry of its list. If its text is known, the node is removed
  // again and the earlier index is used, so repeated formatting does not make the style sheet
  // grow.
  const std::string key = Serialize(node);
  auto it = map.find(key);
  if (it != map.end()) {
    list.remove_child(node);
    return it->second;
  }
  // The count includes the node itself, so the index of the last entry is one less: three entries
  // give index 2 and a count attribute of 3.
  const int index = CountChildren(list, local) - 1;
  map.emplace(key, index);
  list.attribute("count") ? list.attribute("count").set_value(index + 1) : list.append_attribute("count").set_value(index + 1);
  return index;
}

// Appends a copy to the end of the list, to be changed there and then passed to Intern, which
// keeps or removes it. An index outside the list falls back to entry 0.
pugi::xml_node CopyOf(pugi::xml_node list, const char* local, int index)
{
  pugi::xml_node source = NthChild(list, local, index);
  if (!source) source = NthChild(list, local, 0);
  return list.append_copy(source);
}

// Merges the change into one edge: what the change leaves open is taken from the line already
// there. A weight alone on a bare edge draws a continuous line, so weight 4 gives "thick". No line
// as the result removes the colour as well.
void SetEdge(pugi::xml_node border, const char* edge, const XlsxFormatChange& change)
{
  static const char* const kEdgeOrder[] = {"start", "left", "end", "right", "top", "bottom", "diagonal", "vertical", "horizontal"};
  pugi::xml_node node = Child(border, edge);
  if (!node) {
    pugi::xml_node after;
    bool past = false;
    for (const char* e : kEdgeOrder) {
      // Searches only among the names behind this edge: for a missing "top" in a border with left,
      // right and bottom, it finds bottom and inserts before it.
      if (past && !after) after = Child(border, e);
      if (std::strcmp(e, edge) == 0) past = true;
    }
    node = InsertBefore(border, edge, after);
  }
  int lineStyle, weight;
  SplitEdgeStyle(node.attribute("style").value(), lineStyle, weight);
  const bool hadLine = lineStyle != -4142;
  if (change.borderLineStyle) lineStyle = *change.borderLineStyle;
  if (change.borderWeight) {
    weight = *change.borderWeight;
    if (!hadLine && !change.borderLineStyle) lineStyle = 1;
  }
  // A colour given to edges without a line draws them as thin continuous lines.
  if (change.borderIndexed && !hadLine && !change.borderLineStyle && !change.borderWeight) lineStyle = 1;
  const std::string style = EdgeStyle(lineStyle, weight);
  // Removed and appended again, so the attribute is absent when there is no line and present once
  // otherwise.
  node.remove_attribute("style");
  if (style.empty()) {
    while (node.first_child()) node.remove_child(node.first_child());
    return;
  }
  node.append_attribute("style") = style.c_str();
  if (change.borderIndexed) {
    while (pugi::xml_node c = Child(node, "color")) node.remove_child(c);
    Append(node, "color").append_attribute("indexed") = *change.borderIndexed;
  }
}

// Tells the reader that the format's own setting applies instead of the one from its named style.
// Removing first keeps the attribute from occurring twice.
void SetFlag(pugi::xml_node xf, const char* name)
{
  xf.remove_attribute(name);
  xf.append_attribute(name) = 1;
}

// A letter for each field that is set, followed by its value: bold on with weight 4 gives "b1w4".
// An unset field adds nothing, so bold off, "b0", differs from bold left alone.
std::string ChangeKey(const XlsxFormatChange& c)
{
  std::string key;
  if (c.bold) key += "b" + std::to_string(*c.bold);
  if (c.fontRgb) key += "c" + *c.fontRgb;
  if (c.fillIndexed) key += "f" + std::to_string(*c.fillIndexed);
  if (c.horizontal) key += "h" + *c.horizontal;
  if (c.vertical) key += "v" + *c.vertical;
  if (c.borderIndexed) key += "k" + std::to_string(*c.borderIndexed);
  if (c.borderLineStyle) key += "l" + std::to_string(*c.borderLineStyle);
  if (c.borderWeight) key += "w" + std::to_string(*c.borderWeight);
  return key;
}

}  // namespace

// The style number for a cell that had oldStyle once the change is applied. It copies the old
// format, replaces the parts named in the change and looks for an equal entry before keeping the
// copy. The result is remembered per old style and change, so a block of equal cells does this
// work once.
int CXlsxBook::StyleFor(int oldStyle, const XlsxFormatChange& change)
{
  Styles& s = *m_styles;
  const std::string key = ChangeKey(change);
  auto made = s.made.find({oldStyle, key});
  if (made != s.made.end()) return made->second;

  pugi::xml_node xf = CopyOf(s.xfs, "xf", oldStyle);
  if (change.bold || change.fontRgb) {
    // Starts from the font the format already uses, so size, name and other properties stay when
    // just bold or colour changes.
    pugi::xml_node font = CopyOf(s.fonts, "font", IntAttribute(xf, "fontId", 0));
    if (change.bold) {
      while (pugi::xml_node b = Child(font, "b")) font.remove_child(b);
      // Off is expressed by leaving the element out.
      if (*change.bold) InsertBefore(font, "b", font.first_child());
    }
    if (change.fontRgb) {
      while (pugi::xml_node c = Child(font, "color")) font.remove_child(c);
      // The colour must come before the font's name and the elements after it, in the order Excel
      // writes them.
      InsertBefore(font, "color", FirstOf(font, {"name", "family", "charset", "scheme"}))
          .append_attribute("rgb") = change.fontRgb->c_str();
    }
    xf.remove_attribute("fontId");
    xf.append_attribute("fontId") = Intern(s.fonts, font, s.fontIndex, "font");
    SetFlag(xf, "applyFont");
  }
  if (change.fillIndexed) {
    // A fill is built anew instead of copied, because nothing of the old one is meant to stay. A
    // negative index stands for no fill.
    pugi::xml_node fill = Append(s.fills, "fill");
    pugi::xml_node pattern = Append(fill, "patternFill");
    if (*change.fillIndexed < 0) {
      pattern.append_attribute("patternType") = "none";
    } else {
      pattern.append_attribute("patternType") = "solid";
      Append(pattern, "fgColor").append_attribute("indexed") = *change.fillIndexed;
      Append(pattern, "bgColor").append_attribute("indexed") = 64;
    }
    xf.remove_attribute("fillId");
    xf.append_attribute("fillId") = Intern(s.fills, fill, s.fillIndex, "fill");
    SetFlag(xf, "applyFill");
  }
  if (change.borderIndexed || change.borderLineStyle || change.borderWeight) {
    pugi::xml_node border = CopyOf(s.borders, "border", IntAttribute(xf, "borderId", 0));
    for (const char* edge : {"left", "right", "top", "bottom"}) SetEdge(border, edge, change);
    xf.remove_attribute("borderId");
    xf.append_attribute("borderId") = Intern(s.borders, border, s.borderIndex, "border");
    SetFlag(xf, "applyBorder");
  }
  if (change.horizontal || change.vertical) {
    pugi::xml_node alignment = Child(xf, "alignment");
    if (!alignment) alignment = InsertBefore(xf, "alignment", xf.first_child());
    if (change.horizontal) {
      alignment.remove_attribute("horizontal");
      alignment.append_attribute("horizontal") = change.horizontal->c_str();
    }
    if (change.vertical) {
      alignment.remove_attribute("vertical");
      alignment.append_attribute("vertical") = change.vertical->c_str();
    }
    SetFlag(xf, "applyAlignment");
  }
  const int index = Intern(s.xfs, xf, s.xfIndex, "xf");
  s.made[{oldStyle, key}] = index;
  return index;
}

// Gives each cell of the rectangle a new style based on its own old one, so differing formats
// within a block keep what the change does not touch. Missing rows and cells are made, since a
// format needs a cell to stand in.
bool CXlsxBook::ApplyFormat(int index, int firstRow, int firstColumn, int lastRow, int lastColumn,
                            const XlsxFormatChange& change)
{
  Sheet* sheet = WorksheetUpTo(index, firstRow);
  if (!sheet || firstRow < 1 || firstColumn < 1 || lastRow > kMaxRow || lastColumn > kMaxColumn ||
      lastRow < firstRow || lastColumn < firstColumn)
    return false;
  // Formats go to single cells and small blocks; a whole-sheet format is not something made here.
  if ((long long)(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1) > 1000000) return false;
  // Comes before the dirty flags, so a failure here does not cause the parts to be rewritten.
  if (!LoadStyles()) return false;
  FindPart(sheet->part)->dirty = true;
  FindPart(m_stylesPart)->dirty = true;
  for (int r = firstRow; r <= lastRow; ++r) {
    pugi::xml_node row = FindRow(*sheet, r, true);
    row.remove_attribute("spans");
    for (int c = firstColumn; c <= lastColumn; ++c) {
      pugi::xml_node cell = FindCell(*sheet, row, r, c, true);
      const int style = StyleFor(IntAttribute(cell, "s", 0), change);
      cell.remove_attribute("s");
      // Style 0 is what a cell without the attribute has, so it is left out.
      if (style != 0) {
        // The style comes right after the reference, as producers write it.
        pugi::xml_attribute ref = cell.attribute("r");
        cell.insert_attribute_after("s", ref) = style;
      }
    }
  }
  return true;
}

// Writes the package to a temporary file and renames it over the target once complete, so a
// failure leaves the old file in place. The dirty flags stay set on purpose: bytes still hold the
// text as loaded, so clearing a flag would make the next Save write the old content.
bool CXlsxBook::Save(const std::string& localPath)
{
  if (m_parts.empty()) return false;
  // The sheets that changed tell their new extent.
  for (int i = 0; i < SheetCount(); ++i) {
    Sheet* sheet = m_sheets[i].get();
    // A loaded sheet has a part, so the lookup behind these checks finds one. Unchanged sheets
    // keep the dimension they came with.
    if (!sheet->loaded || sheet->broken || !FindPart(sheet->part)->dirty) continue;
    int r1, c1, r2, c2;
    GetUsedRange(i, r1, c1, r2, c2);
    std::string ref = ColumnName(c1) + std::to_string(r1);
    // A single cell is written as "A1", a larger area as "A1:C4".
    if (r2 != r1 || c2 != c1) ref += ":" + ColumnName(c2) + std::to_string(r2);
    pugi::xml_node root = sheet->data.parent();
    pugi::xml_node dimension = Child(root, "dimension");
    if (!dimension) dimension = InsertBefore(root, "dimension", FirstOf(root, {"sheetViews", "sheetFormatPr", "cols", "sheetData"}));
    dimension.remove_attribute("ref");
    dimension.append_attribute("ref") = ref.c_str();
  }
  const size_t slash = localPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : localPath.substr(0, slash + 1);
  // In the target's own folder, because a rename works only within one file system. The process id
  // keeps two processes saving the same file from sharing a temporary one.
  const std::string temporary = folder + ".~" + (slash == std::string::npos ? localPath : localPath.substr(slash + 1)) +
                                "." + std::to_string(getpid()) + ".tmp";
  bool ok;
  {
    CZipFileWriter zip(temporary);
    ok = zip.Opened();
    for (Part& part : m_parts) {
      if (!ok) break;
      Sheet* sheet = nullptr;
      for (auto& s : m_sheets)
        if (s->raw && s->part == part.name) sheet = s.get();
      // A built document alone is no reason to write it: a part that was merely read goes back
      // byte for byte.
      if (part.xml && part.dirty) {
        // A sheet with raw rows must go through SheetText, or the marker would be written in place
        // of its rows.
        const std::string text = sheet ? SheetText(*sheet) : Serialize(*part.xml);
        zip.Add(part.name, text.data(), text.size());
      } else {
        zip.Add(part.name, part.bytes.data(), part.bytes.size());
      }
    }
    // Close stands first so that it runs even after an earlier failure; the file must be finished
    // before it is renamed or removed.
    ok = zip.Close() && ok;
  }
  if (ok && std::rename(temporary.c_str(), localPath.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}
