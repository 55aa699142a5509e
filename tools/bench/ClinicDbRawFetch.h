// The reference of the clinic benchmark on the server: the rows of one selection fetched through
// ODBC with nothing done to them but reading each column, as the least any load of them costs.
// Apart from the platform layer, whose type names clash with the ODBC headers.
#pragma once

#include <string>

// Runs statement on the data source as user and reads every column of every row: a column whose
// kind is 'i' as an integer, any other as text. The rows read, -1 on failure.
int FetchRawRows(const char* dataSource, const char* user, const char* password, const std::string& statement,
                 const std::string& kinds);
