// What every fuzz target shares: a private data root for the run, message boxes answered
// silently with their default button, and the input written where a parser reads its file.
#pragma once

#include "platform/base/String.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per run: the scratch data root (removed at exit) and the silent boxes.
void Prepare();
// Writes the input as the file at path (a program path under the data root).
bool WriteInput(const CString& path, const uint8_t* data, size_t size);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
