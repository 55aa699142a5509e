// What a memory-picture window hands to the outside world: encoded pictures, saved
// screenshots (image or DICOM files) and prints.
#include "display/MemWnd.h"

#include "database/DicomPatientRecord.h"
#include "exam/BasicImage.h"
#include "platform/base/Time.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Print.h"
#include "platform/ui/WinApp.h"
#include "settings/NewSettings.h"
#include "settings/SystemConfig.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <new>

// SaveScreen sets this to 1 on entry, so a cancelled or failed save leaves it at 1 too; nothing
// here puts it back to 0.
int g_ScreenshotTaken = 0;

namespace {

// Indexed by the stored format: 0 JPEG, 1 PNG, 2 bitmap, 3 DICOM. Row n lists format n first, so
// the order of the rows must agree with the numbers in kWrittenEndings.
const wchar_t* const kFilters[4] = {
    L"JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png|Bitmap (*.bmp)|*.bmp|DICOM (*.dcm)|*.dcm||",
    L"PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|DICOM (*.dcm)|*.dcm||",
    L"Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|DICOM (*.dcm)|*.dcm||",
    L"DICOM (*.dcm)|*.dcm|PNG (*.png)|*.png|JPEG (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp||",
};

// The endings a screenshot is written in, in any case, and the format each makes the next
// dialog list first.
const struct {
  // Lower case and without the dot, because SaveScreen compares it with a lowered ending that has
  // lost its dot.
  const wchar_t* ending;
  int format;
} kWrittenEndings[] = {{L"jpg", 0}, {L"jpeg", 0}, {L"png", 1}, {L"bmp", 2}, {L"dcm", 3}};
// Picture endings no writer here makes: refused, rather than taken for part of the name and
// given the chosen type's ending.
const wchar_t* const kUnwrittenEndings[] = {L"tif", L"tiff", L"gif"};

}  // namespace

// Passes the rows on as they are stored, so m_pixels is Stride() bytes wide rather than 3 *
// m_width. With no buffer, or when Create fails, both sizes become 0, and the callers here test
// HasPixels before using the image.
void CMemWnd::GetImage(CBasicImage& image) const
{
  image.m_width = m_MemDC.m_w;
  image.m_height = m_MemDC.m_h;
  image.m_alpha.Create(0, 0);
  if (!m_MemDC.m_RGBData || !image.m_pixels.Create(m_MemDC.m_h, m_MemDC.Stride(), m_MemDC.m_RGBData)) {
    image.m_width = image.m_height = 0;
  }
}

// Takes the pixels from GetImage and encodes them in memory; out becomes a single column of size
// bytes. False when there are no pixels, the encoder fails or out cannot be created.
bool CMemWnd::EncodeImage(Matrix<unsigned char>& out, int type)
{
  CBasicImage image;
  GetImage(image);
  int size = 0;
  BYTE* data = nullptr;
  if (!image.HasPixels() || !image.SaveToMemory(&size, &data, type) || !data) return false;
  bool ok = out.Create(size, 1, data) != 0;
  // SaveToMemory leaves its block to the caller, so it is released here whether or not Create
  // worked.
  std::free(data);
  return ok;
}

BOOL CMemWnd::SaveScreenAsDicom(const CString& path, const DicomPatientRecord& record)
{
  // The written picture is 200 columns wider than the window: 150 blank ones on the left and 50 on
  // the right. A window 800 wide gives 1000 columns, with its pixels in columns 150 to 949.
  const int w = m_MemDC.m_w, h = m_MemDC.m_h, columns = w + 200;
  if (!m_MemDC.m_RGBData || w <= 0 || h <= 0) return FALSE;
  // The closing () zeroes the block, which is what makes the side margins black.
  BYTE* rgb = new (std::nothrow) BYTE[(size_t)columns * h * 3]();
  if (!rgb) return FALSE;
  const int stride = m_MemDC.Stride();
  for (int j = 0; j < h; ++j) {
    // Source rows run bottom-up in blue, green, red order; the output runs top-down in red, green,
    // blue. With h = 600, output row 0 comes from source row 599.
    const BYTE* src = m_MemDC.m_RGBData + (size_t)(h - 1 - j) * stride;
    BYTE* dst = rgb + ((size_t)j * columns + 150) * 3;
    for (int k = 0; k < w; ++k) {
      dst[3 * k] = src[3 * k + 2];
      dst[3 * k + 1] = src[3 * k + 1];
      dst[3 * k + 2] = src[3 * k];
    }
  }
  // Without a hook the buffer is released here; after the hook call this function neither touches
  // nor frees it.
  if (!g_WriteDicomPictureHook) {
    delete[] rgb;
    return FALSE;
  }
  return g_WriteDicomPictureHook(path, record, rgb, columns, h) ? TRUE : FALSE;
}

void CMemWnd::SaveScreen(DicomPatientRecord record)
{
  g_ScreenshotTaken = 1;
  SYSTEMTIME t;
  GetLocalTime(&t);
  CString name;
  name.Format(L"_%02i-%02i-%04i-%02i-%02i", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute);
  name = record.PatientDottedName + name;
  CString folder = ReadIniString(g_SystemIniSection, L"Screenshot Folder", g_SystemIniPath).Left(99);
  int last = g_NewSettings.screenshotFormat;
  // A stored format this program never writes gets the first list.
  const wchar_t* filter = kFilters[last >= 0 && last <= 3 ? last : 0];
  CFileDialog dlg(FALSE, L"png", name, OFN_OVERWRITEPROMPT | OFN_EXPLORER, filter, this);
  if (!folder.IsEmpty()) dlg.m_initialDir = folder;
  if (dlg.DoModal() != IDOK) return;
  CString path = dlg.GetPathName(), file = dlg.GetFileName();
  // The proposed name holds a dot between the names: only a picture ending counts as one,
  // anything else gets the chosen type's.
  const int dot = file.ReverseFind(L'.');
  // For A.B_03-05-2024-14-07 this is b_03-05-2024-14-07 once lowered. It matches neither table, so
  // format becomes -1 and the chosen type's ending is added.
  CString typed = dot < 0 ? CString() : file.Mid(dot + 1);
  typed.MakeLower();
  if (std::any_of(std::begin(kUnwrittenEndings), std::end(kUnwrittenEndings),
                  [&](const wchar_t* e) { return typed == e; })) {
    ErrorBox(L"The screen cannot be saved as '" + path +
             L"': screenshots are saved as JPEG (.jpg, .jpeg), PNG (.png), Bitmap (.bmp) or DICOM (.dcm) files.");
    return;
  }
  const auto written = std::find_if(std::begin(kWrittenEndings), std::end(kWrittenEndings),
                                    [&](const auto& e) { return typed == e.ending; });
  int format = written == std::end(kWrittenEndings) ? -1 : written->format;
  if (format < 0) {
    // m_filterIndex counts from 1, and a value outside the list falls back to the first entry. The
    // pattern *.png then gives .png for the names and png for the table lookup.
    const int index = dlg.m_filterIndex >= 1 && dlg.m_filterIndex <= (int)dlg.m_filters.size() ? dlg.m_filterIndex : 1;
    const CString pattern = dlg.m_filters.empty() ? CString(L"*.png") : dlg.m_filters[(size_t)index - 1].second;
    const CString ext = pattern.Mid(pattern.ReverseFind(L'.'));
    // Path and file must grow by the same ending: the folder is found below by cutting the length
    // of file off path.
    path += ext;
    file += ext;
    CString added = ext.Mid(1);
    added.MakeLower();
    for (const auto& e : kWrittenEndings)
      if (added == e.ending) format = e.format;
  }
  WriteIniString(g_SystemIniSection, L"Screenshot Folder", path.Left(path.GetLength() - file.GetLength()), g_SystemIniPath);
  if (format >= 0) g_NewSettings.screenshotFormat = format;
  if (format == 3) {
    if (SaveScreenAsDicom(path, record)) InfoBox(L"Dicom file has been saved as '" + path + L"' sucessfully.");
    else ErrorBox(L"Failed to save Dicom file '" + path + L"'.");
    return;
  }
  CBasicImage image;
  GetImage(image);
  if (image.HasPixels() && image.SaveToFile(path)) InfoBox(L"Image file has been saved as '" + path + L"' sucessfully.");
  else ErrorBox(L"Failed to save image file '" + path + L"'.");
}

void CMemWnd::PrintScreen()
{
  // The flag is up for the first repaint and down again before the last one. No path returns in
  // between, so it cannot stay set.
  g_Printing = 1;
  RepaintMemDC();
  PRINTDLG pd{};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = AfxGetMainWnd();
  // This first call shows no dialog. It fetches the default printer's settings, so that landscape
  // can be set before the second call opens the real dialog with them.
  pd.Flags = PD_RETURNDEFAULT;
  if (PrintDlg(&pd)) {
    if (auto* dm = static_cast<DEVMODE*>(GlobalLock(pd.hDevMode))) {
      dm->dmOrientation = DMORIENT_LANDSCAPE;
      GlobalUnlock(pd.hDevMode);
    }
    pd.Flags = PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (PrintDlg(&pd) && pd.hDC) {
      CPrinterDC* dc = PrinterDCFromHandle(pd.hDC);
      DOCINFO info{sizeof(DOCINFO), L"Halden Exam", nullptr};
      if (dc->StartDoc(&info) > 0) {
        dc->StartPage();
        dc->SetMapMode(MM_TEXT);
        dc->SetStretchBltMode(COLORONCOLOR);
        const int width = dc->GetDeviceCaps(HORZRES);
        // Fills the page width and keeps the picture's proportions: 3000 dots across for a 1920 by
        // 1080 picture gives a height of 1687. The product is formed in 64 bits so that it cannot
        // overflow an int.
        const int height = m_MemDC.m_w > 0 ? (int)((long long)width * m_MemDC.m_h / m_MemDC.m_w) : 0;
        dc->StretchBlt(0, 0, width, height, &m_MemDC, 0, 0, m_MemDC.m_w, m_MemDC.m_h, SRCCOPY);
        dc->EndPage();
        dc->EndDoc();
      }
    }
    // Both memory blocks belong to the caller after PrintDlg, so they are freed after a cancelled
    // dialog as well.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDC) DeleteDC(pd.hDC);
  }
  g_Printing = 0;
  RepaintMemDC();
  Invalidate(FALSE);
}
