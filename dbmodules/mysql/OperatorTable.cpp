/*
 * Ties the operator record's GUID and two name fields to t_operator and passes the mapping and the
 * table definition to CRecordTable.
 */
#include "dbmodules/mysql/Tables.h"

namespace {
// Each column named here must also stand in the definition below.
const TableSpec kSpec = {"t_operator",
                         {KV_GUID(OperatorRecord, id, "operator_id"), KV_TEXT(OperatorRecord, lastName, "last_name"),
                          KV_TEXT(OperatorRecord, firstName, "first_name")}};
}

COperatorTable::COperatorTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_operator(operator_id varchar(40) NOT NULL,"
                    "last_name varchar(51) NOT NULL,first_name varchar(51) NOT NULL,PRIMARY KEY  (operator_id))"},
                   password)
{
}
