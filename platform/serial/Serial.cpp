/*
 * Offers Windows-style serial port calls on top of a Linux terminal descriptor, translating
 * settings to and from termios. A port is opened by its COM name, configured, written to and
 * closed, and its handle owns the descriptor. One write can be pending per port, and no helper
 * thread moves it: Progress pushes bytes when WriteFile starts it and again when a caller waits on
 * its event or asks for its result. Finish ends the write, stores the outcome in the OVERLAPPED
 * and signals the event. Port calls report errors through a per-thread value read by GetLastError.
 */
#include "platform/serial/Serial.h"

#include "platform/base/Registry.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

struct CommEvent {
  bool signalled = false;
  CommPort* writer = nullptr;  // the port whose pending write ends this event
};

// A non-null pending marks a write in progress; data, size and done describe that write. The DTR
// and RTS modes are remembered here because termios does not hold them as such.
struct CommPort {
  int fd = -1;
  DWORD dtrControl = DTR_CONTROL_ENABLE;
  DWORD rtsControl = RTS_CONTROL_ENABLE;
  COMMTIMEOUTS timeouts;
  DWORD inQueue = 0;
  DWORD outQueue = 0;
  // The overlapped write in progress.
  OVERLAPPED* pending = nullptr;
  const BYTE* data = nullptr;
  DWORD size = 0;
  DWORD done = 0;
};

namespace {

const wchar_t kDeviceKey[] = L"HARDWARE\\Serial Ports";

thread_local DWORD t_lastError = 0;

std::mutex g_failureLock;
std::string g_failureCall;
DWORD g_failureError = 0;

BOOL Fail(DWORD error)
{
  t_lastError = error;
  return FALSE;
}

// True (with the error set) when a test asked this call to fail.
bool Injected(const char* call)
{
  std::lock_guard<std::mutex> guard(g_failureLock);
  if (g_failureCall.empty() || g_failureCall != call) return false;
  // An armed failure fires once: with "SetupComm" armed, the first SetupComm fails and the next
  // runs normally.
  g_failureCall.clear();
  t_lastError = g_failureError;
  return true;
}

bool Usable(HCOMPORT port)
{
  if (port && port->fd >= 0) return true;
  t_lastError = EBADF;
  return false;
}

// The port number of "COMn" (also "\\.\COMn"), 0 for any other name.
int PortNumber(const CString& name)
{
  std::wstring text = name.str();
  if (text.rfind(L"\\\\.\\", 0) == 0) text.erase(0, 4);
  // Four to nine characters leave one to six digits, so the number built below stays far inside an
  // int.
  if (text.size() < 4 || text.size() > 9) return 0;
  if (std::towupper(text[0]) != L'C' || std::towupper(text[1]) != L'O' || std::towupper(text[2]) != L'M')
    return 0;
  int n = 0;
  for (size_t i = 3; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    n = n * 10 + (text[i] - L'0');
  }
  return n;
}

CString CanonicalName(int number) { return FormatString(L"COM%i", number); }

struct Speed {
  DWORD baud;
  speed_t code;
};
const Speed kSpeeds[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                         {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                         {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};

bool SetModemLine(int fd, int line, bool raise)
{
  const int bits = line;
  if (ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
  // A pseudo-terminal has no modem lines to drive.
  return errno == ENOTTY;
}

// Does nothing when no write is pending, so cancel, purge and close can call it without checking.
// InternalHigh gets the bytes the device took, even after an abort or error: a cancel after 10 of
// 64 bytes reports 10.
void Finish(CommPort& port, DWORD code)
{
  OVERLAPPED* overlapped = port.pending;
  port.pending = nullptr;
  if (!overlapped) return;
  overlapped->Internal = code;
  overlapped->InternalHigh = port.done;
  if (overlapped->hEvent) {
    overlapped->hEvent->signalled = true;
    // Unlinked as the write ends, so the event keeps no pointer to a port that may be deleted
    // next.
    overlapped->hEvent->writer = nullptr;
  }
}

// Writes what the device takes now; true once the pending write has ended.
bool Progress(CommPort& port)
{
  if (!port.pending) return true;
  // A size of zero skips the loop and finishes at once with success.
  while (port.done < port.size) {
    const ssize_t n = write(port.fd, port.data + port.done, port.size - port.done);
    if (n > 0) {
      port.done += (DWORD)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking: a full driver queue ends this round with done kept, and the
    // next call resumes at data + done.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    // A write that returns 0 sets no errno, so it is reported as EIO.
    Finish(port, n < 0 ? (DWORD)errno : (DWORD)EIO);
    return true;
  }
  Finish(port, 0);
  return true;
}

BOOL OverlappedResult(const OVERLAPPED* overlapped, DWORD* transferred)
{
  if (transferred) *transferred = overlapped->InternalHigh;
  return overlapped->Internal == 0 ? TRUE : Fail(overlapped->Internal);
}

}  // namespace

CString GetCommPortDevice(const CString& port)
{
  const int number = PortNumber(port);
  if (number <= 0) return CString();
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceKey, 0, 0, &key) == ERROR_SUCCESS) {
    wchar_t buffer[256] = {};
    // One wide character is held back, so the zeroed buffer keeps a terminator even when the
    // stored string lacks one.
    DWORD type = 0, size = sizeof buffer - sizeof(wchar_t);
    const LONG result = RegQueryValueEx(key, CanonicalName(number), &type, (BYTE*)buffer, &size);
    RegCloseKey(key);
    if (result == ERROR_SUCCESS && type == REG_SZ && buffer[0]) return CString(buffer);
  }
  // Port numbers start at 1 and device numbers at 0: COM3 without a registry entry is /dev/ttyS2.
  return FormatString(L"/dev/ttyS%i", number - 1);
}

BOOL SetCommPortDevice(const CString& port, const CString& device)
{
  const int number = PortNumber(port);
  if (number <= 0) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDeviceKey, &key) != ERROR_SUCCESS) return FALSE;
  LONG result;
  // An empty device removes the mapping and brings the default back; a mapping that did not exist
  // also counts as removed.
  if (device.IsEmpty())
    result = RegDeleteValue(key, CanonicalName(number));
  else
    result = RegSetValueEx(key, CanonicalName(number), REG_SZ, (const BYTE*)device.GetString(),
                           (DWORD)((device.GetLength() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS || (device.IsEmpty() && result == ERROR_FILE_NOT_FOUND);
}

HCOMPORT OpenCommPort(const CString& port)
{
  if (Injected("OpenCommPort")) return nullptr;
  const CString device = GetCommPortDevice(port);
  if (device.IsEmpty()) {
    t_lastError = ENOENT;
    return nullptr;
  }
  const std::string path = device.ToUtf8();
  // O_NONBLOCK keeps the open from waiting for carrier and lets Progress return when the queue is
  // full; O_NOCTTY stops the line from becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    t_lastError = (DWORD)errno;
    return nullptr;
  }
  // A COM port belongs to one program at a time; a port another instance holds is busy.
  int error = 0;
  struct termios line;
  if (!isatty(fd))
    error = ENOTTY;
  else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    error = errno == EWOULDBLOCK ? EBUSY : errno;
  else if (tcgetattr(fd, &line) != 0)
    error = errno;
  if (!error) {
    cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(fd, TCSANOW, &line) != 0) error = errno;
  }
  if (error) {
    close(fd);
    t_lastError = (DWORD)error;
    return nullptr;
  }
  // flock binds only programs that also ask for it; TIOCEXCL makes the kernel refuse further
  // ordinary opens.
  ioctl(fd, TIOCEXCL);
  CommPort* result = new CommPort;
  result->fd = fd;
  return result;
}

BOOL CloseHandle(HCOMPORT port)
{
  if (!Usable(port)) return FALSE;
  // Ended before the delete, so the pending OVERLAPPED gets its result and its event lets go of
  // the port.
  Finish(*port, ERROR_OPERATION_ABORTED);
  ioctl(port->fd, TIOCNXCL);
  close(port->fd);
  delete port;
  return TRUE;
}

BOOL GetCommState(HCOMPORT port, DCB* dcb)
{
  if (Injected("GetCommState") || !Usable(port)) return FALSE;
  if (!dcb) return Fail(EINVAL);
  struct termios line;
  if (tcgetattr(port->fd, &line) != 0) return Fail((DWORD)errno);
  DCB state;
  const speed_t speed = cfgetospeed(&line);
  for (const Speed& s : kSpeeds)
    if (s.code == speed) state.BaudRate = s.baud;
  switch (line.c_cflag & CSIZE) {
  case CS5: state.ByteSize = 5; break;
  case CS6: state.ByteSize = 6; break;
  case CS7: state.ByteSize = 7; break;
  default: state.ByteSize = 8; break;
  }
  // PARENB turns parity on, CMSPAR fixes the parity bit and PARODD then picks its value: mark with
  // it, space without it.
  if (!(line.c_cflag & PARENB))
    state.Parity = NOPARITY;
  else if (line.c_cflag & CMSPAR)
    state.Parity = (line.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else
    state.Parity = (line.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  state.StopBits = (line.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  state.fParity = (line.c_iflag & INPCK) ? 1 : 0;
  state.fOutxCtsFlow = (line.c_cflag & CRTSCTS) ? 1 : 0;
  state.fDtrControl = port->dtrControl;
  state.fRtsControl = port->rtsControl;
  state.fOutX = (line.c_iflag & IXON) ? 1 : 0;
  state.fInX = (line.c_iflag & IXOFF) ? 1 : 0;
  state.XonChar = (char)line.c_cc[VSTART];
  state.XoffChar = (char)line.c_cc[VSTOP];
  *dcb = state;
  return TRUE;
}

BOOL SetCommState(HCOMPORT port, const DCB* dcb)
{
  if (Injected("SetCommState") || !Usable(port)) return FALSE;
  // These checks and the speed look-up come before the port is touched, so a rejected DCB changes
  // nothing.
  if (!dcb || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
      dcb->StopBits > TWOSTOPBITS || dcb->fDtrControl > DTR_CONTROL_HANDSHAKE ||
      dcb->fRtsControl > RTS_CONTROL_TOGGLE)
    return Fail(EINVAL);
  const Speed* speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                    [&](const Speed& s) { return s.baud == dcb->BaudRate; });
  if (speed == std::end(kSpeeds)) return Fail(EINVAL);

  struct termios line;
  if (tcgetattr(port->fd, &line) != 0) return Fail((DWORD)errno);
  cfsetispeed(&line, speed->code);
  cfsetospeed(&line, speed->code);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // The range check above keeps the index within 0 to 3: seven data bits pick entry 2, CS7.
  line.c_cflag = (line.c_cflag & ~CSIZE) | kSizes[dcb->ByteSize - 5];
  // Cleared first because the cases below only add bits; otherwise a former parity or flow setting
  // would linger.
  line.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (dcb->Parity) {
  case ODDPARITY: line.c_cflag |= PARENB | PARODD; break;
  case EVENPARITY: line.c_cflag |= PARENB; break;
  case MARKPARITY: line.c_cflag |= PARENB | CMSPAR | PARODD; break;
  case SPACEPARITY: line.c_cflag |= PARENB | CMSPAR; break;
  default: break;
  }
  // One and a half stop bits exist only with five data bits, where the driver sends two.
  if (dcb->StopBits != ONESTOPBIT) line.c_cflag |= CSTOPB;
  if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) line.c_cflag |= CRTSCTS;
  line.c_iflag &= ~(INPCK | IXON | IXOFF);
  if (dcb->fParity) line.c_iflag |= INPCK;
  if (dcb->fOutX) line.c_iflag |= IXON;
  if (dcb->fInX) line.c_iflag |= IXOFF;
  line.c_cc[VSTART] = (cc_t)dcb->XonChar;
  line.c_cc[VSTOP] = (cc_t)dcb->XoffChar;
  if (tcsetattr(port->fd, TCSANOW, &line) != 0) return Fail((DWORD)errno);

  // A line that is enabled is raised and one that is disabled lowered; handshaking leaves it
  // to the driver.
  if (dcb->fDtrControl != DTR_CONTROL_HANDSHAKE &&
      !SetModemLine(port->fd, TIOCM_DTR, dcb->fDtrControl == DTR_CONTROL_ENABLE))
    return Fail((DWORD)errno);
  if (dcb->fRtsControl != RTS_CONTROL_HANDSHAKE &&
      !SetModemLine(port->fd, TIOCM_RTS, dcb->fRtsControl == RTS_CONTROL_ENABLE))
    return Fail((DWORD)errno);
  // Remembered only after the lines were driven, so GetCommState keeps reporting the old modes if
  // that failed.
  port->dtrControl = dcb->fDtrControl;
  port->rtsControl = dcb->fRtsControl;
  return TRUE;
}

BOOL GetCommTimeouts(HCOMPORT port, COMMTIMEOUTS* timeouts)
{
  if (Injected("GetCommTimeouts") || !Usable(port)) return FALSE;
  if (!timeouts) return Fail(EINVAL);
  *timeouts = port->timeouts;
  return TRUE;
}

BOOL SetCommTimeouts(HCOMPORT port, const COMMTIMEOUTS* timeouts)
{
  if (Injected("SetCommTimeouts") || !Usable(port)) return FALSE;
  if (!timeouts) return Fail(EINVAL);
  port->timeouts = *timeouts;
  return TRUE;
}

BOOL SetupComm(HCOMPORT port, DWORD inQueue, DWORD outQueue)
{
  if (Injected("SetupComm") || !Usable(port)) return FALSE;
  if (inQueue == 0 || outQueue == 0) return Fail(EINVAL);
  port->inQueue = inQueue;
  port->outQueue = outQueue;
  return TRUE;
}

BOOL CancelIo(HCOMPORT port)
{
  if (Injected("CancelIo") || !Usable(port)) return FALSE;
  Finish(*port, ERROR_OPERATION_ABORTED);
  return TRUE;
}

BOOL PurgeComm(HCOMPORT port, DWORD flags)
{
  if (Injected("PurgeComm") || !Usable(port)) return FALSE;
  if (flags & ~(DWORD)(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return Fail(EINVAL);
  // Ended before the flush, so no remaining bytes of that write follow into the emptied queue.
  if (flags & PURGE_TXABORT) Finish(*port, ERROR_OPERATION_ABORTED);
  const bool in = (flags & PURGE_RXCLEAR) != 0, out = (flags & PURGE_TXCLEAR) != 0;
  if ((in || out) && tcflush(port->fd, in && out ? TCIOFLUSH : in ? TCIFLUSH : TCOFLUSH) != 0)
    return Fail((DWORD)errno);
  return TRUE;
}

BOOL ClearCommError(HCOMPORT port, DWORD* errors, COMSTAT* status)
{
  if (Injected("ClearCommError") || !Usable(port)) return FALSE;
  int in = 0, out = 0;
  // TIOCOUTQ counts bytes held by the driver; the part of a pending write not yet taken is not
  // included.
  if (ioctl(port->fd, FIONREAD, &in) != 0 || ioctl(port->fd, TIOCOUTQ, &out) != 0) return Fail((DWORD)errno);
  // The terminal driver keeps no error flags to clear.
  if (errors) *errors = 0;
  if (status) {
    status->cbInQue = (DWORD)std::max(in, 0);
    status->cbOutQue = (DWORD)std::max(out, 0);
  }
  return TRUE;
}

BOOL EscapeCommFunction(HCOMPORT port, DWORD function)
{
  static const char* const kNames[] = {"", "", "", "SETRTS", "CLRRTS", "SETDTR", "CLRDTR"};
  if (function >= SETRTS && function <= CLRDTR &&
      Injected((std::string("EscapeCommFunction:") + kNames[function]).c_str()))
    return FALSE;
  if (!Usable(port)) return FALSE;
  switch (function) {
  case SETRTS:
  case CLRRTS:
    return SetModemLine(port->fd, TIOCM_RTS, function == SETRTS) ? TRUE : Fail((DWORD)errno);
  case SETDTR:
  case CLRDTR:
    return SetModemLine(port->fd, TIOCM_DTR, function == SETDTR) ? TRUE : Fail((DWORD)errno);
  default:
    return Fail(EINVAL);
  }
}

BOOL WriteFile(HCOMPORT port, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped)
{
  if (written) *written = 0;
  if (Injected("WriteFile") || !Usable(port)) return FALSE;
  if (!overlapped || (!data && size > 0)) return Fail(EINVAL);
  if (port->pending) return Fail(EBUSY);
  // The OVERLAPPED and the data are kept by address, so the caller must leave both in place until
  // the write has ended.
  port->pending = overlapped;
  port->data = (const BYTE*)data;
  port->size = size;
  port->done = 0;
  overlapped->Internal = ERROR_IO_PENDING;
  overlapped->InternalHigh = 0;
  if (overlapped->hEvent) {
    // Reset before Progress runs, which may finish the write and signal the event at once.
    overlapped->hEvent->signalled = false;
    overlapped->hEvent->writer = port;
  }
  // FALSE with ERROR_IO_PENDING is the normal answer for a write under way: if the driver takes 40
  // of 100 bytes, written stays 0 and the other 60 are left to later Progress calls.
  if (!Progress(*port)) return Fail(ERROR_IO_PENDING);
  return OverlappedResult(overlapped, written);
}

BOOL GetOverlappedResult(HCOMPORT port, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
  if (!Usable(port)) return FALSE;
  if (!overlapped) return Fail(EINVAL);
  // An OVERLAPPED that is no longer pending skips this block and yields its stored result. Without
  // wait the write gets one push, and if it is still unfinished the count so far is returned with
  // ERROR_IO_INCOMPLETE.
  if (port->pending == overlapped) {
    Progress(*port);
    while (wait && port->pending == overlapped) {
      Sleep(20);
      Progress(*port);
    }
    if (port->pending == overlapped) {
      if (transferred) *transferred = port->done;
      return Fail(ERROR_IO_INCOMPLETE);
    }
  }
  return OverlappedResult(overlapped, transferred);
}

HCOMMEVENT CreateEvent(void*, BOOL manualReset, BOOL initialState, const wchar_t* name)
{
  // A successful wait resets the event, so manual-reset and named events are refused; an empty
  // name counts as none.
  if (manualReset || (name && *name)) {
    t_lastError = EINVAL;
    return nullptr;
  }
  CommEvent* event = new CommEvent;
  event->signalled = initialState != FALSE;
  return event;
}

BOOL CloseHandle(HCOMMEVENT event)
{
  if (!event) return Fail(EBADF);
  // A port whose write still names this event forgets it.
  if (event->writer && event->writer->pending) event->writer->pending->hEvent = nullptr;
  delete event;
  return TRUE;
}

DWORD WaitForSingleObject(HCOMMEVENT event, DWORD milliseconds)
{
  if (!event) {
    t_lastError = EBADF;
    return WAIT_FAILED;
  }
  const DWORD start = GetTickCount();
  for (;;) {
    CommPort* writer = event->writer;
    // The wait itself drives the write. Progress may end it and set signalled, which the test
    // below sees in the same round; Finish also clears writer, so it is read anew each time.
    if (writer) Progress(*writer);
    if (event->signalled) {
      event->signalled = false;
      return WAIT_OBJECT_0;
    }
    // Unsigned subtraction stays right when the tick counter wraps past zero. A timeout of 0 makes
    // one attempt and returns.
    const DWORD elapsed = GetTickCount() - start;
    if (milliseconds != INFINITE && elapsed >= milliseconds) return WAIT_TIMEOUT;
    // Short slices of program time, so that a raised clock rate shortens the wait. A stopped
    // line still polls writable, so the slices are slept rather than polled.
    Sleep(milliseconds == INFINITE ? 20 : std::min<DWORD>(milliseconds - elapsed, 20));
  }
}

DWORD GetLastError() { return t_lastError; }

void SetCommFailureForTest(const char* call, DWORD error)
{
  std::lock_guard<std::mutex> guard(g_failureLock);
  // Null disarms the failure; a new call replaces one that has not fired yet.
  g_failureCall = call ? call : "";
  g_failureError = error;
}
