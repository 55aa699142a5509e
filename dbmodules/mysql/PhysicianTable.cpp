/*
 * Links the physician record's GUID and names to t_physician and supplies CRecordTable with the
 * table's definition.
 */
#include "dbmodules/mysql/Tables.h"

namespace {
// The key leads the list, so saving a known physician_id updates only the two names.
const TableSpec kSpec = {"t_physician",
                         {KV_GUID(PhysicianRecord, id, "physician_id"),
                          KV_TEXT(PhysicianRecord, lastName, "last_name"),
                          KV_TEXT(PhysicianRecord, firstName, "first_name")}};
}

CPhysicianTable::CPhysicianTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_physician(physician_id varchar(40) NOT NULL,"
                    "last_name varchar(51) NOT NULL,first_name varchar(51) NOT NULL,PRIMARY KEY  (physician_id))"},
                   password)
{
}
