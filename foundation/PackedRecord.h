// The packed form of every stored record: an in-memory ZIP archive holding one deflated
// member "Data", followed by the 16-byte MD5 digest of the unpacked bytes.
#pragma once

#include "foundation/Md5.h"

#include <cstdint>

class CString;

// Deflate gives at most this many bytes for each byte it stores; a larger claim is a lie.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

// Writes the packed form of length record bytes into out, which holds capacity bytes, and sets
// packedSize. 0 when the packed form would not fit (nothing is written then) or zip fails.
// level is the deflate level (-1 = zlib's default); any level unpacks the same way.
int PackData(const void* record, int length, void* out, int capacity, int& packedSize, int level = -1);

// Uncompressed size of the archive's first member; 0 when it cannot be opened or read.
int GetUnpackedSize(const void* packed, int packedSize);
// The same claim, checked before anyone allocates for it: 0 unless it is 1..largest bytes and
// no more than the packed bytes can inflate to. Every reader of outside records sizes its buffer
// by this.
int GetCheckedUnpackedSize(const void* packed, int packedSize, int largest);

// Inflates the first member into destination (destinationSize bytes) and checks the digest.
// A member of another size than the destination is refused (0, nothing written). A digest
// mismatch shows "Checksum verification failed." and gives 0.
int UnpackData(const void* packed, int packedSize, void* destination, int destinationSize);

// A packed record in a file. Loading unpacks the member into the first bytes of record; a member
// longer than recordSize, or of another size than exactSize when one is given (> 0), is refused.
// The member is unpacked aside first, so a failed load leaves the record as it was. 1 or 0.
int LoadPackedFile(const CString& path, void* record, int recordSize, int exactSize);
// Packs size bytes of record and writes them as the file; 1 when the file was written.
int SavePackedFile(const CString& path, const void* record, int size);
