#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

// Bytes for a picture-sized buffer (a window's picture, a kept copy of one), recycled: the
// windows made again with each rebuild, a drag's step included, take back those of windows gone
// at about their size, which are in memory where fresh ones fault in page by page. What they
// hold is left over; Take gives an empty vector when none is spare.
std::vector<BYTE> TakePictureBytes(size_t size);
void GivePictureBytes(std::vector<BYTE>&& bytes);
