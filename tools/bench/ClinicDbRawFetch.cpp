/*
 * Opens its own ODBC connection, runs one statement and pulls the result row by row, overwriting
 * the same two variables so that no row is kept. Handles nest as environment, connection,
 * statement and are released in reverse order.
 */
#include "tools/bench/ClinicDbRawFetch.h"

#include <sql.h>
#include <sqlext.h>

int FetchRawRows(const char* dataSource, const char* user, const char* password, const std::string& statement,
                 const std::string& kinds)
{
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;
  int rows = -1;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return -1;
  // ODBC requires the version to be declared before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    // The character set the module's connections use.
    const std::string connection =
        std::string("DSN=") + dataSource + ";UID=" + user + ";PWD=" + password + ";CHARSET=utf8mb4;";
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT))) {
      if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)) &&
          SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)statement.c_str(), SQL_NTS))) {
        char text[256];
        SQLINTEGER number = 0;
        SQLLEN indicator = 0;
        SQLRETURN rc = SQL_SUCCESS;
        // From here an empty result counts as 0; any earlier failure leaves -1.
        rows = 0;
        while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
          // ODBC columns count from 1: with kinds "tti", columns 1 and 2 are read as text, column
          // 3 as an integer.
          for (size_t c = 0; c < kinds.size(); ++c) {
            if (kinds[c] == 'i')
              SQLGetData(stmt, (SQLUSMALLINT)(c + 1), SQL_C_SLONG, &number, 0, &indicator);
            else
              SQLGetData(stmt, (SQLUSMALLINT)(c + 1), SQL_C_CHAR, text, sizeof text, &indicator);
          }
          ++rows;
        }
        // A fetch that ends in an error discards the partial count.
        if (rc != SQL_NO_DATA) rows = -1;
      }
      if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rows;
}
