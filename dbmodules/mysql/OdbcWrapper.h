// One ODBC connection with its statement, for one exported call: made, opened, used, closed and
// deleted. Every wait for the server is bounded by the module's time-out, whatever the data
// source's own settings say, so that a server that stops answering cannot hold the caller. The ODBC headers stay inside OdbcWrapper.cpp, whose Windows-style type names clash
// with the platform's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// Values of one statement, bound to its parameter markers in the order they were added.
class CParams {
public:
  void Ascii(const std::string& text);     // GUID texts
  void Ansi(const char* text, size_t max);  // a record field in the system code page
  void Int(int32_t value);
  void Double(double value);  // rounded to six digits after the decimal point
  // Sent in one piece while the statement executes, not as statement text.
  void Blob(const void* data, int size);

private:
  friend class COdbcWrapper;
  enum Kind { AsciiText, Utf8Text, Integer, Real, Binary };
  struct Value {
    Kind kind = AsciiText;
    std::string ascii;
    std::string utf8;
    size_t characters = 0;
    int32_t integer = 0;
    double real = 0;
    const void* data = nullptr;
    int size = 0;
    int64_t indicator = 0;  // SQLLEN
  };
  std::deque<Value> m_values;  // stable addresses while bound
};

class COdbcWrapper {
public:
  // The three texts are borrowed, not copied: they must outlive the object.
  COdbcWrapper(const char* dataSource, const char* user, const char* password);
  virtual ~COdbcWrapper();
  virtual bool CreateTable() { return false; }

  bool Open();
  bool Execute(const char* statement);
  int GetRowCount();
  void Close();
  bool IsConnected() const { return m_connected; }

  // A statement with parameter markers, executed directly with params bound: statement and
  // values go to the server together, and only a binary value of more than 16 kB follows when
  // the driver asks for it.
  bool Run(const char* statement, CParams& params);
  // Runs a selection; then Fetch steps through its rows and the readers take the columns of
  // the current row by position (1 = first).
  bool Select(const char* statement, CParams& params) { return Run(statement, params); }
  bool Fetch();
  // After Fetch gave false: true when the rows ended, false when the fetch failed (a server
  // that went away in the middle of the rows).
  bool RowsEnded() const;
  std::string ReadAscii(int column);
  // A text column cut to max - 1 characters, in the system code page.
  void ReadAnsi(int column, char* field, size_t max);
  int32_t ReadInt(int column);
  uint32_t ReadUInt(int column);
  double ReadDouble(int column);
  // At most size bytes of a binary column; false when it could not be read or held more.
  bool ReadBinary(int column, void* buffer, int size);

  // Manual commit for the statements that follow, until EndTransaction commits or rolls back
  // and restores automatic commit.
  bool BeginTransaction();
  bool EndTransaction(bool commit);
  // The SQLSTATE of the last failed statement ("23000" for a refused duplicate key).
  std::string LastState();

protected:
  const char* m_dataSource;
  const char* m_user;
  const char* m_password;
  void* m_env = nullptr;
  void* m_dbc = nullptr;
  void* m_stmt = nullptr;
  int16_t m_rc = 0;
  bool m_connected = false;
  int m_timeout = 0;  // seconds

private:
  bool Statement();
};
