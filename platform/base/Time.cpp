/*
 * Fills SYSTEMTIME from the system clock and makes random GUIDs. GetLocalTime returns a fixed time
 * while SetFixedLocalTime has one in force, and otherwise shares Now with GetSystemTime, which the
 * fixed time does not affect. One mutex guards the fixed time.
 */
#include "platform/base/Time.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <sys/random.h>
#include <sys/time.h>

namespace {

// tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and 1;
// 999999 microseconds become 999 ms.
void FromTm(const std::tm& t, long usec, SYSTEMTIME* out)
{
  out->wYear = (WORD)(t.tm_year + 1900);
  out->wMonth = (WORD)(t.tm_mon + 1);
  out->wDayOfWeek = (WORD)t.tm_wday;
  out->wDay = (WORD)t.tm_mday;
  out->wHour = (WORD)t.tm_hour;
  out->wMinute = (WORD)t.tm_min;
  out->wSecond = (WORD)t.tm_sec;
  out->wMilliseconds = (WORD)(usec / 1000);
}

}  // namespace

namespace {

void Now(SYSTEMTIME* time, std::tm* (*split)(const time_t*, std::tm*))
{
  if (!time) return;
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm t{};
  time_t secs = tv.tv_sec;
  split(&secs, &t);
  FromTm(t, tv.tv_usec, time);
}

}  // namespace

namespace {

// A function-local static, so it exists even when another file's static initialiser asks for the
// time.
std::mutex& FixedTimeMutex()
{
  static std::mutex m;
  return m;
}

std::optional<SYSTEMTIME>& FixedLocalTime()
{
  static std::optional<SYSTEMTIME> t;
  return t;
}

}  // namespace

void SetFixedLocalTime(const SYSTEMTIME* time)
{
  std::lock_guard<std::mutex> lock(FixedTimeMutex());
  if (time) FixedLocalTime() = *time;
  else FixedLocalTime().reset();
}

void GetLocalTime(SYSTEMTIME* time)
{
  if (!time) return;
  {
    std::lock_guard<std::mutex> lock(FixedTimeMutex());
    if (FixedLocalTime()) {
      *time = *FixedLocalTime();
      return;
    }
  }
  Now(time, localtime_r);
}
void GetSystemTime(SYSTEMTIME* time) { Now(time, gmtime_r); }

LONG CoCreateGuid(GUID* guid)
{
  if (!guid) return (LONG)0x80070057;  // E_INVALIDARG
  unsigned char b[16];
  size_t got = 0;
  // getrandom may give fewer bytes than asked, so the loop adds them up; if it fails, the bytes
  // still lacking come from /dev/urandom.
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n <= 0) {
      FILE* f = std::fopen("/dev/urandom", "rb");
      if (!f) return (LONG)0x80004005;  // E_FAIL
      size_t r = std::fread(b + got, 1, sizeof b - got, f);
      std::fclose(f);
      if (r != sizeof b - got) return (LONG)0x80004005;
      got = sizeof b;
      break;
    }
    got += (size_t)n;
  }
  // Version 4, variant 1, as the original platform's random identifiers.
  b[7] = (unsigned char)((b[7] & 0x0F) | 0x40);
  // Keeps the low six bits: 0xFF becomes 0xBF.
  b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
  std::memcpy(&guid->Data1, b, 4);
  std::memcpy(&guid->Data2, b + 4, 2);
  std::memcpy(&guid->Data3, b + 6, 2);
  std::memcpy(guid->Data4, b + 8, 8);
  return 0;
}
