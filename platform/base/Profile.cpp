#include "platform/base/Profile.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring Trimmed(const std::wstring& s)
{
  size_t first = 0, last = s.size();
  while (first < last && IsBlank(s[first])) ++first;
  while (last > first && IsBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

bool SameName(const std::wstring& a, const std::wstring& b) { return CString(a).CompareNoCase(b.c_str()) == 0; }

// One line of the file: its bytes as they stand (with the line end) and what it means.
struct Line {
  std::string raw;
  enum Kind { Other, Section, Entry } kind = Other;
  std::wstring name;   // section name as written between the brackets, or the key trimmed
  std::wstring value;  // the entry's text after '=', as written
};

Line Classify(std::string raw)
{
  Line line;
  std::string content = raw;
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
  std::wstring text = AnsiToWide(content);
  line.raw = std::move(raw);
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && text[first] == L'[') {
    // The name is kept exactly as written: "[Halden ]" is the section "Halden ", not "Halden".
    size_t close = text.rfind(L']');
    size_t end = close == std::wstring::npos || close < first ? text.size() : close;
    line.kind = Line::Section;
    line.name = text.substr(first + 1, end - first - 1);
  } else if (first < text.size() && text[first] != L';') {
    size_t equals = text.find(L'=');
    if (equals != std::wstring::npos) {
      line.kind = Line::Entry;
      line.name = Trimmed(text.substr(0, equals));
      line.value = text.substr(equals + 1);
    }
  }
  return line;
}

// A name without any folder is looked up in the system folder, as on the original platform.
std::string IniPath(const wchar_t* fileName)
{
  CString name(fileName ? fileName : L"");
  if (name.IsEmpty()) return std::string();
  if (name.FindOneOf(L"\\/:") < 0) name = CString(L"C:\\Windows\\") + name;
  return MapPath(name);
}

// false when the file exists but cannot be read; a missing file gives no lines.
bool LoadLines(const std::string& path, std::vector<Line>& lines)
{
  lines.clear();
  std::vector<BYTE> bytes;
  int error = 0;
  if (!ReadLocalFile(path, bytes, &error)) return error == ENOENT || error == ENOTDIR;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    if (end < bytes.size()) ++end;
    lines.push_back(Classify(std::string(bytes.begin() + (std::ptrdiff_t)start, bytes.begin() + (std::ptrdiff_t)end)));
    start = end;
  }
  return true;
}

// Index of the first section of that name, or -1; sectionEnd is one past its last line.
int FindSection(const std::vector<Line>& lines, const std::wstring& section, size_t& sectionEnd)
{
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::Section || !SameName(lines[i].name, section)) continue;
    sectionEnd = i + 1;
    while (sectionEnd < lines.size() && lines[sectionEnd].kind != Line::Section) ++sectionEnd;
    return (int)i;
  }
  return -1;
}

int FindEntry(const std::vector<Line>& lines, size_t from, size_t to, const std::wstring& key)
{
  for (size_t i = from; i < to; ++i)
    if (lines[i].kind == Line::Entry && SameName(lines[i].name, key)) return (int)i;
  return -1;
}

// The value of a key as the original platform gives it: blanks around it and one pair of
// matching quotes removed. False when the file, section or key is absent.
bool ReadValue(const wchar_t* section, const wchar_t* key, const wchar_t* fileName, std::wstring& value)
{
  if (!section || !key) return false;
  std::vector<Line> lines;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!LoadLines(IniPath(fileName), lines)) return false;
  }
  size_t end = 0;
  int s = FindSection(lines, section, end);
  if (s < 0) return false;
  int e = FindEntry(lines, (size_t)s + 1, end, Trimmed(key));
  if (e < 0) return false;
  value = Trimmed(lines[(size_t)e].value);
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return true;
}

// A line break in a name or value would start a new line of the file and could forge other
// keys or sections; it is written as a blank instead.
std::wstring OneLine(const wchar_t* text)
{
  std::wstring s = text ? text : L"";
  for (wchar_t& c : s)
    if (c == L'\r' || c == L'\n') c = L' ';
  return s;
}

}  // namespace

CString GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                const wchar_t* fileName)
{
  std::wstring value;
  if (ReadValue(section, key, fileName, value)) return CString(value);
  std::wstring fallback = defaultValue ? defaultValue : L"";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
  return CString(fallback);
}

DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                              wchar_t* buffer, DWORD size, const wchar_t* fileName)
{
  if (!buffer || size == 0) return 0;
  CString value = GetPrivateProfileString(section, key, defaultValue, fileName);
  DWORD length = (DWORD)value.GetLength();
  if (length > size - 1) length = size - 1;
  std::wmemcpy(buffer, value.GetString(), length);
  buffer[length] = 0;
  return length;
}

UINT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName)
{
  std::wstring value;
  if (!ReadValue(section, key, fileName, value) || value.empty()) return (UINT)defaultValue;
  size_t i = 0;
  bool negative = false;
  if (value[i] == L'-' || value[i] == L'+') negative = value[i++] == L'-';
  UINT result = 0;
  for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) result = result * 10u + (UINT)(value[i] - L'0');
  return negative ? 0u - result : result;
}

BOOL WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* fileName)
{
  if (!section) return FALSE;
  std::string path = IniPath(fileName);
  if (path.empty()) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  std::vector<Line> lines;
  // A file that is there but cannot be read is never written over.
  if (!LoadLines(path, lines)) return FALSE;

  std::string eol = "\r\n";
  for (const Line& line : lines) {
    if (line.raw.empty() || line.raw.back() != '\n') continue;
    eol = line.raw.size() >= 2 && line.raw[line.raw.size() - 2] == '\r' ? "\r\n" : "\n";
    break;
  }
  std::wstring sectionName = OneLine(section);
  size_t end = 0;
  int s = FindSection(lines, sectionName, end);

  if (!key) {
    if (s < 0) return TRUE;
    lines.erase(lines.begin() + s, lines.begin() + (std::ptrdiff_t)end);
  } else {
    std::wstring keyName = Trimmed(OneLine(key));
    int e = s < 0 ? -1 : FindEntry(lines, (size_t)s + 1, end, keyName);
    if (!value) {
      if (e < 0) return TRUE;
      lines.erase(lines.begin() + e);
    } else {
      std::wstring text = OneLine(value);
      if (e >= 0) {
        lines[(size_t)e].raw = WideToAnsi(lines[(size_t)e].name + L"=" + text) + eol;
      } else {
        Line entry;
        entry.raw = WideToAnsi(keyName + L"=" + text) + eol;
        if (s < 0) {
          if (!lines.empty() && lines.back().raw.back() != '\n') lines.back().raw += eol;
          Line header;
          header.raw = WideToAnsi(L"[" + sectionName + L"]") + eol;
          lines.push_back(header);
          lines.push_back(entry);
        } else {
          // After the section's last line that is not blank, so the blank lines before the
          // next section stay where they are.
          size_t at = end;
          while (at > (size_t)s + 1 && Trimmed(AnsiToWide(lines[at - 1].raw)).find_first_not_of(L"\r\n") == std::wstring::npos)
            --at;
          if (lines[at - 1].raw.empty() || lines[at - 1].raw.back() != '\n') lines[at - 1].raw += eol;
          lines.insert(lines.begin() + (std::ptrdiff_t)at, entry);
        }
      }
    }
  }
  std::string text;
  for (const Line& line : lines) text += line.raw;
  return WriteLocalFile(path, text.data(), text.size());
}
