// The packed form of every stored record: an in-memory ZIP archive holding one deflated
// member "Data", followed by the 16-byte MD5 digest of the unpacked bytes.
#pragma once

#include "foundation/Md5.h"

// Writes the packed form of length record bytes into out, which holds capacity bytes, and sets
// packedSize. 0 when the packed form would not fit (nothing is written then) or zip fails.
int PackData(const void* record, int length, void* out, int capacity, int& packedSize);

// Uncompressed size of the archive's first member; 0 when it cannot be opened or read.
int GetUnpackedSize(const void* packed, int packedSize);

// Inflates the first member into destination (destinationSize bytes) and checks the digest.
// A member of another size than the destination is refused (0, nothing written). A digest
// mismatch shows "Checksum verification failed." and gives 0.
int UnpackData(const void* packed, int packedSize, void* destination, int destinationSize);
