// Counts assertion reports while alive, and keeps the file of the last one.
#pragma once

#include "platform/base/Assert.h"

#include <string>

class AssertCounter {
public:
  AssertCounter()
  {
    m_previous = SetAssertHandler([this](const char* file, int, const char*) {
      ++count;
      lastFile = file;
    });
  }
  ~AssertCounter() { SetAssertHandler(m_previous); }
  int count = 0;
  std::string lastFile;

private:
  AssertHandler m_previous;
};
