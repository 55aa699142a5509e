/*
 * Runs the toric planner screen: a large plan on the left, the exam's details and the toric
 * record's figures on the right, and an export of the exam to files or a zip archive. The exam's
 * pre-operative record is the state they share. A drag in the plan changes it and comes back as
 * WM_PLAN_CHANGED, which redraws the figures; an accepted calculator dialog changes it too and
 * repaints figures and plan. The export sets its file paths first, and both the collecting of
 * archive members and the clean-up go by them.
 */
#include "planner/PlannerWnd.h"

#include "database/Database.h"
#include "database/Patient.h"
#include "display/MFont.h"
#include "display/TypeSize.h"
#include "exam/CTExam.h"
#include "foundation/FolderBrowser.h"
#include "foundation/Helpers.h"
#include "foundation/RecordFields.h"
#include "foundation/ZipFileWriter.h"
#include "planner/PlanWnd.h"
#include "planner/PlannerDialogs.h"
#include "planner/PreopToricData.h"
#include "planner/PvsExport.h"
#include "planner/ToricSelDlg.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "settings/RunState.h"
#include "settings/SystemConfig.h"
#include "platform/base/Numbers.h"

#include <algorithm>
#include <cmath>

// The caller owns the display returned. Without a settings record, the picture, map, tool and
// scale switches stay as the constructor left them; the axis and incision switches come from the
// global set in either case.
CPlanWnd* CreatePlanDisplay(CWnd* owner, const RECT& rect, CCTExam* exam, const CMapSettings* record, int irImage,
                            int colourImage)
{
  auto* plan = new CPlanWnd(rect, owner);
  plan->exam = exam;
  plan->showIrImage = irImage;
  plan->useColourImage = colourImage;
  if (record) {
    plan->showEyeImage = record->showEyeImage ? 1 : 0;
    plan->showAxialMap = record->showMap ? 1 : 0;
    // Where the planner has the protractor, showTool also governs that, so the record's caliper
    // switch is not carried over to it.
    if (!PlanUsesProtractor()) plan->showTool = record->showCaliper ? 1 : 0;
    plan->showAngleScale = record->showAngleScale ? 1 : 0;
  }
  const PlanShowSwitches& s = g_PlanShowSwitches;
  plan->showIncision = s.showIncision;
  plan->showPreCorneal = s.showPreCorneal;
  plan->showPreInternal = s.showPreInternal;
  plan->showPreEntire = s.showPreEntire;
  plan->showPostCorneal = s.showPostCorneal;
  plan->showPostInternal = s.showPostInternal;
  plan->showPostEntire = s.showPostEntire;
  plan->showIclSteep = s.showIclSteep;
  plan->showIclFlat = s.showIclFlat;
  // The test for a positive scaleY also guards the division; without an exam or a scale the axial
  // map stays unfilled.
  if (exam && plan->scaleY > 0.0) exam->CreateCurvatureMap(plan->axialMap, 31, 0, 1.0 / plan->scaleY);
  return plan;
}

void AppendPlanMenu(CXPMenu& menu, const CCTExam& exam, const CMapSettings& record, int irImage, int colourImage)
{
  // With a colour picture there are two entries, one for each picture; without one a single entry
  // follows the record's own switch.
  if (exam.m_colorImage.HasPixels()) {
    menu.AppendItem(IDC_PLANNER_IR_IMAGE, 0, irImage, L"Show eye image", L"");
    menu.AppendItem(IDC_PLANNER_COLOUR_IMAGE, 0, colourImage, L"Show color eye image", L"");
  } else {
    menu.AppendItem(5124, 0, record.showEyeImage, L"Show eye image", L"");
  }
  menu.AppendItem(5134, 0, record.showMap, L"Show axial map", L"");
  menu.AppendItem(322, 0, record.showAngleScale, L"Show Dynamic Angle scale", L"");
  menu.AppendMenu(MF_SEPARATOR);

  // The mode indexes modes[3] below, so any other value ends the menu after the general entries.
  // Mode 0 adds seven entries, mode 1 six, and mode 2 four: pre-op corneal, pre-op entire eye and
  // the two ICL axes.
  const int mode = exam.m_preopToric.mode;
  if (mode < 0 || mode > 2) return;
  const PlanShowSwitches& s = g_PlanShowSwitches;
  const struct {
    UINT id;
    const wchar_t* text;
    int on;
    bool modes[3];
  } items[] = {
      {5162, L"Show surgical incision", s.showIncision, {true, false, false}},
      {284, L"Show pre-op corneal", s.showPreCorneal, {true, true, true}},
      {285, L"Show pre-op internal", s.showPreInternal, {true, true, false}},
      {286, L"Show pre-op entire eye", s.showPreEntire, {true, true, true}},
      {287, L"Show post-op corneal", s.showPostCorneal, {true, true, false}},
      {288, L"Show post-op internal", s.showPostInternal, {true, true, false}},
      {289, L"Show post-op entire eye", s.showPostEntire, {true, true, false}},
      {292, L"Show ICL induced Steep", s.showIclSteep, {false, false, true}},
      {293, L"Show ICL induced Flat", s.showIclFlat, {false, false, true}},
  };
  for (const auto& item : items)
    if (item.modes[mode]) menu.AppendItem(item.id, 0, item.on, item.text, L"");
}

// At most one picture is on after a choice is switched on, but both may be off. From colour 1 and
// infrared 0, flipping infrared gives infrared 1, colour 0 and a record switch of 1; flipping it
// again gives 0, 0 and 0.
void FlipImageChoice(int& flipped, int& other, CMapSettings* record)
{
  flipped = !flipped;
  if (flipped) other = 0;
  if (record) record->showEyeImage = flipped || other ? 1 : 0;
}

CPlannerWnd::CPlannerWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* ctExam, CMapSettings* record, int sia)
    : CSumWnd(parent, rect, patient, record)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  siaSet = sia;
  if (patient) {
    const CGroup* group = theDatabase.FindGroup(patient->groupId);
    exportGroupName = group ? group->name : CString();
  }
  pvsRecord = NewPvsRecord(patient, exportGroupName);

  // One margin m is 1 % of the height, and the panels start at c, 10 % down. The rest is three
  // columns of width w and two rows of height b, the plan taking two columns and both rows. For
  // 1600 by 1000: m = 10, c = 100, w = 520, b = 440, so the plan spans 10 to 1060 across and 100
  // to 990 down, and the right column 1070 to 1590.
  const double W = m_w, H = m_h, m = 0.01 * H, c = 0.09 * H + m, w = (W - 4 * m) / 3, b = (H - c - 2 * m) / 2;
  m_Rect[4] = CRect(RoundToInt(3 * m + 2 * w), RoundToInt(c), RoundToInt(3 * m + 3 * w), RoundToInt(c + b));
  m_Rect[5] = CRect(RoundToInt(3 * m + 2 * w), RoundToInt(c + b + m), RoundToInt(3 * m + 3 * w), RoundToInt(c + 2 * b + m));
  m_LargeRect = CRect(RoundToInt(m), RoundToInt(c), RoundToInt(2 * m + 2 * w), RoundToInt(c + 2 * b + m));

  // The exam has to be set before ChooseImage, which asks it for a colour picture, and both must
  // come before CreateChildDisplay, which passes exam and choice to the plan.
  exam = ctExam;
  ChooseImage();

  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);

  // Button size follows the screen, not this window: on 1920 by 1080 a button is about 211 by 38
  // pixels with type 22 high.
  const int SW = GetSystemMetrics(SM_CXSCREEN), SH = GetSystemMetrics(SM_CYSCREEN);
  const int bh = RoundToInt(0.02 * SW), bw = RoundToInt(0.02 * SW * 5.5), font = RoundToInt(0.02 * SH);
  const RECT& r5 = m_Rect[5];
  MakeCaptionButton(*this, calcButton, IDC_PLANNER_CALCULATOR, CRect(r5.left + 2, r5.bottom - bh - 2, r5.left + bw + 2, r5.bottom - 2),
             L"Toric Calculator", font);
  MakeCaptionButton(*this, exportButton, IDC_PLANNER_EXPORT, CRect(r5.right - bw - 2, r5.bottom - bh - 2, r5.right - 2, r5.bottom - 2),
             L"Export PVS Data", font);
  exportButton.SetTip(L"Export PVS Data for Surgery");
  // The export is reached by its command only.
  exportButton.ShowWindow(SW_HIDE);
  SetArrowCursor();
}

CPlannerWnd::~CPlannerWnd() = default;

// The record holds a single picture switch; a colour picture, when there is one, gets it,
// otherwise the infrared picture does. Without settings both stay off.
void CPlannerWnd::ChooseImage()
{
  const int flag = m_pMapSettings && m_pMapSettings->showEyeImage ? 1 : 0;
  if (exam && exam->m_colorImage.HasPixels()) {
    showIrImage = 0;
    showColourImage = flag;
  } else {
    showIrImage = flag;
    showColourImage = 0;
  }
}

// Null when the first slot is empty or holds another kind of display, so the result needs a test
// before use.
CPlanWnd* CPlannerWnd::PlanDisplay() const { return dynamic_cast<CPlanWnd*>(m_pDispWnd[0]); }

void CPlannerWnd::CreateChildDisplay()
{
  // All three slots are emptied although only the first is filled again. Each is set to null right
  // after its delete, so no pointer to a deleted display remains while the new plan is built.
  for (int i = 0; i < 3; ++i) {
    delete m_pDispWnd[i];
    m_pDispWnd[i] = nullptr;
  }
  CPlanWnd* plan = CreatePlanDisplay(this, m_LargeRect, exam, GetActiveMapSettings(), showIrImage, showColourImage);
  m_pDispWnd[0] = plan;
  plan->ShowWindow(SW_SHOW);
}

void CPlannerWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  static const int kEveryLine[22] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  if (exam) DrawCTInfoDetailed(exam, kEveryLine, m_Rect[4]);
  DrawPlannerPanel(m_Rect[5]);
}

void CPlannerWnd::BuildContextMenu()
{
  CMapSettings* record = GetActiveMapSettings();
  if (m_pMenu && exam && record) AppendPlanMenu(*m_pMenu, *exam, *record, showIrImage, showColourImage);
}

// The plan got its picture choice by value when it was created, so flipping the flags here does
// not reach it; the rebuild has to follow.
void CPlannerWnd::OnShowColourImage()
{
  FlipImageChoice(showColourImage, showIrImage, m_pMapSettings);
  Rebuild();
}

void CPlannerWnd::OnShowIrImage()
{
  FlipImageChoice(showIrImage, showColourImage, m_pMapSettings);
  Rebuild();
}

void CPlannerWnd::OnToricCalculator()
{
  if (!exam) return;
  // The protractor editions get the dialog with topography, the others the one without. Any end
  // but IDOK leaves the screen unpainted.
  if (OpenPreopDataDialog(this, &exam->m_preopToric, siaSet, PlanUsesProtractor() ? TRUE : FALSE) != IDOK) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The plan is drawn again with the panels: a kept picture would show the lens and the incision
  // where they were before the dialog, beside panels that give the accepted values.
  RepaintMemDC();
  if (CMemWnd* plan = m_pDispWnd[0]) plan->Invalidate(FALSE);
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  SetArrowCursor();
}

// Only the figures are drawn again, not the whole screen. UpdateWindow paints them at once, so
// they keep up with a drag instead of waiting until the message queue is empty.
LRESULT CPlannerWnd::OnPlanChanged(WPARAM, LPARAM)
{
  DrawPlannerPanel(m_Rect[5]);
  InvalidateRect(&m_Rect[5], FALSE);
  UpdateWindow();
  return 0;
}

// Posted rather than sent, so the handler that relays it returns before the parent acts on it.
// Without a parent nothing happens.
void RelayTogglePlanView(CWnd& screen)
{
  if (CWnd* parent = screen.GetParent()) parent->PostMessage(WM_TOGGLE_PLAN_VIEW, 0, 0);
}

LRESULT CPlannerWnd::OnTogglePlanView(WPARAM, LPARAM)
{
  RelayTogglePlanView(*this);
  return 0;
}

namespace {

// A folder that is there afterwards, made when missing.
bool HaveFolder(const CString& folder) { return FolderExists(folder) || CreateDirectory(folder); }

}  // namespace

void CPlannerWnd::OnExportPvsData()
{
  if (!exam || !pvsRecord) return;
  CCTExam& shown = *exam;
  CEyeImage& color = shown.m_colorImage;
  if (!color.HasPixels()) {
    InfoBox(L"Sorry, only the exam whose color eye image was captured can be exported.");
    return;
  }
  CToricSelDlg dataType(this);
  if (dataType.DoModal() != IDOK) return;
  // 1 leaves the files in the working directory, 2 keeps just the archive, 3 keeps both. 1 stands
  // unless the destination dialog ends with IDOK.
  int exportType = 1;
  {
    CToricSelDlg2 destination(this);
    if (destination.DoModal() == IDOK) exportType = destination.toWorkingDirectory ? 1 : destination.toZipFile ? 2 : 3;
  }

  PvsRecord& record = *pvsRecord;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SetPvsExportTime(record, now);
  const CString stamp = PvsTimeStamp(now);

  const CString workingDirectory = g_MainFolder + L"\\TPSData";
  const CString patientFolder = workingDirectory + L"\\" + PvsPatientFolderName(record);
  const CString dataFolder = patientFolder + (dataType.preOpData == 1 ? L"\\##" : L"\\__");
  // From the outside in, as each folder lies in the one before it. The first that cannot be made
  // ends the export.
  for (const CString& folder : {workingDirectory, patientFolder, dataFolder}) {
    if (HaveFolder(folder)) continue;
    ErrorBox(L"Failed to create folder '" + folder + L"'.");
    return;
  }

  // One time stamp names all three, so a record and its pictures can be matched. The members hold
  // these paths because CollectExportFiles and DeleteFolderTree recognise this export's files by
  // them.
  exportFiles[0] = dataFolder + L"\\" + stamp + L".iol";
  exportFiles[1] = dataFolder + L"\\" + stamp + L".jpg";
  exportFiles[2] = dataFolder + L"\\" + stamp + L"Gray.jpg";
  // The record carries the path of its colour picture, so this has to come before the record is
  // saved.
  ToField(record.imagePath, exportFiles[1]);

  // Marks still missing are looked for now, before SetPvsExamCopy is given the exam; marks already
  // found are kept.
  if (!color.m_vertexFound) color.FindVertex();
  if (!color.m_pupilFound) color.FindPupil();
  if (!color.m_limbusFound) color.FindLimbus();
  SetPvsExamCopy(record, shown, dataType.preOpData);

  // The pictures are the shown exam's; the copy differs from it only in its marks.
  CString failure;
  // The first failure skips the remaining saves and supplies the message.
  if (!SavePvsRecordFile(&record, exportFiles[0]))
    failure = L"Failed to save IOL Data file '" + exportFiles[0] + L"'.";
  else if (!color.SaveToFile(exportFiles[1]))
    failure = L"Failed to save image file '" + exportFiles[1] + L"'.";
  else if (!shown.m_eyeImage.SaveToFile(exportFiles[2]))
    failure = L"Failed to save image file '" + exportFiles[2] + L"'.";
  if (!failure.IsEmpty()) {
    if (exportType == 2) DeleteFolderTree(patientFolder);
    ErrorBox(failure);
    return;
  }
  // With type 2 the working files are removed again later, so they are not announced as saved.
  if (exportType != 2) InfoBox(L"IOL Data file : \n<" + stamp + L">\n saved successfully.");
  if (exportType == 1) return;

  const CString startFolder = g_MainFolder + L"\\Export PVS Data";
  // Just the browser's starting point, so failing to make it does not stop the export.
  HaveFolder(startFolder);
  g_BrowseStartFolder = startFolder;
  CFolderBrowser browser(static_cast<CWnd*>(this), L"");
  // Without a chosen folder there is no archive: the root of the drive is nobody's choice.
  if (!browser.Browse()) {
    if (exportType == 2) DeleteFolderTree(patientFolder);
    return;
  }
  const CString zipPath = browser.GetFolder() + L"\\" + PvsZipName(record);
  CollectExportFiles(patientFolder);
  bool written = false;
  {
    const std::string local = MapPath(zipPath);
    CZipFileWriter zip(local);
    bool members = true;
    // An empty slot means that a file was not found again in the folder. That or an unreadable
    // file makes the archive incomplete, and it is then dropped as a whole.
    for (const CString& path : exportPaths) {
      std::vector<BYTE> bytes;
      if (path.IsEmpty() || !ReadWholeFile(path, bytes)) {
        members = false;
        break;
      }
      zip.Add(PvsMemberName(patientFolder, path), bytes.data(), bytes.size(), &now);
    }
    // Asked before Close and kept: if the archive could not be opened, whatever has that name was
    // not written here and must not be deleted.
    const bool opened = zip.Opened();
    // Close stands first so that it runs even when a member failed; the other way round the
    // archive would still be open when it is deleted.
    written = zip.Close() && members;
    // A half-written archive must not pass for an export.
    if (!written && opened) DeleteFile(zipPath);
  }
  // The members' bytes have been read by now, so the working files can go, whether or not the
  // archive was written.
  if (exportType == 2) DeleteFolderTree(patientFolder);
  if (written)
    InfoBox(L"IOL Data zip file : \n<" + zipPath + L">\n saved successfully.");
  else
    ErrorBox(L"Failed to save IOL Data zip file '" + zipPath + L"'.");
}

namespace {

// Goes down the subfolders first, then compares each file's full path with the wanted ones. Paths
// are built from the folder passed in, so that folder must be spelled as it was when the wanted
// paths were made. A match goes into the slot of the same index, whatever order the listing has.
void WalkExportFolder(const CString& folder, const CString (&files)[3], CString (&found)[3])
{
  for (const CString& name : ListFolder(folder, L"*", true))
    if (name != L"." && name != L"..") WalkExportFolder(folder + L"\\" + name, files, found);
  for (const CString& name : ListFolder(folder, L"*")) {
    const CString path = folder + L"\\" + name;
    for (int i = 0; i < 3; ++i)
      if (!files[i].IsEmpty() && path == files[i]) found[i] = path;
  }
}

}  // namespace

void CPlannerWnd::CollectExportFiles(const CString& folder)
{
  // Earlier exports may share the folders; only this export's files fill the three slots, each
  // in its own.
  for (CString& path : exportPaths) path.Empty();
  WalkExportFolder(folder, exportFiles, exportPaths);
}

// Deletes this export's three files, then the data folder and the patient folder if that leaves
// them empty. RemoveDirectory fails on a folder with contents, so earlier exports stay, and the
// result is then 0.
int CPlannerWnd::DeleteFolderTree(const CString& folder)
{
  for (const CString& path : exportFiles)
    if (!path.IsEmpty()) DeleteFile(path);
  // The data folder is the part of the first path before its last backslash. It goes first because
  // the patient folder contains it.
  const int separator = exportFiles[0].ReverseFind(L'\\');
  if (separator > 0) RemoveDirectory(exportFiles[0].Left(separator));
  RemoveDirectory(folder);
  return FolderExists(folder) ? 0 : 1;
}

namespace {

// Ends in "x" because the axis is drawn in the next column: 1.25 and 90 read as "1.25 D x 90°".
CString Cylinder(double v)
{
  CString s;
  s = FormatShown(L"%.2f D x ", v);
  return s;
}
CString Power(double v)
{
  CString s;
  s = FormatShown(L"%.2f D ", v);
  return s;
}
CString Axis(int v)
{
  CString s;
  s.Format(L"%i\u00b0 ", v);
  return s;
}

}  // namespace

void CPlannerWnd::DrawPlannerPanel(RECT rect)
{
  if (exam) DrawToricRecordPanel(m_MemDC, exam->m_preopToric, rect);
}

// Draws the figures into any device context, in black on white when printing. Rows are numbered
// from 0: 0 to 2 hold the pre-operative values in every mode, and the rest depend on the mode.
void DrawToricRecordPanel(CDC& dc, const CPreopToricData& p, RECT rect)
{
  const bool marlix = PlanUsesProtractor();
  const COLORREF text = g_Printing ? RGB(0, 0, 0) : RGB(255, 255, 255);
  const COLORREF grey = RGB(128, 128, 128);
  DrawRect(dc, rect, g_Printing ? RGB(192, 192, 192) : RGB(64, 64, 64), g_Printing ? RGB(255, 255, 255) : RGB(0, 0, 0));

  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  // The row count depends on the edition, not the mode, so the type keeps its size when the mode
  // changes. Mode 0 fills the most: 8 + 12 + 3 = 23 of 26 rows, or 8 + 8 + 3 = 19 of 22.
  const int n = marlix ? 26 : 22;
  const double h = (double)(B - T) / n;
  // Type two pixels short of the row: a line's letters then keep off the rows beside it and, on
  // the first and last line, off the frame (a cell as high as 1.1 rows runs into them).
  CMFont font(HeightOfTypeSize(std::max(1, (int)std::floor(h) - 2)), 400, L"Arial");
  // Selected just for measuring the column widths. The old font must go back, since this one is
  // destroyed on return and the context outlives it.
  CFont* old = dc.SelectObject(&font);
  auto width = [&](const wchar_t* s) { return (int)dc.GetTextExtent(s).cx; };
  const int wDeg = width(L"000\u00b0 "), wEnt = width(L"   Post-Op Ent Eye Ast "), wIO = width(L"       Post-Op IO Ast ");
  const int captionNote = width(L" Pre-Op Corneal Astigmatism ");
  const CString note = L" (Adjustment Factor Used) ";
  const int noteWidth = width(note);
  dc.SelectObject(old);
  // V is the right edge of the cylinders, leaving room for a three-digit axis; C is the right edge
  // of the models' own power, left of the two post-op columns.
  const int V = R - wDeg, C = R - wEnt - wIO;

  // Each edge is rounded from the exact row height, so rounding errors do not add up down the
  // panel. The extra pixel makes rows overlap: with T = 0 and h = 20.4, row 1 is 20 to 42 and row
  // 2 starts at 41.
  auto line = [&](int k, int left, int right) {
    return CRect(left, RoundToInt(T + k * h), right, RoundToInt(T + (k + 1) * h + 1));
  };
  auto left = [&](int k, const CString& s, COLORREF c) { DrawTextAligned(dc, s, line(k, L, R), &font, c, 0, (COLORREF)-1); };
  auto right = [&](int k, int edge, const CString& s, COLORREF c) { DrawTextAligned(dc, s, line(k, L, edge), &font, c, 2, (COLORREF)-1); };
  // Unset values draw nothing, also where the record is bound to hold them.
  auto cylinder = [&](int k, double v, int a, COLORREF c = 0xFFFFFFFF) {
    // A default argument cannot use the local text colour, so this value stands for "none given".
    if (c == 0xFFFFFFFF) c = text;
    if (v != kToricUnsetDouble) right(k, V, Cylinder(v), c);
    if (a != kToricUnsetInt) right(k, R, Axis(a), c);
  };
  auto axisOnly = [&](int k, int a) {
    if (a != kToricUnsetInt) right(k, R, Axis(a), text);
  };
  // The three post-operative rows start where the mode puts them; in mode 0 they follow the
  // models, at row 20 with twelve of them or 16 with eight.
  auto postLines = [&](int first) {
    left(first, L" Post-Op Corneal Astigmatism", text);
    cylinder(first, p.postCornealCyl, p.postCornealAxis);
    left(first + 1, L" Post-Op Internal Optics Astigmatism", text);
    cylinder(first + 1, p.postInternalCyl, p.postInternalAxis);
    left(first + 2, L" Post-Op Entire Eye Astigmatism", text);
    cylinder(first + 2, p.postEntireCyl, p.postEntireAxis);
  };

  left(0, L" Pre-Op Corneal Astigmatism", text);
  // The adjusted corneal value replaces the measured one, and the note beside the caption says so.
  if (p.useAdjustment == 1) {
    const CRect r = line(0, L + captionNote, L + captionNote + noteWidth);
    DrawTextAligned(dc, note, r, &font, RGB(255, 143, 0), 0, (COLORREF)-1);
    cylinder(0, p.adjCornealCyl, p.adjCornealAxis);
  } else {
    cylinder(0, p.cornealCyl, p.cornealAxis);
  }
  left(1, L" Pre-Op Internal Optics Astigmatism", text);
  cylinder(1, p.internalCyl, p.internalAxis);
  left(2, L" Pre-Op Entire Eye Astigmatism", text);
  cylinder(2, p.entireCyl, p.entireAxis);

  if (p.mode == 0) {
    left(3, L" Surgical Incision Location", text);
    axisOnly(3, p.incisionAxis);
    left(4, L" Surgery Induced Corneal Astigmatism", text);
    cylinder(4, p.siaCyl, p.siaAxis);
    left(5, L" IOL's Spherical Power", text);
    if (p.iolSphere != kToricUnsetDouble) right(5, R, Power(p.iolSphere), text);
    left(6, L" IOL's Placement Axis", text);
    axisOnly(6, p.placementAxis);
    left(7, L" Model", text);
    right(7, C, L"Cyl Power ", text);
    right(7, R - wEnt, L"Post-Op IO Ast ", text);
    right(7, R, L"Post-Op Ent Eye Ast ", text);
    // Display order of the twelve stored models. The stored index still finds the model and marks
    // the selected one: with selectedModel 9 it is the second row that is highlighted.
    static const int kMarlixOrder[12] = {0, 9, 1, 10, 2, 3, 11, 4, 8, 5, 6, 7};
    const int count = marlix ? 12 : 8;
    const CToricModel* table = marlix && p.useAdjustment == 1 ? p.adjModels : p.models;
    for (int row = 0; row < count; ++row) {
      const int index = marlix ? kMarlixOrder[row] : row;
      const CToricModel& model = table[index];
      const COLORREF c = index == p.selectedModel ? text : grey;
      const int k = 8 + row;
      left(k, L" " + model.name, c);
      right(k, C, Power(model.cylIol), c);
      // A model without cylinder power has no effect at the cornea to show, so its row gives just
      // the power and the residual.
      if (std::fabs(model.cylIol) > 0.001) {
        right(k, R - wEnt - wDeg, Cylinder(model.cylCornea), c);
        if (model.axis != kToricUnsetInt) right(k, R - wEnt, Axis(model.axis), c);
      }
      // An unset residual also suppresses its axis, which the cylinder helper alone would still
      // draw.
      if (model.residualCyl != kToricUnsetDouble) cylinder(k, model.residualCyl, model.residualAxis, c);
    }
    postLines(8 + count);
  } else if (p.mode == 1) {
    postLines(4);
  } else if (p.mode == 2) {
    left(3, L" Surgical Incision Location", text);
    axisOnly(3, p.incisionAxis);
    left(4, L" Surgery Induced Corneal Astigmatism", text);
    cylinder(4, p.siaCyl, p.siaAxis);
    left(6, L" ICL's Placement Axis", text);
    axisOnly(6, p.iclPlacementAxis);
    left(7, L" ICL's Astigmatism", text);
    cylinder(7, p.iclCyl, p.iclCylAxis);
    left(8, L" ICL Induced Astigmatism", text);
    cylinder(8, p.iclInducedCyl, p.iclInducedAxis);
    postLines(15);
  } else {
    postLines(8);
  }
}

bool CPlannerWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CPlannerWnd> map{
      MapMessage(WM_PLAN_CHANGED, &CPlannerWnd::OnPlanChanged),
      MapCommand(IDC_PLANNER_CALCULATOR, &CPlannerWnd::OnToricCalculator),
      MapMessage(WM_TOGGLE_PLAN_VIEW, &CPlannerWnd::OnTogglePlanView),
      MapCommand(IDC_PLANNER_EXPORT, &CPlannerWnd::OnExportPvsData),
      MapCommand(IDC_PLANNER_COLOUR_IMAGE, &CPlannerWnd::OnShowColourImage),
      MapCommand(IDC_PLANNER_IR_IMAGE, &CPlannerWnd::OnShowIrImage),
  };
  // Messages that the map does not take go on to the base class, among them the plan menu's
  // commands that are not listed here, such as the axial map and the angle scale.
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
