// COM ports over terminal devices: the port-to-device setting, opening, line settings, modem
// lines and the overlapped write, on a pseudo-terminal pair.
#include "platform/serial/Serial.h"

#include "platform/base/File.h"
#include "tests/common/DataRootFixture.h"
#include "tests/serial/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using serialtest::PseudoTerminal;

namespace {

// Each test gets a new terminal pair with COM9 set to its slave side. The port code works on the
// slave as on a real device, and the test reads at the master or inspects the line through its own
// slave descriptor.
class SerialPortTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    // The constructor of the pair cannot report a failure, so it is checked here; a failed
    // assertion in SetUp keeps the test body from running.
    ASSERT_TRUE(m_pty.Ok());
    ASSERT_TRUE(SetCommPortDevice(L"COM9", CString(m_pty.SlaveName().c_str())));
  }
  void TearDown() override
  {
    // Takes back a failure that a test set up but no call used, so that it cannot hit the next
    // test.
    SetCommFailureForTest(nullptr, 0);
    DataRootTest::TearDown();
  }
  PseudoTerminal m_pty;
};

TEST_F(SerialPortTest, PortNamesMapToTheirSettingElseToTheSerialTerminalsInOrder)
{
  struct Case {
    const wchar_t* port;
    const wchar_t* device;
  } cases[] = {{L"COM1", L"/dev/ttyS0"}, {L"COM3", L"/dev/ttyS2"}, {L"com12", L"/dev/ttyS11"},
               {L"\\\\.\\COM2", L"/dev/ttyS1"}, {L"COM0", L""}, {L"COM", L""}, {L"LPT1", L""},
               {L"COM3x", L""}, {L"COM-1", L""}};
  for (const Case& c : cases) EXPECT_EQ(GetCommPortDevice(c.port), CString(c.device)) << c.port;

  EXPECT_EQ(GetCommPortDevice(L"COM9"), CString(m_pty.SlaveName().c_str()));
  EXPECT_EQ(GetCommPortDevice(L"\\\\.\\com9"), CString(m_pty.SlaveName().c_str()));
  // An empty device removes the setting, and COM9 falls back to its numbered terminal, ttyS8.
  ASSERT_TRUE(SetCommPortDevice(L"COM9", CString()));
  EXPECT_EQ(GetCommPortDevice(L"COM9"), CString(L"/dev/ttyS8"));
  EXPECT_FALSE(SetCommPortDevice(L"LPT1", L"/dev/null"));
}

TEST_F(SerialPortTest, OpeningFailsForAMissingDeviceAFileThatIsNoTerminalAndAPortInUse)
{
  // The setting is accepted although the device does not exist; the error comes only on opening.
  ASSERT_TRUE(SetCommPortDevice(L"COM7", CString((m_root + "/no-such-tty").c_str())));
  EXPECT_EQ(OpenCommPort(L"COM7"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ENOENT);

  ASSERT_TRUE(WriteWholeFile(CString((m_root + "/plain").c_str()), "x", 1));
  // An ordinary file can be opened but has no line settings, hence ENOTTY and not ENOENT.
  ASSERT_TRUE(SetCommPortDevice(L"COM7", CString((m_root + "/plain").c_str())));
  EXPECT_EQ(OpenCommPort(L"COM7"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ENOTTY);

  EXPECT_EQ(OpenCommPort(L"LPT1"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ENOENT);

  // The fixture already holds the slave open by itself, and that must not count as the port being
  // in use. Only a second OpenCommPort is refused.
  HCOMPORT port = OpenCommPort(L"COM9");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(OpenCommPort(L"COM9"), nullptr) << "a port belongs to one user at a time";
  EXPECT_EQ(GetLastError(), (DWORD)EBUSY);
  EXPECT_TRUE(CloseHandle(port));
  port = OpenCommPort(L"COM9");
  ASSERT_NE(port, nullptr) << "closing frees the port";
  EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialPortTest, LineSettingsReachTheTerminalAndReadBack)
{
  HCOMPORT port = OpenCommPort(L"COM9");
  ASSERT_NE(port, nullptr);
  // The first members go into the DCB, the rest are what the terminal should then show. Terminal
  // settings know only one or two stop bits, so one and a half is expected as CSTOPB, the same as
  // two.
  struct Case {
    DWORD baud;
    BYTE size, parity, stop;
    speed_t speed;
    tcflag_t csize;
    bool parenb, parodd, cstopb;
  } cases[] = {{2400, 8, NOPARITY, ONESTOPBIT, B2400, CS8, false, false, false},
               {9600, 7, EVENPARITY, TWOSTOPBITS, B9600, CS7, true, false, true},
               {115200, 5, ODDPARITY, ONE5STOPBITS, B115200, CS5, true, true, true}};
  for (const Case& c : cases) {
    DCB dcb;
    // Starting from the current state leaves the fields that the test does not set at values the
    // port itself gave.
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.size;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stop;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();

    struct termios line;
    // Read through the fixture's descriptor, so this sees what reached the terminal and not what
    // the port remembers.
    ASSERT_TRUE(m_pty.SlaveLine(line));
    EXPECT_EQ(cfgetospeed(&line), c.speed) << c.baud;
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.cstopb) << c.baud;
    // A pseudo-terminal always keeps eight data bits without parity.
    const bool kept = c.size == 8 && c.parity == NOPARITY;
    // Of the three cases only the one at 2400 baud gets here. The others are still checked for
    // speed, stop bits and the DTR and RTS modes.
    if (kept) {
      EXPECT_EQ(line.c_cflag & CSIZE, c.csize) << c.baud;
      EXPECT_EQ((line.c_cflag & PARENB) != 0, c.parenb) << c.baud;
      EXPECT_EQ((line.c_cflag & PARODD) != 0, c.parodd) << c.baud;
    }

    DCB back;
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, c.baud);
    if (kept) {
      EXPECT_EQ(back.ByteSize, c.size);
      EXPECT_EQ(back.Parity, c.parity);
    }
    EXPECT_EQ(back.fDtrControl, (DWORD)DTR_CONTROL_DISABLE);
    EXPECT_EQ(back.fRtsControl, (DWORD)RTS_CONTROL_DISABLE);
  }

  DCB bad;
  ASSERT_TRUE(GetCommState(port, &bad));
  // There is no terminal speed for 2401, and the call must refuse it instead of taking the nearest
  // one.
  bad.BaudRate = 2401;
  EXPECT_FALSE(SetCommState(port, &bad));
  EXPECT_EQ(GetLastError(), (DWORD)EINVAL);
  // Back to a valid speed, so that the byte size is the only reason left for a refusal.
  bad.BaudRate = 2400;
  bad.ByteSize = 9;
  EXPECT_FALSE(SetCommState(port, &bad));

  COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = 0xFFFFFFFF;
  timeouts.WriteTotalTimeoutConstant = 1000;
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  COMMTIMEOUTS back;
  ASSERT_TRUE(GetCommTimeouts(port, &back));
  EXPECT_EQ(back.ReadIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(back.WriteTotalTimeoutConstant, 1000u);
  EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialPortTest, BytesPassUnchangedAndModemLinesOfAPseudoTerminalCountAsSet)
{
  HCOMPORT port = OpenCommPort(L"COM9");
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(SetupComm(port, 1024, 1024));
  EXPECT_TRUE(CancelIo(port));
  EXPECT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
  // Starts at a value other than 0, so that the 0 below proves the call wrote it.
  DWORD errors = 7;
  COMSTAT status;
  EXPECT_TRUE(ClearCommError(port, &errors, &status));
  EXPECT_EQ(errors, 0u);
  for (DWORD f : {SETDTR, SETRTS, CLRDTR, CLRRTS}) EXPECT_TRUE(EscapeCommFunction(port, f)) << f;
  EXPECT_FALSE(EscapeCommFunction(port, 99));

  // CR, LF, NUL, ^C, ^S, DEL and a high byte: a terminal in line mode would change or eat them.
  const std::string bytes("a\r\nb\0\x03\x13\x7f\xe9z", 10);
  // The second argument chooses auto-reset: one successful wait uses up the signal, which is why
  // the second wait below times out. The third leaves the event unsignalled at first.
  HCOMMEVENT event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  OVERLAPPED overlapped;
  overlapped.hEvent = event;
  DWORD written = 0;
  // The line is free, so the write completes within the call and returns TRUE. The length is
  // passed explicitly because the text holds a NUL.
  ASSERT_TRUE(WriteFile(port, bytes.data(), (DWORD)bytes.size(), &written, &overlapped));
  EXPECT_EQ(written, bytes.size());
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "a completed write signals its event";
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "auto-reset";
  EXPECT_EQ(m_pty.ReadAll(), bytes);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialPortTest, AWriteOnAStoppedLineIsPendingUntilTheLineGoesOnOrItIsCancelled)
{
  HCOMPORT port = OpenCommPort(L"COM9");
  ASSERT_NE(port, nullptr);
  HCOMMEVENT event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  OVERLAPPED overlapped;
  overlapped.hEvent = event;
  const std::string record(429, 'k');

  // Stops output on the terminal through the fixture's descriptor. It acts on the same line that
  // the port writes to, so the port's bytes cannot leave.
  ASSERT_EQ(tcflow(m_pty.Slave(), TCOOFF), 0);
  DWORD written = 0;
  // FALSE together with ERROR_IO_PENDING means that the write was started and goes on, not that it
  // failed.
  EXPECT_FALSE(WriteFile(port, record.data(), (DWORD)record.size(), &written, &overlapped));
  ASSERT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
  // The last argument asks for the state without waiting, so an unfinished write is reported as
  // ERROR_IO_INCOMPLETE.
  EXPECT_FALSE(GetOverlappedResult(port, &overlapped, &written, FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_INCOMPLETE);
  // The refused write uses the same OVERLAPPED, yet it must not disturb the first one, whose full
  // 429 bytes are checked below.
  EXPECT_FALSE(WriteFile(port, "x", 1, &written, &overlapped)) << "one write at a time";

  ASSERT_EQ(tcflow(m_pty.Slave(), TCOON), 0);
  EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
  // The wait above has already reset the event, so the result must come from the finished write
  // and not from the event's state.
  ASSERT_TRUE(GetOverlappedResult(port, &overlapped, &written, FALSE));
  EXPECT_EQ(written, record.size());
  EXPECT_EQ(m_pty.ReadAll(), record);

  ASSERT_EQ(tcflow(m_pty.Slave(), TCOOFF), 0);
  EXPECT_FALSE(WriteFile(port, record.data(), (DWORD)record.size(), &written, &overlapped));
  ASSERT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
  EXPECT_TRUE(CancelIo(port));
  // This time the call may wait. It still returns, because cancelling ends the write, with an
  // error and a count of 0.
  EXPECT_FALSE(GetOverlappedResult(port, &overlapped, &written, TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
  EXPECT_EQ(written, 0u);
  // The line must run again before the read; on a stopped line an empty result would prove
  // nothing.
  ASSERT_EQ(tcflow(m_pty.Slave(), TCOON), 0);
  EXPECT_EQ(m_pty.ReadAll(100), "") << "nothing of a cancelled write reaches the line";
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialPortTest, ATestCanMakeOneCallFail)
{
  HCOMPORT port = OpenCommPort(L"COM9");
  ASSERT_NE(port, nullptr);
  DCB dcb;
  SetCommFailureForTest("GetCommState", 5);
  EXPECT_FALSE(GetCommState(port, &dcb));
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_TRUE(GetCommState(port, &dcb)) << "only once";
  // The part after the colon limits the failure to one function code. SETDTR therefore succeeds
  // and leaves the failure in place for CLRDTR.
  SetCommFailureForTest("EscapeCommFunction:CLRDTR", 6);
  EXPECT_TRUE(EscapeCommFunction(port, SETDTR));
  EXPECT_FALSE(EscapeCommFunction(port, CLRDTR));
  EXPECT_EQ(GetLastError(), 6u);
  EXPECT_TRUE(CloseHandle(port));
}

}  // namespace
