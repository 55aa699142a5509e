// Another workstation of the clinic on the database the test has open: what it stores or
// deletes goes straight to the database, unseen by the database object's tables.
#pragma once

#include "database/Database.h"
#include "database/ModuleContract.h"
#include "database/RecordConversion.h"
#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Library.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tables_test {

// The other workstation's connection: its saves and deletes go straight to the database.
class OtherWorkstation {
public:
  ~OtherWorkstation()
  {
    if (m_disconnect) m_disconnect();
    if (m_module) FreeLibrary(m_module);
  }
  // The embedded database's folder, through a module of its own.
  bool ConnectEmbedded(const char* folder)
  {
    // A copy under another name: loaded beside the program's module, not as the same one.
    const std::string copy = korvane::test::MakeTempFolder("korvane-other-workstation-") + "/libqormsjet62.so";
    std::error_code error;
    std::filesystem::copy_file(GetProgramFolder() + "/libqormsjet62.so", copy, error);
    if (error) return false;
    m_module = LoadLibrary(CString(Utf8ToWide(copy).c_str()));
    if (!m_module) return false;
    auto connect = reinterpret_cast<PFN_Connect>(GetProcAddress(m_module, "Connect"));
    m_save = reinterpret_cast<PFN_SavePatient>(GetProcAddress(m_module, "SavePatient"));
    m_delete = reinterpret_cast<PFN_DeletePatient>(GetProcAddress(m_module, "DeletePatient"));
    m_disconnect = reinterpret_cast<PFN_Disconnect>(GetProcAddress(m_module, "Disconnect"));
    return connect && m_save && m_delete && m_disconnect && connect(folder, "", "", 0) == 1;
  }
  // The MySQL module opens its own connection at every call.
  bool ConnectMySql()
  {
    m_save = theDatabase.m_SavePatient;
    m_delete = theDatabase.m_DeletePatient;
    return m_save && m_delete;
  }
  void Store(const CPatient& p)
  {
    PatientRecord record;
    PatientToRecord(p, record);
    ASSERT_EQ(m_save(&record), 1);
  }
  void Delete(const GUID& id) { ASSERT_EQ(m_delete(&id), 1); }

private:
  HMODULE m_module = nullptr;
  PFN_SavePatient m_save = nullptr;
  PFN_DeletePatient m_delete = nullptr;
  PFN_Disconnect m_disconnect = nullptr;
};

}  // namespace tables_test
