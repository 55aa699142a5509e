/*
 * Implements the commands shared by the calibration dialogs, all working on the hardware's working
 * calibration. Apply moves the controls into the record and Fill moves the record back, so a
 * command that needs the typed values calls Apply first and one that may have changed the record
 * ends with Fill. The saved calibration is the reference: CloseIfSaved compares against it, and
 * Cancel returns to it.
 */
#include "device/ServiceCalibrationDlg.h"

#include "device/AODToolDlg.h"
#include "device/FirmwareToolDlg.h"
#include "device/Hardware.h"
#include "device/QuickWFDlg.h"
#include "device/RingsToolDlg.h"
#include "device/Video2ToolDlg.h"
#include "device/VideoMoveDlg.h"
#include "device/VideoToolDlg.h"
#include "foundation/GuidText.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "settings/NewSettings.h"
#include "settings/SystemConfig.h"

#include <memory>

namespace {
const wchar_t* const kCalFilter = L"Calibration files (*.cal)|*.cal||";

// Ties the hourglass to a scope, so the arrow comes back on every way out of the handler.
class CWaitCursor {
public:
  CWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
  ~CWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }
};
}  // namespace

CServiceCalibrationDlg::CServiceCalibrationDlg(const DialogTemplate& dialogTemplate, CWnd* parent)
    : CDialog(dialogTemplate, parent), m_hardware(&theHardware)
{
}

CString CServiceCalibrationDlg::CalibrationFolder()
{
  const CString folder = g_MainFolder + L"\\Cal";
  if (!FolderExists(folder)) CreateDirectory(folder);
  return folder;
}

// There is no Apply here: a successful reload is meant to replace what was typed, while a failed
// one leaves the controls alone.
void CServiceCalibrationDlg::OnLoadFromEeprom()
{
  CWaitCursor wait;
  if (m_hardware->ReloadConfigFromEeprom()) Fill();
}

void CServiceCalibrationDlg::OnSaveIntoEeprom()
{
  CWaitCursor wait;
  Apply();
  if (m_hardware->SaveChangedConfigToEeprom()) Fill();
}

void CServiceCalibrationDlg::OnLoadFromFile()
{
  const CString folder = CalibrationFolder();
  CFileDialog dialog(TRUE, L"cal", nullptr, OFN_HIDEREADONLY, kCalFilter, this);
  dialog.m_initialDir = folder;
  dialog.m_title = L"Load settings from a file";
  if (dialog.DoModal() != IDOK) return;
  if (m_hardware->LoadConfigFromFile(dialog.GetPathName())) Fill();
}

void CServiceCalibrationDlg::OnSaveIntoFile()
{
  const CString folder = CalibrationFolder();
  const CString proposed = folder + L"\\" + GuidString(m_hardware->m_calibration.id) + L".cal";
  CFileDialog dialog(FALSE, L"cal", proposed, OFN_OVERWRITEPROMPT, kCalFilter, this);
  dialog.m_initialDir = folder;
  dialog.m_title = L"Save settings into a file";
  if (dialog.DoModal() != IDOK) return;
  // Applied only after the file dialog is confirmed, so cancelling it leaves the record unchanged.
  Apply();
  m_hardware->SaveConfigToFile(dialog.GetPathName());
}

void CServiceCalibrationDlg::OnFirmwareTool()
{
  CFirmwareToolDlg dialog(m_hardware, this);
  dialog.DoModal();
}

void CServiceCalibrationDlg::OnAodTool()
{
  // The tool starts from the values typed in this dialog, not from those last applied.
  Apply();
  CAODToolDlg dialog(m_hardware, this);
  if (dialog.DoModal() == IDOK) Fill();
}

void CServiceCalibrationDlg::OnMonoVideoTool()
{
  Apply();
  CVideoToolDlg dialog(m_hardware, this);
  if (dialog.DoModal() == IDOK) Fill();
}

void CServiceCalibrationDlg::OnColorVideoTool()
{
  Apply();
  CVideo2ToolDlg dialog(m_hardware, this);
  if (dialog.DoModal() == IDOK) Fill();
}

void CServiceCalibrationDlg::OnVideoMovement()
{
  CVideoMoveDlg dialog(m_hardware, this);
  if (dialog.DoModal() == IDOK) Fill();
}

void CServiceCalibrationDlg::RunRingsToolFor(int ball)
{
  // Set before the tool opens and cleared after its modal loop returns, so the flag covers the
  // tool's whole run.
  g_NewSettings.serviceAcquisition = 1;
  Apply();
  if (RunRingsTool(ball, this) == IDOK) Fill();
  g_NewSettings.serviceAcquisition = 0;
}

// The detector values are remembered before Apply, so typed ones are rolled back too. The controls
// must be filled before PutInto restores the record, or the test's proposal would be lost.
// m_record must be set by then.
void CServiceCalibrationDlg::RunQuickWF(const CalFieldControl* detectorFields, int count)
{
  const DetectorValues remembered = DetectorValues::Of(*m_record);
  Apply();
  auto dialog = std::make_unique<CQuickWFDlg>(m_record, this);
  if (dialog->DoModal() == IDOK) FillCalibrationControls(this, *m_record, detectorFields, count);
  dialog.reset();
  remembered.PutInto(*m_record);
}

void CServiceCalibrationDlg::CloseIfSaved()
{
  if (!m_hardware->IsCalibrationChanged()) {
    CDialog::OnOK();
    return;
  }
  WarningBox(L"Calibration settings have been changed.\nYou need to save them into EEPROM first.");
}

// Drops every change to the working calibration since it last matched the saved one, including
// those made by the service tools.
void CServiceCalibrationDlg::OnCancel()
{
  m_hardware->m_calibration = m_hardware->m_savedCalibration;
  CDialog::OnCancel();
}
