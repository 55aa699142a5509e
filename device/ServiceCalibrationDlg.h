// What the alignment and calibration dialogs share: the data-flash and file commands on the
// working calibration, the service tools they open, the quick wavefront test with its ten
// detector values put back, and the close that is refused while the record is not saved.
#pragma once

#include "device/CalibrationFields.h"
#include "platform/ui/Dialog.h"

class CHardware;

class CServiceCalibrationDlg : public CDialog {
public:
  CServiceCalibrationDlg(const DialogTemplate& dialogTemplate, CWnd* parent);

  // Every control from the record shown (and the dialog's own extras).
  virtual void Fill() = 0;
  // The record controls into the record shown.
  virtual void Apply() = 0;

  CHardware* m_hardware;
  CCalibration* m_record = nullptr;  // the record shown

protected:
  void OnLoadFromEeprom();
  void OnSaveIntoEeprom();
  void OnLoadFromFile();
  void OnSaveIntoFile();
  void OnFirmwareTool();
  void OnAodTool();
  void OnMonoVideoTool();
  void OnColorVideoTool();
  void OnVideoMovement();
  // The rings tool for one ball, with the colour picture suppressed around it.
  void RunRingsToolFor(int ball);
  // The quick wavefront test on the record shown; after OK the controls of the ten detector
  // values (the table given) show what it proposed, while the record gets its values back.
  void RunQuickWF(const CalFieldControl* detectorFields, int count);
  // OK's last step: closes when the working record equals the saved one, else warns and stays.
  void CloseIfSaved();
  void OnCancel() override;

private:
  // "\Cal" under the main folder, created when missing.
  static CString CalibrationFolder();
};
