// Pixel probes of pictures drawn through CDC: the system's code relies on GDI's exact pixels.
#include "platform/ui/DC.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

namespace {

class PictureTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    korvane::ui::EnsureApplication();
    dc.CreateCompatibleDC(nullptr);
    ASSERT_NE(bitmap.CreateDIBSection(40, 30), nullptr);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 30, 0);
  }
  bool Set(int x, int y) const { return dc.GetPixel(x, y) != 0; }
  CDC dc;
  CBitmap bitmap;
};

TEST_F(PictureTest, PixelsAreStoredBottomUpBgrWithPaddedRows)
{
  EXPECT_EQ(CBitmap::Stride(5), 16);
  EXPECT_EQ(CBitmap::Stride(4), 12);
  dc.SetPixel(2, 0, RGB(10, 20, 30));
  const BYTE* top = bitmap.GetBits() + 29 * CBitmap::Stride(40) + 3 * 2;
  EXPECT_EQ(top[0], 30);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 10);
  EXPECT_EQ(dc.GetPixel(2, 0), RGB(10, 20, 30));
  EXPECT_EQ(dc.GetPixel(40, 0), (COLORREF)-1);
}

TEST_F(PictureTest, LinesLeaveOutTheirEndPoint)
{
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  dc.SelectObject(&pen);
  dc.MoveTo(2, 5);
  dc.LineTo(10, 5);
  for (int x = 2; x < 10; ++x) EXPECT_TRUE(Set(x, 5)) << x;
  EXPECT_FALSE(Set(10, 5));
  EXPECT_FALSE(Set(1, 5));
  EXPECT_FALSE(Set(2, 4));
  EXPECT_FALSE(Set(2, 6));
  dc.MoveTo(20, 2);
  dc.LineTo(20, 12);
  EXPECT_TRUE(Set(20, 2));
  EXPECT_TRUE(Set(20, 11));
  EXPECT_FALSE(Set(20, 12));
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(20, 12));
}

TEST_F(PictureTest, RectangleOutlineAndFillStayInsideTheRectangle)
{
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CBrush brush(RGB(0, 0, 255));
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.Rectangle(5, 5, 15, 10);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(14, 9), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 6), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(15, 9), 0u);
  EXPECT_EQ(dc.GetPixel(14, 10), 0u);
  EXPECT_EQ(dc.GetPixel(4, 5), 0u);

  dc.FillSolidRect(20, 20, 3, 2, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(20, 20), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(22, 21), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(23, 21), 0u);
  EXPECT_EQ(dc.GetPixel(22, 22), 0u);

  CBrush frame(RGB(0, 255, 0));
  CRect fr(30, 20, 35, 25);
  dc.FrameRect(&fr, &frame);
  EXPECT_EQ(dc.GetPixel(30, 20), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(34, 24), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(32, 22), 0u);
}

TEST_F(PictureTest, EllipseFitsItsBoundingBox)
{
  CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
  dc.SelectObject(&pen);
  dc.SelectStockObject(NULL_BRUSH);
  dc.Ellipse(10, 10, 21, 21);
  EXPECT_TRUE(Set(15, 10));
  EXPECT_TRUE(Set(15, 20));
  EXPECT_TRUE(Set(10, 15));
  EXPECT_TRUE(Set(20, 15));
  EXPECT_FALSE(Set(15, 15));
  EXPECT_FALSE(Set(15, 21));
  EXPECT_FALSE(Set(21, 15));
}

TEST_F(PictureTest, BitBltCopiesBetweenPicturesAndClipsAtTheEdges)
{
  CDC other;
  CBitmap bm;
  other.CreateCompatibleDC(nullptr);
  bm.CreateDIBSection(10, 10);
  other.SelectObject(&bm);
  other.FillSolidRect(0, 0, 10, 10, RGB(9, 9, 9));
  other.SetPixel(0, 0, RGB(200, 100, 50));
  EXPECT_TRUE(dc.BitBlt(35, 25, 10, 10, &other, 0, 0, SRCCOPY));
  EXPECT_EQ(dc.GetPixel(35, 25), RGB(200, 100, 50));
  EXPECT_EQ(dc.GetPixel(39, 29), RGB(9, 9, 9));
  EXPECT_EQ(dc.GetPixel(34, 25), 0u);
  EXPECT_TRUE(dc.StretchBlt(0, 0, 20, 20, &other, 0, 0, 10, 10, SRCCOPY));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(200, 100, 50));
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(9, 9, 9));
}

TEST_F(PictureTest, TextHonoursAlignmentBackgroundAndCalcRect)
{
  CFont font;
  font.CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
  dc.SelectObject(&font);
  CSize ext = dc.GetTextExtent(L"Hello");
  EXPECT_GT(ext.cx, 20);
  EXPECT_GE(ext.cy, 16);
  CRect calc(0, 0, 0, 0);
  int h = dc.DrawText(L"Hello", &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.Width(), ext.cx);
  EXPECT_EQ(h, calc.Height());
  EXPECT_EQ(dc.GetPixel(0, 0), 0u) << "measuring draws nothing";

  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(0, 0, 255));
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  dc.TextOut(40, 0, L"Hi");
  CSize hi = dc.GetTextExtent(L"Hi");
  EXPECT_EQ(dc.GetPixel(40 - hi.cx, 0), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(39 - hi.cx, 0), 0u);
  bool white = false;
  for (int x = 40 - hi.cx; x < 40; ++x)
    for (int y = 0; y < hi.cy; ++y) white = white || dc.GetPixel(x, y) == RGB(255, 255, 255);
  EXPECT_TRUE(white);
}

TEST(FontTest, FacesMapToInstalledMetricCompatibleFaces)
{
  struct Case {
    const wchar_t* face;
    const wchar_t* mapped;
  } cases[] = {{L"Arial", L"Liberation Sans"}, {L"MS Shell Dlg", L"Liberation Sans"},
               {L"Microsoft Sans Serif", L"Liberation Sans"}, {L"Tahoma", L"Liberation Sans"},
               {L"Courier New", L"Liberation Mono"}, {L"Times New Roman", L"Liberation Serif"},
               {L"\x5b8b\x4f53", L"WenQuanYi Zen Hei"}};
  for (const Case& c : cases) EXPECT_EQ(CFont::MapFaceName(c.face), CString(c.mapped)) << c.mapped;
}

TEST(RegionTest, DifferenceCutsOutARectangle)
{
  CRgn all, hole;
  all.CreateRectRgn(0, 0, 100, 50);
  hole.CreateRectRgn(10, 10, 30, 20);
  EXPECT_EQ(all.CombineRgn(&all, &hole, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(all.PtInRegion(10, 10));
  EXPECT_FALSE(all.PtInRegion(29, 19));
  EXPECT_TRUE(all.PtInRegion(30, 19));
  EXPECT_TRUE(all.PtInRegion(9, 10));
  CRect box;
  all.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 100, 50));
}

}  // namespace
