// Export Patients and Import Patients in the running program through the platform's own folder
// and file dialogs, answered as the operator answers them.
#include "tests/app/AppFixture.h"

#include "platform/base/File.h"
#include "settings/SystemConfig.h"

namespace apptest {
namespace {

// Takes one patient through a round trip: export writes an archive, the patient is deleted, and
// import brings it back from that archive. Each file dialog callback is registered before the
// button press that opens the dialog, and copies what it saw into locals that are checked after
// the press.
class FileDialogRoadTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it is checked here
    // before the program is started.
    ASSERT_FALSE(HasFatalFailure());
    Start();
    ASSERT_NE(main, nullptr);
    ui::ShowFileDialogsOffscreen(true);
  }
  void TearDown() override
  {
    ui::ShowFileDialogsOffscreen(false);
    AppTest::TearDown();
  }
  void PressButton(int id)
  {
    CBtn* button = main->Button(id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsWindowVisible()) << id;
    CRect r;
    button->GetClientRect(&r);
    ui::Click(button, r.CenterPoint());
    ui::RunUntilIdle();
  }
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }
};

TEST_F(FileDialogRoadTest, ExportAndImportPatientsOpenAtTheExportFolderAndTakeWhatIsChosenThere)
{
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Halden\\Export"));
  const CPatient p = StorePatient();
  // The patient was stored directly in the database, so the list is refreshed before its row 0 is
  // selected for export.
  main->OnRefreshDatabase();
  main->m_PatientList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

  ui::OpenFileDialog exportSeen, importSeen;
  bool exported = false, imported = false;
  ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
    exportSeen = view;
    // No name is passed here, unlike in the import below, so the name the dialog proposes is
    // taken.
    exported = ui::AcceptFileDialog();
  });
  PressButton(1005);
  EXPECT_TRUE(exported);
  EXPECT_EQ(exportSeen.folder, MapPath(L"C:\\Halden\\Export"));
  EXPECT_EQ(exportSeen.name.Find(L"C:\\"), -1) << WideToUtf8(exportSeen.name.str());
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Successully exported 1 patient."});
  const std::vector<CString> archives = ListFolder(L"C:\\Halden\\Export", L"*.zip");
  // Fatal, because archives[0] is read below.
  ASSERT_EQ(archives.size(), 1u);

  // With the patient deleted, the one row expected at the end must come from the import.
  ASSERT_EQ(theDatabase.m_DeletePatient(&p.id), 1);
  // Drops the export's message, so that the last BoxTexts comparison sees only the import's.
  boxes.Clear();
  // The dialog lists archives first once an archive was imported before.
  WriteIniString(g_SystemIniSection, L"Import Format", L"zip", g_SystemIniPath);
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });  // from files
    ui::WhenFileDialogOpens([&](const ui::OpenFileDialog& view) {
      importSeen = view;
      imported = ui::AcceptFileDialog(archives[0]);
    });
    PressButton(1004);
  }
  EXPECT_TRUE(imported);
  EXPECT_EQ(importSeen.title, CString(L"Import patients"));
  EXPECT_EQ(importSeen.folder, MapPath(L"C:\\Halden\\Export"));
  EXPECT_EQ(importSeen.name, CString());
  EXPECT_EQ(BoxTexts(), std::vector<CString>{L"Successully imported 1 patient."});
  theDatabase.LoadPatients();
  EXPECT_EQ(theDatabase.m_patients.rows, 1);
}

}  // namespace
}  // namespace apptest
