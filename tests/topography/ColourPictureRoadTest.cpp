// A topography exam whose colour picture is 640 × 480 beside a 624 × 468 infrared one, in the
// running program at 1,920 × 1,080: its summary screen, "Export Data" from it, "Brenn Iris
// Imaging", "Export Data" from the overlay, zoom and rays, a cancelled edit of the marks and the
// way back leave the exam's stored bytes as they were; the overlay shows, and "Color.xml" holds,
// what the detections find on a fresh copy of the picture; only a confirmed edit saves, with the
// colour picture whole.
#include "database/Database.h"
#include "display/XPMenu.h"
#include "imagereview/ImageReviewHooks.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "screens/topography/PupilByHough.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StoredPair.h"
#include "tests/common/Pace.h"
#include "tests/planner/PlannerRoad.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace apptest {
namespace {

constexpr int kColourW = 640, kColourH = 480;
const wchar_t* const kExportFolder = L"C:\\Halden\\DataExport";

// The lines of every "Color.xml" below the export folder; the folder is emptied, since two
// exports in one second share their time folder.
std::vector<std::vector<std::string>> TakeColourFiles()
{
  std::vector<std::string> paths;
  for (const auto& f : std::filesystem::recursive_directory_iterator(MapPath(kExportFolder)))
    if (f.path().filename() == "Color.xml") paths.push_back(f.path().string());
  std::vector<std::vector<std::string>> files;
  for (const std::string& path : paths) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    files.push_back(lines);
  }
  for (const auto& f : std::filesystem::directory_iterator(MapPath(kExportFolder))) std::filesystem::remove_all(f.path());
  return files;
}

std::string Mm(const char* tag, double um, double factor = 0.001)
{
  return FormatString(L"<%hs>%.10f</%hs>", tag, um * factor, tag).ToUtf8();
}

// What "Color.xml" says of a prepared picture's limbus, pupil and vertex, from the file's layout.
std::vector<std::string> Expected(const CEyeImage& c)
{
  return {Mm("x_coordinate", c.m_vertexX, -0.001), Mm("y_coordinate", c.m_vertexY, -0.001),
          Mm("X_mm", c.m_limbusX),                 Mm("Y_mm", c.m_limbusY),
          Mm("Diameter_mm", c.m_limbusMeanR, 0.002), Mm("X_mm", c.m_pupilX),
          Mm("Y_mm", c.m_pupilY),                  Mm("Diameter_mm", c.m_pupilMeanR, 0.002)};
}

std::vector<std::string> Said(const std::vector<std::string>& lines)
{
  std::vector<std::string> values;
  for (const std::string& l : lines)
    for (const char* tag : {"<x_coordinate>", "<y_coordinate>", "<X_mm>", "<Y_mm>", "<Diameter_mm>"})
      if (l.rfind(tag, 0) == 0) values.push_back(l);
  return values;
}

class ColourPictureRoadTest : public AppTest {
protected:
  // A menu opened with the right button on wnd at point, answered with command.
  void AnswerMenuOf(CWnd* wnd, CPoint point, UINT command)
  {
    ui::UiScript script;
    script.AnswerMenu(command);
    ui::Click(wnd, point, ui::Button::Right);
    ui::RunUntilIdle();
    EXPECT_EQ(script.Menus().size(), 1u) << command;
  }
  // "Brenn Iris Imaging" from the first map's menu; the overlay on screen, or null.
  CCTBrennAliWnd* OpenOverlay(CSumWnd* summary)
  {
    CMemWnd* map = summary->m_pDispWnd[0];
    EXPECT_NE(map, nullptr);
    if (!map) return nullptr;
    AnswerMenuOf(map, CPoint(map->m_w / 2, map->m_h / 2), 307);
    return dynamic_cast<CCTBrennAliWnd*>(main->m_OverlayWnd);
  }
  // "Edit pupil,limbus,vertex,ruler and disk" from the overlay's menu, its dialog closed by button.
  void ReviewMarks(CCTBrennAliWnd* overlay, int button)
  {
    ui::UiScript script;
    script.AnswerMenu(IDC_EDIT_EYE_IMAGE);
    script.AnswerDialog([&](CDialog& d) { ui::PressButton(&d, button); });
    ui::Click(overlay, CPoint(overlay->m_w / 2, overlay->m_h / 2), ui::Button::Right);
    ui::RunUntilIdle();
    EXPECT_EQ(script.Menus().size(), 1u);
    EXPECT_EQ(script.DialogCaptions().size(), 1u);
  }
  void ExportData()
  {
    boxes.Clear();
    CBtn* button = main->Button(1064);
    ASSERT_TRUE(button && button->IsWindowVisible());
    PressAndWait(*button);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CString(L"Data has been exported to '") + kExportFolder + L"' successfully.");
    boxes.Clear();
  }
};

TEST_F(ColourPictureRoadTest, SummaryOverlayAndExportLeaveTheExamAsStored)
{
  Screen(1920, 1080, RECT{0, 0, 1920, 1080});
  WriteSystemIni(1);
  WritePrivateProfileString(L"Halden 6.2.0", L"Export Folder", kExportFolder, L"C:\\Halden\\Halden620sys.ini");
  CreateLocalDirectoryTree(MapPath(kExportFolder));
  Start();
  ASSERT_NE(main, nullptr);
  RegisterImageReviewHooks();  // as the program's start does
  const CPatient p = StorePatient();
  const StoredPair pair = StorePair(p, [](CCTExam& ct) {
    ASSERT_EQ(ct.m_eyeImage.m_width, 624);
    ct.m_colorImage = ColourPictureOf(ct.m_eyeImage, kColourW, kColourH);
  });
  ASSERT_FALSE(HasFailure());
  OpenExamPageOf(p);

  // The topography exam alone viewed: its summary screen.
  const int row = ExamRowOf(*main, 3, pair.ctId);
  ASSERT_GE(row, 0);
  main->m_ExamLists[2].SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  RunMainWndCommandHook(*main, 1023);  // "View Exams"
  ui::RunUntilIdle();
  CCTExam* exam = main->m_CTExams[0];
  ASSERT_TRUE(exam && exam->m_colorImage.HasPixels());
  // The first topography display set, by its button.
  CBtn* first = main->Button(1051);
  ASSERT_TRUE(first && first->IsWindowVisible());
  PressAndWait(*first, [&] { return main->m_DisplayId == 13; });
  ASSERT_EQ(main->m_DisplayId, 13);
  auto* summary = dynamic_cast<CSumWnd*>(main->m_Display);
  ASSERT_NE(summary, nullptr);
  const CCTExam fresh = *exam;
  const std::vector<BYTE> stored = StoredBytes(*exam);
  const std::vector<BYTE> inDatabase = StoredBytesInDatabase(pair.ctId);
  ASSERT_FALSE(inDatabase.empty());
  auto unchanged = [&](const char* road) { EXPECT_TRUE(StoredBytes(*exam) == stored) << "the exam changed on " << road; };

  // The detections as they run on a fresh copy: the export's, and the overlay's, which also
  // checks a pupil it was given.
  CEyeImage exported = fresh.m_colorImage, shown = fresh.m_colorImage;
  PrepareColorImage(exported, fresh.m_eyeImage);
  PrepareColorImage(shown, fresh.m_eyeImage, 1);
  ASSERT_EQ(exported.m_limbusFound, 1);
  ASSERT_EQ(exported.m_pupilFound, 1);
  ASSERT_NE(fresh.m_colorImage.m_limbusFound, 1) << "the stored picture leaves the detections to run";

  ExportData();
  unchanged("the export from the summary");
  auto files = TakeColourFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Said(files[0]), Expected(exported));

  const int summaryId = main->m_DisplayId;
  auto* overlay = OpenOverlay(summary);
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(overlay->IsWindowVisible());
  unchanged("the overlay");
  ASSERT_NE(overlay->m_Image, nullptr);
  const CEyeImage& im = *overlay->m_Image;
  EXPECT_EQ(im.m_width, kColourW);
  EXPECT_EQ(im.m_fovW, fresh.m_eyeImage.m_fovW);
  for (const auto& [got, want] : {std::pair{im.m_vertexX, shown.m_vertexX}, {im.m_vertexY, shown.m_vertexY},
                                  {im.m_limbusX, shown.m_limbusX}, {im.m_limbusMeanR, shown.m_limbusMeanR},
                                  {im.m_pupilX, shown.m_pupilX}, {im.m_pupilY, shown.m_pupilY},
                                  {im.m_pupilMeanR, shown.m_pupilMeanR}})
    EXPECT_EQ(got, want);
  EXPECT_EQ(im.m_pupilFound, shown.m_pupilFound);
  {
    // The window's middle row is the colour picture's: red over green over blue as tinted.
    const int y = overlay->m_h / 2, stride = overlay->m_Base.Stride();
    int warm = 0;
    for (int x = overlay->m_x0; x < overlay->m_x1; x += 4) {
      const BYTE* px = overlay->m_Base.m_RGBData + (size_t)(overlay->m_h - 1 - y) * stride + 3 * (size_t)x;
      warm += px[2] > 40 && px[2] > px[1] && px[1] > px[0];
    }
    EXPECT_GT(warm, (overlay->m_x1 - overlay->m_x0) / 16);
  }
  SavePicture(main, "road-iris-overlay-colour-640.png");

  ExportData();
  unchanged("the export from the overlay");
  files = TakeColourFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Said(files[0]), Expected(exported)) << "the same picture, whatever was shown";

  // Zoom and rays change the view only.
  main->OnMouseWheel(0, 120, CPoint(overlay->m_w / 2, overlay->m_h / 2));
  ui::RunUntilIdle();
  EXPECT_EQ(overlay->m_Level, 1);
  overlay->SendMessage(WM_COMMAND, IDC_DYNAMIC_SCALE, 0);
  const POINT v = overlay->Vertex();
  ui::Press(overlay, CPoint(v.x + 200, v.y - 60));
  ui::Release(overlay, CPoint(v.x + 200, v.y - 60));
  ui::RunUntilIdle();
  EXPECT_EQ(overlay->m_RaysShown, 1);
  unchanged("the zoom and the rays");

  // A review of the marks cancelled saves nothing and changes nothing.
  ReviewMarks(overlay, IDCANCEL);
  unchanged("a cancelled review");

  // Back to the summary by "Axial Map".
  AnswerMenuOf(overlay, CPoint(overlay->m_w / 2, overlay->m_h / 2), 5071);
  ASSERT_EQ(main->m_DisplayId, summaryId);
  unchanged("the way back");
  EXPECT_EQ(exam->m_colorImage.m_width, kColourW);
  EXPECT_EQ(exam->m_colorImage.m_height, kColourH);
  EXPECT_TRUE(StoredBytesInDatabase(pair.ctId) == inDatabase) << "nothing was saved";

  // A confirmed review takes the overlay's marks into the exam and saves it, the colour picture
  // whole.
  summary = dynamic_cast<CSumWnd*>(main->m_Display);
  ASSERT_NE(summary, nullptr);
  overlay = OpenOverlay(summary);
  ASSERT_NE(overlay, nullptr);
  ReviewMarks(overlay, IDOK);
  EXPECT_EQ(exam->m_colorImage.m_limbusX, shown.m_limbusX);
  EXPECT_EQ(exam->m_colorImage.m_pupilX, shown.m_pupilX);
  {
    CCTExam loaded;
    ASSERT_EQ(theDatabase.LoadCTExam(pair.ctId, loaded), 1);
    EXPECT_EQ(loaded.m_colorImage.m_width, kColourW);
    EXPECT_EQ(loaded.m_colorImage.m_height, kColourH);
    EXPECT_EQ(loaded.m_colorImage.m_limbusFound, 1);
    EXPECT_NEAR(loaded.m_colorImage.m_limbusX, shown.m_limbusX, 1e-6);
    // Stored as JPEG again: the same picture but for what one more encoding loses.
    const double off = MeanByteDifference(loaded.m_colorImage, fresh.m_colorImage);
    EXPECT_GE(off, 0.0);
    EXPECT_LT(off, 3.0);
  }

  LeaveToStartPage(*main);
  boxes.Clear();
  ASSERT_TRUE(ExitWith(IDYES));
}

}  // namespace
}  // namespace apptest
