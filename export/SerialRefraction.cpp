/*
 * Turns the wavefront and topography exams of both eyes into one fixed-width text record and
 * writes it to a serial port. The text is complete before the port is opened; a missing exam
 * becomes blanks of the same length, so that later fields keep their places. The port is then
 * configured, its lines raised and the record written with overlapped I/O. Once the port is open,
 * every path ends in the same clean-up. The record number is the one state kept here between
 * calls.
 */
#include "export/SerialRefraction.h"

#include "export/AnsiFormat.h"
#include "display/NumDlg.h"
#include "exam/CTExam.h"
#include "exam/Refraction.h"
#include "exam/WFExam.h"
#include "foundation/Helpers.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/serial/Serial.h"
#include "settings/Settings.h"

#include <climits>
#include <cmath>

namespace {

// The device reads the refraction of a 4 mm pupil at the spectacle plane of 12 mm, whatever
// the screens are set to.
constexpr double kRecordRadius = 2000.0;
constexpr int kRecordVertexDistance = 12000;

constexpr char CR = '\r';
constexpr char EOT = '\x04';

// Lives for the whole run: the first record after start-up carries 0.
int g_recordNumber = -1;

std::string Blanks(int count) { return std::string((size_t)count, ' '); }

// Gives 23 characters with or without an exam. Sphere -1.30, cylinder -0.45 and axis 90 become "-
// 1.25- 0.50 90" and CR, then the equivalent with its sign and CR.
std::string RefractionBlock(const CWFExam* exam)
{
  if (!exam) return Blanks(23);
  // A copy: the caller's exam keeps its own surface.
  CZernikeSurface surface = exam->m_wavefront;
  surface.RescaleToRadius(kRecordRadius);
  double equivalent = 0.0, sphere = 0.0, cylinder = 0.0;
  int axis = 0;
  ZernikeToRefraction(kRecordVertexDistance, surface, g_Settings.plusCylinder, equivalent, sphere, cylinder,
                      axis);
  // Rounded before the signs are chosen: a sphere of -0.10 becomes zero and gets a blank, not a
  // minus. The equivalent is rounded on its own and can differ from the rounded sphere plus half
  // the rounded cylinder.
  sphere = RoundToStep(sphere, 0.25);
  cylinder = RoundToStep(cylinder, 0.25);
  equivalent = RoundToStep(equivalent, 0.25);
  std::string block;
  block += sphere > 0.0 ? '+' : sphere < 0.0 ? '-' : ' ';
  block += AnsiText("%5.2f", std::fabs(sphere));
  block += cylinder < 0.0 ? '-' : '+';
  block += AnsiText("%5.2f", std::fabs(cylinder));
  block += AnsiText("%3i", axis);
  block += CR;
  block += equivalent < 0.0 ? '-' : '+';
  block += AnsiText("%5.2f", std::fabs(equivalent));
  block += CR;
  return block;
}

// Gives 40 characters, blank unless the exam has valid readings. Radii go from µm to mm, so 7800
// is written as " 7.80". Flat comes before steep, and the closing cylinder gets a fixed plus sign
// and the steep axis.
std::string KeratometryBlock(const CCTExam* exam)
{
  if (!exam || !exam->m_simKValid) return Blanks(40);
  std::string block;
  block += AnsiText("%5.2f%5.2f%3i", exam->m_flatRadius * 0.001, exam->m_flatK, exam->m_flatAxis);
  block += AnsiText("%5.2f%5.2f%3i", exam->m_steepRadius * 0.001, exam->m_steepK, exam->m_steepAxis);
  block += AnsiText("%5.2f", exam->m_meanRadius * 0.001);
  block += '+';
  block += AnsiText("%5.2f%3i", exam->m_simKCylinder, exam->m_steepAxis);
  return block;
}

// The port number as typed, cut to a whole number; a value no port can have gives 0.
int PortNumber(double value)
{
  // Tested before the cast, which is undefined for a double outside int. The limits lie one beyond
  // the range because the cast drops the fraction, and the negated test sends NaN to 0 as well.
  if (!(value > (double)INT_MIN - 1.0 && value < (double)INT_MAX + 1.0)) return 0;
  return (int)value;
}

void ShowError(const wchar_t* format)
{
  // Reads the error code before another call can replace it, so ShowError must directly follow the
  // call that failed.
  ErrorBox(FormatString(format, (int)GetLastError()));
}

}  // namespace

std::string BuildRefractionRecord(int number, const SYSTEMTIME& time, const CWFExam* rightWF,
                                  const CCTExam* rightCT, const CWFExam* leftWF, const CCTExam* leftCT)
{
  // A value too wide for its field widens the record instead of overrunning a buffer.
  std::string record;
  record += '@';
  record += CR;
  record += "KR-8000        ";
  record += "00";
  record += "0.00      ";
  record += CR;
  record += Blanks(13) + CR;
  record += Blanks(13) + CR;
  // Two zeros and two digits: 7 gives 0007. The width holds for 0 to 99, the range the sender
  // keeps.
  record += AnsiText("00%02i", number);
  record += CR;
  record += '*';
  record += CR;
  record += AnsiText("%i_%02i_%02i ", (int)time.wYear, (int)time.wMonth, (int)time.wDay);
  // The half of the day comes first: 13:05 gives PM 01:05.
  record += AnsiText("%s %02i:%02i", time.wHour < 12 ? "AM" : "PM", (int)(time.wHour % 12), (int)time.wMinute);
  record += CR;
  record += RefractionBlock(rightWF);
  record += KeratometryBlock(rightCT);
  record += CR;
  record += Blanks(100) + CR;
  record += RefractionBlock(leftWF);
  record += KeratometryBlock(leftCT);
  record += CR;
  record += Blanks(100) + CR;
  record += "65.0";
  record += CR;
  record += "12.00";
  record += CR;
  record += '*';
  record += CR;
  record += EOT;
  return record;
}

void SendRefractionToSerialPort(CWFExam* rightWF, CCTExam* rightCT, CWFExam* leftWF, CCTExam* leftCT)
{
  CNumDlg dialog(nullptr, L"COM port");
  if (dialog.DoModal() != IDOK) return;

  // Runs from 0 to 99 and starts again. Cancelling the port question uses no number, but a failed
  // transfer does.
  g_recordNumber = (g_recordNumber + 1) % 100;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string record = BuildRefractionRecord(g_recordNumber, now, rightWF, rightCT, leftWF, leftCT);

  const CString portName = FormatString(L"COM%i", PortNumber(dialog.m_Value));
  HCOMPORT port = OpenCommPort(portName);
  if (!port) {
    ErrorBox(L"Failed to open " + portName);
    return;
  }
  OVERLAPPED overlapped;
  overlapped.hEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);

  // Each step runs only while every step before it succeeded; the lines are lowered and the
  // port closed whatever happened.
  [&] {
    if (!overlapped.hEvent) return ShowError(L"CreateEvent failed. Error code = %i.");
    DCB dcb;
    // Starts from the port's present settings, so the fields not set below keep their values.
    if (!GetCommState(port, &dcb)) return ShowError(L"GetCommState failed. Error code = %i.");
    dcb.BaudRate = 2400;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (!SetCommState(port, &dcb)) return ShowError(L"SetCommState failed. Error code = %i.");

    COMMTIMEOUTS timeouts;
    if (!GetCommTimeouts(port, &timeouts)) return ShowError(L"GetCommTimeouts failed. Error code = %i.");
    timeouts.ReadIntervalTimeout = 0xFFFFFFFF;
    timeouts.ReadTotalTimeoutMultiplier = 10;
    timeouts.ReadTotalTimeoutConstant = 1000;
    // For 429 bytes this allows 429 * 10 + 1000 = 5290 ms. At 2400 baud with ten bits a byte the
    // record takes about 1.8 s, so this limit and the 10 s wait below both leave room.
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!SetCommTimeouts(port, &timeouts)) return ShowError(L"SetCommTimeouts failed. Error code = %i.");

    if (!SetupComm(port, 1024, 1024)) return ShowError(L"SetupComm failed. Error code = %i.");
    if (!CancelIo(port)) return ShowError(L"CancelIo failed. Error code = %i.");
    if (!PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
      return ShowError(L"PurgeComm failed. Error code = %i.");
    DWORD errors = 0;
    COMSTAT status;
    if (!ClearCommError(port, &errors, &status)) return ShowError(L"ClearCommError failed. Error code = %i.");

    if (!EscapeCommFunction(port, SETDTR)) return ShowError(L"EscapeCommFunction failed to SETDTR. Error code = %i.");
    if (!EscapeCommFunction(port, SETRTS)) return ShowError(L"EscapeCommFunction failed to SETRTS. Error code = %i.");

    DWORD written = 0;
    // An overlapped write that is still running returns FALSE with ERROR_IO_PENDING; only another
    // code is a real failure.
    if (!WriteFile(port, record.data(), (DWORD)record.size(), &written, &overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING) return ShowError(L"WriteFile failed. Error code = %i.");
      if (WaitForSingleObject(overlapped.hEvent, 10000) != WAIT_OBJECT_0) {
        ErrorBox(L"Timed out waiting for data transfer to complete.");
        // The record must outlive the write: it is ended before anything is released.
        CancelIo(port);
        // TRUE waits until the cancelled write has really ended, because the driver may still be
        // using the record and the OVERLAPPED, which are gone once this function returns.
        GetOverlappedResult(port, &overlapped, &written, TRUE);
        return;
      }
      // A write that ended in an error of the device is no transfer.
      if (!GetOverlappedResult(port, &overlapped, &written, FALSE))
        return ShowError(L"WriteFile failed. Error code = %i.");
    }
    InfoBox(FormatString(L"%i bytes transferred:\n%s", (int)written, CString(record.c_str(), (int)record.size())));
  }();

  if (!EscapeCommFunction(port, CLRDTR)) ShowError(L"EscapeCommFunction failed to CLRDTR. Error code = %i.");
  if (!EscapeCommFunction(port, CLRRTS)) ShowError(L"EscapeCommFunction failed to CLRRTS. Error code = %i.");
  if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
  CloseHandle(port);
}
