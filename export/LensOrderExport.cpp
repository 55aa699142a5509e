/*
 * Exports a lens order as a ZIP with two members, the screen picture and a text describing the
 * lens. ExportLensOrder checks that lens dots and a patient exist, asks for the file name,
 * remembers the chosen folder and packs both members. OrderText derives the lens position and
 * rotation from the three dots stored with the eye image. An archive that could not be completed
 * is deleted again.
 */
#include "export/LensOrderExport.h"

#include "export/AnsiFormat.h"
#include "database/Database.h"
#include "exam/WFExam.h"
#include "export/ExamXmlExport.h"
#include "foundation/Helpers.h"
#include "foundation/NonLatinName.h"
#include "foundation/ZipFileWriter.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/SystemConfig.h"


#include <algorithm>
#include <cmath>
#include <string>
#include <sys/stat.h>

namespace {

// "OD", "OS" or nothing, as the order and its file name name the eye.
const char* EyeText(const CExamHeader& h) { return h.IsOD() ? "OD" : h.IsOS() ? "OS" : ""; }

// Builds the text in memory. The positions are computed from the stored dots, so the caller must
// have made sure that they were found.
std::string OrderText(const CWFExam& exam, const CPatient& patient)
{
  const CExamHeader& h = exam.m_header;
  const CEyeImage& image = exam.m_eyeImage;
  const std::string examDate = AnsiText("%02i%02i%02i", h.month, h.day, h.year % 100);
  std::string text;
  // Ends an entry with a blank line; the coefficient list below appends to text directly to stay
  // compact.
  auto line = [&](const std::string& value) { text += value + "\r\n\r\n"; };

  // The id is the custom id, then 2 for OS or 1 otherwise, then the date as month, day and
  // two-digit year. Custom id 55, not OS, with date digits 030724 gives 551030724.
  line("LensID: " + patient.customId.ToAnsi().str() + (h.IsOS() ? "2" : "1") + examDate);
  line(AnsiText("Scan Size: %4.2f um", exam.m_wavefront.m_r));
  text += "Zernike values(0-27): \r\n";
  for (int i = 0; i < 28; ++i) text += AnsiText("%13.10f", exam.m_wavefront.GetCoefficient(i)) + "\r\n";
  text += "\r\n";

  const double* x = image.m_lensDotX;
  const double* y = image.m_lensDotY;
  // The direction runs from dot 0 to dot 2. The arctangent of dy/dx lies between -90 and 90
  // degrees, so swapping the two dots gives the same angle; dx = dy = 1000 gives 45, and dx = 0
  // alone gives 90 or -90.
  const double dx = x[2] - x[0], dy = y[2] - y[0];
  // Dots 0 and 2 at one place have no direction; the lens then counts as not turned.
  const int rotation = dx == 0.0 && dy == 0.0 ? 0 : RoundToInt(std::atan(dy / dx) * 57.29577951308232);
  line(AnsiText("Lens rotation angel: %3i", rotation));

  // The lens centre is the midpoint of dots 0 and 2; dot 1 plays no part in it.
  const double centerX = (x[0] + x[2]) / 2.0, centerY = (y[0] + y[2]) / 2.0;
  // Writes the lens centre and the three dots relative to one origin, with distances. Dots 0 and 2
  // at (0, 0) and (600, 800) put the centre at (300, 400), 500 from an origin at (0, 0).
  auto offsets = [&](const char* target, double originX, double originY) {
    const double lx = centerX - originX, ly = centerY - originY;
    line(AnsiText("Lens center to %s: (x: %5.2fum y: %5.2fum)", target, lx, ly));
    line(AnsiText("Distance from Lens center to %s: %5.2fum", target, std::sqrt(lx * lx + ly * ly)));
    for (int i = 0; i < 3; ++i) {
      const double ox = x[i] - originX, oy = y[i] - originY;
      line(AnsiText("Dot %i to %s: (x: %5.2fum y: %5.2fum)", i, target, ox, oy));
      line(AnsiText("Distance from Dot %i to %s: %5.2fum", i, target, std::sqrt(ox * ox + oy * oy)));
    }
  };
  offsets("Pupil center", image.m_pupilX, image.m_pupilY);
  offsets("Visual axis", image.m_vertexX, image.m_vertexY);

  line(AnsiText("Lens Power: %.2f", exam.m_trialLensPower));
  line(AnsiText("Lens Base Curve: %i", exam.m_baseCurve));
  // The names go in as stored, while the proposed file name uses their decoded letters.
  line("Patient Name: " + patient.lastName.ToAnsi().str() + " " + patient.firstName.ToAnsi().str());
  line("Exam date: " + examDate);
  line("Custom ID: " + patient.customId.ToAnsi().str());
  line(std::string("OD/OS: ") + EyeText(h));
  // Without a clinic its lines are missing altogether. With one, empty address parts still take up
  // their lines.
  if (const CClinic* clinic = theDatabase.FindClinic(h.clinicId)) {
    line("Clinic: " + clinic->name.ToAnsi().str());
    line("Add: " + clinic->address.address1.ToAnsi().str());
    for (const CString* part : {&clinic->address.address2, &clinic->address.city, &clinic->address.state,
                                &clinic->address.zip})
      line(part->ToAnsi().str());
  }
  return text;
}

// The chosen name with its last three characters ("zip") replaced.
std::string MemberName(const CString& fileName, const wchar_t* extension)
{
  // The dot is kept: "order.zip" has nine characters, six remain, and "png" makes "order.png". A
  // name shorter than three characters leaves just the extension.
  const int keep = std::max(0, fileName.GetLength() - 3);
  return (fileName.Left(keep) + extension).ToAnsi().str();
}

// Guards the deletion of a failed order: a folder, a device or a missing path gives false.
bool IsRegularFile(const std::string& localPath)
{
  struct stat st;
  return stat(localPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void ExportLensOrder(const CWFExam& exam, const Matrix<unsigned char>& picture)
{
  const CEyeImage& image = exam.m_eyeImage;
  if (!image.m_lensDotsFound) {
    ErrorBox(L"Can't export exam because no lens dots found.");
    return;
  }
  const CExamHeader& h = exam.m_header;
  const CPatient* patient = FindPatient(h.patientId);
  if (!patient) {
    ErrorBox(L"No patient associated with the exam.");
    return;
  }

  // A remembered folder that is empty or no longer exists is replaced by the default one, which is
  // stored at once, even if the dialog is then cancelled.
  CString folder = ReadIniString(g_SystemIniSection, L"Lumora Folder", g_SystemIniPath);
  if (folder.IsEmpty() || !FolderExists(folder)) {
    folder = g_MainFolder + L"\\Lumora Lens Orders";
    WriteIniString(g_SystemIniSection, L"Lumora Folder", folder, g_SystemIniPath);
    CreateDirectory(folder);
  }

  // Last name, first letter of the first name, eye and date with the full year, cleaned as a whole
  // because the names may contain characters not allowed in a file name.
  const CString proposed = MakeFolderNameSafe(
      DecodeNonLatinName(patient->lastName) + DecodeNonLatinName(patient->firstName).Left(1) + CString(EyeText(h)) +
      FormatString(L"%02i%02i%i", h.month, h.day, h.year) + L".zip");
  CFileDialog dialog(FALSE, L"zip", proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"ZIP files (*.zip)|*.zip||");
  dialog.m_initialDir = CString(Utf8ToWide(MapPath(folder)));
  if (dialog.DoModal() != IDOK) return;

  const CString path = dialog.GetPathName();
  // Accepts either kind of slash. With neither, the position is -1 and the whole path counts as
  // the file name.
  const int separator = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  const CString fileName = path.Mid(separator + 1);
  // Skipped when there is no folder part to remember. The folder is stored before the archive is
  // written, so it is kept even if the export fails.
  if (separator > 0)
    WriteIniString(g_SystemIniSection, L"Lumora Folder", path.Left(separator), g_SystemIniPath);

  const std::string local = MapPath(path);
  bool written = false;
  {
    // The block ends the writer's life before the result is shown. Both members get the same time
    // stamp.
    CZipFileWriter zip(local);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const size_t pictureBytes = (size_t)std::max(0, picture.rows) * (size_t)std::max(0, picture.cols);
    zip.Add(MemberName(fileName, L"png"), picture.data, picture.data ? pictureBytes : 0, &now);
    const std::string text = OrderText(exam, *patient);
    zip.Add(MemberName(fileName, L"txt"), text.data(), text.size(), &now);
    // Asked before Close, so that the answer concerns the opening. If the archive was never
    // opened, whatever lies at the path was not written here and is left alone.
    const bool opened = zip.Opened();
    written = zip.Close();
    // A half-written order must not pass for one.
    if (!written && opened && IsRegularFile(local)) DeleteFile(path);
  }
  if (written)
    InfoBox(L"Order exported successfully.");
  else
    ErrorBox(L"Failed to export order.");
}
