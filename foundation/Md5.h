// MD5 message digest (RFC 1321): the checksum every packed record carries.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

// The 16 digest bytes in the standard's order (the "900150983cd2..." text read byte by byte).
void Md5Digest(const void* bytes, size_t length, BYTE digest[16]);
