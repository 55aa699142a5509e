// The module's data source and account. The account password is a setting of the installation
// (system ini key "MySql Account Password"); it is never written to a log or shown. The time-out
// of every connection is a setting too.
#pragma once

#include <string>

extern const char kDataSourceName[];  // "MySql"
extern const char kAccountUser[];     // "Korvane"
extern const char kDefaultAccountPassword[];

std::string ReadAccountPassword();

// The bound, in seconds, of the login and of each wait for the server within a call (system ini
// key "MySql Timeout"; kDefaultTimeoutSeconds when absent or out of range).
inline constexpr int kDefaultTimeoutSeconds = 5;
int ReadTimeoutSeconds();
