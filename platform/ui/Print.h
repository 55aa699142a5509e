// Printing: the print dialog with its default-printer query, and the printer's device context.
// Without a system printer the default is a PDF printer writing the file named in the dialog.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/Wnd.h"

#include <functional>

enum : DWORD {
  PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4,
  PD_NOPAGENUMS = 0x8, PD_PRINTTOFILE = 0x20, PD_RETURNDC = 0x100, PD_RETURNDEFAULT = 0x400,
  PD_HIDEPRINTTOFILE = 0x100000, PD_USEDEVMODECOPIESANDCOLLATE = 0x40000
};
enum : short { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : int { HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90 };

struct DEVMODE {
  wchar_t dmDeviceName[32];
  short dmOrientation;
  short dmCopies;
};
struct DEVNAMES {
  wchar_t device[256];
  wchar_t output[256];  // the PDF file of the PDF printer, else empty
};

struct PRINTDLG {
  DWORD lStructSize;
  CWnd* hwndOwner;
  HANDLE hDevMode;   // a DEVMODE, from GlobalLock
  HANDLE hDevNames;  // a DEVNAMES
  HANDLE hDC;        // with PD_RETURNDC: a CPrinterDC (PrinterDCFromHandle)
  DWORD Flags;
  WORD nFromPage, nToPage, nMinPage, nMaxPage, nCopies;
};

struct DOCINFO {
  int cbSize;
  LPCTSTR lpszDocName;
  LPCTSTR lpszOutput;
};

// PD_RETURNDEFAULT fills hDevMode and hDevNames with the default printer without a dialog;
// otherwise the dialog starts from them. FALSE when there is no printer or the user cancels.
BOOL PrintDlg(PRINTDLG* pd);
// The memory behind hDevMode and hDevNames.
void* GlobalLock(HANDLE memory);
BOOL GlobalUnlock(HANDLE memory);
HANDLE GlobalFree(HANDLE memory);

class CPrinterDC : public CDC {
public:
  ~CPrinterDC() override;
  int StartDoc(DOCINFO* info);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  // HORZRES, VERTRES in device pixels of the printable page; LOGPIXELSX/Y its resolution.
  int GetDeviceCaps(int index) const;

  struct Impl;
  Impl* m_printer = nullptr;
};

inline CPrinterDC* PrinterDCFromHandle(HANDLE hdc) { return static_cast<CPrinterDC*>(static_cast<CDC*>(hdc)); }
// Deletes a printer device context that PrintDlg returned.
BOOL DeleteDC(HANDLE hdc);

namespace korvane::ui {
// Tests answer the print dialog: fill pdfPath (and pageWidth, device pixels) and return IDOK,
// or IDCANCEL. noDefaultPrinter makes the system look as if it had no printer at all.
struct PrintRequest {
  DWORD flags = 0;
  short orientation = DMORIENT_PORTRAIT;
  CString pdfPath;
  int pageWidth = 0;  // 0: A4 at 300 pixels per inch
};
struct PrintHooks {
  std::function<int(PrintRequest&)> dialog;
  bool noDefaultPrinter = false;
};
PrintHooks& GetPrintHooks();
}  // namespace korvane::ui
