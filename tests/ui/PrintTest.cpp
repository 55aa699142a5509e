// The print dialog's default printer, the PDF printer of a system without printers, and the
// printer's device context.
#include "platform/ui/Print.h"
#include "platform/ui/WinApp.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace korvane::ui;

// Runs PrintDlg with no user present, by setting the hooks that GetPrintHooks returns: one hides
// the default printer, another answers the dialog. Those hooks outlive a test body, so TearDown
// puts fresh ones back; otherwise a later test could call a lambda whose captured locals are gone.
// The PDF test goes from default settings to a device context, then through the document calls to
// the file on disk.
class PrintDlgTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override { GetPrintHooks() = PrintHooks(); }
};

TEST_F(PrintDlgTest, DefaultPrinterAndItsAbsence)
{
  PRINTDLG pd{};
  pd.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&pd));
  auto* dm = static_cast<DEVMODE*>(GlobalLock(pd.hDevMode));
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_NE(dm->dmDeviceName[0], 0);
  EXPECT_EQ(pd.hDC, nullptr);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

  GetPrintHooks().noDefaultPrinter = true;
  PRINTDLG none{};
  none.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlg(&none));
  none.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlg(&none));
  EXPECT_EQ(none.hDC, nullptr);
}

TEST_F(PrintDlgTest, PdfPrinterPageOfTheAskedWidthAndTheDocumentCalls)
{
  std::string folder = korvane::test::MakeTempFolder("korvane-print-");
  std::string pdf = folder + "/out.pdf";
  GetPrintHooks().dialog = [&](PrintRequest& r) {
    r.pdfPath = CString(pdf.c_str());
    r.pageWidth = 4800;
    return (int)IDOK;
  };
  PRINTDLG pd{};
  pd.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&pd));
  // The same pd, with this changed block, goes into the second call, so the page must come out
  // landscape.
  static_cast<DEVMODE*>(GlobalLock(pd.hDevMode))->dmOrientation = DMORIENT_LANDSCAPE;
  pd.Flags = PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_NE(pd.hDC, nullptr);
  CPrinterDC* dc = PrinterDCFromHandle(pd.hDC);
  EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 4800);
  // Landscape proportions of 297 by 210: 4800 * 210 / 297 is 3393 in integers, with 2 units
  // allowed for rounding.
  EXPECT_NEAR(dc->GetDeviceCaps(VERTRES), 4800 * 210 / 297, 2);
  EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 600);
  // Pages and EndDoc need an open document, and a second StartDoc inside one fails too; each
  // answers -1.
  EXPECT_EQ(dc->StartPage(), -1);  // no document yet
  EXPECT_EQ(dc->EndDoc(), -1);
  DOCINFO info{sizeof(DOCINFO), L"Halden Exam", nullptr};
  ASSERT_EQ(dc->StartDoc(&info), 1);
  EXPECT_EQ(dc->StartDoc(&info), -1);
  EXPECT_EQ(dc->StartPage(), 1);
  dc->FillSolidRect(0, 0, 4800, 100, RGB(255, 0, 0));
  EXPECT_EQ(dc->EndPage(), 1);
  EXPECT_EQ(dc->EndDoc(), 1);
  EXPECT_TRUE(DeleteDC(pd.hDC));
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  // Read only after EndDoc and DeleteDC, when the document is complete.
  std::ifstream f(pdf, std::ios::binary);
  std::string head(4, '\0');
  f.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");

  // Cancelled: no device context, no file.
  GetPrintHooks().dialog = [](PrintRequest&) { return (int)IDCANCEL; };
  PRINTDLG cancelled{};
  cancelled.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlg(&cancelled));
  EXPECT_EQ(cancelled.hDC, nullptr);
  korvane::test::RemoveTree(folder);
}

}  // namespace
