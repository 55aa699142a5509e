// The lens-selection screen of one eye: the corneal map, a small wavefront map and letter with
// the exam blocks under them; the internal optics, cornea and total eye as one kind of display
// with the corneal spherical aberration graph; the checklist with its answer boxes and the
// lenses to consider.
#pragma once

#include "display/Btn.h"
#include "platform/ui/Controls.h"
#include "screens/combined/IolClassify.h"
#include "screens/summary/SumWnd.h"

class CCTExam;
class CWFExam;

// The thresholds dialog lives in a later library, which registers it at start-up. It is preset
// with the nine limits (alpha upper and lower, corneal HOA, internal HOA, astigmatism, SA1-SA4)
// and returns 1 with them edited on OK, 0 on Cancel. Returns the previous hook; without one the
// command ends as on Cancel.
using IolThresholdsDialogHook = int (*)(CWnd* owner, double limits[9]);
IolThresholdsDialogHook SetIolThresholdsDialogHook(IolThresholdsDialogHook hook);

// d and d + 3 share record d on the both-eye screens; a negative display keeps its sign.
CMapSettings* RecordOfColumn(CMapSettings* records, int active);

// "Return to default" of the three columns the lens-selection pages share: the axial map, the
// refraction map and the letter, each with the higher-order mask of its own record.
void SetAxialColumnDefaults(CMapSettings& record);
bool AxialColumnAtDefault(CMapSettings& record);
void SetRefractionColumnDefaults(CMapSettings& record);
void SetLetterColumnDefaults(CMapSettings& record);
bool LetterColumnAtDefault(CMapSettings& record);

class CWFCTIolWnd : public CSumWnd, public IolClassification {
public:
  static constexpr UINT kReturnToDefault = 351;
  static constexpr UINT kRefractionYes = 374, kRefractionNo = 375;
  static constexpr UINT kCornealHoaYes = 376, kCornealHoaNo = 377;
  static constexpr UINT kInternalHoaNo = 380, kInternalHoaYes = 381;
  static constexpr UINT kSetting = 401;
  // The rectangles past the base's eleven.
  enum { kRectSAGraph = 6, kRectChecklist = 7, kRectLenses = 8 };

  CWFCTIolWnd(CWnd* parent, const RECT& rect, CPatient* patient, CWFExam* wf, CCTExam* ct, CMapSettings* records);
  ~CWFCTIolWnd() override;

  CWFExam* m_pWFExam;
  CCTExam* m_pCTExam;
  int m_FieldRadius = 5000;  // of the wavefront map: the fitted radius, whole mm up
  // Check boxes in pair order: 374/375, 376/377, 381/380 (Yes first).
  CButton m_Boxes[6];
  CBtn m_SettingButton;
  RECT m_EyeLabel{}, m_WFBlock{}, m_CTBlock{}, m_Complaints{}, m_Angles{};

  void RepaintMemDC() override;
  CMapSettings* GetActiveMapSettings() override { return RecordOfColumn(m_pMapSettings, m_Active); }
  void CreateChildDisplay() override;
  CString GetTitle() override { return L"IOL Selection Analysis"; }
  void BuildContextMenu() override;

  // Every finding but the refraction answer again, then the lens list.
  void Classify();
  void UpdateLensList();
  bool IsActiveDisplayDefault();
  // The box of a command id, and whether it shows checked.
  CButton* Box(UINT id);
  int Checked(UINT id);

  void OnReturnToDefault();
  void OnSettings();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void Layout();
  void CreateLeftDisplays(double zone);
  void CreateCornealDisplay(double zone);
  void CreateMiddleDisplays(double zone);
  void Refresh();
  void OnBox(UINT id);
  LRESULT OnZoomChanged(WPARAM sender);

  int m_Answers[3] = {0, 0, 0};  // the boxes' answers: 1 Yes
};

// WM_SCALE_STEP_SET on a both-eye screen: maps 0 and 3 are one kind for the two eyes, so the
// other takes the sender's step. Returns 0.
LRESULT ShareStepOfEyeMaps(CSumWnd& screen, WPARAM sender);
