// Formatted narrow text in the system code page, for the exports' text files and records.
#pragma once

#include "platform/base/String.h"

#include <string>

template <class... A>
std::string AnsiText(const char* format, const A&... args)
{
  CStringA text;
  text.Format(format, args...);
  return text.str();
}
