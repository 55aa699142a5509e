// The instrument's stand-in when a wavefront acquisition runs without a device: the operator
// types or loads the Zernike terms and the scan diameter of a simulated eye and picks the eye.
#pragma once

#include "exam/ZernikeSurface.h"
#include "platform/ui/Dialog.h"

class CSimulationDlg : public CDialog {
public:
  enum { IDD = 113 };
  // The terms shown, one edit each (edit id = 1300 + term).
  static constexpr int kFirstTerm = 3;
  static constexpr int kLastTerm = 44;
  static constexpr int kTermCount = kLastTerm - kFirstTerm + 1;

  explicit CSimulationDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnPaint() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // Fields in the order of the original object. The worker sets the radius and the eye before
  // DoModal and reads both after IDOK.
  CZernikeSurface m_surface;
  int m_eye = 1;  // 1 OD, 2 OS
  CButton m_od;
  CButton m_os;

  // Where OnInitDialog put the edit of a term, in client pixels.
  const CRect& GetTermRect(int term) const { return m_termRects[term - kFirstTerm]; }

private:
  void OnLoadFromFile();
  // The edits from the surface: terms in µm and the diameter in mm, in the given format.
  void ShowSurface(const wchar_t* termFormat, const wchar_t* diameterFormat);

  CEdit m_diameter;
  CEdit m_terms[kTermCount];
  CRect m_termRects[kTermCount];
  CFont m_labelFont;
};
