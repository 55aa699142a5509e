#include "export/OkulixExport.h"

#include "export/AnsiFormat.h"
#include "database/Patient.h"
#include "exam/CTExam.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Shell.h"

#include <algorithm>

namespace {

// The outside program's own place, not a folder under the main folder.
const wchar_t kOkulixFolder[] = L"C:\\Halden\\OKULIX";
const wchar_t kOkulixFile[] = L"C:\\Halden\\OKULIX\\CORNEA.ACT";
const wchar_t kOkulixProgram[] = L"C:\\Halden\\OKULIX\\augt.exe";

constexpr int kColumns = 30;  // rings per line; the eye image has at most 26
const char kZero[] = "0.000";

// Cut or padded with blanks to the width; "None" for an empty name.
std::string NameField(const CString& name, size_t width)
{
  std::string text = name.IsEmpty() ? std::string("None") : name.ToAnsi().str();
  text.resize(width, ' ');
  return text;
}

std::string HeaderLine(const CPatient& patient, const CCTExam& exam)
{
  const CExamHeader& h = exam.m_header;
  std::string line = NameField(patient.lastName, 9);
  line += ' ' + NameField(patient.firstName, 5);
  line += ' ' + AnsiText("%02i.%02i.%04i", patient.birthMonth, patient.birthDay, patient.birthYear);
  line += ' ' + std::string(h.IsOD() ? "OD" : "OS");
  line += ' ' + AnsiText("%02i.%02i.%04i", h.month, h.day, h.year);
  for (int width : {5, 5, 5, 2, 5, 5}) line += ' ' + std::string((size_t)width, ' ');
  line += " KORVA";
  return line;
}

std::string JoinLine(const std::string* values)
{
  std::string line;
  for (int k = 0; k < kColumns; ++k) {
    if (k) line += ' ';
    line += values[k];
  }
  return line + "\r\n";
}

}  // namespace

std::string FormatOkulixRingRadius(double radius)
{
  if (radius == 0.0 || radius == EYE_UNSET || radius >= 5000.0) return kZero;
  return AnsiText("%.3f", radius * 0.001);
}

std::string FormatOkulixCurvature(double radius)
{
  if (radius == 0.0 || radius == EYE_UNSET) return kZero;
  return AnsiText(radius >= 10000.0 ? "%.2f" : "%.3f", radius * 0.001);
}

std::string BuildOkulixFile(const CPatient& patient, const CCTExam& exam)
{
  std::string text = HeaderLine(patient, exam) + "\r\n";
  const CEyeImage& image = exam.m_eyeImage;
  if (!image.m_ringsFound) return text;

  const int rings = std::clamp(image.m_ringCount, 0, EYE_MAX_RINGS);
  std::string zeros[kColumns];
  std::fill(std::begin(zeros), std::end(zeros), std::string(kZero));
  const std::string zeroLine = JoinLine(zeros);
  for (int m = 1; m <= 360; ++m) {
    const int meridian = m % 360;
    const double angle = m * 6.283185307179586 / 360.0;
    std::string radii[kColumns], curvatures[kColumns];
    for (int k = 0; k < kColumns; ++k) {
      radii[k] = curvatures[k] = kZero;
      if (k >= rings) continue;
      const double r = image.m_rings[k][meridian];
      radii[k] = FormatOkulixRingRadius(r);
      curvatures[k] = FormatOkulixCurvature(exam.GetLocalRadius(r, angle));
    }
    text += JoinLine(radii);
    text += JoinLine(curvatures);
    text += zeroLine + zeroLine + zeroLine;
  }
  return text;
}

void ExportOkulixFile(const CPatient* patient, const CCTExam* exam)
{
  if (!patient || !exam) return;
  CreateDirectoryTree(kOkulixFolder);
  const std::string text = BuildOkulixFile(*patient, *exam);
  // The program reads the file as soon as it starts: never start it on a missing or old one.
  if (!WriteWholeFile(kOkulixFile, text.data(), text.size())) {
    ErrorBox(L"Failed to create CORNEA.ACT.");
    return;
  }
  // The program runs in its own folder; this program's current folder stays as it is.
  StartProgram(kOkulixProgram, {}, kOkulixFolder);
}
