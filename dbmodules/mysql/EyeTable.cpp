/*
 * Describes how an eye record maps to the columns of t_eye and gives that description, with the
 * statement that creates the table, to CRecordTable.
 */
#include "dbmodules/mysql/Tables.h"

namespace {
// The key must stay first, because SaveRow leaves field 0 out of its update list and rewrites the
// others.
const TableSpec kSpec = {
  "t_eye",
  {KV_GUID(EyeRecord, id, "eye_id"), KV_GUID(EyeRecord, patientId, "patient_id"), KV_INT(EyeRecord, eye, "eye"),
   KV_DOUBLE(EyeRecord, manifestVertex, "manifest_vertex"), KV_DOUBLE(EyeRecord, manifestSphere, "manifest_sphere"),
   KV_DOUBLE(EyeRecord, manifestCylinder, "manifest_cylinder"), KV_INT(EyeRecord, manifestAxis, "manifest_axis"),
   KV_DOUBLE(EyeRecord, k1, "k1"), KV_DOUBLE(EyeRecord, k2, "k2"), KV_INT(EyeRecord, k2Axis, "k2_axis")}};
}

CEyeTable::CEyeTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_eye(eye_id varchar(40) NOT NULL,patient_id varchar(40) NOT NULL,"
                    "eye int(10) NOT NULL,manifest_vertex double default 0,manifest_sphere double default 0,"
                    "manifest_cylinder double default 0,manifest_axis int(10) default 0,k1 double default 0,"
                    "k2 double default 0,k2_axis int(10) default 0,PRIMARY KEY  (eye_id))"},
                   password)
{
}
