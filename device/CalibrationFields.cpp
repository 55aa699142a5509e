/*
 * Moves values between a calibration record and a dialog's controls, guided by a table that pairs
 * each control id with a kind and a byte offset. Filling walks the table and formats each field
 * for its control. Applying walks a table of the same form and writes the editable kinds back into
 * the record. Ten detector values can also be copied out of a record and put back as a set,
 * without any dialog.
 */
#include "device/CalibrationFields.h"

#include "device/ServiceToolText.h"
#include "foundation/GuidText.h"
#include "platform/base/CodePage.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cstring>

namespace {

// The record is packed, so its fields can sit at any address: copy them in and out.
template <class T>
T Get(const CCalibration& c, size_t offset)
{
  // T sets how many bytes are copied, so it must match the member's real type: a double read at
  // the offset of an int32_t would take in four bytes of the next field.
  T value;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(&c) + offset, sizeof value);
  return value;
}
template <class T>
void Put(CCalibration& c, size_t offset, const T& value)
{
  std::memcpy(reinterpret_cast<BYTE*>(&c) + offset, &value, sizeof value);
}
BYTE* Bytes(CCalibration& c, size_t offset) { return reinterpret_cast<BYTE*>(&c) + offset; }
const BYTE* Bytes(const CCalibration& c, size_t offset) { return reinterpret_cast<const BYTE*>(&c) + offset; }

void SetCheck(CWnd* dialog, int id, bool checked) { dialog->CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED); }
bool IsChecked(const CWnd* dialog, int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED; }

}  // namespace

void FillCalibrationControls(CWnd* dialog, const CCalibration& record, const CalFieldControl* fields, int count)
{
  CString text;
  for (int i = 0; i < count; ++i) {
    const CalFieldControl& f = fields[i];
    switch (f.kind) {
    case CalField::Guid: dialog->SetDlgItemText(f.id, GuidString(Get<GUID>(record, f.offset))); break;
    case CalField::Serial: {
      // One byte longer than the field and zeroed, so a serial number that fills its field without
      // a terminator still ends before it is converted.
      char serial[sizeof record.serialNumber + 1] = {};
      std::memcpy(serial, Bytes(record, f.offset), sizeof record.serialNumber);
      dialog->SetDlgItemText(f.id, CString(AnsiToWide(serial).c_str()));
      break;
    }
    case CalField::Date: {
      const SYSTEMTIME t = Get<SYSTEMTIME>(record, f.offset);
      text.Format(L"%04i-%02i-%02i", t.wYear, t.wMonth, t.wDay);
      dialog->SetDlgItemText(f.id, text);
      break;
    }
    case CalField::Time: {
      const SYSTEMTIME t = Get<SYSTEMTIME>(record, f.offset);
      text.Format(L"%02i:%02i", t.wHour, t.wMinute);
      dialog->SetDlgItemText(f.id, text);
      break;
    }
    case CalField::Int:
    case CalField::ShownInt: ShowIntInBox(dialog, f.id, Get<int32_t>(record, f.offset)); break;
    case CalField::Fixed0: ShowDoubleInBox(dialog, f.id, L"%.0f", Get<double>(record, f.offset)); break;
    case CalField::Fixed3: ShowDoubleInBox(dialog, f.id, L"%.3f", Get<double>(record, f.offset)); break;
    case CalField::Check: SetCheck(dialog, f.id, Get<int32_t>(record, f.offset) != 0); break;
    // Differs from Check for values other than 0 and 1: a stored 2 shows as checked there and as
    // unchecked here.
    case CalField::CheckOne: SetCheck(dialog, f.id, Get<int32_t>(record, f.offset) == 1); break;
    case CalField::Flip: SetCheck(dialog, f.id, Get<int32_t>(record, f.offset) == 0); break;
    case CalField::RadioPair: {
      const bool first = Get<int32_t>(record, f.offset) == 0;
      SetCheck(dialog, f.id, first);
      // The second radio is found by adding 1 to the id, so the two ids must be consecutive.
      SetCheck(dialog, f.id + 1, !first);
      break;
    }
    }
  }
}

void ApplyCalibrationControls(const CWnd* dialog, CCalibration& record, const CalFieldControl* fields, int count)
{
  for (int i = 0; i < count; ++i) {
    const CalFieldControl& f = fields[i];
    switch (f.kind) {
    case CalField::Guid:
    case CalField::Date:
    case CalField::Time:
    // Shown only: whatever their controls hold, the record keeps these fields.
    case CalField::ShownInt: break;
    case CalField::Serial: {
      CString text;
      dialog->GetDlgItemText(f.id, text);
      const CStringA ansi = text.Left(27).ToAnsi();
      // Zeroed first, so a shorter serial number also wipes the tail of the old one. The copy is
      // bounded again in bytes, as ANSI text can have more bytes than characters, and the last
      // byte stays 0.
      char serial[sizeof record.serialNumber] = {};
      std::memcpy(serial, ansi.GetString(), std::min<size_t>((size_t)ansi.GetLength(), sizeof serial - 1));
      std::memcpy(Bytes(record, f.offset), serial, sizeof serial);
      break;
    }
    case CalField::Int: Put<int32_t>(record, f.offset, ReadDecimalBox(dialog, f.id)); break;
    case CalField::Fixed0:
    case CalField::Fixed3: Put<double>(record, f.offset, ReadDoubleBox(dialog, f.id)); break;
    case CalField::Check:
    case CalField::CheckOne: Put<int32_t>(record, f.offset, IsChecked(dialog, f.id) ? 1 : 0); break;
    case CalField::Flip: Put<int32_t>(record, f.offset, IsChecked(dialog, f.id) ? 0 : 1); break;
    // Only the first radio is read. A stored 5 shows the second radio and comes back as 1.
    case CalField::RadioPair: Put<int32_t>(record, f.offset, IsChecked(dialog, f.id) ? 0 : 1); break;
    }
  }
}

DetectorValues DetectorValues::Of(const CCalibration& c)
{
  // The values follow the declaration order of the struct. Swapping two of the same type would
  // still compile and exchange them silently.
  return {c.zernikeC3, c.zernikeC4, c.zernikeC5,        c.ladExposureTime, c.ladSwapXY,
          c.ladXOrder, c.ladXFocalDistance, c.ladYOrder, c.ladYFocalDistance, c.optometerEnabled};
}

void DetectorValues::PutInto(CCalibration& c) const
{
  c.zernikeC3 = c3;
  c.zernikeC4 = c4;
  c.zernikeC5 = c5;
  c.ladExposureTime = exposure;
  c.ladSwapXY = swapXY;
  c.ladXOrder = xOrder;
  c.ladXFocalDistance = xFocal;
  c.ladYOrder = yOrder;
  c.ladYFocalDistance = yFocal;
  c.optometerEnabled = optometerEnabled;
}
