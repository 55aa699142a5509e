// The hardware object against the simulated instrument: binding, construction, the data-flash
// record and .cal files with their failures, lights, firmware, shut-down and device change.
#include "device/Hardware.h"

#include "foundation/Md5.h"
#include "foundation/PackedRecord.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Thread.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"
#include "tests/common/DataRootFixture.h"
#include "tests/device/VorlickDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using devicetest::VorlickDriver;
using korvane::test::MessageBoxRecorder;

// Size of one unpacked calibration record, 300,360 bytes by the archive listing checked further
// down. It is an int because the packing calls take int sizes.
constexpr int kRecord = (int)sizeof(CCalibration);
// The simulator keeps its data flash in this file: a 4-byte count first, then the packed record
// from byte 4. Tests delete it to get a new instrument and read it to see what was really written.
const wchar_t kFlashFile[] = L"C:\\Halden\\Vorlick\\DataFlash.bin";

// Gives the record an object holds when nothing could be read from the device. A record takes
// about 300 kB, so it is kept on the heap and not on the test's stack.
std::unique_ptr<CCalibration> Defaults()
{
  auto c = std::make_unique<CCalibration>();
  c->SetDefaults();
  return c;
}

// Keeps the order in which the boxes were shown, so one comparison with a list checks their
// number, order and wording together.
std::vector<std::wstring> Texts(const MessageBoxRecorder& boxes)
{
  std::vector<std::wstring> texts;
  for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text.str());
  return texts;
}

// Returns what the command wrote to standard output. A pipe that cannot be opened gives an empty
// string and the exit status is dropped, so callers must judge by the text alone.
std::string RunCommand(const std::string& command)
{
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Two lower-case digits for each byte, the form md5sum prints: 0x0A becomes "0a". The third place
// in the digit buffer is for the closing zero.
std::string Hex(const BYTE* bytes, size_t n)
{
  std::string text;
  char digits[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

class HardwareTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(sim.Load());
  }
  // The order matters: destroying the hardware object still sends switch-off calls to the
  // simulator, so it must go before the simulator is unloaded. The clock rate is put back because
  // one test speeds it up.
  void TearDown() override
  {
    hardware.reset();
    SetClockRate(1.0);
    sim.Unload();
    DataRootTest::TearDown();
  }
  // The instrument as it leaves the factory: its data flash is made again.
  bool Fresh()
  {
    // The result is ignored, since the file may not exist yet. Without the delete, a count or
    // record poked by an earlier case would still be there after the reset.
    DeleteFile(kFlashFile);
    return sim.Reset();
  }
  // The new object is constructed before the assignment destroys the old one, so their device
  // calls would overlap. Tests that already hold an object reset it first.
  void Build(const wchar_t* path = HARDWARE_LIBRARY_PATH) { hardware = std::make_unique<CHardware>(CString(path)); }
  // The data flash's first bytes: a count and, when given, what follows it.
  void PokeCount(int32_t count) { ASSERT_TRUE(sim.PokeDataFlash(0, &count, 4)); }
  // The raw image, count included. Comparing two of these shows whether an operation changed any
  // byte of the flash.
  std::vector<BYTE> FlashFile()
  {
    std::vector<BYTE> bytes;
    ReadWholeFile(kFlashFile, bytes);
    return bytes;
  }

  // The hardware object is declared last and so would be destroyed first, the same order that
  // TearDown keeps explicitly.
  VorlickDriver sim;
  MessageBoxRecorder boxes;
  std::unique_ptr<CHardware> hardware;
};

TEST_F(HardwareTest, BindsEveryNameAndReadsTheFlashAtConstruction)
{
  Build();
  ASSERT_TRUE(hardware->IsLibraryLoaded());
  // Each name in the table must be exported by the library; the name is printed on failure so that
  // a missing one can be told at once.
  for (const char* name : g_SarnelFunctionNames) EXPECT_NE(GetProcAddress(hardware->m_library, name), nullptr) << name;
  EXPECT_NE(hardware->Sarnel_SetupNotifications, nullptr);
  EXPECT_NE(hardware->Sarnel_IsLaserSafetyEnabled, nullptr);

  const std::vector<std::string> log = sim.Log();
  // Construction makes exactly four calls. The count is read first, 4 bytes from offset 0, because
  // only it tells how many bytes to read from offset 4.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "InitializeDeviceStatus()");
  EXPECT_EQ(log[1], "IsConnected()");
  EXPECT_EQ(log[2], "ReadDataFlash(*, 0, 4, *, *)");
  // A search that may match only at position 0 is a "starts with" test. The rest of the call holds
  // the packed length, which depends on how well the record compressed.
  EXPECT_EQ(log[3].rfind("ReadDataFlash(*, 4, ", 0), 0u) << log[3];
  EXPECT_TRUE(boxes.Boxes().empty());

  // The factory record of the instrument is both the saved and the working calibration.
  EXPECT_STREQ(hardware->m_calibration.serialNumber, "VS620-00417");
  // The defaults carry a null id, so an id that is set shows that the record came from the flash.
  EXPECT_NE(hardware->m_calibration.id, GUID_NULL);
  EXPECT_NE(hardware->m_calibration.aodXCentralFrequency, 60000000);
  EXPECT_FALSE(hardware->IsCalibrationChanged());
  // These pointers refer into the hardware object itself: the video settings to the working
  // calibration, the two buffers to different frames, so that grabbing and displaying do not start
  // on the same one.
  EXPECT_EQ(hardware->m_videoSettings, &hardware->m_calibration.wfMonoVideo);
  EXPECT_EQ(hardware->m_grabBuffer, hardware->m_frameA);
  EXPECT_EQ(hardware->m_displayBuffer, hardware->m_frameB);
}

TEST_F(HardwareTest, DisconnectedDeviceIsNotRead)
{
  // Set before construction, because the constructor is what asks for the connection and reads the
  // flash.
  sim.SetConnected(0, 0);
  Build();
  EXPECT_TRUE(hardware->IsLibraryLoaded());
  // The log must end after the connection query. A read of the count here would mean that the
  // answer was not respected.
  EXPECT_EQ(sim.Log(), (std::vector<std::string>{"InitializeDeviceStatus()", "IsConnected()"}));
  EXPECT_TRUE(hardware->m_calibration.IsSameAs(*Defaults()));
}

TEST_F(HardwareTest, WithoutTheLibraryEveryDeviceOperationFailsAndFilesStillWork)
{
  // Both paths must end in the same state: no library, null function pointers and the default
  // calibration. The body therefore makes no difference between them.
  for (const wchar_t* path : {L"C:\\Halden\\VorlickMissing.dll", L"C:\\Halden\\NoSuchLibrary.dll"}) {
    SCOPED_TRACE(CString(path).ToUtf8());
    boxes.Clear();
    Build(path);
    EXPECT_FALSE(hardware->IsLibraryLoaded());
    EXPECT_EQ(hardware->Sarnel_SetupNotifications, nullptr);
    EXPECT_EQ(hardware->Sarnel_SetPowerState, nullptr);
    EXPECT_TRUE(hardware->m_calibration.IsSameAs(*Defaults()));

    EXPECT_FALSE(hardware->ReloadConfigFromEeprom());
    EXPECT_FALSE(hardware->SaveChangedConfigToEeprom());
    // Reload and save-changed each report the missing library once. The lower-level load and save
    // calls that follow return false without a box, which is why the recorder is cleared between
    // the two groups.
    EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Hardware DLL is not loaded.", L"Hardware DLL is not loaded."}));
    EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));
    boxes.Clear();
    EXPECT_FALSE(hardware->LoadConfigFromEeprom(&hardware->m_calibration));
    EXPECT_FALSE(hardware->SaveConfigToEeprom(&hardware->m_calibration));
    EXPECT_FALSE(hardware->CompareFirmware(L"/nowhere.ldr"));
    EXPECT_FALSE(hardware->UpdateFirmware(L"/nowhere.ldr"));
    // The header is a full one of the instrument's own class, which gives 1 on arrival when the
    // library is there and the device is connected. The 0 is thus due to the library and not to
    // the header.
    DEV_BROADCAST_DEVICEINTERFACE header{sizeof(header), DBT_DEVTYP_DEVICEINTERFACE, 0, SARNEL_INTERFACE_CLASS, {0}};
    EXPECT_EQ(hardware->OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<DEV_BROADCAST_HDR*>(&header)), 0);
    // These calls return nothing, so the test can only show that they come back without a crash
    // through a null function pointer and without a box.
    hardware->SetIllumination(1, 50);
    hardware->FixationLightOn();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(hardware->m_calibration.id, GUID_NULL);

    // The file operations need no library.
    auto record = Defaults();
    // Marks the record, so that a successful load can be told from the defaults already in place.
    std::strcpy(record->serialNumber, "FROM-FILE");
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Cal"));
    ASSERT_TRUE(SavePackedFile(L"C:\\Halden\\Cal\\x.cal", record.get(), kRecord));
    EXPECT_TRUE(hardware->LoadConfigFromFile(L"C:\\Halden\\Cal\\x.cal"));
    EXPECT_STREQ(hardware->m_calibration.serialNumber, "FROM-FILE");
    // The working copy now differs from the saved one, yet the message asks for a first save into
    // the device. The test for a record never written therefore comes before the test for changes.
    EXPECT_FALSE(hardware->SaveConfigToFile(L"C:\\Halden\\Cal\\y.cal"));
    EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Configuration settings loaded successfully.",
                                                        L"Save configuration settings into EEPROM first."}));
    hardware.reset();
  }
  EXPECT_TRUE(sim.Log().empty());  // the simulator was never called
}

// What the data flash holds or does when it is read at construction, and the box it gives.
struct FlashCase {
  const char* name;
  std::vector<std::wstring> messages;  // before "Failed to load configuration settings from EEPROM."
};

// Each case damages the flash or the reads, constructs an object and expects one or two specific
// messages followed by the general one. Both calibration copies must still be the defaults
// afterwards.
TEST_F(HardwareTest, DamagedFlashKeepsTheDefaults)
{
  const std::wstring kFailed = L"Failed to load configuration settings from EEPROM.";
  // Packs any bytes as a valid archive with its digest. The buffer is twice the input plus 1024
  // bytes, so 1000 bytes get 3024, enough for archive headers even when the input is small. EXPECT
  // is used because ASSERT cannot return from a lambda that yields a value.
  auto packedOf = [](const void* data, int size) {
    std::vector<BYTE> packed(2 * (size_t)size + 1024);
    int n = 0;
    EXPECT_TRUE(PackData(data, size, packed.data(), (int)packed.size(), n));
    packed.resize((size_t)n);
    return packed;
  };
  struct Case {
    const char* name;
    std::function<void(VorlickDriver&)> prepare;
    std::vector<std::wstring> messages;
  };
  // Count 300,361 is one more than the record size, so it tests the upper limit exactly. In the
  // scripted faults the fourth argument is the number of calls to let pass: 0 hits the read of the
  // count, 1 hits the read of the record. The third is the error code where one is reported, such
  // as 7 or 12.
  const std::vector<Case> cases = {
      {"count 0", [](VorlickDriver& s) { int32_t n = 0; s.PokeDataFlash(0, &n, 4); },
       {L"Inappropriate zip size read from EEPROM."}},
      {"count -5", [](VorlickDriver& s) { int32_t n = -5; s.PokeDataFlash(0, &n, 4); },
       {L"Inappropriate zip size read from EEPROM."}},
      {"count 300,361", [](VorlickDriver& s) { int32_t n = 300361; s.PokeDataFlash(0, &n, 4); },
       {L"Inappropriate zip size read from EEPROM."}},
      {"failed call", [](VorlickDriver& s) { s.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_ReadDataFlash", 0, 0, 1); },
       {L"Failed to read from EEPROM."}},
      {"error code", [](VorlickDriver& s) { s.ScriptFault(VORLICK_ERROR_CODE, "Sarnel_ReadDataFlash", 7, 0, 1); },
       {L"Error reading from EEPROM.\nError code: 7."}},
      {"3 bytes read", [](VorlickDriver& s) { s.ScriptFault(VORLICK_SHORT_READ, "Sarnel_ReadDataFlash", 1, 0, 1); },
       {L"Improper amount of data read from EEPROM."}},
      {"record read failed", [](VorlickDriver& s) { s.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_ReadDataFlash", 0, 1, 1); },
       {L"Failed to read from EEPROM."}},
      {"record error code",
       [](VorlickDriver& s) { s.ScriptFault(VORLICK_ERROR_CODE, "Sarnel_ReadDataFlash", 12, 1, 1); },
       {L"Error reading from EEPROM.\nError code: 12."}},
      {"short record", [](VorlickDriver& s) { s.ScriptFault(VORLICK_SHORT_READ, "Sarnel_ReadDataFlash", 10, 1, 1); },
       {L"Improper data size read from EEPROM."}},
      {"record not a zip",
       [](VorlickDriver& s) {
         // A count of 2000 is within the limits, so the read itself succeeds and the failure must
         // come from unpacking.
         std::vector<BYTE> junk(2000, 0x33);
         int32_t n = (int32_t)junk.size();
         s.PokeDataFlash(0, &n, 4);
         s.PokeDataFlash(4, junk.data(), n);
       },
       {L"Incorrect size of decompressed data."}},
      {"record of another size",
       [&](VorlickDriver& s) {
         // The archive and its digest are valid here; only the unpacked size, 1000 bytes instead
         // of a whole record, is wrong.
         std::vector<BYTE> small(1000, 7);
         std::vector<BYTE> packed = packedOf(small.data(), (int)small.size());
         int32_t n = (int32_t)packed.size();
         s.PokeDataFlash(0, &n, 4);
         s.PokeDataFlash(4, packed.data(), n);
       },
       {L"Incorrect size of decompressed data."}},
      {"digest mismatch",
       [&](VorlickDriver& s) {
         auto record = Defaults();
         std::vector<BYTE> packed = packedOf(record.get(), kRecord);
         // The digest is the last 16 bytes of the packed form, so flipping its final byte leaves
         // the archive readable but makes the check fail.
         packed.back() ^= 0xFF;
         int32_t n = (int32_t)packed.size();
         s.PokeDataFlash(0, &n, 4);
         s.PokeDataFlash(4, packed.data(), n);
       },
       {L"Checksum verification failed.", L"Failed to decompress data."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fresh());
    // Must come before Build, since the flash is read inside the constructor.
    c.prepare(sim);
    boxes.Clear();
    Build();
    // The specific cause is reported first and the general failure last, so the general text is
    // appended to the list of the case.
    std::vector<std::wstring> expected = c.messages;
    expected.push_back(kFailed);
    EXPECT_EQ(Texts(boxes), expected);
    for (const MessageBoxRequest& b : boxes.Boxes()) {
      EXPECT_EQ(b.caption, CString(L"Error"));
      // The mask limits the check to these three flags; others may be set without failing the
      // test.
      EXPECT_EQ(b.flags & (MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL), (UINT)(MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL));
      EXPECT_EQ(b.owner, nullptr);
    }
    // Both copies are checked: if only the working one had kept the defaults, the settings would
    // count as changed although nobody edited them.
    EXPECT_TRUE(hardware->m_calibration.IsSameAs(*Defaults()));
    EXPECT_TRUE(hardware->m_savedCalibration.IsSameAs(*Defaults()));
    // Gone before the next case resets the simulator, so the switch-off calls of this object still
    // belong to this case.
    hardware.reset();
  }
}

TEST_F(HardwareTest, SaveIntoEepromWritesACountAndOnePackedMember)
{
  Build();
  // Kept for comparison, because a successful save gives the record a new id as well as a save
  // time.
  const GUID factoryId = hardware->m_calibration.id;
  std::strcpy(hardware->m_calibration.serialNumber, "EDITED");
  sim.ClearLog();
  ASSERT_TRUE(hardware->SaveChangedConfigToEeprom());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_NE(hardware->m_calibration.id, factoryId);
  EXPECT_NE(hardware->m_calibration.id, GUID_NULL);
  EXPECT_GE(hardware->m_calibration.saveTime.wYear, 2020);
  EXPECT_FALSE(hardware->IsCalibrationChanged());
  // One write carries both the count and the packed record. The simulator then reports busy for a
  // while, so the poll has to be repeated before the data can be read back.
  EXPECT_EQ(sim.Calls("WriteDataFlash").size(), 1u);
  EXPECT_GE(sim.Calls("IsDataFlashBusy").size(), 2u);  // busy for a while after the write

  const std::vector<BYTE> flash = FlashFile();
  ASSERT_GT(flash.size(), 4u);
  // The count is stored with the lowest byte first: bytes 10 27 00 00 in hex give 16 + 39 * 256 =
  // 10,000.
  const int32_t n = flash[0] | flash[1] << 8 | flash[2] << 16 | flash[3] << 24;
  ASSERT_GT(n, 0);
  // The same limit as on reading: a packed form larger than the record would be refused when the
  // flash is next read.
  ASSERT_LE(n, kRecord);
  const std::string zip = m_root + "/record.zip";
  // The bytes behind the count are handed to an outside unzip program, so the format is checked by
  // something other than the code that wrote it.
  ASSERT_TRUE(WriteLocalFile(zip, flash.data() + 4, (size_t)n));
  const std::string listing = RunCommand("unzip -l '" + zip + "' 2>/dev/null");
  EXPECT_NE(listing.find("300360"), std::string::npos) << listing;
  // The blank before and the line end behind make this match a member name that ends the line, and
  // not a part of some longer word.
  EXPECT_NE(listing.find(" Data\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;

  // A new object reads back what was written.
  hardware.reset();
  Build();
  EXPECT_STREQ(hardware->m_calibration.serialNumber, "EDITED");
  EXPECT_TRUE(boxes.Boxes().empty());

  // Unchanged settings: a warning and not a byte written.
  sim.ClearLog();
  ASSERT_FALSE(hardware->SaveChangedConfigToEeprom());
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Configuration settings have not been changed."}));
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Warning"));
  EXPECT_EQ(boxes.Boxes()[0].flags & MB_ICONWARNING, (UINT)MB_ICONWARNING);
  // The refusal comes before any contact with the device; not even a busy poll is made.
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_EQ(FlashFile(), flash);
}

TEST_F(HardwareTest, RecordNeverWrittenIsAlwaysSaved)
{
  // A count of 0 makes the read at construction fail, which leaves the defaults with their null id
  // in both copies.
  PokeCount(0);
  Build();
  // Drops the boxes about the unreadable count, so that the later check sees only those of the
  // save.
  boxes.Clear();
  // This is what lets the save go through: nothing has been edited, but a null id in the saved
  // copy lifts the refusal of unchanged settings. A new instrument could otherwise never get its
  // first record.
  ASSERT_EQ(hardware->m_savedCalibration.id, GUID_NULL);
  EXPECT_TRUE(hardware->SaveChangedConfigToEeprom());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_NE(hardware->m_savedCalibration.id, GUID_NULL);
}

// A save writes, polls until the flash is no longer busy, reads the data back and compares. The
// cases break each of these steps in turn; each must give exactly one box and false.
TEST_F(HardwareTest, FailedWritesAreReportedAndFail)
{
  struct Case {
    const char* name;
    std::function<void(VorlickDriver&)> fault;
    std::wstring message;
  };
  // The read faults let no call pass, because they are scripted after construction has done its
  // own reads. The first read they meet is thus the read-back.
  const std::vector<Case> cases = {
      {"corrupted read-back",
       [](VorlickDriver& s) { s.ScriptFault(VORLICK_CORRUPT_READ, "Sarnel_ReadDataFlash", 0, 0, 1); },
       L"Data saved into EEPROM and data read back from it are not the same."},
      {"short read-back", [](VorlickDriver& s) { s.ScriptFault(VORLICK_SHORT_READ, "Sarnel_ReadDataFlash", 1, 0, 1); },
       L"Size of the data saved into EEPROM and read back from it is not the same."},
      {"read-back fails", [](VorlickDriver& s) { s.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_ReadDataFlash", 0, 0, 1); },
       L"Failed to read back from EEPROM."},
      {"read-back error",
       [](VorlickDriver& s) { s.ScriptFault(VORLICK_ERROR_CODE, "Sarnel_ReadDataFlash", 3, 0, 1); },
       L"Error reading back from EEPROM.\nError code: 3."},
      {"write fails", [](VorlickDriver& s) { s.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_WriteDataFlash", 0, 0, 1); },
       L"Failed to write to EEPROM."},
      {"write error", [](VorlickDriver& s) { s.ScriptFault(VORLICK_ERROR_CODE, "Sarnel_WriteDataFlash", 9, 0, 1); },
       L"Error writing to EEPROM.\nError code: 9."},
      {"busy poll fails", [](VorlickDriver& s) { s.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_IsDataFlashBusy", 0, 0, 1); },
       L"Failed to check if data flash was busy."},
      {"busy for ever", [](VorlickDriver& s) { s.ScriptFault(VORLICK_BUSY_FOREVER, nullptr, 0, 0, 1); },
       L"Timed out writing to EEPROM."},
  };
  // At the normal rate the time-out takes 100 * 100 ms = 10 s; at 200 times the speed it takes
  // about 50 ms.
  SetClockRate(200.0);  // a hundred busy polls of 100 ms each pass quickly
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fresh());
    Build();
    std::strcpy(hardware->m_calibration.serialNumber, "EDITED");
    // Scripted only after Build, because the constructor's own reads would otherwise use up a
    // fault meant for the read-back.
    c.fault(sim);
    sim.ClearLog();
    boxes.Clear();
    EXPECT_FALSE(hardware->SaveChangedConfigToEeprom());
    EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{c.message}));
    // The saved copy must not take over the edit when the save fails. If it did, the settings
    // would count as unchanged and a second attempt would be refused.
    EXPECT_STRNE(hardware->m_savedCalibration.serialNumber, "EDITED");
    if (std::string(c.name) == "busy for ever") {
      // The polling is bounded: it gives up after exactly 100 polls. The other cases end earlier,
      // so only this one can check the limit.
      EXPECT_EQ(sim.Calls("IsDataFlashBusy").size(), 100u);
    }
    hardware.reset();
  }
}

TEST_F(HardwareTest, PackedFormLargerThanTheRecordIsNotWritten)
{
  Build();
  // Random bytes do not deflate: the packed form would outgrow the record's room.
  std::mt19937 random(5);
  BYTE* bytes = reinterpret_cast<BYTE*>(&hardware->m_calibration);
  // Overwrites every byte of the record in place, id and save time included. The generator has a
  // fixed seed, so each run packs the same bytes.
  for (int i = 0; i < kRecord; ++i) bytes[i] = (BYTE)random();
  const std::vector<BYTE> before = FlashFile();
  sim.ClearLog();
  EXPECT_FALSE(hardware->SaveChangedConfigToEeprom());
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Failed to compress data."}));
  // Packing is finished before the device is touched, so a failure there leaves the old record in
  // the flash intact, as the comparison of the images confirms.
  EXPECT_TRUE(sim.Calls("WriteDataFlash").empty());
  EXPECT_EQ(FlashFile(), before);
}

TEST_F(HardwareTest, CalibrationFiles)
{
  const CString file = L"C:\\Halden\\Cal\\device.cal";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Cal"));
  // Gives an object whose saved record has a null id, the state in which writing a file is
  // refused.
  PokeCount(0);
  Build();
  boxes.Clear();
  // Never written into the device: refused.
  EXPECT_FALSE(hardware->SaveConfigToFile(file));
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Save configuration settings into EEPROM first."}));
  EXPECT_FALSE(FileExists(file));

  ASSERT_TRUE(Fresh());
  // The old object goes first, so that the new one alone reads the factory record that the reset
  // has just put back.
  hardware.reset();
  Build();
  boxes.Clear();
  // Allowed now, because the saved record has an id and the working copy equals it.
  ASSERT_TRUE(hardware->SaveConfigToFile(file));
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Configuration settings saved successfully into file."}));
  EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Information"));
  std::vector<BYTE> saved;
  ASSERT_TRUE(ReadWholeFile(file, saved));
  // The digest alone takes 16 bytes, and the next step counts back that far from the end.
  ASSERT_GT(saved.size(), 16u);
  // The shell needs the real path behind the mapped one. The member is unpacked straight into
  // md5sum, so the digest is taken over the unpacked record and not over the archive.
  const std::string md5 = RunCommand("unzip -p '" + MapPath(file) + "' Data | md5sum");
  // md5sum prints 32 hex digits and then a name, so only the first 32 characters are compared with
  // the file's last 16 bytes.
  EXPECT_EQ(md5.substr(0, 32), Hex(saved.data() + saved.size() - 16, 16));

  // Loading another record changes only the working copy; it cannot be saved as a file until
  // it has been written into the device.
  auto other = Defaults();
  std::strcpy(other->serialNumber, "OTHER");
  ASSERT_TRUE(SavePackedFile(L"C:\\Halden\\Cal\\other.cal", other.get(), kRecord));
  boxes.Clear();
  ASSERT_TRUE(hardware->LoadConfigFromFile(L"C:\\Halden\\Cal\\other.cal"));
  EXPECT_STREQ(hardware->m_calibration.serialNumber, "OTHER");
  // Loading a file leaves the saved copy alone, and that difference is what makes the next save to
  // a file fail.
  EXPECT_STREQ(hardware->m_savedCalibration.serialNumber, "VS620-00417");
  EXPECT_FALSE(hardware->SaveConfigToFile(file));
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Configuration settings loaded successfully.",
                                                      L"Configuration settings have been changed. Save into EEPROM first."}));
  std::vector<BYTE> after;
  ReadWholeFile(file, after);
  // The refused save must not have opened the existing file, since creating it again would already
  // have emptied it.
  EXPECT_EQ(after, saved);

  // A file that cannot be created; a read-only file stays as it was.
  ASSERT_TRUE(hardware->LoadConfigFromFile(file));
  // Loading the file written earlier makes the working copy equal to the saved one again. Without
  // this the next two saves would be refused as changed and would never reach the file system.
  ASSERT_FALSE(hardware->IsCalibrationChanged());
  ASSERT_TRUE(SetFileReadOnly(file, TRUE));
  boxes.Clear();
  EXPECT_FALSE(hardware->SaveConfigToFile(L"C:\\Halden\\NoFolder\\x.cal"));
  EXPECT_FALSE(hardware->SaveConfigToFile(file));
  const std::wstring kFailed = L"Failed to save configuration settings into file.";
  // Each of the two failures gives a pair of boxes, the cause and then the general text.
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{L"Failed to create file.", kFailed, L"Failed to create file.", kFailed}));
  ReadWholeFile(file, after);
  EXPECT_EQ(after, saved);
  // Leaves no read-only file behind in the data root.
  SetFileReadOnly(file, FALSE);
}

TEST_F(HardwareTest, BadCalibrationFilesKeepTheWorkingRecord)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Cal"));
  // Packed properly with a valid digest, so nothing but the unpacked size of 500 bytes is wrong.
  std::vector<BYTE> small(500, 1);
  ASSERT_TRUE(SavePackedFile(L"C:\\Halden\\Cal\\small.cal", small.data(), (int)small.size()));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\Cal\\junk.cal", std::vector<BYTE>(3000, 0x41)));
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\Cal\\empty.cal", std::vector<BYTE>()));
  auto record = Defaults();
  std::vector<BYTE> packed(2 * (size_t)kRecord);
  int n = 0;
  ASSERT_TRUE(PackData(record.get(), kRecord, packed.data(), (int)packed.size(), n));
  packed.resize((size_t)n);
  packed[packed.size() - 1] ^= 1;  // the digest no longer matches
  ASSERT_TRUE(WriteWholeFile(L"C:\\Halden\\Cal\\digest.cal", packed));
  const std::wstring kFailed = L"Failed to load configuration settings from file.";
  // Junk and an empty file give the same message as a valid archive of the wrong size. Only a
  // digest that does not match gives three boxes, because the unpacking step adds its own.
  const struct {
    const wchar_t* file;
    std::vector<std::wstring> messages;
  } cases[] = {
      {L"C:\\Halden\\Cal\\missing.cal", {L"Failed to open file.", kFailed}},
      {L"C:\\Halden\\Cal\\small.cal", {L"Incorrect size of decompressed data.", kFailed}},
      {L"C:\\Halden\\Cal\\junk.cal", {L"Incorrect size of decompressed data.", kFailed}},
      {L"C:\\Halden\\Cal\\empty.cal", {L"Incorrect size of decompressed data.", kFailed}},
      {L"C:\\Halden\\Cal\\digest.cal", {L"Checksum verification failed.", L"Failed to decompress data.", kFailed}},
  };
  Build();
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.file).ToUtf8());
    boxes.Clear();
    EXPECT_FALSE(hardware->LoadConfigFromFile(c.file));
    EXPECT_EQ(Texts(boxes), c.messages);
    // The factory serial number shows that a failed load neither changes the working record nor
    // falls back to the defaults.
    EXPECT_STREQ(hardware->m_calibration.serialNumber, "VS620-00417");
    EXPECT_FALSE(hardware->IsCalibrationChanged());
  }
}

// Records that unpack whole under a valid digest but hold what no instrument has: refused as
// damaged ones are, from a file and from the data flash, the calibration in force kept.
TEST_F(HardwareTest, RecordsOutsideThePhysicalRangesAreRefusedAndTheCalibrationStays)
{
  // Each case changes one thing in a copy of the factory record, so a refusal can be traced to
  // that value alone.
  struct Case {
    const char* name;
    std::function<void(CCalibration&)> spoil;
  };
  const Case cases[] = {
      {"2e9 Hz per micron", [](CCalibration& c) { c.aodXHzPerMicron = 2000000000; }},
      {"optometer table out of order", [](CCalibration& c) { c.optometerTable[15] = c.optometerTable[5]; }},
      {"no number in the ring table", [](CCalibration& c) { c.ringRadius[1][7][45] = std::nan(""); }},
      {"decreasing ring table",
       [](CCalibration& c) {
         // Ring 0 gets 6000, ring 1 gets 5800, ring 2 gets 5600, the same at each meridian. All
         // are ordinary numbers; it is their falling order that must be refused.
         for (int r = 0; r < c.GetRingCount(); ++r)
           for (int m = 0; m < CCalibration::kMeridians; ++m) c.ringRadius[0][r][m] = 6000.0 - 200.0 * r;
       }},
  };
  const std::wstring kOutOfRange = L"Configuration settings are out of range.";
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Cal"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fresh());
    Build();
    auto factory = std::make_unique<CCalibration>(hardware->m_calibration);
    // Checked first, because a factory record that was itself out of range would let all the
    // refusals below succeed for the wrong reason.
    ASSERT_TRUE(factory->IsPlausible());
    auto spoiled = std::make_unique<CCalibration>(*factory);
    c.spoil(*spoiled);

    // From a file: the working record stays the device's.
    ASSERT_TRUE(SavePackedFile(L"C:\\Halden\\Cal\\spoiled.cal", spoiled.get(), kRecord));
    boxes.Clear();
    EXPECT_FALSE(hardware->LoadConfigFromFile(L"C:\\Halden\\Cal\\spoiled.cal"));
    EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{kOutOfRange, L"Failed to load configuration settings from file."}));
    // Compared with a copy taken before the load, so even a single field taken over from the
    // refused record would show.
    EXPECT_TRUE(hardware->m_calibration.IsSameAs(*factory));
    EXPECT_FALSE(hardware->IsCalibrationChanged());

    // From the data flash, read again and read at construction; nothing is written back.
    std::vector<BYTE> packed(2 * (size_t)kRecord);
    int n = 0;
    ASSERT_TRUE(PackData(spoiled.get(), kRecord, packed.data(), (int)packed.size(), n));
    PokeCount(n);
    ASSERT_TRUE(sim.PokeDataFlash(4, packed.data(), n));
    // Taken after the spoiled record is in place. The same image must be found at the end, so
    // neither a failed reload nor a construction may repair or replace what the device holds.
    const std::vector<BYTE> flash = FlashFile();
    boxes.Clear();
    EXPECT_FALSE(hardware->ReloadConfigFromEeprom());
    EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{kOutOfRange, L"Failed to load configuration settings from EEPROM."}));
    // A failed reload keeps the calibration already in force, here the factory one. At
    // construction there is none yet, so the same flash leads to the defaults below.
    EXPECT_TRUE(hardware->m_calibration.IsSameAs(*factory));
    EXPECT_FALSE(hardware->IsCalibrationChanged());
    hardware.reset();
    boxes.Clear();
    Build();
    EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{kOutOfRange, L"Failed to load configuration settings from EEPROM."}));
    EXPECT_TRUE(hardware->m_calibration.IsSameAs(*Defaults()));
    EXPECT_TRUE(FlashFile() == flash);
    hardware.reset();
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(MapPath(L"C:\\Halden\\Cal")))
    files.push_back(entry.path().filename().string());
  // The cases write to the same name, so one entry must remain; a second would be a leftover from
  // a load or save.
  EXPECT_EQ(files, std::vector<std::string>{"spoiled.cal"});
}

TEST_F(HardwareTest, ShutDownSwitchesUnitsAndLightsOff)
{
  Build();
  sim.ClearLog();
  hardware.reset();
  // The whole list is compared, so an extra, missing or reordered call fails. Each power call
  // names a single bit, and each light call sets one entry to 0 and passes -1 for the rest.
  EXPECT_EQ(sim.Log(), (std::vector<std::string>{
                           "SetPowerState(0, 4)",
                           "SetPowerState(0, 128)",
                           "SetPowerState(0, 8)",
                           "SetPowerState(0, 1)",
                           "SetPowerState(0, 64)",
                           "SetPowerState(0, 32)",
                           "SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, 0, -1, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, -1, 0, -1, -1, -1, -1, -1)",
                       }));
}

TEST_F(HardwareTest, LightsSetOneEntryAndClampTheLevel)
{
  Build();
  // Stored levels outside 0 to 100, one on each side, show that the limits also apply to values
  // taken from the calibration.
  hardware->m_calibration.wfMonoVideo.whiteLevel = 150;
  hardware->m_calibration.fixationLightLevel = -20;
  sim.ClearLog();
  hardware->SetIllumination(1, 70);
  // Channel n sets entry n - 1, so channel 5 sets the fifth entry, and 120 is cut to 100. Channels
  // 0 and 6 lie just outside the valid 1 to 5 and must not appear in the log.
  hardware->SetIllumination(5, 120);
  hardware->SetIllumination(0, 50);  // no such channel: nothing
  hardware->SetIllumination(6, 50);
  hardware->InfraredLedsOff();
  hardware->WhiteLedsOff();
  hardware->FixationLightOff();
  hardware->ApplyWhiteLedLevel();
  // The stored -20 becomes 0, so the logged call looks the same as the one that switches this
  // light off. Passed on as it is, a negative level could be mistaken for the -1 in the other
  // entries.
  hardware->FixationLightOn();
  EXPECT_EQ(sim.Log(), (std::vector<std::string>{
                           "SetIlluminationLevels(70, -1, -1, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, -1, -1, -1, 100, -1, -1, -1)",
                           "SetIlluminationLevels(0, -1, -1, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, 0, -1, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, -1, 0, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, 100, -1, -1, -1, -1, -1, -1)",
                           "SetIlluminationLevels(-1, -1, 0, -1, -1, -1, -1, -1)",
                       }));
  int32_t levels[8];
  sim.GetIllumination(levels);
  // Several later calls passed -1 for this entry, so the level still being 100 shows that -1
  // leaves a light as it was.
  EXPECT_EQ(levels[4], 100);
}

TEST_F(HardwareTest, FirmwareComparedAndUpdatedFromALoaderFile)
{
  auto writeLoader = [&](const char* name, uint16_t version, bool valid) {
    // The version is stored low byte first: 0x0305 becomes 05 03, read back as 5 + 3 * 256 = 773.
    // The 4 in the ninth byte matches the four bytes at the end, so dropping the last one makes
    // the file incomplete.
    std::vector<BYTE> bytes = {'V', 'L', 'D', 'R', (BYTE)(version & 0xFF), (BYTE)(version >> 8), 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    if (!valid) bytes.pop_back();
    const std::string path = m_root + "/" + name;
    EXPECT_TRUE(WriteLocalFile(path, bytes.data(), bytes.size()));
    return CString(Utf8ToWide(path).c_str());
  };
  const CString good = writeLoader("new.ldr", 0x0305, true);
  const CString bad = writeLoader("bad.ldr", 0x0305, false);
  Build();
  boxes.Clear();
  // True means that the comparison was carried out, not that the versions agree: the file has 773
  // and the flash 515.
  EXPECT_TRUE(hardware->CompareFirmware(good));
  EXPECT_FALSE(hardware->CompareFirmware(bad));
  EXPECT_FALSE(hardware->CompareFirmware(CString(Utf8ToWide(m_root + "/none.ldr").c_str())));
  // A call that fails altogether has no error code to show, unlike the incomplete file with code 2
  // and the missing file with code 1.
  sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_CompareFirmware", 0, 0, 1);
  EXPECT_FALSE(hardware->CompareFirmware(good));
  EXPECT_FALSE(hardware->UpdateFirmware(bad));
  EXPECT_TRUE(hardware->UpdateFirmware(good));
  // Compared again after the update, so the flash version of 773 shows that the new firmware
  // arrived and that the box did not merely claim so.
  EXPECT_TRUE(hardware->CompareFirmware(good));
  EXPECT_EQ(Texts(boxes), (std::vector<std::wstring>{
                              L"File version: 773.\nFlash version: 515.",
                              L"Failed to compare firmware.\nError code: 2.",
                              L"Failed to compare firmware.\nError code: 1.",
                              L"Failed to compare firmware.",
                              L"Failed to update firmware.\nError code: 2.",
                              L"Firmware successfully updated.",
                              L"File version: 773.\nFlash version: 773.",
                          }));
}

// A window that hands device-change broadcasts to the hardware object, as the main window does.
class CDeviceWnd : public CWnd {
public:
  // The map is tried first and the base class gets what it does not handle. The map is static, so
  // it is built once and shared by all windows of this class.
  bool DispatchMapped(UINT msg, WPARAM w, LPARAM l, LRESULT& r) override
  {
    static const korvane::ui::MessageMap<CDeviceWnd> map{
        korvane::ui::MapMessage(WM_DEVICECHANGE, &CDeviceWnd::OnDeviceChange)};
    return map.Dispatch(this, msg, w, l, r) || CWnd::DispatchMapped(msg, w, l, r);
  }
  // Stores the hardware object's answer for the test and returns 1 to the sender whatever that
  // answer was.
  LRESULT OnDeviceChange(WPARAM event, LPARAM header)
  {
    results.push_back(hardware->OnDeviceChange(event, reinterpret_cast<DEV_BROADCAST_HDR*>(header)));
    return 1;
  }
  // Not owned. It must be set before the first broadcast arrives, because the handler uses it
  // without a check.
  CHardware* hardware = nullptr;
  std::vector<int> results;
};

TEST_F(HardwareTest, DeviceChangeReachesTheWindowAndRereadsTheFlash)
{
  korvane::ui::EnsureApplication();
  Build();
  CDeviceWnd wnd;
  wnd.hardware = hardware.get();
  ASSERT_TRUE(wnd.Create(nullptr, L"device", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  // Registers the window as the receiver, so the simulator's connection changes come to it as
  // WM_DEVICECHANGE messages.
  ASSERT_TRUE(hardware->Sarnel_SetupNotifications(wnd.m_hWnd));

  std::strcpy(hardware->m_calibration.serialNumber, "EDITED");
  // Set by hand so that its clearing can be seen; it is set again before the arrival, since both
  // events must reset it.
  hardware->m_optometerInitialized = 1;
  sim.ClearLog();
  sim.SetConnected(0, 1);
  // The result appears only after the messages have been processed, so the queue is run until idle
  // before anything is checked.
  korvane::ui::test::RunUntilIdle();
  ASSERT_EQ(wnd.results, std::vector<int>{2});
  EXPECT_EQ(hardware->m_optometerInitialized, 0);
  // Removal gives 2 and must not read the flash, as the device is no longer there to answer.
  EXPECT_TRUE(sim.Calls("ReadDataFlash").empty());

  hardware->m_optometerInitialized = 1;
  sim.SetConnected(1, 1);
  korvane::ui::test::RunUntilIdle();
  ASSERT_EQ(wnd.results, (std::vector<int>{2, 1}));
  EXPECT_EQ(hardware->m_optometerInitialized, 0);
  // One read for the count and one for the record, the same pair as at construction.
  EXPECT_EQ(sim.Calls("ReadDataFlash").size(), 2u);
  // The edit made before the removal is gone: an arrival replaces the working copy too, so changes
  // that were not saved are lost.
  EXPECT_STREQ(hardware->m_calibration.serialNumber, "VS620-00417");  // reread from the device
  EXPECT_FALSE(hardware->IsCalibrationChanged());
  EXPECT_TRUE(boxes.Boxes().empty());
  // Called while the window still exists, so the library is not left with the handle of a
  // destroyed window.
  hardware->Sarnel_ClearNotifications();
  wnd.DestroyWindow();
}

TEST_F(HardwareTest, DeviceChangeOfOtherHeadersIsIgnored)
{
  Build();
  const GUID other = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Complete and of the right type, so only the class differs from what the hardware object
  // accepts.
  DEV_BROADCAST_DEVICEINTERFACE foreign{sizeof(foreign), DBT_DEVTYP_DEVICEINTERFACE, 0, other, {0}};
  DEV_BROADCAST_DEVICEINTERFACE ours{sizeof(ours), DBT_DEVTYP_DEVICEINTERFACE, 0, SARNEL_INTERFACE_CLASS, {0}};
  // A bare header that claims to be a device interface but is too short to carry a class; the
  // bytes behind it are ours, so reading past its size would find a match.
  DEV_BROADCAST_DEVICEINTERFACE shortHeader = ours;
  // The stated size covers the common header only, so the class must not be read even though a
  // matching one lies behind it in memory.
  shortHeader.dbcc_size = sizeof(DEV_BROADCAST_HDR);
  DEV_BROADCAST_DEVICEINTERFACE otherType = ours;
  otherType.dbcc_devicetype = 2;  // a volume
  sim.ClearLog();
  auto change = [&](WPARAM event, DEV_BROADCAST_DEVICEINTERFACE* header) {
    return hardware->OnDeviceChange(event, reinterpret_cast<DEV_BROADCAST_HDR*>(header));
  };
  EXPECT_EQ(change(DBT_DEVICEARRIVAL, &foreign), 0);
  EXPECT_EQ(change(DBT_DEVICEARRIVAL, &shortHeader), 0);
  EXPECT_EQ(change(DBT_DEVICEARRIVAL, &otherType), 0);
  EXPECT_EQ(hardware->OnDeviceChange(DBT_DEVICEARRIVAL, nullptr), 0);
  // None of the four headers may reach the library: size, type and class are checked before it is
  // asked.
  EXPECT_TRUE(sim.Log().empty());

  // Our class: the library is asked; another event than arrival or removal gives 0.
  EXPECT_EQ(change(0x0007, &ours), 0);
  // The answer was 0 here too, so the call count is what tells an event that was passed on from a
  // header that was refused.
  EXPECT_EQ(sim.Calls("DeviceChange").size(), 1u);
  EXPECT_EQ(change(DBT_DEVICEREMOVECOMPLETE, &ours), 2);
  sim.SetConnected(0, 0);
  EXPECT_EQ(change(DBT_DEVICEARRIVAL, &ours), 0);  // arrived but not connected
  // The fault is used up by one call. The first arrival therefore gives 0 and the same arrival
  // repeated gives 1, so a failed call leaves no lasting effect.
  sim.ScriptFault(VORLICK_FAIL_CALL, "Sarnel_DeviceChange", 0, 0, 1);
  sim.SetConnected(1, 0);
  EXPECT_EQ(change(DBT_DEVICEARRIVAL, &ours), 0);
  EXPECT_EQ(change(DBT_DEVICEARRIVAL, &ours), 1);
}

}  // namespace
