/*
 * Maps a patient group's GUID and name to t_patient_group and passes mapping and definition to
 * CRecordTable, key column first.
 */
#include "dbmodules/mysql/Tables.h"

namespace {
const TableSpec kSpec = {"t_patient_group",
                         {KV_GUID(GroupRecord, id, "group_id"), KV_TEXT(GroupRecord, name, "name")}};
}

CPatientGroupTable::CPatientGroupTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_patient_group(group_id varchar(40) NOT NULL,"
                    "name varchar(51) NOT NULL,PRIMARY KEY  (group_id))"},
                   password)
{
}
