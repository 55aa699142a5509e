// COM ports over termios, with the Win32 serial calls the system makes. "COMn" is the terminal
// device that the setting of that port names (default /dev/ttyS<n-1>). A port is a raw byte
// stream, as a COM port is: no line editing, echo or output translation.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Thread.h"  // WAIT_OBJECT_0, WAIT_TIMEOUT, INFINITE
#include "platform/base/Types.h"

struct CommPort;
struct CommEvent;
// Port and event handles are typed so that they never reach the thread handles' calls.
typedef CommPort* HCOMPORT;
typedef CommEvent* HCOMMEVENT;

enum : DWORD {
  ERROR_OPERATION_ABORTED = 995,
  ERROR_IO_INCOMPLETE = 996,
  ERROR_IO_PENDING = 997,
};

// Line settings.
enum : BYTE { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum : BYTE { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum : DWORD { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum : DWORD { RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
               RTS_CONTROL_TOGGLE = 3 };

struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD fBinary = 1;
  DWORD fParity = 0;       // parity checking of received bytes
  DWORD fOutxCtsFlow = 0;  // output waits for CTS
  DWORD fDtrControl = DTR_CONTROL_ENABLE;
  DWORD fRtsControl = RTS_CONTROL_ENABLE;
  DWORD fOutX = 0;  // XON/XOFF on output
  DWORD fInX = 0;   // XON/XOFF on input
  BYTE ByteSize = 8;
  BYTE Parity = NOPARITY;
  BYTE StopBits = ONESTOPBIT;
  char XonChar = 0x11;
  char XoffChar = 0x13;
};

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
  DWORD cbInQue = 0;   // bytes received and not read
  DWORD cbOutQue = 0;  // bytes written and not yet sent
};

// An overlapped write: hEvent is signalled when it ends; Internal holds its result code and
// InternalHigh the bytes transferred.
struct OVERLAPPED {
  DWORD Internal = 0;
  DWORD InternalHigh = 0;
  HCOMMEVENT hEvent = nullptr;
};

enum : DWORD { PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8 };
enum : DWORD { SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6 };

// The device that stands for a port name ("COM3"): the setting when one is made, else the first
// serial terminals in order; empty for a name that is not "COMn" with n >= 1.
CString GetCommPortDevice(const CString& port);
// Names the device of a port (an empty device restores the default); kept in the registry.
BOOL SetCommPortDevice(const CString& port, const CString& device);

// Opens a port for reading and writing, for this process alone; null on failure.
HCOMPORT OpenCommPort(const CString& port);
BOOL CloseHandle(HCOMPORT port);

BOOL GetCommState(HCOMPORT port, DCB* dcb);
BOOL SetCommState(HCOMPORT port, const DCB* dcb);
BOOL GetCommTimeouts(HCOMPORT port, COMMTIMEOUTS* timeouts);
// The time-outs are kept for GetCommTimeouts; an overlapped write ends by its caller's wait.
BOOL SetCommTimeouts(HCOMPORT port, const COMMTIMEOUTS* timeouts);
// The terminal driver sizes its own queues: the sizes are checked and kept.
BOOL SetupComm(HCOMPORT port, DWORD inQueue, DWORD outQueue);
// Ends a pending write of the port; its event is signalled with ERROR_OPERATION_ABORTED.
BOOL CancelIo(HCOMPORT port);
BOOL PurgeComm(HCOMPORT port, DWORD flags);
BOOL ClearCommError(HCOMPORT port, DWORD* errors, COMSTAT* status);
// Raises or lowers DTR or RTS. A terminal without modem lines (a pseudo-terminal) takes it as
// done.
BOOL EscapeCommFunction(HCOMPORT port, DWORD function);

// With an OVERLAPPED: writes what the device takes now; TRUE when that was all, else FALSE with
// ERROR_IO_PENDING and the rest is written while the caller waits for the event (the buffer
// must stay until the write has ended). Without one: writes everything, blocking.
BOOL WriteFile(HCOMPORT port, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped);
// The result of an overlapped write; with wait it waits for the end, else ERROR_IO_INCOMPLETE
// while it is pending.
BOOL GetOverlappedResult(HCOMPORT port, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);

// An event that marks the end of an overlapped write; auto-reset only.
HCOMMEVENT CreateEvent(void* security, BOOL manualReset, BOOL initialState, const wchar_t* name);
BOOL CloseHandle(HCOMMEVENT event);
// Waits at most that long in program time (see SetClockRate); WAIT_OBJECT_0 or WAIT_TIMEOUT.
DWORD WaitForSingleObject(HCOMMEVENT event, DWORD milliseconds);

// The error of the last failed call of this layer on this thread: the errno of the failing
// system call, or one of the ERROR_ codes above.
DWORD GetLastError();

// Tests make one call fail: the next call of that name ("GetCommState", "SetupComm",
// "EscapeCommFunction:SETRTS", "WriteFile", ...) fails with that error. Null clears it.
void SetCommFailureForTest(const char* call, DWORD error);
