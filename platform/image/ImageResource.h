// Numbered pictures compiled into the program (resource type "PNG"). Each area that carries
// pictures registers its table once; a number is looked up across every registered table.
#pragma once

#include "platform/base/Types.h"

struct CImageResource {
  int id;
  const BYTE* data;
  size_t size;
};

// The table must outlive the program (a static array); registering the same table again is harmless.
void RegisterImageResources(const CImageResource* table, int count);
// Null when no registered table holds the number.
const CImageResource* FindImageResource(int id);
