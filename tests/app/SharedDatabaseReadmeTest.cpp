// The README's steps for one database shared by a clinic's workstations, followed as written:
// its statements for the server, its odbc.ini (pointed at the tests' private server in place of
// the clinic's), MySQL chosen in the database settings and the first initialisation with the
// administrator password. A patient that a second workstation stores then shows in the list.
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"
#include "tests/database/OtherWorkstation.h"

#include <fstream>
#include <sstream>
#include <string>

namespace apptest {
namespace {

using korvane::test::MariaDbServer;

// The lines of the README's first fenced block of that language after the heading, without the
// block's indentation.
std::vector<std::string> ReadmeBlock(const std::string& readme, const std::string& heading, const std::string& language)
{
  std::vector<std::string> lines;
  size_t at = readme.find(heading);
  if (at == std::string::npos) return lines;
  at = readme.find("```" + language + "\n", at);
  if (at == std::string::npos) return lines;
  std::istringstream in(readme.substr(readme.find('\n', at) + 1));
  std::string line;
  while (std::getline(in, line)) {
    const size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    if (line.compare(text, 3, "```") == 0) break;
    lines.push_back(line.substr(text));
  }
  return lines;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

class SharedDatabaseReadmeTest : public AppTest {};

TEST_F(SharedDatabaseReadmeTest, TheStepsAsWrittenShareOnePatientListBetweenWorkstations)
{
  std::ifstream file(korvane::test::SourceDir() + "/README.md");
  std::stringstream whole;
  whole << file.rdbuf();
  const std::string readme = whole.str();
  const std::string heading = "### One database for all the workstations of a clinic";
  const std::vector<std::string> statements = ReadmeBlock(readme, heading, "sql");
  const std::vector<std::string> dataSource = ReadmeBlock(readme, heading, "ini");
  ASSERT_FALSE(statements.empty()) << "the README's statements for the server";
  ASSERT_FALSE(dataSource.empty()) << "the README's odbc.ini";

  // Steps 1 and 2: the private server stands for the clinic's; the statements as written, with
  // its administrator password.
  MariaDbServer& server = korvane::test::SharedMariaDbServer();
  ASSERT_TRUE(server.Start()) << server.Error();
  std::string sql;
  for (const std::string& s : statements) sql += Replaced(s, "the-administrator-password", MariaDbServer::kRootPassword) + "\n";
  ASSERT_TRUE(server.Sql(sql)) << sql;

  // Steps 3 and 4: the driver as the package registered it, the data source as written but for
  // the server's address and port.
  const std::string folder = korvane::test::MakeTempFolder("korvane-readme-odbc-");
  {
    std::ofstream ini(folder + "/odbc.ini");
    for (const std::string& line : dataSource) {
      if (line.rfind("Server", 0) == 0)
        ini << "Server = 127.0.0.1\n";
      else if (line.rfind("Port", 0) == 0)
        ini << "Port = " << server.Port() << "\n";
      else
        ini << line << "\n";
    }
  }
  // Back to the server's own data source afterwards, for the tests that follow in this process.
  struct Restore {
    std::string system = getenv("ODBCSYSINI") ? getenv("ODBCSYSINI") : "";
    std::string user = getenv("ODBCINI") ? getenv("ODBCINI") : "";
    ~Restore()
    {
      setenv("ODBCSYSINI", system.c_str(), 1);
      setenv("ODBCINI", user.c_str(), 1);
    }
  } restore;
  setenv("ODBCSYSINI", "/etc", 1);
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);

  // Step 5: Ctrl+D, MySQL, Reinit with the administrator password, OK.
  Start();
  ASSERT_NE(main, nullptr);
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) {
      ui::PressButton(&d, 7055);  // MySQL
      ui::PressButton(&d, 7073);  // Reinit
      ui::PressButton(&d, IDOK);
    });
    script.AnswerDialog([](CDialog& d) {
      ui::SetText(&d, 7070, CString(MariaDbServer::kRootPassword));
      ui::PressButton(&d, IDOK);
    });
    boxes.Answer(IDYES);
    ui::PressKey(main, 'D', false, true);
    ui::RunUntilIdle();
    EXPECT_EQ(script.DialogsSeen(), 2);
  }
  int type = -1;
  GetDatabaseType(type);
  ASSERT_EQ(type, 1);
  std::string tables;
  ASSERT_TRUE(server.LoginAndRun("Korvane", "BlueLamps", "SHOW TABLES FROM korvanedatabase", &tables))
      << "the account the initialisation made";
  EXPECT_NE(tables.find("t_patient"), std::string::npos) << tables;

  // A second workstation stores a patient; this one lists him.
  tables_test::OtherWorkstation other;
  ASSERT_TRUE(other.ConnectMySql());
  CPatient p;
  p.firstName = L"Vera";
  p.lastName = EncodeNonLatinName(L"Dru\u017ek\u00e1");
  p.birthYear = 1977;
  p.birthMonth = 7;
  p.birthDay = 7;
  CoCreateGuid(&p.id);
  other.Store(p);
  main->OnRefreshDatabase();
  CXPListCtrla& list = main->m_PatientList;
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(theDatabase.m_patients[(int)list.GetItemData(0)].id, p.id);
  EXPECT_EQ(list.GetItemText(0, 2), CString(L"Dru\u017ek\u00e1"));
  ui::RunUntilIdle();
  SavePicture(main, "shared_database_listed.png");
}

}  // namespace
}  // namespace apptest
