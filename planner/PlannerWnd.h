// The "Toric Planner" screen: the plan on the eye image at the left, the detailed topography
// panel and the planner information panel at the right, with the "Toric Calculator" button that
// reopens the pre-operative dialog. Its context menu chooses the eye image and the overlays.
#pragma once

#include "display/Btn.h"
#include "screens/summary/SumWnd.h"

#include <memory>

class CCTExam;
class CPatient;
class CPlanWnd;
struct PvsRecord;
class CPreopToricData;

enum : UINT {
  IDC_PLANNER_CALCULATOR = 7129,
  IDC_PLANNER_EXPORT = 302,
  IDC_PLANNER_COLOUR_IMAGE = 349,
  IDC_PLANNER_IR_IMAGE = 350,
};

// What the planner screen shares with the other screen that shows the plan (the toric alignment
// check): the plan display over the exam with the record's switches, the image choice and the
// program's plan switches, its axial map at its own scale; the context menu of a plan; the
// flip of one of the two image choices (the other goes off); the panel of the pre-operative record
// (in mode 1 the pre- and post-operative astigmatism table).
CPlanWnd* CreatePlanDisplay(CWnd* owner, const RECT& rect, CCTExam* exam, const CMapSettings* record, int irImage,
                            int colourImage);
void AppendPlanMenu(CXPMenu& menu, const CCTExam& exam, const CMapSettings& record, int irImage, int colourImage);
void FlipImageChoice(int& flipped, int& other, CMapSettings* record);
void DrawToricRecordPanel(CDC& dc, const CPreopToricData& record, RECT rect);
// The plan's full-screen view is the main window's: the request goes up to it.
void RelayTogglePlanView(CWnd& screen);

class CPlannerWnd : public CSumWnd {
public:
  // exam is not owned and outlives the window; record is the planner's display record.
  CPlannerWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam, CMapSettings* record, int siaSet);
  ~CPlannerWnd() override;

  int showIrImage = 0;
  int showColourImage = 0;
  CString exportPaths[3];  // the archive's members, as CollectExportFiles found them
  CString exportFiles[3];  // this export's record, colour picture and infrared picture
  std::unique_ptr<PvsRecord> pvsRecord;  // the patient from the start, the rest from the last export
  CCTExam* exam = nullptr;
  CString exportGroupName;  // the patient's group, for the export's header
  CBtn calcButton;
  CBtn exportButton;
  int siaSet = 0;

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override { return m_pMapSettings; }
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"Toric Planner"; }
  void BuildContextMenu() override;

  // The plan display in child slot 0, or null.
  CPlanWnd* PlanDisplay() const;
  // The information panel of the exam's pre-operative record, into the picture only.
  void DrawPlannerPanel(RECT rect);

  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Fills exportPaths with this export's files as found in the folder tree.
  void CollectExportFiles(const CString& folder);
  // Removes this export's files and the folders they leave empty; 1 when folder went too.
  int DeleteFolderTree(const CString& folder);

protected:
  LRESULT OnPlanChanged(WPARAM wParam, LPARAM lParam);
  void OnToricCalculator();
  LRESULT OnTogglePlanView(WPARAM wParam, LPARAM lParam);
  void OnExportPvsData();
  void OnShowColourImage();
  void OnShowIrImage();

private:
  void ChooseImage();
};
