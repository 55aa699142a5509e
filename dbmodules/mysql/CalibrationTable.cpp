#include "dbmodules/mysql/Tables.h"

namespace {
const TableSpec kSpec = {"t_calibration", {FieldSpec{"calibration_id", FieldKind::Guid, 0, 16}}};
}

CCalibrationTable::CCalibrationTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_calibration(calibration_id varchar(40) NOT NULL,"
                    "calibration_data_size int(10) default 0,calibration_data mediumblob NULL,"
                    "PRIMARY KEY  (calibration_id))"},
                   password)
{
}

int CCalibrationTable::GetCalibrationSize(const GUID& calibration)
{
  return DataSize(*this, "t_calibration", "calibration_data_size", "calibration_id", calibration);
}

int CCalibrationTable::LoadCalibration(const GUID& calibration, void* buffer, int size)
{
  return LoadData(*this, "t_calibration", "calibration_data", "calibration_id", calibration, buffer, size);
}

int CCalibrationTable::SaveCalibration(const GUID& calibration, const void* data, int size)
{
  if (size < 0 || size > kLargestData || (!data && size > 0) || !Open()) return 0;
  CParams key;
  key.Ascii(GuidText(calibration));
  // Stored once per GUID: every exam save passes the calibration in force again, and the usual
  // answer is one look-up, without a transaction or the data.
  bool present = Select("SELECT calibration_id FROM korvanedatabase.t_calibration WHERE calibration_id = ?", key) &&
                 Fetch();
  if (present) {
    Close();
    return 1;
  }
  // One insert, committed by itself as a whole.
  CParams params;
  params.Ascii(GuidText(calibration));
  params.Int(size);
  params.Blob(data, size);
  const bool ok =
      Run("INSERT INTO korvanedatabase.t_calibration (calibration_id,calibration_data_size,calibration_data) "
          "VALUES (?,?,?)",
          params);
  if (!ok) present = LastState() == "23000";  // another computer stored it meanwhile
  Close();
  return ok || present ? 1 : 0;
}
