// The pre-operative data of a toric plan: eight lens models in the toric IOL mode, the rotation
// of an implanted lens in the check-and-enhancement mode, and the ICL mode through the ICL
// dialog. OK copies the plan back, stores the incision defaults and resets the plan switches.
#pragma once

#include "display/MemWnd.h"
#include "planner/PreopDlgBase.h"

enum : int {
  IDC_PREOP_MODE_IOL = 7138,
  IDC_PREOP_MODE_CHECK = 7139,
  IDC_PREOP_MODE_ICL = 7140,
  IDC_PREOP_MODEL_RADIO = 7156,  // + model 0..7
  IDC_PREOP_MODEL_CYL_IOL = 7164,
  IDC_PREOP_MODEL_CYL_CORNEA = 7172,
  IDC_PREOP_MODEL_AXIS = 7180,
  IDC_PREOP_MODEL_RESIDUAL = 7188,
  IDC_PREOP_MODEL_RESIDUAL_AXIS = 7196,
  IDC_PREOP_MODEL_MIN = 7204,
  IDC_PREOP_POST_CORNEAL_CYL = 7220,
  IDC_PREOP_POST_CORNEAL_AXIS = 7221,
  IDC_PREOP_POST_ENTIRE_CYL = 7222,
  IDC_PREOP_POST_ENTIRE_AXIS = 7223,
  IDC_PREOP_POST_INTERNAL_CYL = 7224,
  IDC_PREOP_POST_INTERNAL_AXIS = 7225,
  IDC_PREOP_ROTATION = 8035,
  IDC_PREOP_CYL_CHANGE = 8036,
};

class CPreopDataDlg : public CPreopDlgBase {
public:
  enum { IDD = 131 };
  static constexpr int kModels = 8;

  CPreopDataDlg(CWnd* parent, CPreopToricData* record, int siaSet);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnOK() override;
  void ReadControls() override;
  void Refresh() override;
  int Validate();

  CMDC m_logo;  // the lens firm's logo on the button face
  COLORREF m_logoFace = 0;  // the face it was drawn on
  // Where the logo was drawn, for the tests' look at the picture.
  CPoint LogoOrigin() const;

protected:
  bool OnBoxChanged(int id) override;
  bool OnClicked(int id) override;

private:
  void BuildLogo();
  void OnModeIol();
  void OnModeCheck();
  void OnModeIcl();
  void OnCorneaOrIncisionChanged(int id);
  void OnEntireOrPlacementChanged(int id);
  void OnTakeOver(int id);
};
