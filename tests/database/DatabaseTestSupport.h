// What the table, exam and archive tests share: a data root with the program folders, modules
// installed where the database object looks for them, and small exams with real pictures.
#pragma once

#include "database/Database.h"
#include "database/DatabaseConfig.h"
#include "exam/CTExam.h"
#include "exam/WFExam.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "platform/base/Time.h"
#include "settings/SystemConfig.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/MariaDbServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tables_test {

// Makes a packed record claim another unpacked size, in its local and its central entry, the
// way a hostile file would; the digest and the data stay as they were.
inline void ClaimUnpackedSize(std::vector<BYTE>& packed, uint32_t claim)
{
  for (size_t i = 0; i + 28 <= packed.size(); ++i) {
    if (packed[i] != 'P' || packed[i + 1] != 'K') continue;
    if (packed[i + 2] == 3 && packed[i + 3] == 4) std::memcpy(&packed[i + 22], &claim, 4);
    if (packed[i + 2] == 1 && packed[i + 3] == 2) std::memcpy(&packed[i + 24], &claim, 4);
  }
}

inline GUID NewGuid()
{
  GUID g{};
  CoCreateGuid(&g);
  return g;
}

// A picture with structure in it, so its JPEG form is not trivial.
inline void FillPicture(CBasicImage& image, int width, int height, int seed)
{
  image.m_width = width;
  image.m_height = height;
  image.m_pixels.Create(height, CBasicImage::GetStride(width));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      image.SetR(x, y, (x * 3 + seed) & 255);
      image.SetG(x, y, (y * 5 + seed * 7) & 255);
      image.SetB(x, y, ((x ^ y) + seed) & 255);
    }
}

// What a picture becomes after one JPEG encoding and decoding: what a stored exam gives back.
inline CBasicImage AfterJpeg(const CBasicImage& image)
{
  CBasicImage decoded;
  int size = 0;
  BYTE* data = nullptr;
  if (image.SaveToMemory(&size, &data, 1)) decoded.LoadFromMemory(size, data);
  std::free(data);
  return decoded;
}

inline bool SamePixels(const CBasicImage& a, const CBasicImage& b)
{
  if (a.m_width != b.m_width || a.m_height != b.m_height || !a.HasPixels() || !b.HasPixels()) return false;
  for (int y = 0; y < a.m_height; ++y)
    for (int x = 0; x < a.m_width; ++x)
      if (a.GetR(x, y) != b.GetR(x, y) || a.GetG(x, y) != b.GetG(x, y) || a.GetB(x, y) != b.GetB(x, y))
        return false;
  return true;
}

inline void FillHeader(CExamHeader& h, int type)
{
  h.examId = NewGuid();
  h.patientId = NewGuid();
  h.clinicId = NewGuid();
  h.physicianId = NewGuid();
  h.operatorId = NewGuid();
  h.type = type;
  h.mode = 2;
  h.year = 2024;
  h.month = 3;
  h.day = 14;
  h.hour = 9;
  h.minute = 26;
  h.second = 53;
  h.eye = 1;
  h.preop = 1;
  h.seriesNumber = 7;
  h.version = 0x05010200;
  h.note = CString(std::wstring(100, L'n').c_str());
}

// A wavefront exam of the given points and form, with one eye picture and every mark set.
inline void MakeWFExam(CWFExam& exam, int points, int form, bool picture = true)
{
  FillHeader(exam.m_header, 1);
  exam.m_header.linkedExamId = NewGuid();
  exam.m_calibration.id = NewGuid();
  // An instrument's calibration always has its focal distances (processing divides by them).
  exam.m_calibration.ladXFocalDistance = 75000.0;
  exam.m_calibration.ladYFocalDistance = 74000.0;
  exam.m_header.calibrationId = exam.m_calibration.id;
  exam.m_signalStorage = form;
  exam.m_scanDiameter = 6000.0;
  exam.m_targetPosition = -1.5;
  exam.m_prescanSphere = -2.25;
  exam.m_prescanCylinder = -0.75;
  exam.m_prescanAxis = 95;
  exam.m_trialLensPower = 3.5;
  exam.m_baseCurve = 2;
  exam.m_otherBaseCurve = L"steep-ish";
  exam.m_lensNotes = L"order two boxes";
  exam.m_optometerSetting = 0.125;
  exam.m_manifestSphere = -2.0;
  exam.m_manifestCylinder = -0.5;
  exam.m_manifestAxis = 90;
  exam.m_alignedOnIrDots = 1;
  exam.m_scanCentreX = 12.5;
  exam.m_scanCentreY = -7.25;
  for (int i = 0; i < points; ++i) {
    CScanPoint p;
    p.m_shot = i % 2;
    p.m_rejected = i % 17 == 0;
    p.m_r = 10.0 * i;
    p.m_angle = 0.01 * i;
    p.m_dx = 0.5 * i;
    p.m_dy = -0.25 * i;
    for (int s = 0; s < LAD_SAMPLES; ++s) {
      p.m_xSignal.m_samples[s] = (uint16_t)(i * 31 + s);
      p.m_ySignal.m_samples[s] = (uint16_t)(i * 7 + 3 * s);
    }
    exam.m_points.AddTail(&p);
  }
  CEyeImage& e = exam.m_eyeImage;
  if (picture) FillPicture(e, 64, 48, 3);
  e.m_lensDotsFound = 1;
  for (int i = 0; i < 3; ++i) {
    e.m_lensDotX[i] = 100.0 * i;
    e.m_lensDotY[i] = -50.0 * i;
  }
  e.m_vertexFound = 1;
  e.m_vertexX = 1.5;
  e.m_vertexY = 2.5;
  e.m_pupilFound = 1;
  e.m_pupilX = 3.0;
  e.m_pupilY = 4.0;
  e.m_limbusFound = 1;
  e.m_limbusX = -3.0;
  e.m_limbusY = -4.0;
  for (int d = 0; d < EYE_MERIDIANS; ++d) {
    e.m_pupilR[d] = 2000.0 + d;
    e.m_limbusR[d] = 5500.0 + d;
  }
  e.m_pupilMinR = 2000.0;
  e.m_pupilMaxR = 2359.0;
  e.m_pupilMeanR = 2179.5;
  e.m_limbusMinR = 5500.0;
  e.m_limbusMaxR = 5859.0;
  e.m_limbusMeanR = 5679.5;
  e.m_radialRulerSet = 1;
  e.m_radialRulerX = 10.0;
  e.m_radialRulerY = 20.0;
  e.m_radialRulerR = 300.0;
  e.m_diskSet = 1;
  e.m_diskX = -10.0;
  e.m_diskY = -20.0;
  e.m_diskR = 400.0;
  e.m_diskInnerR = 100.0;
  e.m_linearRulerSet = 1;
  e.m_linearRulerX1 = 1.0;
  e.m_linearRulerY1 = 2.0;
  e.m_linearRulerX2 = 300.0;
  e.m_linearRulerY2 = 400.0;
}

inline void MakeCTExam(CCTExam& exam, bool color)
{
  FillHeader(exam.m_header, 2);
  exam.m_calibration.id = NewGuid();
  exam.m_header.calibrationId = exam.m_calibration.id;
  CEyeImage& e = exam.m_eyeImage;
  FillPicture(e, 64, 48, 11);
  e.m_vertexFound = 1;
  e.m_vertexX = 5.0;
  e.m_vertexY = -5.0;
  e.m_ringsFound = 1;
  for (int r = 0; r < EYE_MAX_RINGS; ++r)
    for (int d = 0; d < EYE_MERIDIANS; ++d) e.m_rings[r][d] = r < 20 ? 200.0 * (r + 1) + d * 0.01 : EYE_UNSET;
  e.m_radialRulerSet = 1;
  e.m_radialRulerR = 0.0;  // a topography ruler needs no radius to count as set
  if (color) {
    FillPicture(exam.m_colorImage, 32, 24, 5);
    exam.m_colorImage.m_diskSet = 1;
    exam.m_colorImage.m_diskR = 900.0;
    exam.m_colorImage.m_diskInnerR = 50.0;
  }
}

class DatabaseModuleTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    m_savedMainFolder = g_MainFolder;
    m_savedIniPath = g_SystemIniPath;
    g_MainFolder = L"C:\\Halden";
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Data"));
    ASSERT_TRUE(CreateDirectoryTree(L"C:\\Data"));
  }

  void TearDown() override
  {
    theDatabase.Close();
    g_MainFolder = m_savedMainFolder;
    g_SystemIniPath = m_savedIniPath;
    DataRootTest::TearDown();
  }

  // Puts a built library where the database object looks for the module of that name.
  static void Install(const std::string& library, const std::string& module)
  {
    const std::string target = MapPath(L"C:\\Halden") + "/lib" + module + ".so";
    std::filesystem::remove(target);
    std::filesystem::copy_file(GetProgramFolder() + "/lib" + library + ".so", target);
  }

  // The stub in place of the MySQL module: bound, writable, storing nothing.
  static void OpenStub()
  {
    Install("dbstub", "qormysqldebug");
    SetDatabaseType(1);
    theDatabase.Open(0);
    ASSERT_NE(theDatabase.m_module, nullptr);
  }

  static void OpenJet(const wchar_t* folder = L"C:\\Data\\Clinic")
  {
    Install("qormsjet62", "qormsjet62");
    SetDatabaseType(0);
    SetDatabaseFolder(folder);
    theDatabase.Open(0);
    ASSERT_NE(theDatabase.m_module, nullptr);
    ASSERT_TRUE(IsDatabaseWritable());
  }

  // The real MySQL module on the tests' private server; initialise makes the schema anew.
  static void OpenMySql(bool initialise)
  {
    ASSERT_TRUE(korvane::test::SharedMariaDbServer().Start()) << korvane::test::SharedMariaDbServer().Error();
    Install("qormysqldebug", "qormysqldebug");
    SetDatabaseType(1);
    theDatabase.Open(0);
    ASSERT_NE(theDatabase.m_module, nullptr);
    if (!initialise) return;
    auto init = reinterpret_cast<PFN_InitDatabase>(GetProcAddress(theDatabase.m_module, "InitDatabase"));
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init(korvane::test::MariaDbServer::kRootPassword), 1);
  }

  std::vector<std::string> Texts()
  {
    std::vector<std::string> texts;
    for (const auto& box : m_boxes.Boxes()) texts.push_back(box.text.ToUtf8());
    m_boxes.Clear();
    return texts;
  }

  korvane::test::MessageBoxRecorder m_boxes;
  CString m_savedMainFolder;
  CString m_savedIniPath;
};

}  // namespace tables_test
