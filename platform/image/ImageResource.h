// Numbered pictures compiled into the program (resource type "PNG"). Each area that carries
// pictures registers its table once; a number is looked up across every registered table.
//
// Numbers are per library, as resource numbers are per module: two libraries may give one number
// to different artwork. A window that must show its own library's picture asks that library by
// the function that registers its table (the generated Register...Pictures), which is the
// library's key; a look-up by number alone takes the program's own table first, then every other
// in the order they were registered.
#pragma once

#include "platform/base/Types.h"

struct CImageResource {
  int id;
  const BYTE* data;
  size_t size;
};

// The function that registers a library's table: its key in the look-ups.
using ImageResourceModule = void (*)();

// The table must outlive the program (a static array); registering the same table again is harmless.
void RegisterImageResources(const CImageResource* table, int count);
// The table as module's own.
void RegisterImageResources(const CImageResource* table, int count, ImageResourceModule module);
// Null when no registered table holds the number.
const CImageResource* FindImageResource(int id);
// module's own picture of that number (module is registered first); null when it has none.
const CImageResource* FindImageResource(int id, ImageResourceModule module);
// Registers module as the program's own, whose pictures the look-ups by number alone take
// before any library's, whatever the order of registration (null: none again).
void SetProgramImageResources(ImageResourceModule module);
