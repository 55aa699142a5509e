// The texts the small screens once drew under the least type, at both screen sizes the program
// runs at: the IOL selection's tables, the letter cells' spacing line, the corneal maps' captions
// and average-K block of the combined screens, the opacity scale's "Clarity", the topography
// summary's keratometry cell; the average-K lines at a pitch of their type at least; the toric
// planner's rows apart; the iris overlay's name with its whole surname; and a cell's menu keeping
// its keys.
#include "tests/app/ScreenTour.h"

#include "app/DisplayTables.h"
#include "display/EyeWnd.h"
#include "display/TypeSize.h"
#include "display/XPMenu.h"
#include "planner/PlannerWnd.h"
#include "platform/ui/Menu.h"
#include "screens/detail/RMSWnd.h"
#include "screens/summary/SumWnd.h"
#include "screens/topography/CTBrennAliWnd.h"
#include "settings/NewSettings.h"
#include "settings/Settings.h"
#include "tests/planner/PlannerRoad.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>

namespace apptest {
namespace {

// The type a logged text was drawn in. The log keeps the height without its sign; taken as a
// cell height it gives the smaller type of the two readings.
int TypeOf(const DCTextEntry& e) { return TypeSizeOf(e.fontHeight); }

// What a window's picture says when it is drawn again.
std::vector<DCTextEntry> RedrawnTexts(CMemWnd* w)
{
  std::vector<DCTextEntry> log;
  w->m_MemDC.SetTextLog(&log);
  w->RepaintMemDC();
  w->m_MemDC.SetTextLog(nullptr);
  w->Repaint();
  std::erase_if(log, [](const DCTextEntry& e) { return e.text.IsEmpty(); });
  return log;
}

CSize ExtentOf(CMDC& dc, const DCTextEntry& e)
{
  CMFont font(e.fontHeight, 400, L"Arial");
  CFont* old = dc.SelectObject(&font);
  const CSize size = dc.GetTextExtent(e.text);
  dc.SelectObject(old);
  return size;
}

class LeastTypeTourTest : public ScreenTourTest {
protected:
  static void OfferCombined(std::initializer_list<int> entries)
  {
    std::fill(std::begin(g_NewSettings.wfCtDisplaySelection), std::end(g_NewSettings.wfCtDisplaySelection), 0);
    std::fill(std::begin(g_NewSettings.wfCtDisplaySelection2), std::end(g_NewSettings.wfCtDisplaySelection2), 0);
    for (int e : entries) (e < 9 ? g_NewSettings.wfCtDisplaySelection[e] : g_NewSettings.wfCtDisplaySelection2[e - 9]) = 1;
  }
  CSumWnd* Shown()
  {
    auto* s = dynamic_cast<CSumWnd*>(main->m_Display);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // The shown panel's button whose caption (line breaks read as blanks) begins so, pressed.
  void PressCaption(const wchar_t* caption)
  {
    for (int id = 300; id < 1200; ++id) {
      CBtn* b = main->Button(id);
      if (!b || !b->IsWindowVisible()) continue;
      CString text = b->m_Text;
      text.Replace(L"\n", L" ");
      if (text.Find(caption) != 0) continue;
      Press(id);
      return;
    }
    ADD_FAILURE() << "no button \"" << WideToUtf8(caption) << "\"";
  }
  // The topography summary of that exam, reached from the exam page.
  CSumWnd* OpenCTSummary(const CPatient& p, const GUID& ct)
  {
    ViewExams(p, {ct});
    if (HasFatalFailure()) return nullptr;
    Press(kCTDisplayButtons[0]);
    EXPECT_EQ(main->m_DisplayId, 13);
    return Shown();
  }
  // A command of the menu that a right click on the summary's first cell opens.
  void FirstCellCommand(UINT command)
  {
    CSumWnd* summary = Shown();
    ASSERT_NE(summary, nullptr);
    ui::UiScript script;
    script.AnswerMenu(command);
    CRect r;
    summary->m_pDispWnd[0]->GetClientRect(&r);
    ui::Click(summary->m_pDispWnd[0], r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
  }
  // A text under the least type, kept for the report of its window.
  void ExpectLeast(const DCTextEntry& e, const std::string& where)
  {
    if (TypeOf(e) >= kLeastTypeSize) return;
    ++smallCount;
    if (smallCount <= 12)
      smallTexts += "\n  " + where + ": \"" + e.text.ToUtf8() + "\" type " + std::to_string(TypeOf(e)) + " (height " +
                    std::to_string(e.fontHeight) + ")";
  }
  void ReportSmall(const std::string& where)
  {
    EXPECT_EQ(smallCount, 0) << "texts under " << kLeastTypeSize << " px in " << where << " at " << size << ":" << smallTexts;
    smallCount = 0;
    smallTexts.clear();
  }
  int smallCount = 0;
  std::string smallTexts;
  // Lines of one column read apart: each next one at least its type's height lower.
  void ExpectPitch(const std::vector<DCTextEntry>& lines, const std::string& where)
  {
    // A ringed line is drawn nine times, a pixel apart: its last drawing is the line.
    std::map<std::wstring, DCTextEntry> once;
    for (const DCTextEntry& e : lines) once.insert_or_assign(e.text.str(), e);
    std::map<int, std::vector<DCTextEntry>> columns;
    for (const auto& [text, e] : once) columns[e.rect.left].push_back(e);
    for (auto& [left, column] : columns) {
      std::sort(column.begin(), column.end(), [](const DCTextEntry& a, const DCTextEntry& b) { return a.rect.top < b.rect.top; });
      for (size_t k = 1; k < column.size(); ++k)
        EXPECT_GE(column[k].rect.top - column[k - 1].rect.top, TypeOf(column[k]))
            << where << ": \"" << column[k].text.ToUtf8() << "\" under \"" << column[k - 1].text.ToUtf8() << "\" (height "
            << column[k].fontHeight << ") at " << size;
    }
  }
};

TEST_P(LeastTypeTourTest, CombinedScreensTextsAtTheLeastType)
{
  OfferCombined({0, 1, 2, 3, 4, 5, 6});
  ViewExams(normal.patient, {normal.od.wf, normal.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  struct Screen {
    const wchar_t* caption;
    const char* name;
    bool spacing, clarity, block;  // what it must show
  };
  const Screen screens[] = {
      {L"IOL Selection", "iol-selection", true, false, false}, {L"OU Overview", "ou-overview", true, false, false},
      {L"Orlith - MD", "orlith-md", true, true, true},         {L"Orlith - PT", "orlith-pt", false, false, true},
      {nullptr, "wf-ct-summary", false, false, true},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    if (s.caption)
      PressCaption(s.caption);
    else
      Press(1057);  // the combined summary
    ASSERT_FALSE(HasFatalFailure());
    CSumWnd* screen = Shown();
    ASSERT_NE(screen, nullptr);
    Keep(std::string("least-type-") + s.name);
    int spacing = 0, clarity = 0, block = 0, tables = 0, smallMapTexts = 0;
    for (int c = 0; c < 6; ++c) {
      CMemWnd* w = screen->m_pDispWnd[c];
      if (!w || !w->IsWindowVisible()) continue;
      const std::string at = std::string(s.name) + " cell " + std::to_string(c);
      const std::vector<DCTextEntry> texts = RedrawnTexts(w);
      auto* table = dynamic_cast<CRMSWnd*>(w);
      auto* map = dynamic_cast<CEyeWnd*>(w);
      std::vector<DCTextEntry> averageK;
      for (const DCTextEntry& e : texts) {
        if (table && std::string(s.name) == "iol-selection") ++tables, ExpectLeast(e, at + " (RMS table)");
        if (e.text.Find(L"Spacing:") == 0) ++spacing, ExpectLeast(e, at);
        if (e.text == L"Clarity") ++clarity, ExpectLeast(e, at);
        // The small maps of the overview and the lens selection: caption, colour bar, degree
        // labels and readout, every text of them.
        if (map && !map->m_pCTExam && (std::string(s.name) == "iol-selection" || std::string(s.name) == "ou-overview")) {
          ++smallMapTexts;
          ExpectLeast(e, at + " (small map)");
        }
        if (!map || !map->m_pCTExam) continue;
        bool caption = false;
        for (const CString& line : map->m_TypeLines) caption |= !line.IsEmpty() && e.text == line;
        for (const CString& line : map->m_Title) caption |= !line.IsEmpty() && e.text == line;
        if (caption) ExpectLeast(e, at + " (caption)");
        if (e.text.Find(L" D @ D = ") > 0) ++block, averageK.push_back(e), ExpectLeast(e, at + " (average K)");
      }
      ExpectPitch(averageK, at + " (average K)");
      // Their grid keeps its degree labels: the caption stands over the cell.
      if (map && !map->m_pCTExam && (std::string(s.name) == "iol-selection" || std::string(s.name) == "ou-overview"))
        ExpectDegreeLabels(*map, at + " (small map) at " + size);
    }
    ReportSmall(s.name);
    if (s.spacing) {
      EXPECT_GT(spacing, 0) << "the letter cells' spacing line";
    }
    if (s.clarity) {
      EXPECT_GT(clarity, 0) << "the opacity scale's \"Clarity\"";
    }
    if (s.block) {
      EXPECT_GT(block, 0) << "the average-K block";
    }
    if (std::string(s.name) == "iol-selection") {
      EXPECT_GT(tables, 0) << "the RMS tables";
    }
    if (std::string(s.name) == "iol-selection" || std::string(s.name) == "ou-overview") {
      EXPECT_GT(smallMapTexts, 20) << "the small refraction maps' texts";
    }
  }
}

// The WF/RMS screen's tiles: every group's name ("Secondary Astigmatism" the longest) and value,
// whole and at the least type, on a line of its own in the tile.
TEST_P(LeastTypeTourTest, RmsTilesAtTheLeastType)
{
  int* on = g_NewSettings.wfDisplaySelection;
  for (int k = 1; k < 8; ++k) on[k] = 0;
  on[4] = 1;  // WF/RMS
  ViewExams(normal.patient, {normal.od.wf});
  ASSERT_FALSE(HasFatalFailure());
  PressCaption(L"WF/RMS");
  ASSERT_FALSE(HasFatalFailure());
  CSumWnd* screen = Shown();
  ASSERT_NE(screen, nullptr);
  Keep("least-type-wf-rms");
  int names = 0;
  for (CMemWnd* w : screen->m_pDispWnd) {
    auto* rms = dynamic_cast<CRMSWnd*>(w);
    if (!rms || !rms->IsWindowVisible()) continue;
    const std::vector<DCTextEntry> texts = RedrawnTexts(rms);
    for (const DCTextEntry& e : texts) {
      names += e.text.Find(L"Astigmatism") >= 0 || e.text.Find(L"Secondary") >= 0;
      ExpectLeast(e, "WF/RMS cell " + std::to_string(rms->m_w) + " x " + std::to_string(rms->m_h));
      if (!CRect(e.rect).IsRectEmpty()) {
        EXPECT_LE(ExtentOf(rms->m_MemDC, e).cx, CRect(e.rect).Width()) << "\"" << e.text.ToUtf8() << "\" whole in its box at " << size;
      }
    }
  }
  ReportSmall("the WF/RMS tiles");
  EXPECT_GT(names, 0) << "the astigmatism tiles' names";
}

// The topography summary's keratometry cell, chosen from a cell's menu as the operator does.
TEST_P(LeastTypeTourTest, KeratometryCellAtTheLeastType)
{
  ASSERT_NE(OpenCTSummary(normal.patient, normal.od.ct), nullptr);
  FirstCellCommand(5081);  // "Keratometry Map"
  ASSERT_FALSE(HasFatalFailure());
  CSumWnd* summary = Shown();
  ASSERT_NE(summary, nullptr);
  int cells = 0;
  for (CMemWnd* w : summary->m_pDispWnd) {
    auto* map = dynamic_cast<CEyeWnd*>(w);
    if (!map || map->m_Type != 51) continue;
    ++cells;
    int lines = 0;
    for (const DCTextEntry& e : RedrawnTexts(map)) ++lines, ExpectLeast(e, "keratometry cell " + std::to_string(map->m_w) + " x " + std::to_string(map->m_h));
    EXPECT_GT(lines, 10);
  }
  ReportSmall("the keratometry cell");
  EXPECT_GT(cells, 0) << "a keratometry cell";
  Keep("least-type-ct-keratometry");
}

// The planner's two panels, the exam's values and the plan's table: the letters of every row keep
// off the rows beside it (blank scan lines between each two, the boxes round values counting as
// letters) and off the frame, in type no smaller than the least.
TEST_P(LeastTypeTourTest, ToricPlannerRowsApart)
{
  OfferCombined({0, 1, 10});
  ViewExams(toric.patient, {toric.od.wf, toric.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  CPlannerWnd* planner = OpenToricPlanner(*main, L"180");
  ASSERT_NE(planner, nullptr);
  Keep("least-type-toric-planner");
  const std::vector<DCTextEntry> texts = RedrawnTexts(planner);
  CMDC& dc = planner->m_MemDC;
  for (int k : {4, 5}) {
    const CRect panel = planner->m_Rect[k];
    const std::string which = k == 4 ? "the exam's panel" : "the plan's table";
    std::map<int, int> rows;  // the middle of each row that has text, by its top
    for (const DCTextEntry& e : texts) {
      const CRect r(e.rect);
      if (!panel.PtInRect(r.CenterPoint())) continue;
      rows[r.top] = (r.top + r.bottom) / 2;
      ExpectLeast(e, which);
    }
    ReportSmall(which);
    ASSERT_GT(rows.size(), 10u) << which;
    // Letters (or a box's line) in that scan line of the panel, inside its frame.
    auto inked = [&](int y) {
      for (int x = panel.left + 1; x < panel.right - 1; ++x) {
        const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
        if (std::max({p[0], p[1], p[2]}) > 100) return true;  // brighter than the frame's grey
      }
      return false;
    };
    // Two blank scan lines at least between the letters of neighbouring rows (one reads as
    // touching once accents and descenders come in), and between a row and the frame.
    auto freeLine = [&](int from, int to) {
      int run = 0;
      for (int y = from; y < to; ++y)
        if ((run = inked(y) ? 0 : run + 1) >= 2) return true;
      return false;
    };
    EXPECT_TRUE(freeLine(panel.top + 1, rows.begin()->second)) << which << ": the first row off the frame at " << size;
    EXPECT_TRUE(freeLine(rows.rbegin()->second, panel.bottom - 1)) << which << ": the last row off the frame at " << size;
    for (auto it = std::next(rows.begin()); it != rows.end(); ++it)
      EXPECT_TRUE(freeLine(std::prev(it)->second, it->second))
          << which << ": the rows at " << std::prev(it)->first << " and " << it->first << " at " << size;
  }
}

// The lens-order screen's wavefront panel, its lines taller than their slots: the box round the
// "HO Total" row keeps a blank scan line from the letters of its own row and of the rows above
// and below (a descender of "Astigmatism" on its top rule reads as touching).
TEST_P(LeastTypeTourTest, LensOrderBoxedRowApart)
{
  OfferCombined({0, 1, 2, 3, 4, 5, 6});
  g_Settings.lumoraEnabled = 1;
  ViewExams(normal.patient, {normal.od.wf, normal.od.ct});
  ASSERT_FALSE(HasFatalFailure());
  Press(1027);
  ASSERT_EQ(main->m_DisplayId, 41);
  CSumWnd* screen = Shown();
  ASSERT_NE(screen, nullptr);
  Keep("least-type-lens-order");
  const std::vector<DCTextEntry> texts = RedrawnTexts(screen);
  CMDC& dc = screen->m_MemDC;
  const auto inked = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= dc.m_w || y >= dc.m_h) return false;
    const BYTE* p = dc.m_RGBData + (size_t)(dc.m_h - 1 - y) * dc.Stride() + 3 * (size_t)x;
    return std::max({p[0], p[1], p[2]}) > 100;
  };
  int boxes = 0;
  for (const DCTextEntry& e : texts) {
    if (e.text.Find(L"HO Total") < 0 || e.text.Find(L"@") >= 0) continue;
    const CRect r(e.rect);
    const int x = (r.left + r.right) / 2, mid = (r.top + r.bottom) / 2;
    // The rules: the nearest scan lines above and below the row's middle inked for 40 pixels on.
    const auto rule = [&](int y) {
      for (int i = 0; i < 40; ++i)
        if (!inked(x + i, y)) return false;
      return true;
    };
    int top = mid, bottom = mid;
    while (top > mid - 2 * r.Height() && !rule(top)) --top;
    while (bottom < mid + 2 * r.Height() && !rule(bottom)) ++bottom;
    ASSERT_TRUE(rule(top) && rule(bottom)) << "the box round \"" << e.text.ToUtf8() << "\" at " << size;
    ++boxes;
    // Across the box, off its side rules: nothing on the scan line beside each rule.
    int left = x, right = x;
    while (left > 0 && inked(left - 1, top)) --left;
    while (right < dc.m_w - 1 && inked(right + 1, top)) ++right;
    for (int y : {top - 1, top + 1, bottom - 1, bottom + 1}) {
      int ink = 0;
      for (int i = left + 2; i <= right - 2; ++i) ink += inked(i, y);
      EXPECT_EQ(ink, 0) << "letters on the scan line " << y << " beside the box's rule (" << top << " to " << bottom << ") at " << size;
    }
  }
  EXPECT_EQ(boxes, 1) << "the boxed \"HO Total\" row";
}

// The name's lines read on as one: a line ending in a hyphen joins the next without a blank, and
// a hyphen the name does not have stands only where a piece was broken between its letters.
bool ReadsAs(const std::vector<CString>& lines, const CString& name, CString* shown)
{
  CString joined;
  std::vector<int> breaks;  // where each later line starts in joined
  for (const CString& l : lines) {
    if (!joined.IsEmpty() && joined.Right(1) != L"-") joined += L" ";
    breaks.push_back(joined.GetLength());
    joined += l;
  }
  *shown = joined;
  int i = 0, j = 0;
  for (; i < joined.GetLength() && j < name.GetLength(); ++i) {
    if (joined[i] == name[j]) {
      ++j;
      continue;
    }
    // An added hyphen ends its line, before a letter of the next.
    const bool added = joined[i] == L'-' && std::find(breaks.begin(), breaks.end(), i + 1) != breaks.end() && name[j] != L' ';
    if (!added) return false;
  }
  return i == joined.GetLength() && j == name.GetLength();
}

// Long names on the iris overlay: a sixty-letter name with a long double surname after a first
// and a middle name, the tours' own sixty-letter name, whose first surname piece is wider than the
// name's band, and the tour's normal patient. The overlay shows every letter of the surname, no
// smaller than the least type, a piece too wide for the band broken between its letters with a
// hyphen added, and cuts (if anything) a given name at its end.
TEST_P(LeastTypeTourTest, IrisOverlayShowsTheWholeSurname)
{
  struct Name {
    const char* picture;
    const wchar_t *first, *middle, *last;
  };
  const Name names[] = {
      {"czech", L"P\u0159emysl", L"Svatopluk", L"Kolowrat-Krakowsk\u00fd-Liebsteinsk\u00fd-Chotkovsk\u00fd"},
      {"sixty-letters", L"Maximiliana-Josefina", L"", L"Wolfeschlegelsteinhausen-Bergerdorffers"},
      {"normal", nullptr, nullptr, nullptr},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.picture);
    TourPatient t = normal;
    if (n.last) {
      t.patient = CPatient();
      t.patient.lastName = EncodeNonLatinName(n.last);
      t.patient.firstName = EncodeNonLatinName(n.first);
      t.patient.middleName = EncodeNonLatinName(n.middle);
      t.patient.birthYear = 1958;
      t.patient.birthMonth = 3;
      t.patient.birthDay = 2;
      ASSERT_EQ(theDatabase.SavePatient(t.patient), 1);
      t.od = StoreTourPair(t.patient, 1, Cornea::Normal);
      EXPECT_EQ(t.patient.GetFullName().GetLength(), 60);
    }
    const CString first = DecodeNonLatinName(t.patient.firstName), middle = DecodeNonLatinName(t.patient.middleName);
    const CString last = DecodeNonLatinName(t.patient.lastName);
    const CString given = middle.IsEmpty() ? first : first + L" " + middle;
    theDatabase.LoadPatients();
    bool stored = false;
    for (int i = 0; i < theDatabase.m_patients.GetCount(); ++i)
      if (const CPatient& p = theDatabase.m_patients[i]; p.id == t.patient.id) stored = p.GetFullName() == given + L" " + last;
    ASSERT_TRUE(stored) << "the name fits its record's fields";
    ASSERT_NE(OpenCTSummary(t.patient, t.od.ct), nullptr);
    FirstCellCommand(307);  // "Brenn Iris Imaging"
    ASSERT_FALSE(HasFatalFailure());
    auto* overlay = dynamic_cast<CCTBrennAliWnd*>(main->m_OverlayWnd);
    ASSERT_TRUE(overlay && overlay->IsWindowVisible());
    SavePicture(overlay, std::string("least-type-iris-overlay-") + n.picture + "-" + size + ".png");
    // The name's lines, right-aligned at the band's edge, top to bottom.
    std::vector<CString> lines;
    for (const DCTextEntry& e : RedrawnTexts(overlay)) {
      const CRect r(e.rect);
      if (r.right != overlay->m_NameRect.right || !(e.format & DT_RIGHT) || e.text.Find(L"ID: ") == 0 || r.top > overlay->m_h / 2) continue;
      lines.push_back(e.text);
      ExpectLeast(e, "the name");
      EXPECT_LE(ExtentOf(overlay->m_MemDC, e).cx, r.Width()) << "\"" << e.text.ToUtf8() << "\" drawn whole in its box at " << size;
    }
    // The last lines read as the whole surname, the lines before them as the given names, cut (if
    // at all) at their end.
    CString shown, all;
    if (!ReadsAs(lines, given + L" " + last, &all)) {
      size_t surnameFrom = 0;
      while (surnameFrom < lines.size() && !ReadsAs(std::vector<CString>(lines.begin() + surnameFrom, lines.end()), last, &shown))
        ++surnameFrom;
      ASSERT_LT(surnameFrom, lines.size()) << "the whole surname in \"" << all.ToUtf8() << "\"";
      const std::vector<CString> givenLines(lines.begin(), lines.begin() + surnameFrom);
      const bool whole = ReadsAs(givenLines, given, &shown);
      const int cut = shown.Find(L"\u2026");
      EXPECT_TRUE(whole || cut >= 0) << "the given names whole or cut: \"" << shown.ToUtf8() << "\"";
      if (cut >= 0) {
        EXPECT_EQ(cut, shown.GetLength() - 1) << "the ellipsis at the given names' end only: \"" << shown.ToUtf8() << "\"";
        EXPECT_EQ(shown.Left(cut), given.Left(cut)) << "the given names cut at their end only: \"" << shown.ToUtf8() << "\"";
      }
    }
    ReportSmall("the iris overlay's name");
    main->PostMessage(WM_CLOSE_IRIS_VIEW, (WPARAM)-1, 0);
    ui::RunUntilIdle();
  }
}

// A cell's menu keeps the keys while it is open: Esc closes the menu and leaves the screen
// shown; the arrows move through the items and Enter chooses one, whose map the cell then shows.
TEST_P(LeastTypeTourTest, CellMenuKeepsItsKeys)
{
  CSumWnd* summary = OpenCTSummary(normal.patient, normal.od.ct);
  ASSERT_NE(summary, nullptr);
  auto openMenu = [&](const std::function<void()>& keys) {
    bool open = false;
    korvane::ui::OperateNextMenu([&] {
      open = !korvane::ui::OpenPopupMenus().empty();
      keys();
    });
    CRect r;
    summary->m_pDispWnd[0]->GetClientRect(&r);
    ui::Click(summary->m_pDispWnd[0], r.CenterPoint(), ui::Button::Right);
    ui::RunUntilIdle();
    EXPECT_TRUE(open) << "the menu was shown";
    EXPECT_FALSE(korvane::ui::LastOperatedMenuLeftOpen()) << "the keys closed the menu";
    EXPECT_TRUE(korvane::ui::OpenPopupMenus().empty());
  };

  openMenu([&] { ui::PressKeyAtWindow(main, VK_ESCAPE); });
  EXPECT_EQ(main->m_Display, summary) << "Esc closed the menu alone";
  EXPECT_EQ(main->m_DisplayId, 13);
  EXPECT_TRUE(summary->IsWindowVisible());

  // "Local ROC Map": as many Downs as there are items to pass, one more and an Up back.
  auto typeOfFirstCell = [&] {
    auto* cell = dynamic_cast<CDispWnd*>(Shown()->m_pDispWnd[0]);
    return cell ? cell->m_Type : -1;
  };
  const int before = typeOfFirstCell();
  openMenu([&] {
    ASSERT_NE(summary->m_pMenu, nullptr);
    int downs = 0;
    bool found = false;
    for (const CMenu::Item& it : summary->m_pMenu->Items()) {
      if (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
      ++downs;
      if ((found = it.id == 5072)) break;
    }
    ASSERT_TRUE(found) << "\"Local ROC Map\" in the cell's menu";
    for (int k = 0; k <= downs; ++k) ui::PressKeyAtWindow(main, VK_DOWN);
    ui::PressKeyAtWindow(main, VK_UP);
    ui::PressKeyAtWindow(main, VK_RETURN);
  });
  ui::RunUntilIdle();
  summary = Shown();
  ASSERT_NE(summary, nullptr);
  EXPECT_NE(before, 32);
  EXPECT_EQ(typeOfFirstCell(), 32) << "the chosen map shown";
  EXPECT_EQ(main->m_DisplayId, 13);
}

// The tours' reading checks each find what a reader cannot read, beside the same text drawn
// readably: a 7 px caption, a white "0.00" on the green band, "22" over "7°".
TEST(TourReadingChecksTest, EachFindsItsFault)
{
  korvane::ui::EnsureApplication();
  CMDC dc;
  ASSERT_TRUE(dc.Create(400, 240));
  dc.FillSolidRect(0, 0, 400, 240, RGB(0, 0, 0));
  const auto logOf = [&](const std::function<void()>& draw) {
    std::vector<DCTextEntry> log;
    dc.SetTextLog(&log);
    draw();
    dc.SetTextLog(nullptr);
    return log;
  };
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), green = RGB(0, 190, 0);
  CMFont small(HeightOfTypeSize(7), 400, L"Arial"), least(LeastTypeHeight(), 400, L"Arial");
  const int pitch = TypeSizeOf(LeastTypeHeight()) + 4;

  const auto caption = [&](CMFont& font) {
    return logOf([&] { dc.DrawTextAligned(L"Refraction Map", CRect(10, 10, 200, 30), &font, white, 0, (COLORREF)-1); });
  };
  EXPECT_EQ(legible::SmallType(legible::Drawn(caption(small))).size(), 1u) << "a 7 px caption";
  EXPECT_TRUE(legible::SmallType(legible::Drawn(caption(least))).empty());

  const auto onGreen = [&](COLORREF color) {
    dc.FillSolidRect(10, 40, 70, 30, green);
    return logOf([&] { dc.DrawTextAligned(L"0.00", CRect(12, 40, 78, 70), &least, color, 2, (COLORREF)-1); });
  };
  const std::vector<std::string> whiteOnGreen = legible::LowContrast(dc, legible::Drawn(onGreen(white)));
  ASSERT_EQ(whiteOnGreen.size(), 1u) << "a white \"0.00\" on the green band";
  EXPECT_NE(whiteOnGreen[0].find("2.51:1"), std::string::npos) << whiteOnGreen[0];
  EXPECT_TRUE(legible::LowContrast(dc, legible::Drawn(onGreen(black))).empty());

  const auto lines = [&](const wchar_t* first, const wchar_t* second) {
    return logOf([&] {
      dc.FillSolidRect(0, 80, 400, 160, black);
      dc.DrawTextAligned(first, CRect(10, 100, 390, 100 + pitch), &least, white, 0, (COLORREF)-1);
      dc.DrawTextAligned(second, CRect(10, 100 + pitch, 390, 100 + 2 * pitch), &least, white, 0, (COLORREF)-1);
    });
  };
  for (auto [first, second] : {std::pair{L" 22 ", L" 7\u00B0 "}, {L" Angle Kappa Distance: 0.035 mm @ 22 ", L" 7\u00B0 "},
                               {L" Angle Kappa Distance: 0.035 ", L" mm @ 227\u00B0 "}})
    EXPECT_EQ(legible::SplitNumbers(legible::Drawn(lines(first, second))).size(), 1u) << WideToUtf8(first) << " / " << WideToUtf8(second);
  for (auto [first, second] : {std::pair{L" Angle Kappa Distance: 0.035 mm ", L" @ 227\u00B0 "},
                               {L" Angle Kappa Distance: 0.035 mm @ 227\u00B0 ", L" Angle Alpha Distance: 0.040 mm @ 220\u00B0 "}})
    EXPECT_TRUE(legible::SplitNumbers(legible::Drawn(lines(first, second))).empty()) << WideToUtf8(first) << " / " << WideToUtf8(second);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LeastTypeTourTest, TourSizes(), TourSizeName);

}  // namespace
}  // namespace apptest
