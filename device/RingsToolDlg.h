// The rings calibration tool: four topography pictures of one calibration ball, the Placido
// rings found on each, and their mean written into that ball's part of the working
// calibration's ring table, with the spread of the four pictures. It also edits the four ball
// radii and writes the record into the device's data flash.
#pragma once

#include "display/MemWnd.h"
#include "exam/CTExam.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CCTAcquisition;

class CRingsToolDlg : public CDialog {
public:
  enum { IDD = 120 };
  static constexpr int kSlots = 4;

  // The acquisition belongs to the caller; the dialog becomes the window it reports to.
  CRingsToolDlg(CCTAcquisition* acquisition, int ballIndex, CWnd* parent);
  ~CRingsToolDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void OnSlot(UINT id);
  void OnBall(UINT id);
  void OnStart();
  void OnAcquire();
  void OnAbort();
  void OnSaveIntoEeprom();
  LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
  LRESULT OnFinished(WPARAM wParam, LPARAM lParam);

  // The slot picture of the chosen slot: its eye picture, the grid, the vertex and the rings.
  void DrawSlotPicture();
  void DrawLivePicture();

  bool IsTakingPicture() const;

  CCTAcquisition* m_acquisition = nullptr;  // not owned
  int m_ballIndex = 0;
  int m_slot = 0;  // 0..3, the slot shown and filled
  std::vector<CCTExam> m_slots;  // four, empty at first
  CMemWnd m_picture;
  CMemWnd m_zoom;
  int m_width = 624;
  int m_height = 468;
  double m_centreX = 312.0;
  double m_centreY = 233.0;
  double m_kx = 0.0;  // pixels per µm
  double m_ky = 0.0;

private:
  void SetIdle(bool idle);
};

// Opens the rings tool for one ball over a topography acquisition of its own; returns the dialog's result.
int RunRingsTool(int ballIndex, CWnd* parent);
