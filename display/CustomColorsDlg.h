// Edits the colour list of one colour scale: how many colours (11 to 21) and each colour;
// palette files load and save the list. The caller's scale changes only on OK.
#pragma once

#include "platform/ui/Dialog.h"
#include "settings/ColorScale.h"

class CCustomColorsDlg : public CDialog {
public:
  enum { IDD = 117 };
  explicit CCustomColorsDlg(CColorScale* scale);

  CColorScale* m_pScale;
  CColorScale m_Scale;
  CButton m_ColorButtons[21];

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  void OnColor(UINT id);
  void OnNew();
  void OnLoad();
  void OnSave();
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void Layout();
  CString PaletteFolder() const;
};
