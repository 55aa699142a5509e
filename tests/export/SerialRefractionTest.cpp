// The KR-8000 refraction record: its bytes, sent over a pseudo-terminal that stands for the COM
// port, the line settings, the port prompt, the record number and every failure's message.
#include "export/SerialRefraction.h"

#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/serial/Serial.h"
#include "platform/ui/TestDriver.h"
#include "settings/Settings.h"
#include "tests/common/DataRootFixture.h"
#include "tests/serial/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <termios.h>

namespace test = korvane::ui::test;
using serialtest::PseudoTerminal;

namespace {

// Sends refraction records through the real serial code into a pseudo-terminal and compares what
// arrives at the other end with the expected bytes. The fixture maps COM9 to that terminal, fixes
// the local time and keeps a copy of the settings, so a record depends only on the exams and the
// running number. A send answers the port prompt, lets the export run and reads the line, while a
// recorder keeps the message boxes. Tests of layout alone build the record directly, without a
// port. Clock, clock rate, forced failures and settings are global and are put back after each
// test.
constexpr size_t kNumberAt = 58;  // where the four digits of the record number stand

// The radius is in µm. Only the three second-order coefficients are set, and they decide the
// sphere, cylinder and axis of the record.
CWFExam WavefrontExam(double c3, double c4, double c5)
{
  CWFExam exam;
  exam.m_wavefront.m_r = 2000.0;
  exam.m_wavefront.m_c[3] = c3;
  exam.m_wavefront.m_c[4] = c4;
  exam.m_wavefront.m_c[5] = c5;
  return exam;
}

// Radii are in µm and come out in millimetres, so 7850 is printed as 7.85. The exam is marked
// valid, without which its block would stay blank.
CCTExam TopographyExam(double flatR, double flatK, int flatAxis, double steepR, double steepK, int steepAxis,
                       double meanR, double cylinder)
{
  CCTExam exam;
  exam.m_simKValid = 1;
  exam.m_flatRadius = flatR;
  exam.m_flatK = flatK;
  exam.m_flatAxis = flatAxis;
  exam.m_steepRadius = steepR;
  exam.m_steepK = steepK;
  exam.m_steepAxis = steepAxis;
  exam.m_meanRadius = meanR;
  exam.m_simKCylinder = cylinder;
  return exam;
}

SYSTEMTIME Time(int hour, int minute)
{
  SYSTEMTIME t{};
  t.wYear = 2019;
  t.wMonth = 12;
  t.wDay = 25;
  t.wHour = (WORD)hour;
  t.wMinute = (WORD)minute;
  return t;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The record of the four exams below, sent at 14:05 on 25 December 2019, with its number.
std::string GoldenRecord(const std::string& number)
{
  // Each eye takes 23 characters of refraction, 40 of corneal values, a return, 100 blanks and
  // another return. The right eye starts at 85 and the left at 250, and the whole record is 429
  // bytes when no value outgrows its field. The mean radius and cylinder are followed by the steep
  // axis, 95 and 80 here.
  return std::string("@\r") + "KR-8000        " + "00" + "0.00      " + "\r" + Blanks(13) + "\r" + Blanks(13) +
         "\r" + number + "\r*\r" + "2019_12_25 " + "PM 02:05" + "\r" +
         "- 5.50- 1.75118\r- 6.25\r" + " 7.8543.00  5 7.6044.41 95 7.72+ 1.41 95" + "\r" + Blanks(100) + "\r" +
         "+ 2.25- 0.50 45\r+ 2.00\r" + " 8.1041.67170 7.9042.72 80 8.00+ 1.05 80" + "\r" + Blanks(100) + "\r" +
         "65.0\r" + "12.00" + "\r*\r\x04";
}

class SerialRefractionTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    ASSERT_TRUE(m_pty.Ok());
    // The send opens COM9 by name, so the mapping must stand before a test sends. It is set anew
    // for each test because one of them points COM9 elsewhere.
    ASSERT_TRUE(SetCommPortDevice(L"COM9", CString(m_pty.SlaveName().c_str())));
    // The copy is taken before the two changes below, so that TearDown restores what was there
    // before the test.
    m_savedSettings = g_Settings;
    g_Settings.plusCylinder = 0;
    g_Settings.vertexDistance = 0;  // the record has its own vertex distance
    const SYSTEMTIME t = Time(14, 5);
    SetFixedLocalTime(&t);
  }
  void TearDown() override
  {
    SetFixedLocalTime(nullptr);
    // A forced failure or a fast clock left on would break the sends of later tests.
    SetCommFailureForTest(nullptr, 0);
    SetClockRate(1.0);
    g_Settings = m_savedSettings;
    DataRootTest::TearDown();
  }

  // Answers the port prompt with the text (null: Cancel), sends and returns what the other end
  // of the line received.
  std::string Send(const wchar_t* port, CWFExam* rightWF, CCTExam* rightCT, CWFExam* leftWF, CCTExam* leftCT)
  {
    // The script has to exist before the send, since the prompt opens inside that call. With a
    // null port no answer is queued, but the prompt is still counted.
    test::UiScript script;
    if (port)
      script.AnswerDialog([&](CDialog& dlg) {
        m_captions.push_back(dlg.GetWindowText());
        test::SetText(&dlg, 5535, port);
        test::PressButton(&dlg, IDOK);
      });
    SendRefractionToSerialPort(rightWF, rightCT, leftWF, leftCT);
    EXPECT_EQ(script.DialogsSeen(), 1);
    return m_pty.ReadAll(20);
  }
  std::string SendRight(const wchar_t* port = L"9") { return Send(port, &m_rightWF, nullptr, nullptr, nullptr); }

  // Returns the texts in the order the boxes appeared, so comparing the list also checks that
  // order and that no further box came up.
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> texts;
    for (const auto& box : m_boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }

  PseudoTerminal m_pty;
  korvane::test::MessageBoxRecorder m_boxes;
  CSettings m_savedSettings;
  std::vector<CString> m_captions;
  // With the fixed settings the right eye gives - 5.50- 1.75118 and the left + 2.25- 0.50 45, as
  // in the golden record.
  CWFExam m_rightWF = WavefrontExam(0.0006, 0.0029, 0.0004);
  CWFExam m_leftWF = WavefrontExam(-0.0003, -0.001, 0.0);
  CCTExam m_rightCT = TopographyExam(7850, 43.0, 5, 7600, 44.41, 95, 7720, 1.41);
  CCTExam m_leftCT = TopographyExam(8100, 41.67, 170, 7900, 42.72, 80, 8000, 1.05);
};

TEST_F(SerialRefractionTest, TheWholeRecordReachesTheLineAt2400Baud8N1)
{
  const CZernikeSurface before = m_rightWF.m_wavefront;
  const std::string received = Send(L"9", &m_rightWF, &m_rightCT, &m_leftWF, &m_leftCT);
  ASSERT_EQ(received.size(), 429u);
  // The number depends on how many records this process has sent before, so it is taken from the
  // received bytes. Only its leading zeros are checked here.
  const std::string number = received.substr(kNumberAt, 4);
  EXPECT_EQ(number.substr(0, 2), "00");
  EXPECT_EQ(received, GoldenRecord(number));
  EXPECT_EQ(m_captions, std::vector<CString>{L"COM port"});

  struct termios line;
  // The settings are read from the terminal itself, so they show what reached the device and not
  // just what was asked for.
  ASSERT_TRUE(m_pty.SlaveLine(line));
  EXPECT_EQ(cfgetospeed(&line), (speed_t)B2400);
  EXPECT_EQ(line.c_cflag & CSIZE, (tcflag_t)CS8);
  EXPECT_FALSE(line.c_cflag & PARENB);
  EXPECT_FALSE(line.c_cflag & CSTOPB);
  EXPECT_FALSE(line.c_iflag & INPCK);

  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Information"));
  EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"429 bytes transferred:\n") + CString(received.c_str()));
  EXPECT_EQ(std::memcmp(before.m_c, m_rightWF.m_wavefront.m_c, sizeof before.m_c), 0) << "the exam is only read";
  EXPECT_EQ(m_rightWF.m_wavefront.m_r, before.m_r);
}

TEST_F(SerialRefractionTest, TheLocalClockGivesTheDateAndATwelveHourTime)
{
  // The hour is taken modulo 12, so noon and midnight are both 00: 12:30 gives PM 00:30 and 0:30
  // gives AM 00:30.
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {{12, 30, "PM 00:30"}, {0, 30, "AM 00:30"}, {23, 59, "PM 11:59"}, {12, 5, "PM 00:05"},
               {11, 59, "AM 11:59"}};
  for (const Case& c : cases) {
    const SYSTEMTIME t = Time(c.hour, c.minute);
    SetFixedLocalTime(&t);
    const std::string received = SendRight();
    ASSERT_EQ(received.size(), 429u) << c.text;
    // The date with its blank is 11 characters, the time 8 and the return 1, which makes the 20
    // from position 65.
    EXPECT_EQ(received.substr(65, 20), std::string("2019_12_25 ") + c.text + "\r");
  }
}

TEST_F(SerialRefractionTest, MissingExamsLeaveBlankBlocksOfTheirWidth)
{
  const std::string received = SendRight();
  ASSERT_EQ(received.size(), 429u) << "a right-eye wavefront exam alone";
  EXPECT_EQ(received.substr(85, 23), "- 5.50- 1.75118\r- 6.25\r");
  // Position 108 is 85 + 23, where the right eye's corneal values would stand. The left eye's 63
  // characters, 23 + 40, are blank too, so the fields after them don't move.
  EXPECT_EQ(received.substr(108, 40), Blanks(40));
  EXPECT_EQ(received.substr(250, 63), Blanks(63));

  CCTExam invalid = m_rightCT;
  invalid.m_simKValid = 0;
  const std::string record = BuildRefractionRecord(3, Time(9, 0), nullptr, &invalid, nullptr, nullptr);
  ASSERT_EQ(record.size(), 429u);
  EXPECT_EQ(record.substr(85, 63), Blanks(63)) << "Sim K results that are not valid are not sent";
  EXPECT_EQ(record.substr(kNumberAt, 4), "0003");
}

TEST_F(SerialRefractionTest, SignsFollowTheRoundedValues)
{
  // Powers are rounded to quarters of a dioptre and the sign is chosen afterwards: -1.13 becomes -
  // 1.25, while +0.06 becomes zero and loses its plus in the sphere. A zero cylinder still shows a
  // plus and the axis 90.
  struct Case {
    double c3, c4, c5;
    const char* block;
  } cases[] = {
      {0.0, 0.00056, 0.0, "- 1.25+ 0.00 90\r- 1.25\r"},  // -1.13 D before rounding
      {0.0, 0.0, 0.0, "  0.00+ 0.00 90\r+ 0.00\r"},      // no power: a blank sign for the sphere
      {0.0, -0.00003, 0.0, "  0.00+ 0.00 90\r+ 0.00\r"}, // +0.06 D rounds to 0
      {-0.0003, -0.001, 0.0, "+ 2.25- 0.50 45\r+ 2.00\r"},
  };
  for (const Case& c : cases) {
    CWFExam exam = WavefrontExam(c.c3, c.c4, c.c5);
    const std::string record = BuildRefractionRecord(0, Time(9, 0), &exam, nullptr, nullptr, nullptr);
    EXPECT_EQ(record.substr(85, 23), c.block) << c.c4;
  }

  // The plus-cylinder notation of the settings.
  g_Settings.plusCylinder = 1;
  CWFExam exam = WavefrontExam(-0.0003, -0.001, 0.0);
  // Changing the notation adds the cylinder to the sphere, 2.25 - 0.50 = 1.75, flips its sign and
  // turns the axis by 90 degrees to 135. The last value stays + 2.00.
  EXPECT_EQ(BuildRefractionRecord(0, Time(9, 0), &exam, nullptr, nullptr, nullptr).substr(85, 23),
            "+ 1.75+ 0.50135\r+ 2.00\r");
}

TEST_F(SerialRefractionTest, AValueTooWideForItsFieldWidensTheRecord)
{
  // A radius of 1e9 µm prints as 1000000.00, and -1e300 prints with more than 300 characters. The
  // fields grow instead of being cut, and the record still has its proper end.
  CCTExam wide = TopographyExam(1e9, INFINITY, 5, 7600, -1e300, 95, 7720, NAN);
  CWFExam huge = WavefrontExam(0.0, -1e6, 0.0);
  const std::string record = BuildRefractionRecord(0, Time(9, 0), &huge, &wide, &huge, &wide);
  EXPECT_GT(record.size(), 429u + 300u);
  EXPECT_EQ(record.substr(record.size() - 15), "\r65.0\r12.00\r*\r\x04");
  EXPECT_NE(record.find("1000000.00"), std::string::npos);
  EXPECT_NE(record.find("  inf"), std::string::npos);
}

TEST_F(SerialRefractionTest, RecordNumbersCountForTheWholeRunAndCancelUsesNone)
{
  std::vector<std::string> numbers;
  // 101 sends go once round the hundred numbers, so the last must carry the same number as the
  // first.
  for (int k = 0; k < 101; ++k) {
    const std::string received = SendRight();
    ASSERT_EQ(received.size(), 429u) << k;
    numbers.push_back(received.substr(kNumberAt, 4));
    if (k == 0) {
      // A cancelled prompt opens nothing and uses no number.
      EXPECT_EQ(Send(nullptr, &m_rightWF, nullptr, nullptr, nullptr), "");
      // The single box is the transfer message of the first send; the cancelled prompt added none.
      // The number check below would show a gap if it had used one.
      EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    }
  }
  const int first = std::stoi(numbers[0]);
  // Alone in its process this test sends the run's first record, which carries 0.
  if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
    EXPECT_EQ(first, 0);
  }
  for (int k = 0; k < 101; ++k) {
    char expected[8];
    // If the first number is 7, for example, k = 93 gives 100 % 100 and the expected text is 0000.
    std::snprintf(expected, sizeof expected, "00%02i", (first + k) % 100);
    EXPECT_EQ(numbers[k], expected) << k;
  }
  if (first == 0) {
    EXPECT_EQ(numbers[99], "0099");
    EXPECT_EQ(numbers[100], "0000");
  }
}

TEST_F(SerialRefractionTest, ThePortNumberIsCutToAWholeNumberAndAMissingPortIsReported)
{
  ASSERT_TRUE(SetCommPortDevice(L"COM3", CString(m_pty.SlaveName().c_str())));
  // COM9 now leads nowhere and only COM3 reaches the terminal, so 3.7 must be cut to 3 for the
  // record to arrive; rounding to 4 would fail.
  ASSERT_TRUE(SetCommPortDevice(L"COM9", CString((m_root + "/missing").c_str())));
  EXPECT_EQ(SendRight(L"3.7").size(), 429u);
  EXPECT_EQ(BoxTexts().size(), 1u);

  m_boxes.Clear();
  EXPECT_EQ(SendRight(L"9"), "");
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to open COM9"});
  EXPECT_EQ(m_boxes.Boxes()[0].caption, CString(L"Error"));

  m_boxes.Clear();
  EXPECT_EQ(SendRight(L"1e30"), "") << "a number no port has";
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Failed to open COM0"});
}

TEST_F(SerialRefractionTest, EveryFailingStepIsReportedAndTheLinesAndPortAreReleased)
{
  // The calls up to WriteFile fail before a byte has gone out, so the error is the only box. The
  // last two fail after the transfer, so the record arrives and its message comes before the
  // error.
  struct Case {
    const char* call;
    const wchar_t* text;
    bool sent;
  } cases[] = {
      {"GetCommState", L"GetCommState failed. Error code = 5.", false},
      {"SetCommState", L"SetCommState failed. Error code = 5.", false},
      {"GetCommTimeouts", L"GetCommTimeouts failed. Error code = 5.", false},
      {"SetCommTimeouts", L"SetCommTimeouts failed. Error code = 5.", false},
      {"SetupComm", L"SetupComm failed. Error code = 5.", false},
      {"CancelIo", L"CancelIo failed. Error code = 5.", false},
      {"PurgeComm", L"PurgeComm failed. Error code = 5.", false},
      {"ClearCommError", L"ClearCommError failed. Error code = 5.", false},
      {"EscapeCommFunction:SETDTR", L"EscapeCommFunction failed to SETDTR. Error code = 5.", false},
      {"EscapeCommFunction:SETRTS", L"EscapeCommFunction failed to SETRTS. Error code = 5.", false},
      {"WriteFile", L"WriteFile failed. Error code = 5.", false},
      {"EscapeCommFunction:CLRDTR", L"EscapeCommFunction failed to CLRDTR. Error code = 5.", true},
      {"EscapeCommFunction:CLRRTS", L"EscapeCommFunction failed to CLRRTS. Error code = 5.", true},
  };
  for (const Case& c : cases) {
    m_boxes.Clear();
    SetCommFailureForTest(c.call, 5);
    const std::string received = SendRight();
    EXPECT_EQ(received.size(), c.sent ? 429u : 0u) << c.call;
    std::vector<CString> expected;
    if (c.sent) expected.push_back(CString(L"429 bytes transferred:\n") + CString(received.c_str()));
    expected.push_back(c.text);
    EXPECT_EQ(BoxTexts(), expected) << c.call;
    // Opening the port again after each failure shows that the failed send did not keep it.
    HCOMPORT port = OpenCommPort(L"COM9");
    EXPECT_NE(port, nullptr) << c.call << ": the port was closed";
    if (port) CloseHandle(port);
  }
}

TEST_F(SerialRefractionTest, AWriteThatDoesNotEndInTenSecondsIsCancelled)
{
  // Output is held on the terminal, so the write can't complete and has to run into its time
  // limit.
  ASSERT_EQ(tcflow(m_pty.Slave(), TCOOFF), 0);
  // At this rate ten seconds pass in about 5 ms of real time.
  SetClockRate(2000.0);
  const std::string received = SendRight();
  SetClockRate(1.0);
  // Output is let go only after the send has given up. Any bytes still queued would now come
  // through, and the read below would find them.
  ASSERT_EQ(tcflow(m_pty.Slave(), TCOON), 0);
  EXPECT_EQ(received + m_pty.ReadAll(100), "") << "nothing of the cancelled write is sent later";
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Timed out waiting for data transfer to complete."});
  HCOMPORT port = OpenCommPort(L"COM9");
  EXPECT_NE(port, nullptr);
  if (port) CloseHandle(port);
}

}  // namespace
