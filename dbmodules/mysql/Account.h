// The module's data source and account. The account password is a setting of the installation
// (system ini key "MySql Account Password"); it is never written to a log or shown.
#pragma once

#include <string>

extern const char kDataSourceName[];  // "MySql"
extern const char kAccountUser[];     // "Korvane"
extern const char kDefaultAccountPassword[];

std::string ReadAccountPassword();
