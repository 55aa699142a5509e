// The pre-operative data of a toric IOL plan with the topography editions: all twelve lens
// models, any typed spherical power, and the corneal cylinder adjustment, which computes the
// models from the effective corneal power.
#pragma once

#include "planner/PreopDlgBase.h"

class CPreopMarlixDataDlg : public CPreopDlgBase {
public:
  enum { IDD = 446 };
  // The model rows top to bottom: table index and the ids of radio, cylIol, cylCornea, axis,
  // residual, residual axis and "min".
  struct Row {
    int model;
    int radio, cylIol, cylCornea, axis, residual, residualAxis, min;
  };
  static const Row kRows[CPreopToricData::kModelCount];

  CPreopMarlixDataDlg(CWnd* parent, CPreopToricData* record, int siaSet);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnOK() override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void ReadControls() override;
  void Refresh() override;
  int Validate();

  // The row a focus rectangle goes round (client coordinates), for the row of model index.
  CRect RowArea(int model) const;
  int HighlightedModel() const { return m_data.useAdjustment == 1 ? m_data.adjBestModel : m_data.bestModel; }

  int m_lastDrawnRow = -1;  // the model whose row was last highlighted

protected:
  bool OnBoxChanged(int id) override;
  bool OnClicked(int id) override;

private:
  const Row* RowOf(int model) const;
  void OnCorneaChanged(int id);
  void OnEdited(int id, bool unsetPlacement);
  void OnCornealTakeOver(bool simK);
  void OnEntireWf();
  void OnAdjustment();
};
