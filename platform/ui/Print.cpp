/*
 * Chooses a printer and an output, and gives back a device context that draws through Qt, either
 * on a system printer or into a PDF file. PrintDlg settles the device, file and orientation from a
 * hook, the file dialog or Qt's print dialog, and MakePrinterDC builds the context from them. The
 * caller then goes through StartDoc, StartPage, EndPage and EndDoc, and finally DeleteDC. The
 * flags in CPrinterDC::Impl track where the document stands, so that a page before StartDoc, for
 * instance, gives -1.
 */
#include "platform/ui/Print.h"

#include "platform/base/File.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QtText.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>
#include <cwchar>
#include <memory>

using namespace korvane::ui;

namespace korvane::ui {
PrintHooks& GetPrintHooks()
{
  static PrintHooks hooks;
  return hooks;
}
}  // namespace korvane::ui

namespace {

// The name standing for the PDF printer of a system without printers.
const wchar_t kPdfPrinter[] = L"PDF";
// The PDF printer's pixels per inch.
constexpr int kPdfResolution = 600;

CString SystemDefaultPrinter()
{
  if (GetPrintHooks().noDefaultPrinter) return CString();
  return FromQ(QPrinterInfo::defaultPrinterName());
}

// The block comes from calloc because GlobalFree hands it to free. Its zeroes also end the name:
// at most 31 of the 32 characters are written.
HANDLE NewDevMode(const CString& device, short orientation)
{
  auto* dm = static_cast<DEVMODE*>(std::calloc(1, sizeof(DEVMODE)));
  if (!dm) return nullptr;
  std::wcsncpy(dm->dmDeviceName, device.GetString(), 31);
  dm->dmOrientation = orientation;
  dm->dmCopies = 1;
  return dm;
}

HANDLE NewDevNames(const CString& device, const CString& output)
{
  auto* dn = static_cast<DEVNAMES*>(std::calloc(1, sizeof(DEVNAMES)));
  if (!dn) return nullptr;
  std::wcsncpy(dn->device, device.GetString(), 255);
  std::wcsncpy(dn->output, output.GetString(), 255);
  return dn;
}

}  // namespace

struct CPrinterDC::Impl {
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<QPdfWriter> pdf;
  // Declared after the devices so that it is destroyed before them: a painter must not outlive
  // what it paints on.
  QPainter painter;
  bool started = false;
  bool pageOpen = false;
  int pages = 0;
  // MakePrinterDC sets exactly one of the two devices.
  QPagedPaintDevice* Device() const
  {
    return printer ? static_cast<QPagedPaintDevice*>(printer.get()) : static_cast<QPagedPaintDevice*>(pdf.get());
  }
};

namespace {

// The caller owns the result and ends it with DeleteDC.
CPrinterDC* MakePrinterDC(const CString& device, const CString& output, short orientation, int pageWidth)
{
  auto* dc = new CPrinterDC;
  dc->m_printer = new CPrinterDC::Impl;
  CPrinterDC::Impl& p = *dc->m_printer;
  const QPageLayout::Orientation o = orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (device != kPdfPrinter) {
    p.printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(ToQ(device)), QPrinter::HighResolution);
    p.printer->setPageOrientation(o);
    // Coordinates cover the whole sheet, as with the PDF writer's zero margins below.
    p.printer->setFullPage(true);
  } else {
    // The file dialog answers in the program's paths.
    p.pdf = std::make_unique<QPdfWriter>(QString::fromStdString(MapPath(output)));
    p.pdf->setResolution(kPdfResolution);
    p.pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    if (pageWidth > 0) {
      // A page of A4's proportions whose printable width is that many device pixels.
      double wide = (double)pageWidth / kPdfResolution, narrow = wide * 210.0 / 297.0;
      // A pageWidth of 6000 at 600 per inch is 10 inches. Landscape turns an upright sheet of 7.07
      // by 10 inches on its side; portrait replaces it with one of 10 by 14.14.
      p.pdf->setPageSize(QPageSize(QSizeF(narrow, wide), QPageSize::Inch, QString(), QPageSize::ExactMatch));
      p.pdf->setPageOrientation(o);
      if (o == QPageLayout::Portrait)
        p.pdf->setPageSize(QPageSize(QSizeF(wide, wide * 297.0 / 210.0), QPageSize::Inch, QString(), QPageSize::ExactMatch));
    } else {
      p.pdf->setPageSize(QPageSize(QPageSize::A4));
      p.pdf->setPageOrientation(o);
    }
  }
  // The handle must hold the CDC pointer, because DCFromHandle and PrinterDCFromHandle both cast
  // back from that type.
  dc->m_hDC = (HANDLE)static_cast<CDC*>(dc);
  return dc;
}

}  // namespace

BOOL PrintDlg(PRINTDLG* pd)
{
  if (!pd) return FALSE;
  PrintHooks& hooks = GetPrintHooks();
  CString device = SystemDefaultPrinter();
  // An empty name means either no system printer, which the PDF printer replaces, or the hook's
  // pretence of none, which must fail.
  if (device.IsEmpty() && !hooks.noDefaultPrinter) device = kPdfPrinter;
  if (device.IsEmpty()) return FALSE;
  if (pd->Flags & PD_RETURNDEFAULT) {
    // Both blocks pass to the caller, to be released with GlobalFree.
    pd->hDevMode = NewDevMode(device, DMORIENT_PORTRAIT);
    pd->hDevNames = NewDevNames(device, CString());
    return pd->hDevMode && pd->hDevNames;
  }
  short orientation = DMORIENT_PORTRAIT;
  if (auto* dm = static_cast<DEVMODE*>(pd->hDevMode)) {
    orientation = dm->dmOrientation;
    // A device named by the caller goes before the default; an empty name keeps the default.
    if (dm->dmDeviceName[0]) device = dm->dmDeviceName;
  }
  CString output;
  int pageWidth = 0;
  if (hooks.dialog) {
    PrintRequest request;
    request.flags = pd->Flags;
    request.orientation = orientation;
    if (hooks.dialog(request) != IDOK) return FALSE;
    // A hook that names no file leaves the device as it was; if that is the PDF printer, the check
    // for an empty output below returns FALSE.
    if (!request.pdfPath.IsEmpty()) {
      device = kPdfPrinter;
      output = request.pdfPath;
      pageWidth = request.pageWidth;
    }
  } else if (device == kPdfPrinter) {
    CFileDialog dlg(FALSE, L"pdf", L"Print.pdf", OFN_OVERWRITEPROMPT, L"PDF (*.pdf)|*.pdf||", pd->hwndOwner);
    if (dlg.DoModal() != IDOK) return FALSE;
    output = dlg.GetPathName();
  } else {
    QPrinter printer(QPrinterInfo::printerInfo(ToQ(device)), QPrinter::HighResolution);
    printer.setPageOrientation(orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer);
    if (IsProgramEnding()) return FALSE;
    ModalLoopScope scope("print dialog", [&dialog] { dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    // The user may have switched printer or orientation in the dialog, so both are read back.
    device = FromQ(printer.printerName());
    orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  }
  if (device == kPdfPrinter && output.IsEmpty()) return FALSE;
  if (auto* dn = static_cast<DEVNAMES*>(pd->hDevNames)) {
    std::wcsncpy(dn->device, device.GetString(), 255);
    std::wcsncpy(dn->output, output.GetString(), 255);
  }
  if (pd->Flags & PD_RETURNDC)
    pd->hDC = (HANDLE)static_cast<CDC*>(MakePrinterDC(device, output, orientation, pageWidth));
  return TRUE;
}

// Handles here are plain pointers: locking returns the same address and unlocking has nothing to
// do.
void* GlobalLock(HANDLE memory) { return memory; }
BOOL GlobalUnlock(HANDLE) { return TRUE; }
HANDLE GlobalFree(HANDLE memory)
{
  std::free(memory);
  return nullptr;
}

BOOL DeleteDC(HANDLE hdc)
{
  if (!hdc) return FALSE;
  delete PrinterDCFromHandle(hdc);
  return TRUE;
}

CPrinterDC::~CPrinterDC()
{
  if (m_printer) {
    // An unfinished document is aborted first, so that the painter is detached and ended while its
    // device still exists.
    if (m_printer->started) AbortDoc();
    delete m_printer;
  }
}

int CPrinterDC::StartDoc(DOCINFO* info)
{
  if (!m_printer || m_printer->started) return -1;
  Impl& p = *m_printer;
  QString name = info && info->lpszDocName ? ToQ(CString(info->lpszDocName)) : QString();
  if (p.printer) p.printer->setDocName(name);
  else p.pdf->setTitle(name);
  // When the device cannot be opened, started stays false and StartDoc may be called again.
  if (!p.painter.begin(p.Device())) return -1;
  p.painter.setRenderHint(QPainter::Antialiasing, false);
  p.started = true;
  p.pages = 0;
  // From here until EndDoc or AbortDoc, drawing on this context goes to the document's painter.
  AttachPainter(*this, &p.painter, GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES));
  return 1;
}

int CPrinterDC::StartPage()
{
  if (!m_printer || !m_printer->started || m_printer->pageOpen) return -1;
  // Beginning the painter already opened the first page, so only the second and later ones ask for
  // a new sheet.
  if (m_printer->pages > 0) m_printer->Device()->newPage();
  m_printer->pageOpen = true;
  return 1;
}

// Only closes and counts the page. The break comes with the next StartPage, so the document gets
// no blank sheet at its end.
int CPrinterDC::EndPage()
{
  if (!m_printer || !m_printer->pageOpen) return -1;
  m_printer->pageOpen = false;
  ++m_printer->pages;
  return 1;
}

int CPrinterDC::EndDoc()
{
  if (!m_printer || !m_printer->started) return -1;
  // Detached before the painter ends, so the context is not left with a finished one. The document
  // counts as over even when ending it fails.
  DetachPainter(*this);
  bool ok = m_printer->painter.end();
  m_printer->started = false;
  return ok ? 1 : -1;
}

int CPrinterDC::AbortDoc()
{
  if (!m_printer || !m_printer->started) return -1;
  DetachPainter(*this);
  // Only a system printer has a job to abort; a PDF is simply ended.
  if (m_printer->printer) m_printer->printer->abort();
  m_printer->painter.end();
  m_printer->started = false;
  return 1;
}

int CPrinterDC::GetDeviceCaps(int index) const
{
  if (!m_printer) return 0;
  QPagedPaintDevice* d = m_printer->Device();
  switch (index) {
  case HORZRES: return d->width();
  case VERTRES: return d->height();
  case LOGPIXELSX: return d->logicalDpiX();
  case LOGPIXELSY: return d->logicalDpiY();
  default: return 0;
  }
}
