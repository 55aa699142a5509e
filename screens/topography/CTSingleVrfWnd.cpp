/*
 * Shows one topography exam as a single large eye picture beside its data panel. The constructor
 * lays out the screen, creates the picture through CreateChildDisplay and then paints. The
 * settings record links the parts: its overlay flags are copied into the picture window and shown
 * in the context menu. OnEditImage changes the exam itself, so it processes, repaints and, for a
 * stored exam, saves, in that order.
 */
#include "screens/topography/CTSingleVrfWnd.h"

#include "display/EyeWnd.h"
#include "display/ImageReviewOpeners.h"
#include "exam/CTExam.h"
#include "exam/ExamHooks.h"
#include "screens/topography/CTSingleSumWnd.h"
#include "settings/MapSettings.h"

CCTSingleVrfWnd::CCTSingleVrfWnd(CWnd* parent, const RECT& rect, CPatient* patient, CCTExam* exam,
                                 CMapSettings* records)
    : CSumWnd(parent, rect, patient, records), ctExam(exam)
{
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The large display over the first two columns, the data panel in the third.
  LayOutCTScreen(*this);
  // RepaintMemDC draws the exam summary into cell 0, so that cell takes over the panel's
  // rectangle; the picture uses m_LargeRect instead.
  m_Rect[0] = m_Rect[4];
  m_Active = 0;
  CreateChildDisplay();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  ShowWindow(SW_SHOW);
  SetArrowCursor();
}

void CCTSingleVrfWnd::RepaintMemDC()
{
  CSumWnd::RepaintMemDC();
  if (ctExam) DrawCTSummaryInfo(ctExam, m_Rect[0]);
}

CMapSettings* CCTSingleVrfWnd::GetActiveMapSettings() { return RecordOfActiveCell(1); }

void CCTSingleVrfWnd::CreateChildDisplay()
{
  // The old picture goes first and its slot is nulled, so a missing record leaves an empty cell
  // and no dangling pointer.
  delete m_pDispWnd[0];
  m_pDispWnd[0] = nullptr;
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec) return;
  // These four are forced whatever the record held; the ring, pupil and limbus flags further down
  // are taken from it as they stand.
  rec->type = MAP_CT_EYE_IMAGE;
  rec->normalSize = 0;
  rec->view3d = 0;
  rec->showEyeImage = 1;
  auto* w = new CEyeWnd(m_LargeRect, this);
  w->m_Type = rec->type;
  w->m_SmallButtons = rec->normalSize;
  w->m_Is3D = rec->view3d;
  w->m_ShowImage = 1;
  w->m_ShowRings = rec->showRings;
  w->m_ShowPupil = rec->showPupil;
  w->m_ShowLimbus = rec->showLimbus;
  w->m_pCTExam = ctExam;
  m_pDispWnd[0] = w;
}

void CCTSingleVrfWnd::BuildContextMenu()
{
  CMapSettings* rec = GetActiveMapSettings();
  if (!rec || !m_pMenu) return;
  m_pMenu->AppendItem(5131, 0, rec->showRings, L"Show rings", L"");
  m_pMenu->AppendItem(5127, 0, rec->showPupil, L"Show pupil", L"");
  m_pMenu->AppendItem(5132, 0, rec->showLimbus, L"Show limbus", L"");
  m_pMenu->AppendMenu(MF_SEPARATOR);
  m_pMenu->AppendItem(ID_CT_VRF_EDIT_IMAGE, 0, 0, L"Edit pupil, limbus and rings", L"");
}

void CCTSingleVrfWnd::OnEditImage()
{
  if (!ctExam || !ctExam->m_eyeImage.HasPixels()) return;
  if (OpenImageDlg(this, &ctExam->m_eyeImage, 0) != IDOK) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Processing precedes the repaint and the save, so both work with results that match the edited
  // image.
  ctExam->Process();
  RepaintMemDC();
  InvalidateRgn(&m_Rgn, FALSE);
  UpdateWindow();
  // The exam model's save leads to the database object; an exam not stored yet is the main
  // window's to accept or reject.
  if (ctExam->m_header.fromDatabase) SaveCTExamThroughHook(*ctExam);
  SetArrowCursor();
}

bool CCTSingleVrfWnd::DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
  using namespace korvane::ui;
  static const MessageMap<CCTSingleVrfWnd> map{
      MapCommand(ID_CT_VRF_EDIT_IMAGE, &CCTSingleVrfWnd::OnEditImage),
  };
  return map.Dispatch(this, msg, wParam, lParam, result) || CSumWnd::DispatchMapped(msg, wParam, lParam, result);
}
