/*
 * Provides registry calls on top of text files, one for each root. Nothing is cached: a call that
 * reads or changes keys takes the global lock, resolves its handle to a file and a key path,
 * parses the whole file into a Store and works on that; changes are written back as a whole file.
 * An open handle holds only the file name and path, so it can outlast its key, and the value calls
 * then report the key as deleted. Names compare without regard to case, but keep the spelling they
 * were stored with.
 */
#include "platform/base/Registry.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

// The store file, one per root:
//   Korvane registry 1
//   ["Software\\Halden Technologies\\Korvane50"]
//   "Main Folder"=sz:"C:\\Halden"
//   "Database Type"=dword:00000002
//   "Blob"=hex(3):00ff10
// Names and text are quoted UTF-8 with \\ \" \n \r \t and \u{hex} escapes; "" names the
// key's default value. Lines starting with ';' and blank lines are ignored.

namespace {

const char kHeader[] = "Korvane registry 1";

// The data is kept as raw bytes in memory form: RegSetValueEx and the "sz:" form store text as
// wchar_t with a terminating null, and a REG_DWORD as four bytes in machine order.
struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Keys form a flat list; the tree exists only in their paths, so parents and sub-keys are found by
// comparing path text.
struct Key {
  std::wstring path;  // as first created, components joined by '\'
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;
};

// An open key: the store file it belongs to (fixed when it was opened) and its path.
struct OpenKey {
  std::string file;
  std::wstring path;
};

std::mutex g_lock;
// Guarded by g_lock. A handle is dereferenced only after it is found here, so a value that is not
// in the set is refused without being read.
std::unordered_set<OpenKey*> g_openKeys;

bool SameName(const std::wstring& a, const std::wstring& b) { return CString(a).CompareNoCase(b.c_str()) == 0; }

const char* RootFileName(HKEY root)
{
  if (root == HKEY_LOCAL_MACHINE) return "HKLM.reg";
  if (root == HKEY_CURRENT_USER) return "HKCU.reg";
  if (root == HKEY_CLASSES_ROOT) return "HKCR.reg";
  return nullptr;
}

// The store file and key path a handle stands for; false for a handle that is not open.
bool Resolve(HKEY key, std::string& file, std::wstring& path)
{
  // The caller holds g_lock. Root handles are fixed constants, not OpenKey objects, so they must
  // be recognised before the cast below.
  if (const char* name = RootFileName(key)) {
    file = GetDataRoot() + "/registry/" + name;
    path.clear();
    return true;
  }
  auto* open = static_cast<OpenKey*>(key);
  if (!g_openKeys.count(open)) return false;
  file = open->file;
  path = open->path;
  return true;
}

// Empty components are dropped, so leading, doubled and trailing backslashes do not matter:
// "\A\\B\" gives "A" and "B", and an empty path gives no parts.
std::vector<std::wstring> SplitPath(const std::wstring& path)
{
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find(L'\\', i);
    if (end == std::wstring::npos) end = path.size();
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

// Joins at most count leading parts; (size_t)-1 takes them all.
std::wstring JoinPath(const std::vector<std::wstring>& parts, size_t count)
{
  std::wstring path;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) path += L'\\';
    path += parts[i];
  }
  return path;
}

// Splitting and rejoining brings the path to the one form that FindKey compares. A null or empty
// subKey gives the base key itself, and the backslash after an empty base falls away.
std::wstring SubPath(const std::wstring& base, const wchar_t* subKey)
{
  return JoinPath(SplitPath(base + L"\\" + (subKey ? subKey : L"")), (size_t)-1);
}

// The result points into store.keys, so adding or erasing a key can invalidate it.
Key* FindKey(Store& store, const std::wstring& path)
{
  for (Key& key : store.keys)
    if (SameName(key.path, path)) return &key;
  return nullptr;
}

// The root of a tree is always there, with or without values.
Key* FindOrRoot(Store& store, const std::wstring& path)
{
  if (Key* key = FindKey(store, path)) return key;
  if (!path.empty()) return nullptr;
  // The new entry has an empty path, which is how a root is stored in its own file.
  store.keys.push_back(Key{});
  return &store.keys.back();
}

Value* FindValue(Key& key, const std::wstring& name)
{
  for (Value& value : key.values)
    if (SameName(value.name, name)) return &value;
  return nullptr;
}

// --- text form ---

void AppendQuoted(std::string& out, const std::wstring& text)
{
  out += '"';
  for (wchar_t c : text) {
    uint32_t u = (uint32_t)c;
    // Parse cuts the text at line feeds before it looks at quotes, so a line feed inside a name or
    // text has to be escaped or it would split the entry.
    if (c == L'\\') out += "\\\\";
    else if (c == L'"') out += "\\\"";
    else if (c == L'\n') out += "\\n";
    else if (c == L'\r') out += "\\r";
    else if (c == L'\t') out += "\\t";
    else if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%X}", (unsigned)u);
      out += buf;
    } else {
      out += WideToUtf8(std::wstring_view(&c, 1));
    }
  }
  out += '"';
}

// Reads one quoted string starting at pos and leaves pos just past the closing quote, so the
// caller can check what follows. A missing closing quote or an unknown escape fails, and then pos
// and out may have been changed already.
bool ParseQuoted(const std::string& line, size_t& pos, std::wstring& out)
{
  out.clear();
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  // Plain bytes are collected and converted together, because one character may take several UTF-8
  // bytes. Escapes flush first to keep the order of the text.
  std::string pending;
  auto flush = [&] {
    out += Utf8ToWide(pending);
    pending.clear();
  };
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') {
      flush();
      return true;
    }
    if (c != '\\') {
      pending += c;
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    flush();
    switch (e) {
      case '\\': out += L'\\'; break;
      case '"': out += L'"'; break;
      case 'n': out += L'\n'; break;
      case 'r': out += L'\r'; break;
      case 't': out += L'\t'; break;
      case 'u': {
        size_t close = line.find('}', pos);
        // Here pos is at the brace. One to eight hex digits are accepted, which is as much as the
        // 32-bit u can hold; for "{1F}" close is pos + 3.
        if (pos >= line.size() || line[pos] != '{' || close == std::string::npos || close == pos + 1 || close > pos + 9)
          return false;
        uint32_t u = 0;
        for (size_t i = pos + 1; i < close; ++i) {
          char h = line[i];
          int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
          if (digit < 0) return false;
          u = u * 16 + (uint32_t)digit;
        }
        out += (wchar_t)u;
        pos = close + 1;
        break;
      }
      default: return false;
    }
  }
  return false;
}

int HexDigit(char h)
{
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Two digits make one byte, so "00ff10" gives 0, 255, 16 and an empty text gives no bytes. On a
// bad digit the bytes read so far stay in the output.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes)
{
  if (text.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back((BYTE)(hi * 16 + lo));
  }
  return true;
}

std::vector<BYTE> StringData(const std::wstring& text)
{
  // The extra zeroed element is the terminating null: with a four-byte wchar_t, "AB" takes 12
  // bytes.
  std::vector<BYTE> data((text.size() + 1) * sizeof(wchar_t), 0);
  if (!text.empty()) std::memcpy(data.data(), text.data(), text.size() * sizeof(wchar_t));
  return data;
}

std::wstring DataString(const std::vector<BYTE>& data)
{
  std::wstring text;
  // Stops at the first null character or when less than a whole wchar_t is left, so data without a
  // terminator is accepted too. The memcpy avoids reading a wchar_t from an unaligned address.
  for (size_t i = 0; i + sizeof(wchar_t) <= data.size(); i += sizeof(wchar_t)) {
    wchar_t c;
    std::memcpy(&c, data.data() + i, sizeof c);
    if (c == 0) break;
    text += c;
  }
  return text;
}

bool ParseValue(const std::string& line, Value& value)
{
  size_t pos = 0;
  if (!ParseQuoted(line, pos, value.name) || pos >= line.size() || line[pos] != '=') return false;
  std::string rest = line.substr(pos + 1);
  if (rest.compare(0, 3, "sz:") == 0) {
    size_t p = 3;
    std::wstring text;
    // Text after the closing quote makes the line invalid rather than being ignored.
    if (!ParseQuoted(rest, p, text) || p != rest.size()) return false;
    value.type = REG_SZ;
    value.data = StringData(text);
    return true;
  }
  if (rest.compare(0, 6, "dword:") == 0) {
    std::vector<BYTE> be;
    // The length 14 is "dword:" and exactly eight digits, so be holds four bytes. They are read
    // highest first: "00000002" gives 0, 0, 0, 2 and the value 2, which is then stored in machine
    // order.
    if (rest.size() != 14 || !ParseHexBytes(rest.substr(6), be)) return false;
    DWORD v = ((DWORD)be[0] << 24) | ((DWORD)be[1] << 16) | ((DWORD)be[2] << 8) | be[3];
    value.type = REG_DWORD;
    value.data.resize(4);
    std::memcpy(value.data.data(), &v, 4);
    return true;
  }
  if (rest.compare(0, 4, "hex(") == 0) {
    size_t close = rest.find("):");
    // The type starts at index 4 and has one to ten decimal digits, enough for the largest DWORD,
    // 4294967295.
    if (close == std::string::npos || close == 4 || close > 14) return false;
    DWORD type = 0;
    for (size_t i = 4; i < close; ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      type = type * 10 + (DWORD)(rest[i] - '0');
    }
    value.type = type;
    return ParseHexBytes(rest.substr(close + 2), value.data);
  }
  return false;
}

// The first line that does not fit rejects the whole text, which Load reports as ERROR_BADDB. A
// text with only blank lines and comments passes as an empty store, even without the header.
bool Parse(const std::string& text, Store& store)
{
  store.keys.clear();
  bool sawHeader = false;
  Key* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (!sawHeader) {
      if (line != kHeader) return false;
      sawHeader = true;
      continue;
    }
    if (line[0] == '[') {
      size_t pos = 1;
      std::wstring path;
      if (!ParseQuoted(line, pos, path) || pos + 1 != line.size() || line[pos] != ']') return false;
      path = JoinPath(SplitPath(path), (size_t)-1);
      // A key that appears twice is merged into its first entry. After an insertion current is
      // taken again, because push_back may move the keys.
      current = FindKey(store, path);
      if (!current) {
        store.keys.push_back(Key{path, {}});
        current = &store.keys.back();
      }
      continue;
    }
    Value value;
    if (!current || !ParseValue(line, value)) return false;
    // When a name is repeated within a key, the last line wins.
    if (Value* existing = FindValue(*current, value.name))
      *existing = std::move(value);
    else
      current->values.push_back(std::move(value));
  }
  return true;
}

// Writes what Parse reads back. Only keys and values are in the Store, so comment lines of a
// loaded file are not written out again.
std::string Serialize(const Store& store)
{
  std::string out = std::string(kHeader) + "\n";
  for (const Key& key : store.keys) {
    out += "\n[";
    AppendQuoted(out, key.path);
    out += "]\n";
    for (const Value& value : key.values) {
      AppendQuoted(out, value.name);
      out += '=';
      if (value.type == REG_SZ) {
        out += "sz:";
        AppendQuoted(out, DataString(value.data));
      } else if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD v;
        std::memcpy(&v, value.data.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", (unsigned)v);
        out += buf;
      } else {
        // Takes the other types, and also a REG_DWORD whose data is not four bytes long, which
        // "dword:" could not express. Type 3 with the bytes 0, 255, 16 becomes hex(3):00ff10.
        out += "hex(" + std::to_string(value.type) + "):";
        static const char digits[] = "0123456789abcdef";
        for (BYTE b : value.data) {
          out += digits[b >> 4];
          out += digits[b & 15];
        }
      }
      out += '\n';
    }
  }
  return out;
}

// A missing file is an empty store; a file that cannot be read or understood fails, so that
// nothing is ever written over it.
LONG Load(const std::string& file, Store& store)
{
  std::vector<BYTE> bytes;
  int error = 0;
  store.keys.clear();
  if (!ReadLocalFile(file, bytes, &error)) return error == ENOENT ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  return Parse(std::string(bytes.begin(), bytes.end()), store) ? ERROR_SUCCESS : ERROR_BADDB;
}

LONG Save(const std::string& file, const Store& store)
{
  size_t slash = file.rfind('/');
  // The folder may not exist before the first write, so it is created here.
  if (slash != std::string::npos && !CreateLocalDirectoryTree(file.substr(0, slash))) return ERROR_ACCESS_DENIED;
  std::string text = Serialize(store);
  return WriteLocalFile(file, text.data(), text.size()) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The caller holds g_lock. The object belongs to the set of open keys until RegCloseKey deletes
// it; callers make it as their last step, so a failed call leaves no handle behind.
HKEY NewHandle(const std::string& file, const std::wstring& path)
{
  auto* open = new OpenKey{file, path};
  g_openKeys.insert(open);
  return open;
}

}  // namespace

LONG RegOpenKeyEx(HKEY root, const wchar_t* subKey, DWORD /*options*/, DWORD /*access*/, HKEY* result)
{
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  std::string file;
  std::wstring base;
  if (!Resolve(root, file, base)) return ERROR_INVALID_HANDLE;
  std::wstring path = SubPath(base, subKey);
  Store store;
  // ERROR_SUCCESS is zero, so only a failure enters the branch.
  if (LONG error = Load(file, store)) return error;
  const Key* key = FindKey(store, path);
  // An empty path is the root, which opens even when the file has no entry for it. For other keys
  // the handle takes the path as stored, not as the caller spelled it.
  if (!key && !path.empty()) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(file, key ? key->path : path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const wchar_t* subKey, HKEY* result)
{
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  std::string file;
  std::wstring base;
  if (!Resolve(root, file, base)) return ERROR_INVALID_HANDLE;
  std::vector<std::wstring> parts = SplitPath(base + L"\\" + (subKey ? subKey : L""));
  Store store;
  if (LONG error = Load(file, store)) return error;
  // Every missing level is created, keeping the case of the levels already there.
  bool changed = false;
  std::wstring stored;
  // With "Software" stored and "software\Halden\App" asked for, the first round finds the key and
  // takes its spelling, and the next two add "Software\Halden" and "Software\Halden\App".
  for (size_t n = 1; n <= parts.size(); ++n) {
    std::wstring path = JoinPath(parts, n);
    if (const Key* key = FindKey(store, path)) {
      stored = key->path;
    } else {
      stored = stored.empty() ? parts[n - 1] : stored + L"\\" + parts[n - 1];
      store.keys.push_back(Key{stored, {}});
      changed = true;
    }
  }
  // Opening a key whose levels all exist writes nothing. The handle is made only after a needed
  // save has succeeded.
  if (changed)
    if (LONG error = Save(file, store)) return error;
  *result = NewHandle(file, stored);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
  // Closing a root succeeds and frees nothing, as roots are not allocated.
  if (RootFileName(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_lock);
  auto* open = static_cast<OpenKey*>(key);
  // The erase tells whether the handle was open, so an unknown pointer never reaches the delete.
  if (!g_openKeys.erase(open)) return ERROR_INVALID_HANDLE;
  delete open;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* size)
{
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_lock);
  std::string file;
  std::wstring path;
  if (!Resolve(key, file, path)) return ERROR_INVALID_HANDLE;
  Store store;
  if (LONG error = Load(file, store)) return error;
  Key* found = FindKey(store, path);
  // RegDeleteKey refuses a root, so a root without an entry merely has no values; a missing entry
  // for another key means it was deleted after the handle was opened.
  if (!found) return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  const Value* value = FindValue(*found, name ? name : L"");
  if (!value) return ERROR_FILE_NOT_FOUND;
  DWORD needed = (DWORD)value->data.size();
  if (type) *type = value->type;
  // Without a buffer the call only reports type and size, so a caller can ask first and then
  // allocate.
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  // A buffer that is too small is left untouched; the size comes back so that the caller can retry
  // with enough room.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed) std::memcpy(data, value->data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD size)
{
  if (size > 0 && !data) return ERROR_INVALID_PARAMETER;
  Value value;
  value.name = name ? name : L"";
  value.type = type;
  if (type == REG_SZ) {
    std::vector<BYTE> raw(data, data + size);
    // Text is cut at its first null and given exactly one terminator, whether or not size counted
    // it: with a four-byte wchar_t, "AB" passed as 8 or as 12 bytes is stored as 12.
    value.data = StringData(DataString(raw));
  } else if (type == REG_DWORD) {
    // Fewer than four bytes are refused; bytes after the fourth are ignored.
    if (size < 4) return ERROR_INVALID_PARAMETER;
    value.data.assign(data, data + 4);
  } else {
    value.data.assign(data, data + size);
  }
  std::lock_guard<std::mutex> lock(g_lock);
  std::string file;
  std::wstring path;
  if (!Resolve(key, file, path)) return ERROR_INVALID_HANDLE;
  Store store;
  if (LONG error = Load(file, store)) return error;
  // A root may have no entry until its first value is set, so it is added here; another missing
  // key is an error and is not created again.
  Key* found = FindOrRoot(store, path);
  if (!found) return ERROR_KEY_DELETED;
  if (Value* existing = FindValue(*found, value.name)) {
    // Only type and data are replaced, so the name keeps its first spelling.
    existing->type = value.type;
    existing->data = std::move(value.data);
  } else {
    found->values.push_back(std::move(value));
  }
  return Save(file, store);
}

LONG RegDeleteValue(HKEY key, const wchar_t* name)
{
  std::lock_guard<std::mutex> lock(g_lock);
  std::string file;
  std::wstring path;
  if (!Resolve(key, file, path)) return ERROR_INVALID_HANDLE;
  Store store;
  if (LONG error = Load(file, store)) return error;
  Key* found = FindKey(store, path);
  if (!found) return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  std::wstring wanted = name ? name : L"";
  for (size_t i = 0; i < found->values.size(); ++i) {
    if (SameName(found->values[i].name, wanted)) {
      found->values.erase(found->values.begin() + (std::ptrdiff_t)i);
      // Names are unique within a key, since both Parse and RegSetValueEx replace an existing one,
      // so the first match is the only one.
      return Save(file, store);
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKey(HKEY root, const wchar_t* subKey)
{
  std::lock_guard<std::mutex> lock(g_lock);
  std::string file;
  std::wstring base;
  if (!Resolve(root, file, base)) return ERROR_INVALID_HANDLE;
  std::wstring path = SubPath(base, subKey);
  // A root cannot be deleted. With a null or empty subKey under an opened key, the path is that
  // key itself.
  if (path.empty()) return ERROR_ACCESS_DENIED;
  Store store;
  if (LONG error = Load(file, store)) return error;
  // One past the last index stands for "not found".
  size_t index = store.keys.size();
  for (size_t i = 0; i < store.keys.size(); ++i) {
    // The backslash test separates sub-keys from longer names: for "A\B", the key "A\B\C" has a
    // backslash at index 3 and blocks the deletion, while "A\BC" does not.
    const std::wstring& other = store.keys[i].path;
    if (SameName(other, path))
      index = i;
    else if (other.size() > path.size() && other[path.size()] == L'\\' && SameName(other.substr(0, path.size()), path))
      return ERROR_ACCESS_DENIED;  // a key with sub-keys stays, as on the original platform
  }
  if (index == store.keys.size()) return ERROR_FILE_NOT_FOUND;
  // Handles still open on this key stay in the set and must still be closed; value calls on them
  // give ERROR_KEY_DELETED unless the key is created again.
  store.keys.erase(store.keys.begin() + (std::ptrdiff_t)index);
  return Save(file, store);
}
