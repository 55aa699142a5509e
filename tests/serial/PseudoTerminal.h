// A pseudo-terminal pair for the serial tests: the slave stands for a COM port's device and the
// master for the instrument at the other end of the cable.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace serialtest {

class PseudoTerminal {
public:
  PseudoTerminal()
  {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
    const char* name = ptsname(m_master);
    if (!name) return;
    m_slaveName = name;
    // Held open for the whole test, so that the line settings that the port leaves stay
    // readable after it is closed.
    m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal()
  {
    if (m_slave >= 0) close(m_slave);
    if (m_master >= 0) close(m_master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Ok() const { return m_master >= 0 && m_slave >= 0; }
  const std::string& SlaveName() const { return m_slaveName; }
  int Slave() const { return m_slave; }

  // Everything the master can read within the time (real milliseconds of quiet).
  std::string ReadAll(int quietMs = 200)
  {
    std::string out;
    char buffer[1024];
    for (;;) {
      struct pollfd p = {m_master, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) break;
      const ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, (size_t)n);
    }
    return out;
  }

  bool SlaveLine(struct termios& line) const { return tcgetattr(m_slave, &line) == 0; }

private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_slaveName;
};

}  // namespace serialtest
