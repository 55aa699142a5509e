/*
 * Checks a registry that is kept as text files under the data root, one for each root key, such as
 * HKLM.reg. A key is created or opened to get a handle, values pass through that handle, and
 * closing it ends its use; several cases close and reopen a key to show that the values live in
 * the store. StoreText and PutStore reach the file directly, to see what was written or to plant a
 * store. Names are matched without regard to case, but a store that breaks the format is refused
 * and left as it is.
 */
#include "platform/base/File.h"
#include "platform/base/Registry.h"

#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t kProductKey[] = L"Software\\Halden Technologies\\Korvane50";

class RegistryTest : public korvane::test::DataRootTest {
protected:
  // Uses EXPECT because ASSERT works only in functions that return void. If the call fails the
  // test goes on, with whatever the call left in key.
  static HKEY Create(HKEY root, const wchar_t* path = kProductKey)
  {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, &key), ERROR_SUCCESS);
    return key;
  }
  // The size is in bytes and includes the terminator, so abc goes in as four characters.
  static LONG SetString(HKEY key, const wchar_t* name, const std::wstring& text)
  {
    return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         (DWORD)((text.size() + 1) * sizeof(wchar_t)));
  }
  static LONG SetDword(HKEY key, const wchar_t* name, DWORD value)
  {
    return RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  // Reads a string the way the system does: a zeroed buffer of 256 characters.
  static LONG GetString(HKEY key, const wchar_t* name, std::wstring& text)
  {
    wchar_t buffer[256] = {};
    // On the way in, size is the room in the buffer in bytes; the call replaces it with the size
    // of the value.
    DWORD size = sizeof buffer, type = REG_NONE;
    LONG result = RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // On failure the caller's text is left alone, which MissingKeysAndValuesFail checks with the
    // word unchanged.
    if (result == ERROR_SUCCESS) {
      EXPECT_EQ(type, (DWORD)REG_SZ);
      text = buffer;
    }
    return result;
  }
  std::string StoreText(const char* file)
  {
    std::vector<BYTE> bytes;
    ReadLocalFile(m_root + "/registry/" + file, bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  void PutStore(const char* file, const std::string& text)
  {
    // The folder is made first, since a case may plant a store before any registry call has run.
    ASSERT_TRUE(CreateLocalDirectoryTree(m_root + "/registry"));
    ASSERT_TRUE(WriteLocalFile(m_root + "/registry/" + file, text.data(), text.size()));
  }
};

TEST_F(RegistryTest, MissingKeysAndValuesFail)
{
  // Starts out non-null, so the check below proves that a failed open sets the handle to null and
  // does not just leave it.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, 0, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);

  key = Create(HKEY_LOCAL_MACHINE);
  std::wstring text = L"unchanged";
  EXPECT_EQ(GetString(key, L"Main Folder", text), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(text, L"unchanged");
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueEx(key, L"Database Type", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key, L"Database Type"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Creating a key made its parents; the other root knows nothing of it.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"software\\HALDEN TECHNOLOGIES", 0, 0, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProductKey, 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ValuesPersistAndIgnoreCase)
{
  HKEY key = Create(HKEY_LOCAL_MACHINE);
  ASSERT_EQ(SetString(key, L"Main Folder", L"C:\\Halden"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, L"Database Type", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, L"main folder", L"D:\\Halden"), ERROR_SUCCESS) << "replaces, not adds";
  RegCloseKey(key);

  HKEY again = nullptr;
  // The path is spelled in another case than kProductKey, and the value names below differ in case
  // too.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"SOFTWARE\\halden technologies\\korvane50", 0, 0, &again), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(GetString(again, L"MAIN FOLDER", text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"D:\\Halden");

  DWORD value = 0, type = REG_NONE, size = sizeof value;
  EXPECT_EQ(RegQueryValueEx(again, L"Database Type", &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(value, 2u);
  RegCloseKey(again);

  // The store keeps the case it was created with.
  std::string store = StoreText("HKLM.reg");
  // The store doubles each backslash, and this literal doubles them again, so one backslash of the
  // path shows here as four.
  EXPECT_NE(store.find("[\"Software\\\\Halden Technologies\\\\Korvane50\"]"), std::string::npos) << store;
  // The second write used the name main folder. It replaced the value but left the name as first
  // written.
  EXPECT_NE(store.find("\"Main Folder\"=sz:\"D:\\\\Halden\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"Database Type\"=dword:00000002"), std::string::npos) << store;
}

TEST_F(RegistryTest, SizesAndBuffersAsTheOriginalPlatform)
{
  HKEY key = Create(HKEY_CURRENT_USER);
  ASSERT_EQ(SetString(key, L"Short", L"abc"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, L"Long", std::wstring(300, L'x')), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, L"Number", 7), ERROR_SUCCESS);
  // Both sizes count the terminator: 4 characters for abc and 301 for the 300 of Long.
  const DWORD shortSize = 4 * sizeof(wchar_t), longSize = 301 * sizeof(wchar_t);

  // sizeAfter is the full size of the value even when the buffer is too small, so a caller can
  // make room and ask again. One byte short is enough to be refused, and a buffer of size 0 is
  // treated the same way, unlike a null buffer, which succeeds.
  struct Case {
    const wchar_t* name;
    DWORD bufferSize;
    LONG result;
    DWORD sizeAfter;
  } cases[] = {
    {L"Short", shortSize, ERROR_SUCCESS, shortSize},
    {L"Short", shortSize - 1, ERROR_MORE_DATA, shortSize},
    {L"Short", 0, ERROR_MORE_DATA, shortSize},
    {L"Long", 256 * sizeof(wchar_t), ERROR_MORE_DATA, longSize},
    {L"Long", longSize, ERROR_SUCCESS, longSize},
    {L"Number", 3, ERROR_MORE_DATA, 4},
    {L"Number", 64, ERROR_SUCCESS, 4},
  };
  for (const Case& c : cases) {
    // The filler shows which bytes were written. After ERROR_MORE_DATA all 2048 must be left, and
    // after success the byte right behind the value. The buffer is larger than the longest value,
    // so that index stays inside it.
    std::vector<BYTE> buffer(2048, 0xA5);
    DWORD size = c.bufferSize;
    EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, buffer.data(), &size), c.result) << CString(c.name).ToUtf8();
    EXPECT_EQ(size, c.sizeAfter) << CString(c.name).ToUtf8();
    if (c.result == ERROR_MORE_DATA)
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xA5), 2048) << "buffer touched";
    else
      EXPECT_EQ(buffer[c.sizeAfter], 0xA5) << "written past the value";
  }

  // No buffer: only the size.
  DWORD size = 0, type = REG_NONE;
  EXPECT_EQ(RegQueryValueEx(key, L"Long", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, longSize);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  BYTE one = 0;
  // Without a size the call cannot know how much it may write, so a buffer alone is refused.
  EXPECT_EQ(RegQueryValueEx(key, L"Long", nullptr, &one, nullptr), ERROR_INVALID_PARAMETER);

  // A DWORD is exactly 4 bytes; a string set without its terminator reads back with one.
  WORD half = 1;
  EXPECT_EQ(RegSetValueEx(key, L"Number", REG_DWORD, reinterpret_cast<BYTE*>(&half), 2), ERROR_INVALID_PARAMETER);
  // An array of two letters with no terminator, so sizeof bare covers the letters only.
  const wchar_t bare[] = {L'o', L'k'};
  ASSERT_EQ(RegSetValueEx(key, L"Bare", REG_SZ, reinterpret_cast<const BYTE*>(bare), sizeof bare), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(GetString(key, L"Bare", text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"ok");
  RegCloseKey(key);
}

TEST_F(RegistryTest, AwkwardTextAndBinaryRoundTrip)
{
  HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Odd \"Name\"\\[x]");
  // These texts use the marks that the store itself is written with: quotes, backslashes, line
  // breaks, and one that looks like the start of a value. Left unescaped, they could end a value
  // early or begin a new line in the file. The key name above does the same with quotes and
  // brackets.
  const std::wstring texts[] = {
    L"", L"M\u00fcller \u03a9 \u2013", L"quote \" and \\ back", L"line\r\nbreak\ttab", std::wstring(L"c\x01tl\x7f"),
    L"\"=sz:\"", L"\u4e2d\u6587",
  };
  for (size_t i = 0; i < std::size(texts); ++i)
    ASSERT_EQ(SetString(key, (L"v" + std::to_wstring(i)).c_str(), texts[i]), ERROR_SUCCESS);
  // The bytes include a zero, a line feed and a quote, so they would not survive being stored as
  // plain text.
  const BYTE blob[] = {0x00, 0xFF, 0x10, 0x0A, 0x22};
  // The empty name here and the null name in the query below both mean the unnamed value of the
  // key.
  ASSERT_EQ(RegSetValueEx(key, L"", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Odd \"Name\"\\[x]", 0, 0, &key), ERROR_SUCCESS);
  for (size_t i = 0; i < std::size(texts); ++i) {
    std::wstring text;
    EXPECT_EQ(GetString(key, (L"v" + std::to_wstring(i)).c_str(), text), ERROR_SUCCESS);
    EXPECT_EQ(text, texts[i]) << i;
  }
  BYTE read[16] = {};
  DWORD type = REG_NONE, size = sizeof read;
  EXPECT_EQ(RegQueryValueEx(key, nullptr, &type, read, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  ASSERT_EQ(size, sizeof blob);
  EXPECT_EQ(std::memcmp(read, blob, sizeof blob), 0);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletesValuesAndKeysWithoutSubKeys)
{
  HKEY key = Create(HKEY_LOCAL_MACHINE);
  ASSERT_EQ(SetDword(key, L"Database Type", 1), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, L"database type"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, L"Database Type", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // Tried while Korvane50 still exists below it, as a key with sub-keys must not be deleted. The
  // order matters: once the next line has run, this key has no sub-key left to protect it.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, L"Software\\Halden Technologies"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, kProductKey), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, kProductKey), ERROR_FILE_NOT_FOUND);
  // The handle still open on the deleted key fails instead of bringing it back.
  EXPECT_EQ(RegQueryValueEx(key, L"Database Type", nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(key, L"Database Type", 1), ERROR_KEY_DELETED);
  // A handle on a deleted key is still an open handle, and closing it succeeds.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, 0, &gone), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesThatAreNotOpenAreRefused)
{
  HKEY key = Create(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, L"x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(key, L"x", 1), ERROR_INVALID_HANDLE);
  int local = 0;
  // HKEY takes the address of any object, so the compiler lets a stray pointer through and the
  // call itself has to find out that it never gave out this handle.
  HKEY stray = &local;
  HKEY result = nullptr;
  EXPECT_EQ(RegOpenKeyEx(stray, L"x", 0, 0, &result), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyEx(nullptr, L"x", &result), ERROR_INVALID_HANDLE);
  // The root is valid here, but there is nowhere to put the new handle, so the error is about the
  // parameter and not the handle.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, 0, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, EachDataRootHasItsOwnStore)
{
  HKEY key = Create(HKEY_LOCAL_MACHINE);
  ASSERT_EQ(SetDword(key, L"Database Type", 2), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string other = korvane::test::MakeTempFolder("korvane-root-");
  // The root is looked up again after this change. If the store of the first root were still in
  // use, the key would be found and the next check would fail.
  setenv("KORVANE_ROOT", other.c_str(), 1);
  HKEY there = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, 0, &there), ERROR_FILE_NOT_FOUND);
  // Set back before the other folder is removed, so that no later call works with a root that is
  // gone.
  setenv("KORVANE_ROOT", m_root.c_str(), 1);
  korvane::test::RemoveTree(other);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, 0, &there), ERROR_SUCCESS);
  RegCloseKey(there);
}

TEST_F(RegistryTest, BrokenStoreFailsCleanlyAndIsKept)
{
  // Each text breaks the format in its own way: no heading line, a value before any key, digits
  // that are not hexadecimal, a string or a key name without its end. The last one passes its
  // length of 10 because it begins with a zero byte, where a plain literal would end.
  const std::string garbled[] = {
    "not a store at all\n",
    "Korvane registry 1\n\"Value\"=dword:00000001\n",  // a value outside any key
    "Korvane registry 1\n[\"Software\"]\n\"Bad\"=dword:xyz\n",
    "Korvane registry 1\n[\"Software\"]\n\"Bad\"=sz:\"unterminated\n",
    "Korvane registry 1\n[\"Software\n",
    std::string("\x00\xff\x10garbage", 10),
  };
  for (const std::string& text : garbled) {
    PutStore("HKLM.reg", text);
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software", 0, 0, &key), ERROR_BADDB) << text;
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductKey, &key), ERROR_BADDB) << text;
    // A root key serves as a handle without being opened, so this write meets the broken store
    // directly.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, L"x", 1), ERROR_BADDB) << text;
    EXPECT_EQ(StoreText("HKLM.reg"), text) << "never written over";
  }

  // A folder in place of the store cannot be read either.
  korvane::test::RemoveTree(m_root + "/registry");
  // A folder makes the read itself fail, so the result is ERROR_ACCESS_DENIED and not ERROR_BADDB.
  // It must not pass for a missing store either, which would give ERROR_FILE_NOT_FOUND on opening
  // and let a create go ahead.
  ASSERT_TRUE(CreateLocalDirectoryTree(m_root + "/registry/HKCU.reg"));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProductKey, 0, 0, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryTest, HandWrittenStoreIsRead)
{
  PutStore("HKLM.reg",
           "; kept by hand\r\n"
           "Korvane registry 1\r\n"
           "\r\n"
           "[\"Software\\\\Halden Technologies\\\\Korvane50\"]\r\n"
           "\"Main Folder\"=sz:\"E:\\\\Halden \\u{2013} M\xc3\xbcller\"\r\n"
           "\"Flags\"=hex(3):0aff\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, 0, &key), ERROR_SUCCESS);
  std::wstring text;
  EXPECT_EQ(GetString(key, L"Main Folder", text), ERROR_SUCCESS);
  EXPECT_EQ(text, L"E:\\Halden \u2013 M\u00fcller");
  RegCloseKey(key);
}

}  // namespace
