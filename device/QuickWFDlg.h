// The service dialog that tries detector and calibration settings on a test eye: each "Quick WF"
// takes a whole wavefront exam under the dialog's settings and shows its sphere and terms C3 to
// C5; results are kept with their settings in a list of up to 300 tests, recalled, printed into
// a text file, and the record can be written into the device's data flash.
#pragma once

#include "display/MFont.h"
#include "display/XPListCtrl.h"
#include "platform/ui/Dialog.h"

class CCalibration;
class CHardware;

class CQuickWFDlg : public CDialog {
public:
  enum { IDD = 384 };
  static constexpr int kMaxTests = 300;

  CQuickWFDlg(CCalibration* record, CWnd* parent);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  void OnCancel() override;
  bool DispatchMapped(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  void ApplyDetectorSettings();
  bool CalibrationChanged() const;

  void OnQuickWF();
  void OnSave();
  void OnDelete();
  void OnPrint();
  void OnOptometer();
  void OnSaveIntoEeprom();
  void OnListDoubleClick(NMHDR*, LRESULT*);

  // Fields in the order of the original object.
  CHardware* m_hardware;
  CCalibration* m_calibration;  // not owned
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  int m_testTaken = 0;
  // Entries 0 .. m_testCount - 1 are the saved tests; entry m_testCount is the last result not
  // yet saved. One entry more than the tests, so that a result taken with every test saved
  // has a place of its own.
  CString m_resultTexts[kMaxTests + 1];
  int m_testCount = 0;
  int m_openVertexDistance = 0;
  int m_openZoneDiameters[3] = {};
  int m_openDioptreRounding = 0;
  int m_openMaxAutoScanDiameter = 0;
  int m_openMaxManualScanDiameter = 0;
  double m_openC3 = 0, m_openC4 = 0, m_openC5 = 0;
  int m_openExposureTime = 0;
  int m_openSwapXY = 0;
  int m_openFlipX = 0;
  double m_openXFocalDistance = 0;
  int m_openFlipY = 0;
  double m_openYFocalDistance = 0;
  int m_openOptometerEnabled = 0;
  int m_testVertexDistance[kMaxTests] = {};
  int m_testZoneDiameter[kMaxTests] = {};
  int m_testDioptreRounding[kMaxTests] = {};
  int m_testScanDiameter[kMaxTests] = {};
  double m_testC3[kMaxTests] = {}, m_testC4[kMaxTests] = {}, m_testC5[kMaxTests] = {};
  int m_testExposureTime[kMaxTests] = {};
  int m_testSwapXY[kMaxTests] = {};
  int m_testXOrder[kMaxTests] = {};
  double m_testXFocalDistance[kMaxTests] = {};
  int m_testYOrder[kMaxTests] = {};
  double m_testYFocalDistance[kMaxTests] = {};
  int m_testOptometerEnabled[kMaxTests] = {};

  CComboBox m_vertexList;
  CComboBox m_zoneList;
  CXPListCtrl m_resultList;
  CMFont m_listFont{16, 400, L"Arial"};

protected:
  void DoDataExchange(CDataExchange* dx) override;

private:
  // The settings values the dialog writes go back to what they were at opening.
  void RestoreSettings();
  void RebuildList();
  // The key-up trim of the number edits, once the key has reached its edit.
  LRESULT OnTrimNumberEdit(WPARAM id, LPARAM);
};
