// The service dialog of the two deflectors and the two detectors: a scan pattern stepped point
// by point on a thread of its own with both detector readings plotted, or scanned by the device
// continuously while the deflectors' central frequencies and scales are trimmed.
#pragma once

#include "device/GridWnd.h"
#include "device/LADWnd.h"
#include "platform/ui/Dialog.h"

#include <atomic>

class CHardware;

class CAODToolDlg : public CDialog {
public:
  enum { IDD = 108 };
  CAODToolDlg(CHardware* hardware, CWnd* parent);
  ~CAODToolDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The point thread's loop; its entry is given the dialog.
  void RunPointThread();

  // The working calibration's values at opening: X and Y central frequency, X and Y frequency
  // scale, X and Y RMS percentage.
  int m_saved[6] = {};
  int m_zoom = 2;
  CHardware* m_hardware;
  CGridWnd m_grid;
  CLADWnd m_xPlot;
  CLADWnd m_yPlot;

  CEdit m_radiusEdit;
  CEdit m_valueEdits[6];  // 4011 .. 4016
  CButton m_patternRadios[10];  // 4101 .. 4110
  CButton m_firstButton, m_prevButton, m_nextButton, m_loopButton, m_stopButton;
  CButton m_trimButtons[8];  // 4117 .. 4124
  CButton m_powerChecks[3];  // laser, deflectors, detectors

  std::atomic<int> m_stopRequest{0};
  HANDLE m_pointThread = nullptr;

private:
  void OnPattern(UINT id);
  void ChoosePattern();
  void OnFirst();
  void OnPrev();
  void OnNext();
  void OnLoop();
  void OnStop();
  void OnTrim(UINT id);
  void OnZoomOut();
  void OnZoomIn();
  void OnSaveIntoEeprom();
  LRESULT OnFrameReady(WPARAM, LPARAM);
  LRESULT OnFinished(WPARAM, LPARAM);
  // The point thread's reads and writes of controls, carried to the user-interface thread.
  LRESULT OnReadCheck(WPARAM id, LPARAM);
  LRESULT OnReadRmsBoxes(WPARAM, LPARAM);
  LRESULT OnShowPointTexts(WPARAM show, LPARAM);

  void ReadRmsBoxes();
  void MovePoint(int step);
  void SetIdleControls();
  void EnablePatternChoice(BOOL enable);
  int* ValueOf(int index) const;
  bool IsBusy() const;
};
