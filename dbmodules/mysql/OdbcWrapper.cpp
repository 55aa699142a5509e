#include "dbmodules/mysql/OdbcWrapper.h"

#include "dbmodules/mysql/Account.h"
#include "platform/base/CodePage.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

static_assert(std::is_same_v<SQLLEN, int64_t>, "indicators are kept as int64_t");

namespace {

// The driver of the server reports success with information for calls that did all their work
// (a changed connection character set, a text cut to its field width on purpose); counting
// that as failure would lose every such call.
bool Succeeded(SQLRETURN rc) { return SQL_SUCCEEDED(rc); }

// Binary values up to this size go in the statement's own packet; larger ones follow it as long
// data. The server checks a value that came in the statement as text of the connection's
// character set, character by character: half its work on an exam of 500 kB, while data that
// follow are taken as bytes. Small values (a calibration) spare the extra wait for the
// preparation that following data need.
constexpr int kBinaryInStatement = 16384;

// A connection-string value in braces, closing braces doubled, so that no password can end the
// value or add a key.
std::string Braced(const char* text)
{
  std::string out = "{";
  for (const char* c = text ? text : ""; *c; ++c) {
    out += *c;
    if (*c == '}') out += '}';
  }
  return out + "}";
}

// Text travels as UTF-8 of a connection that says so, converted to and from the code page here.
// The driver's own wide-text conversion takes the characters U+00D8 to U+00DA (Ø, Ù, Ú) for the
// first half of a surrogate pair and garbles them with the character after: a stored name lost
// letters and some were refused outright.
constexpr int kUtf8BytesPerCharacter = 4;

// A NULL column or a failed read gives 0, as an unset field of the record reads.
template <typename T>
T ReadScalar(void* stmt, int16_t& rc, int column, SQLSMALLINT type)
{
  T value = 0;
  SQLLEN indicator = 0;
  if (!stmt) return 0;
  rc = SQLGetData(stmt, (SQLUSMALLINT)column, type, &value, 0, &indicator);
  return Succeeded(rc) && indicator != SQL_NULL_DATA ? value : 0;
}

}  // namespace

// ---- parameters ----

void CParams::Ascii(const std::string& text)
{
  Value v;
  v.kind = AsciiText;
  v.ascii = text;
  v.indicator = SQL_NTS;
  m_values.push_back(std::move(v));
}

void CParams::Ansi(const char* text, size_t max)
{
  Value v;
  v.kind = Utf8Text;
  size_t length = text ? strnlen(text, max) : 0;
  v.utf8 = WideToUtf8(AnsiToWide(std::string_view(text ? text : "", length)));
  v.characters = length;
  v.indicator = (int64_t)v.utf8.size();
  m_values.push_back(std::move(v));
}

void CParams::Int(int32_t value)
{
  Value v;
  v.kind = Integer;
  v.integer = value;
  m_values.push_back(std::move(v));
}

void CParams::Double(double value)
{
  Value v;
  v.kind = Real;
  v.real = std::round(value * 1e6) / 1e6;
  m_values.push_back(std::move(v));
}

void CParams::Blob(const void* data, int size)
{
  Value v;
  v.kind = Binary;
  v.data = data;
  v.size = size;
  v.indicator = SQL_LEN_DATA_AT_EXEC(size);
  m_values.push_back(std::move(v));
}

// ---- connection ----

COdbcWrapper::COdbcWrapper(const char* dataSource, const char* user, const char* password)
    : m_dataSource(dataSource), m_user(user), m_password(password), m_timeout(ReadTimeoutSeconds())
{
  // The driver manager caches the ODBC ini files in its globals and never frees them. This
  // module is unloaded and loaded again each time the database is closed and opened, so the
  // manager it pulled in stays loaded for the life of the process: one cache, reused, instead
  // of one lost per load.
  static void* const driverManager = dlopen("libodbc.so.2", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  (void)driverManager;
  m_rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
  if (!Succeeded(m_rc)) {
    m_env = nullptr;
    return;
  }
  m_rc = SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  if (!Succeeded(m_rc)) return;
  m_rc = SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
  if (!Succeeded(m_rc)) m_dbc = nullptr;
}

COdbcWrapper::~COdbcWrapper()
{
  Close();
  if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
  if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

bool COdbcWrapper::Open()
{
  if (m_connected) return true;
  if (!m_dbc) return false;
  const SQLPOINTER seconds = (SQLPOINTER)(SQLULEN)m_timeout;
  SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT, seconds, 0);
  SQLSetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_TIMEOUT, seconds, 0);
  // The driver of the server takes its socket time-outs from the data source and ignores the
  // two attributes; keys of the connection string outweigh the data source's, so the same
  // bound is given there as well. Other drivers ignore keys they do not know. The character set
  // is the connection's whatever the data source says: the texts are sent and read in UTF-8.
  const std::string t = std::to_string(m_timeout);
  std::string connection = "DSN=" + Braced(m_dataSource) + ";UID=" + Braced(m_user) + ";PWD=" + Braced(m_password) +
                           ";CHARSET=utf8mb4;CONN_TIMEOUT=" + t + ";READ_TIMEOUT=" + t + ";WRITE_TIMEOUT=" + t + ";";
  SQLCHAR completed[1024];
  SQLSMALLINT length = 0;
  m_rc = SQLDriverConnect(m_dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, completed, sizeof completed,
                          &length, SQL_DRIVER_NOPROMPT);
  std::fill(connection.begin(), connection.end(), '\0');
  std::memset(completed, 0, sizeof completed);
  m_connected = Succeeded(m_rc);
  return m_connected;
}

void COdbcWrapper::Close()
{
  if (!m_connected) return;
  if (m_stmt) {
    SQLCancel(m_stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    m_stmt = nullptr;
  }
  // An unfinished transaction (a call that failed half way) is rolled back, never left open.
  SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
  if (Succeeded(SQLGetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)) &&
      autocommit == SQL_AUTOCOMMIT_OFF)
    EndTransaction(false);
  SQLDisconnect(m_dbc);
  m_connected = false;
}

bool COdbcWrapper::Statement()
{
  if (!m_connected) return false;
  if (!m_stmt) {
    m_rc = SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
    if (!Succeeded(m_rc)) {
      m_stmt = nullptr;
      return false;
    }
    SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)(SQLULEN)m_timeout, 0);
    return true;
  }
  SQLFreeStmt(m_stmt, SQL_CLOSE);
  SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
  SQLFreeStmt(m_stmt, SQL_UNBIND);
  return true;
}

bool COdbcWrapper::Execute(const char* statement)
{
  if (!Statement()) return false;
  m_rc = SQLExecDirect(m_stmt, (SQLCHAR*)statement, SQL_NTS);
  return Succeeded(m_rc) || m_rc == SQL_NO_DATA;
}

int COdbcWrapper::GetRowCount()
{
  if (!m_stmt) return -1;
  SQLLEN rows = -1;
  m_rc = SQLRowCount(m_stmt, &rows);
  if (!Succeeded(m_rc) || rows < 0 || rows > 0x7FFFFFFF) return -1;
  return (int)rows;
}

bool COdbcWrapper::Run(const char* statement, CParams& params)
{
  if (!Statement()) return false;
  // The values are bound before the statement is executed directly: the driver of the server
  // then sends statement and values together, one wait for the server instead of a preparation
  // and an execution.
  SQLUSMALLINT n = 0;
  for (CParams::Value& v : params.m_values) {
    ++n;
    SQLLEN* indicator = &v.indicator;
    switch (v.kind) {
    case CParams::AsciiText:
      m_rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, (SQLPOINTER)v.ascii.c_str(),
                              (SQLLEN)v.ascii.size() + 1, indicator);
      break;
    case CParams::Utf8Text:
      m_rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::max<SQLULEN>(v.characters, 1), 0,
                              (SQLPOINTER)v.utf8.c_str(), (SQLLEN)v.utf8.size() + 1, indicator);
      break;
    case CParams::Integer:
      m_rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v.integer, 0, nullptr);
      break;
    case CParams::Real:
      m_rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &v.real, 0, nullptr);
      break;
    case CParams::Binary:
      if (v.size <= kBinaryInStatement) {
        v.indicator = v.size;
        m_rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                (SQLULEN)std::max(v.size, 1), 0, (SQLPOINTER)(v.data ? v.data : ""), v.size, indicator);
        break;
      }
      // Larger data follow the statement when the driver asks for them; the value's own
      // address is the token the driver hands back then.
      m_rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                              (SQLULEN)std::max(v.size, 1), 0, (SQLPOINTER)&v, 0, indicator);
      break;
    }
    if (!Succeeded(m_rc)) return false;
  }
  m_rc = SQLExecDirect(m_stmt, (SQLCHAR*)statement, SQL_NTS);
  while (m_rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    m_rc = SQLParamData(m_stmt, &token);
    if (m_rc != SQL_NEED_DATA) break;
    const CParams::Value* v = static_cast<const CParams::Value*>(token);
    SQLRETURN put = SQLPutData(m_stmt, (SQLPOINTER)v->data, v->size);
    if (!Succeeded(put)) {
      m_rc = put;
      SQLCancel(m_stmt);
      return false;
    }
  }
  return Succeeded(m_rc) || m_rc == SQL_NO_DATA;
}

bool COdbcWrapper::Fetch()
{
  if (!m_stmt) return false;
  m_rc = SQLFetch(m_stmt);
  return Succeeded(m_rc);
}

bool COdbcWrapper::RowsEnded() const { return m_stmt && m_rc == SQL_NO_DATA; }

std::string COdbcWrapper::ReadAscii(int column)
{
  char buffer[41] = {};
  SQLLEN indicator = 0;
  if (!m_stmt) return std::string();
  m_rc = SQLGetData(m_stmt, (SQLUSMALLINT)column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
  if (!Succeeded(m_rc) || indicator == SQL_NULL_DATA) return std::string();
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

void COdbcWrapper::ReadAnsi(int column, char* field, size_t max)
{
  std::memset(field, 0, max);
  if (!m_stmt || max == 0) return;
  std::string buffer(max * kUtf8BytesPerCharacter + 1, '\0');
  SQLLEN indicator = 0;
  m_rc = SQLGetData(m_stmt, (SQLUSMALLINT)column, SQL_C_CHAR, buffer.data(), (SQLLEN)buffer.size(), &indicator);
  if (!Succeeded(m_rc) || indicator == SQL_NULL_DATA) return;
  std::wstring wide = Utf8ToWide(std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
  if (wide.size() > max - 1) wide.resize(max - 1);
  std::string ansi = WideToAnsi(wide);
  std::memcpy(field, ansi.data(), std::min(ansi.size(), max - 1));
}

int32_t COdbcWrapper::ReadInt(int column) { return ReadScalar<SQLINTEGER>(m_stmt, m_rc, column, SQL_C_SLONG); }

uint32_t COdbcWrapper::ReadUInt(int column) { return ReadScalar<SQLUINTEGER>(m_stmt, m_rc, column, SQL_C_ULONG); }

double COdbcWrapper::ReadDouble(int column) { return ReadScalar<SQLDOUBLE>(m_stmt, m_rc, column, SQL_C_DOUBLE); }

bool COdbcWrapper::ReadBinary(int column, void* buffer, int size)
{
  if (!m_stmt) return false;
  if (size <= 0) return true;
  SQLLEN indicator = 0;
  m_rc = SQLGetData(m_stmt, (SQLUSMALLINT)column, SQL_C_BINARY, buffer, size, &indicator);
  // Here success with information means the data did not fit: the caller's buffer holds only
  // part of them, which is no success.
  return m_rc == SQL_SUCCESS || m_rc == SQL_NO_DATA;
}

bool COdbcWrapper::BeginTransaction()
{
  if (!m_connected) return false;
  m_rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
  return Succeeded(m_rc);
}

bool COdbcWrapper::EndTransaction(bool commit)
{
  if (!m_connected) return false;
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
  SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0);
  m_rc = rc;
  return Succeeded(rc);
}

std::string COdbcWrapper::LastState()
{
  if (!m_stmt) return std::string();
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[8];
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &native, message, sizeof message, &length);
  return Succeeded(rc) ? std::string((const char*)state) : std::string();
}
