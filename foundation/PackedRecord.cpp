/*
 * Packs a record into a zip archive held in memory, followed by the MD5 digest of the unpacked
 * record, and reverses this. Minizip works on a MemoryStream through the callbacks. On reading,
 * OpenArchive sets the digest aside and reads the member's entry, GetCheckedUnpackedSize limits
 * the size it declares, and UnpackData inflates exactly that many bytes and compares digests.
 * LoadPackedFile unpacks into a scratch buffer, so the caller's record changes only after these
 * checks pass.
 */
#include "foundation/PackedRecord.h"

#include "platform/base/Assert.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

const int kDigestSize = 16;

// minizip reaches the archive only through these callbacks, so the archive never touches disk.
struct MemoryStream {
  std::vector<BYTE>* grow = nullptr;  // writing: grows as minizip writes
  const BYTE* bytes = nullptr;        // reading: the caller's bytes
  size_t size = 0;
  size_t pos = 0;
};

// The MemoryStream passed as opaque becomes the file handle that the other callbacks receive as
// stream.
voidpf ZCALLBACK OpenMemory(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buf, uLong size)
{
  auto* s = static_cast<MemoryStream*>(stream);
  const BYTE* from = s->grow ? s->grow->data() : s->bytes;
  if (s->pos >= s->size) return 0;
  // A request past the end is shortened: with 10 bytes left, asking for 64 gives 10.
  const size_t n = size < s->size - s->pos ? (size_t)size : s->size - s->pos;
  std::memcpy(buf, from + s->pos, n);
  s->pos += n;
  return (uLong)n;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf stream, const void* buf, uLong size)
{
  auto* s = static_cast<MemoryStream*>(stream);
  if (!s->grow) return 0;
  // An exception must not pass through minizip's C code, so a failed allocation is reported as 0
  // bytes written.
  try {
    if (s->pos + size > s->grow->size()) s->grow->resize(s->pos + size);
  } catch (...) {
    return 0;
  }
  std::memcpy(s->grow->data() + s->pos, buf, size);
  s->pos += size;
  // size is the furthest point written. Minizip seeks back to complete a member's header, and pos
  // alone would then give too short an archive.
  if (s->pos > s->size) s->size = s->pos;
  return size;
}

long ZCALLBACK TellMemory(voidpf, voidpf stream) { return (long)static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, uLong offset, int origin)
{
  auto* s = static_cast<MemoryStream*>(stream);
  size_t base = 0;
  switch (origin) {
  case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
  case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
  case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
  default: return -1;
  }
  const size_t target = base + offset;
  if (target > s->size) return -1;
  s->pos = target;
  return 0;
}

// Nothing is released here: PackData still needs the bytes after zipClose.
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK TestErrorMemory(voidpf, voidpf) { return 0; }

zlib_filefunc_def MemoryFunctions(MemoryStream* stream)
{
  zlib_filefunc_def f;
  f.zopen_file = OpenMemory;
  f.zread_file = ReadMemory;
  f.zwrite_file = WriteMemory;
  f.ztell_file = TellMemory;
  f.zseek_file = SeekMemory;
  f.zclose_file = CloseMemory;
  f.zerror_file = TestErrorMemory;
  f.opaque = stream;
  return f;
}

// Opens the archive part (all but the digest) and reads member 0's entry.
unzFile OpenArchive(MemoryStream& stream, zlib_filefunc_def& functions, unz_file_info& info,
                    const void* packed, int packedSize)
{
  if (!packed || packedSize <= kDigestSize) return nullptr;
  stream.bytes = static_cast<const BYTE*>(packed);
  stream.size = (size_t)(packedSize - kDigestSize);
  stream.pos = 0;
  // The callbacks keep a pointer to stream, so the caller owns it and must keep it alive until the
  // archive is closed.
  functions = MemoryFunctions(&stream);
  unzFile zip = unzOpen2("memory", &functions);
  if (!zip) return nullptr;
  // Sizes above INT_MAX are refused because the callers cast the size to int.
  if (unzGoToFirstFile(zip) != UNZ_OK ||
      unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > (uLong)INT_MAX) {
    unzClose(zip);
    return nullptr;
  }
  return zip;
}

}  // namespace

int PackData(const void* record, int length, void* out, int capacity, int& packedSize, int level)
{
  if (!record || !out || length <= 0 || level < Z_DEFAULT_COMPRESSION || level > Z_BEST_COMPRESSION) return 0;
  std::vector<BYTE> archive;
  MemoryStream stream;
  stream.grow = &archive;
  zlib_filefunc_def functions = MemoryFunctions(&stream);
  zipFile zip = zipOpen2("memory", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return 0;

  zip_fileinfo info{};
  // A fixed stamp keeps the packed bytes of a record the same from one save to the next.
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  int ok = zipOpenNewFileInZip(zip, "Data", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level) == ZIP_OK;
  if (ok) ok = zipWriteInFileInZip(zip, record, (unsigned)length) == ZIP_OK;
  if (ok) ok = zipCloseFileInZip(zip) == ZIP_OK;
  // zipClose comes first in the expression so that it runs, and frees the handle, even after an
  // earlier step failed.
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  if (!ok) return 0;

  // An archive of 500 bytes needs 516 in out; when capacity is smaller, out and packedSize stay
  // untouched.
  const size_t total = stream.size + kDigestSize;
  if (capacity < 0 || total > (size_t)capacity) return 0;
  BYTE* dst = static_cast<BYTE*>(out);
  std::memcpy(dst, archive.data(), stream.size);
  Md5Digest(record, (size_t)length, dst + stream.size);
  packedSize = (int)total;
  return 1;
}

int GetUnpackedSize(const void* packed, int packedSize)
{
  MemoryStream stream;
  zlib_filefunc_def functions;
  unz_file_info info;
  unzFile zip = OpenArchive(stream, functions, info, packed, packedSize);
  if (!zip) return 0;
  unzClose(zip);
  return (int)info.uncompressed_size;
}

int GetCheckedUnpackedSize(const void* packed, int packedSize, int largest)
{
  const int size = GetUnpackedSize(packed, packedSize);
  if (size <= 0 || size > largest) return 0;
  // The product is taken in 64 bits because it can exceed an int. An implausible declared size is
  // refused here, before LoadPackedFile allocates memory for it.
  if ((uint64_t)size > (uint64_t)packedSize * DEFLATE_MAX_RATIO) return 0;
  return size;
}

int UnpackData(const void* packed, int packedSize, void* destination, int destinationSize)
{
  if (!destination) return 0;
  MemoryStream stream;
  zlib_filefunc_def functions;
  unz_file_info info;
  unzFile zip = OpenArchive(stream, functions, info, packed, packedSize);
  if (!zip) return 0;
  const int size = (int)info.uncompressed_size;
  // The size must match exactly, so callers ask for the unpacked size first.
  if (size != destinationSize || unzOpenCurrentFile(zip) != UNZ_OK) {
    unzClose(zip);
    return 0;
  }
  BYTE* dst = static_cast<BYTE*>(destination);
  int done = 0;
  while (done < size) {
    const int n = unzReadCurrentFile(zip, dst + done, (unsigned)(size - done));
    // 0 means the data ended early and a negative value an error; both leave done short of size
    // and fail below.
    if (n <= 0) break;
    done += n;
  }
  // The CRC is not looked at: the digest below is the check that tells the user.
  unzCloseCurrentFile(zip);
  unzClose(zip);
  if (done != size) return 0;

  // The destination is already filled at this point, so after a 0 its contents must be discarded.
  BYTE digest[kDigestSize];
  Md5Digest(dst, (size_t)size, digest);
  if (std::memcmp(digest, static_cast<const BYTE*>(packed) + packedSize - kDigestSize,
                  kDigestSize) != 0) {
    ErrorBox(L"Checksum verification failed.", L"Error");
    return 0;
  }
  return 1;
}

int LoadPackedFile(const CString& path, void* record, int recordSize, int exactSize)
{
  std::vector<BYTE> packed;
  if (!record || !ReadWholeFile(path, packed)) return 0;
  if (packed.empty() || packed.size() > (size_t)0x7FFFFFFF) return 0;
  const int packedSize = (int)packed.size();
  const int size = GetCheckedUnpackedSize(packed.data(), packedSize, recordSize);
  if (size <= 0) return 0;
  // With exactSize at 0 or below, any size up to recordSize is accepted.
  if (exactSize > 0 && size != exactSize) return 0;
  std::vector<BYTE> scratch((size_t)size);
  if (!UnpackData(packed.data(), packedSize, scratch.data(), size)) return 0;
  // Only size bytes are copied; a shorter stored record leaves the rest of the caller's record as
  // it was.
  std::memcpy(record, scratch.data(), (size_t)size);
  return 1;
}

int SavePackedFile(const CString& path, const void* record, int size)
{
  if (!ASSERT_CHECK(record != nullptr && size > 0)) return 0;
  // Room for a record that does not compress: deflate's stored blocks and the zip headers.
  const int capacity = size + size / 64 + 4096;
  // A 6400-byte record gets 6400 + 100 + 4096 = 10596 bytes.
  std::vector<BYTE> packed((size_t)capacity);
  int packedSize = 0;
  if (!PackData(record, size, packed.data(), capacity, packedSize)) return 0;
  if (!ASSERT_CHECK(packedSize > 0 && packedSize <= capacity)) return 0;
  // The file is written only after packing succeeded, so a failed pack leaves an existing file
  // alone.
  return WriteWholeFile(path, packed.data(), (size_t)packedSize) ? 1 : 0;
}
