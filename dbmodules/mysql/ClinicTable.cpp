/*
 * Describes the clinic table to the shared record table code: a list that ties each ClinicRecord
 * field to its column, and the statement that creates the table.
 */
#include "dbmodules/mysql/Tables.h"

namespace {
const TableSpec kSpec = {"t_clinic",
                         {KV_GUID(ClinicRecord, id, "clinic_id"), KV_TEXT(ClinicRecord, name, "clinic_name"),
                          KV_TEXT(ClinicRecord, address1, "address1"), KV_TEXT(ClinicRecord, address2, "address2"),
                          KV_TEXT(ClinicRecord, city, "city"), KV_TEXT(ClinicRecord, state, "state"),
                          KV_TEXT(ClinicRecord, zip, "zip"), KV_TEXT(ClinicRecord, country, "country")}};
}

// Column names here must match those in kSpec. The primary key allows one row per clinic GUID.
CClinicTable::CClinicTable(const char* password)
    : CRecordTable(kSpec,
                   {"CREATE TABLE  korvanedatabase.t_clinic(clinic_id varchar(40) NOT NULL,"
                    "clinic_name varchar(51) NOT NULL,address1 varchar(51) default '',"
                    "address2 varchar(51) default '',city varchar(51) default '',state varchar(51) default '',"
                    "zip varchar(21) default '',country varchar(51) default '',PRIMARY KEY  (clinic_id))"},
                   password)
{
}
