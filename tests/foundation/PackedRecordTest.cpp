/*
 * Checks an MD5 routine and a packer that turns a record into a zip archive followed by the
 * 16-byte MD5 digest of the unpacked record. Records go through PackData, GetUnpackedSize and
 * UnpackData, and the md5sum and python3 commands serve as independent judges of the digest and
 * the archive. The rest damages the packed bytes or passes buffers of the wrong size, and checks
 * both the result and the bytes around the buffer. The fixture gives each test its own temporary
 * folder and removes it afterwards.
 */
#include "foundation/PackedRecord.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using korvane::test::MessageBoxRecorder;

std::string Hex(const BYTE* bytes, size_t n)
{
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    s += two;
  }
  return s;
}

std::string Md5Hex(const void* bytes, size_t n)
{
  BYTE digest[16];
  Md5Digest(bytes, n, digest);
  return Hex(digest, 16);
}

// Returns what the command wrote to standard output, or an empty string if the pipe could not be
// opened. The exit status is dropped, so a failing command shows up only through its output.
std::string RunCommand(const std::string& command)
{
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

void WriteFile(const std::string& path, const void* data, size_t n)
{
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), (std::streamsize)n);
}

std::vector<BYTE> ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A record shaped like the settings: integers, doubles and texts with spare zeros between.
std::vector<BYTE> SettingsLikeRecord(size_t size)
{
  std::vector<BYTE> r(size, 0);
  std::mt19937 random(620);
  // Blocks start every 1304 bytes, and the limit of 64 leaves room for the text, which ends at
  // most 56 bytes into a block. The fixed seed makes two calls with the same size return the same
  // record.
  for (size_t off = 0; off + 64 <= size; off += 1304) {
    int32_t type = (int32_t)(random() % 20);
    double zone = 3000.0 + (double)(random() % 5000);
    std::memcpy(&r[off], &type, 4);
    std::memcpy(&r[off + 8], &zone, 8);
    std::snprintf(reinterpret_cast<char*>(&r[off + 16]), 40, "Display %u", (unsigned)(random() % 1000));
  }
  return r;
}

class PackedRecordTest : public testing::Test {
protected:
  void SetUp() override { m_folder = korvane::test::MakeTempFolder("korvane-pack-"); }
  void TearDown() override { korvane::test::RemoveTree(m_folder); }

  // Packs with 16 bytes of room beyond the record size, so it suits only records that compress. A
  // failure is reported by EXPECT, since ASSERT cannot be used in a function returning a value,
  // and the caller then gets an empty vector.
  std::vector<BYTE> Pack(const std::vector<BYTE>& record)
  {
    std::vector<BYTE> out(record.size() + 16);
    int size = 0;
    EXPECT_EQ(PackData(record.data(), (int)record.size(), out.data(), (int)out.size(), size), 1);
    out.resize(size > 0 ? (size_t)size : 0);
    return out;
  }

  std::string m_folder;
};

TEST(Md5, PublishedTestSuite)
{
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.text, std::strlen(c.text)), c.digest) << c.text;
}

TEST_F(PackedRecordTest, Md5AgreesWithMd5sumAcrossBlockBoundaries)
{
  std::mt19937 random(1);
  std::vector<BYTE> data(1 << 20);
  for (BYTE& b : data) b = (BYTE)random();
  // Lengths around the 56- and 64-byte padding edges, then the whole megabyte.
  for (size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1u << 20}) {
    const std::string path = m_folder + "/random.bin";
    WriteFile(path, data.data(), n);
    // md5sum prints 32 hex digits and then the file name, which is cut off here.
    EXPECT_EQ(RunCommand("md5sum " + path).substr(0, 32), Md5Hex(data.data(), n)) << n;
  }
}

TEST_F(PackedRecordTest, PackedSettingsRecordIsAZipWithOneDataMemberAndItsDigest)
{
  const std::vector<BYTE> record = SettingsLikeRecord(92160);
  const std::vector<BYTE> packed = Pack(record);
  ASSERT_GT(packed.size(), 16u);
  ASSERT_LT(packed.size(), record.size());
  // The digest covers the record before compression, so it can be checked only after unpacking.
  EXPECT_EQ(Hex(&packed[packed.size() - 16], 16), Md5Hex(record.data(), record.size()));

  const std::string path = m_folder + "/record.zip";
  // The digest is left out, so python3 gets the bare archive.
  WriteFile(path, packed.data(), packed.size() - 16);
  const std::string listing = RunCommand(
      "python3 -c \"import zipfile, sys, hashlib; z = zipfile.ZipFile(sys.argv[1]); "
      "print([(i.filename, i.file_size, i.compress_type) for i in z.infolist()]); "
      "print(z.testzip()); print(hashlib.md5(z.read(z.infolist()[0])).hexdigest())\" " + path);
  // Compression type 8 is deflate, and testzip prints None when no member fails its CRC.
  EXPECT_EQ(listing, "[('Data', 92160, 8)]\nNone\n" + Md5Hex(record.data(), record.size()) + "\n");

  EXPECT_EQ(GetUnpackedSize(packed.data(), (int)packed.size()), 92160);
  // The 0xEE fill makes any byte that UnpackData fails to write show up in the comparison.
  std::vector<BYTE> back(92160, 0xEE);
  EXPECT_EQ(UnpackData(packed.data(), (int)packed.size(), back.data(), (int)back.size()), 1);
  EXPECT_EQ(back, record);
}

TEST_F(PackedRecordTest, ArchivesOfOtherToolsUnpackWhateverTheMemberName)
{
  const std::vector<BYTE> record = SettingsLikeRecord(5000);
  const std::string raw = m_folder + "/raw.bin";
  WriteFile(raw, record.data(), record.size());
  // Both methods matter: a stored member is copied as it is, a deflated one must be inflated.
  for (const char* method : {"ZIP_DEFLATED", "ZIP_STORED"}) {
    const std::string zip = m_folder + "/other.zip";
    RunCommand(std::string("python3 -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[2], 'w', zipfile.") +
        method + "); z.write(sys.argv[1], 'calibration.dat'); z.close()\" " + raw + " " + zip);
    std::vector<BYTE> packed = ReadFile(zip);
    ASSERT_FALSE(packed.empty()) << method;
    BYTE digest[16];
    Md5Digest(record.data(), record.size(), digest);
    // UnpackData expects the digest behind the archive, and the python tool does not write one.
    packed.insert(packed.end(), digest, digest + 16);
    EXPECT_EQ(GetUnpackedSize(packed.data(), (int)packed.size()), 5000) << method;
    std::vector<BYTE> back(5000);
    EXPECT_EQ(UnpackData(packed.data(), (int)packed.size(), back.data(), 5000), 1) << method;
    EXPECT_EQ(back, record) << method;
  }
}

TEST_F(PackedRecordTest, DamagedDigestIsRefusedWithTheChecksumBox)
{
  const std::vector<BYTE> record = SettingsLikeRecord(4096);
  const std::vector<BYTE> packed = Pack(record);
  // Flips one bit in the first, a middle and the last digest byte, so a comparison that stops
  // short of 16 bytes would fail here.
  for (size_t k : {0u, 7u, 15u}) {
    std::vector<BYTE> damaged = packed;
    damaged[damaged.size() - 16 + k] ^= 0x01;
    MessageBoxRecorder boxes;
    // The size comes from the archive alone, so a bad digest does not affect it; only UnpackData
    // refuses.
    EXPECT_EQ(GetUnpackedSize(damaged.data(), (int)damaged.size()), 4096);
    std::vector<BYTE> back(4096);
    EXPECT_EQ(UnpackData(damaged.data(), (int)damaged.size(), back.data(), 4096), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Checksum verification failed."));
    EXPECT_EQ(boxes.Boxes()[0].caption, CString(L"Error"));
    EXPECT_EQ(boxes.Boxes()[0].owner, nullptr);
    EXPECT_TRUE(boxes.Boxes()[0].flags & MB_TOPMOST);
  }
}

TEST_F(PackedRecordTest, DamagedArchivesGiveZero)
{
  const std::vector<BYTE> record = SettingsLikeRecord(4096);
  const std::vector<BYTE> packed = Pack(record);
  // A byte of the compressed data (after the 30-byte local header and the name "Data").
  std::vector<BYTE> data = packed;
  // The header and name take 30 + 4 = 34 bytes, so byte 40 is the seventh byte of compressed data.
  data[40] ^= 0xFF;
  std::vector<BYTE> back(4096);
  MessageBoxRecorder boxes;
  EXPECT_EQ(UnpackData(data.data(), (int)data.size(), back.data(), 4096), 0);

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"nothing", {}},
      {"ten bytes", std::vector<BYTE>(10, 0x50)},
      {"a digest alone", std::vector<BYTE>(packed.end() - 16, packed.end())},
      {"not a zip", std::vector<BYTE>(200, 0x41)},
      {"cut archive", std::vector<BYTE>(packed.begin(), packed.begin() + 60)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetUnpackedSize(c.bytes.data(), (int)c.bytes.size()), 0) << c.what;
    EXPECT_EQ(UnpackData(c.bytes.data(), (int)c.bytes.size(), back.data(), 4096), 0) << c.what;
  }
  EXPECT_EQ(GetUnpackedSize(nullptr, 100), 0);
}

// The packer never writes past the capacity it is given; an archive that does not fit fails.
TEST_F(PackedRecordTest, PackingNeverWritesPastTheCapacity)
{
  std::mt19937 random(7);
  std::vector<BYTE> noise(1000);
  for (BYTE& b : noise) b = (BYTE)random();
  const std::vector<BYTE> settings = SettingsLikeRecord(2000);
  struct Case {
    const std::vector<BYTE>* record;
    int capacity;
    int result;
  } cases[] = {
      {&noise, 1016, 0},      // incompressible: the archive is larger than the record
      {&noise, 2000, 1},
      {&settings, 2016, 1},
      {&settings, 40, 0},
      {&settings, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    // The 64 bytes behind the capacity are a guard filled with 0xA5, and every one of them must
    // survive.
    std::vector<BYTE> out((size_t)c.capacity + 64, 0xA5);
    int size = -1;
    EXPECT_EQ(PackData(c.record->data(), (int)c.record->size(), out.data(), c.capacity, size), c.result);
    for (size_t i = (size_t)c.capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << i;
    if (c.result) {
      EXPECT_LE(size, c.capacity);
      std::vector<BYTE> back(c.record->size());
      // The size returned by PackData is passed, not the capacity, because the digest is located
      // from the end of the data.
      EXPECT_EQ(UnpackData(out.data(), size, back.data(), (int)back.size()), 1);
      EXPECT_EQ(back, *c.record);
    } else {
      // On failure neither the size argument nor the first output byte may change.
      EXPECT_EQ(size, -1);
      EXPECT_EQ(out[0], 0xA5);
    }
  }
}

// The destination is checked against the member: a short one is refused and left untouched.
TEST_F(PackedRecordTest, UnpackRefusesADestinationOfAnotherSize)
{
  const std::vector<BYTE> record = SettingsLikeRecord(3000);
  const std::vector<BYTE> packed = Pack(record);
  // The sizes must match exactly: 3001 is refused although the 3000-byte record would fit. No
  // message box appears, unlike for a bad digest.
  for (int size : {2999, 100, 3001}) {
    std::vector<BYTE> back((size_t)size + 32, 0x5A);
    MessageBoxRecorder boxes;
    EXPECT_EQ(UnpackData(packed.data(), (int)packed.size(), back.data(), size), 0) << size;
    EXPECT_EQ(back, std::vector<BYTE>((size_t)size + 32, 0x5A)) << size;
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

}  // namespace
