/*
 * Checks that the settings records survive a trip through their packed files byte for byte, and
 * that a refused file changes nothing. Most tests fill a global record with a seeded pattern, save
 * or pack a file under C:\Halden, call a loader and compare raw memory. After a successful load
 * the file's bytes must be in the record; after a refusal the earlier bytes must still be there.
 * The records are process-wide globals, so a test puts known bytes in place before the load it
 * judges.
 */
#include "settings/NewSettings.h"
#include "settings/Settings.h"

#include "foundation/PackedRecord.h"

#include "platform/base/File.h"

#include "tests/common/DataRootFixture.h"
#include "tests/common/UserLocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The seed shifts the whole sequence by 13 per step, so the small seeds used here give patterns
// that differ at every offset. The i >> 9 term keeps the bytes from simply repeating every 256:
// with seed 1, byte 0 is 13 and byte 512 is 14, so a block landing 512 bytes off is noticed.
std::vector<BYTE> Pattern(size_t size, int seed)
{
  std::vector<BYTE> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = (BYTE)((i * 7 + (size_t)seed * 13 + (i >> 9)) & 0xFF);
  return bytes;
}

class SettingsFileTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    // The folder must exist before a test saves into it: SaveToAnImpossiblePathWritesNothing
    // expects no file when it is absent.
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden"));
  }

  // A packed file whose member holds the given bytes; corrupt flips one digest byte.
  void WritePacked(const CString& path, const std::vector<BYTE>& member, bool corrupt = false)
  {
    // Leaves room for packed output that is larger than its input; a 1000-byte member gets 5221
    // bytes. PackData reports the length really used, and the buffer is cut to it before writing.
    std::vector<BYTE> packed(member.size() + member.size() / 8 + 4096);
    int size = 0;
    ASSERT_EQ(PackData(member.data(), (int)member.size(), packed.data(), (int)packed.size(), size), 1);
    packed.resize((size_t)size);
    // XOR with a nonzero value changes the byte whatever it was, so the stored digest cannot match
    // by chance.
    if (corrupt) packed.back() ^= 0x5A;
    ASSERT_TRUE(WriteWholeFile(path, packed));
  }

  CString m_path = L"C:\\Halden\\settings620";
};

TEST_F(SettingsFileTest, SettingsRoundTripAllBytes)
{
  const std::vector<BYTE> content = Pattern(sizeof(CSettings), 1);
  std::memcpy(&g_Settings, content.data(), content.size());
  SaveSettingsFile(m_path);
  // Clearing the live record between save and load means that the bytes compared below can only
  // have come from the file.
  std::memset(&g_Settings, 0, sizeof(g_Settings));

  EXPECT_EQ(g_Settings.LoadFile(m_path), 1);
  EXPECT_EQ(std::memcmp(&g_Settings, content.data(), content.size()), 0);
}

TEST_F(SettingsFileTest, NewSettingsRoundTripAllBytes)
{
  const std::vector<BYTE> content = Pattern(sizeof(CNewSettings), 2);
  std::memcpy(&g_NewSettings, content.data(), content.size());
  SaveNewSettingsFile(L"C:\\Halden\\newsettings620");
  std::memset(&g_NewSettings, 0, sizeof(g_NewSettings));

  EXPECT_EQ(g_NewSettings.LoadFile(L"C:\\Halden\\newsettings620"), 1);
  EXPECT_EQ(std::memcmp(&g_NewSettings, content.data(), content.size()), 0);
}

TEST_F(SettingsFileTest, CommaDecimalUserLocaleKeepsEveryByte)
{
  // The locale object lives to the end of the test, so both the save and the load run under it.
  // Without the Active check, a machine lacking the locale would pass while testing nothing.
  korvane::test::CommaDecimalLocale locale;
  ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is missing: run tools/install-deps";
  const std::vector<BYTE> content = Pattern(sizeof(CSettings), 3);
  std::memcpy(&g_Settings, content.data(), content.size());
  SaveSettingsFile(m_path);
  std::memset(&g_Settings, 0, sizeof(g_Settings));
  EXPECT_EQ(g_Settings.LoadFile(m_path), 1);
  EXPECT_EQ(std::memcmp(&g_Settings, content.data(), content.size()), 0);
}

TEST_F(SettingsFileTest, OlderShorterSettingsFillOnlyTheirPrefix)
{
  // Seeds 3 and 4 differ at every offset, so the two comparisons can tell file bytes from the
  // bytes that were live before.
  const std::vector<BYTE> before = Pattern(sizeof(CSettings), 3);
  std::memcpy(&g_Settings, before.data(), before.size());
  const std::vector<BYTE> older = Pattern((size_t)kOldSettingsSize, 4);
  WritePacked(L"C:\\Halden\\settings610", older);

  EXPECT_EQ(g_Settings.LoadFile(L"C:\\Halden\\settings610"), 1);
  const BYTE* record = reinterpret_cast<const BYTE*>(&g_Settings);
  EXPECT_EQ(std::memcmp(record, older.data(), older.size()), 0);
  // The older file covers 87360 of the 92160 bytes; the remaining 4800 must keep what the record
  // held before the load.
  EXPECT_EQ(std::memcmp(record + kOldSettingsSize, before.data() + kOldSettingsSize,
                        sizeof(CSettings) - (size_t)kOldSettingsSize),
            0);
}

TEST_F(SettingsFileTest, MemberOfTheWrongSizeIsRefusedAndTouchesNothing)
{
  // The digest is intact in each row, so the member's length is the only ground for refusal. One
  // byte short and one byte long pin an exact match, and the 6.0.0 row shows that
  // CNewSettings::LoadFile does not take the older layout.
  struct Case {
    const char* what;
    size_t memberSize;
    bool newSettings;
  } cases[] = {
      {"second record one byte short", sizeof(CNewSettings) - 1, true},
      {"second record one byte long", sizeof(CNewSettings) + 1, true},
      {"second record of version 6.0.0", (size_t)kNewSettings600Size, true},
      {"first record one byte long", sizeof(CSettings) + 1, false},
  };
  for (const Case& c : cases) {
    WritePacked(m_path, Pattern(c.memberSize, 5));
    const std::vector<BYTE> before = Pattern(c.newSettings ? sizeof(CNewSettings) : sizeof(CSettings), 6);
    void* record = c.newSettings ? (void*)&g_NewSettings : (void*)&g_Settings;
    std::memcpy(record, before.data(), before.size());
    const int result = c.newSettings ? g_NewSettings.LoadFile(m_path) : g_Settings.LoadFile(m_path);
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_EQ(std::memcmp(record, before.data(), before.size()), 0) << c.what;
  }
}

TEST_F(SettingsFileTest, DigestMismatchReportsAndKeepsTheLiveRecord)
{
  // Must exist before LoadFile runs, because it collects the message boxes that the load raises.
  korvane::test::MessageBoxRecorder boxes;
  WritePacked(m_path, Pattern(sizeof(CSettings), 7), true);
  const std::vector<BYTE> before = Pattern(sizeof(CSettings), 8);
  std::memcpy(&g_Settings, before.data(), before.size());

  EXPECT_EQ(g_Settings.LoadFile(m_path), 0);
  EXPECT_EQ(std::memcmp(&g_Settings, before.data(), before.size()), 0);
  // An ASSERT, since the next lines index the first box.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, L"Checksum verification failed.");
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
}

TEST_F(SettingsFileTest, UnreadableFilesLoadNothing)
{
  const std::vector<BYTE> before = Pattern(sizeof(CSettings), 9);
  std::memcpy(&g_Settings, before.data(), before.size());
  const BYTE garbage[40] = {'P', 'K', 3, 4, 1, 2, 3};
  // The array's 33 unlisted bytes are zero. The write after this one passes length 0, so "empty"
  // exists without content, a different case from "missing".
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\garbage", garbage, sizeof(garbage)));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\empty", garbage, 0));

  EXPECT_EQ(g_Settings.LoadFile(L"C:\\Halden\\missing"), 0);
  EXPECT_EQ(g_Settings.LoadFile(L"C:\\Halden\\garbage"), 0);
  EXPECT_EQ(g_Settings.LoadFile(L"C:\\Halden\\empty"), 0);
  EXPECT_EQ(std::memcmp(&g_Settings, before.data(), before.size()), 0);
}

TEST_F(SettingsFileTest, OlderSecondRecordsLoadOnlyAtTheirLength)
{
  const std::vector<BYTE> v600 = Pattern((size_t)kNewSettings600Size, 10);
  const std::vector<BYTE> v531 = Pattern((size_t)kNewSettings531Size, 11);
  WritePacked(L"C:\\Halden\\newsettings600", v600);
  WritePacked(L"C:\\Halden\\newsettings531", v531);

  EXPECT_EQ(LoadNewSettings600File(g_NewSettings600, L"C:\\Halden\\newsettings600"), 1);
  EXPECT_EQ(std::memcmp(g_NewSettings600, v600.data(), v600.size()), 0);
  EXPECT_EQ(LoadNewSettings531File(L"C:\\Halden\\newsettings531"), 1);
  EXPECT_EQ(std::memcmp(g_NewSettings531, v531.data(), v531.size()), 0);

  // Each loader refuses the other's layout.
  EXPECT_EQ(LoadNewSettings600File(g_NewSettings600, L"C:\\Halden\\newsettings531"), 0);
  EXPECT_EQ(LoadNewSettings531File(L"C:\\Halden\\newsettings600"), 0);
  // The refused load must also leave the bytes of the earlier successful one in the global buffer.
  EXPECT_EQ(std::memcmp(g_NewSettings531, v531.data(), v531.size()), 0);
}

TEST_F(SettingsFileTest, SaveToAnImpossiblePathWritesNothing)
{
  SaveSettingsFile(L"C:\\NoSuchFolder\\settings620");
  EXPECT_FALSE(PathFileExists(L"C:\\NoSuchFolder\\settings620"));
}

}  // namespace
