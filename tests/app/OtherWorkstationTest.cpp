// A second workstation of the clinic on the same database: the patients it stores or deletes
// while this program shows its list are met by the commands that look the patient up. Imports and
// Edit Patient match against the patients as stored now, and Open, Edit Patient and the new-exam
// commands on a patient deleted meanwhile say so and show the list made anew. On the embedded
// database the other workstation is a second copy of the database module with its own connection
// to the files; on MySQL every call of the module opens a connection of its own.
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "database/PatientsMergeDlg.h"
#include "database/RecordConversion.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "tests/app/PatientRows.h"
#include "tests/app/WorklistQueryScript.h"
#include "tests/database/OtherWorkstation.h"
#include "tests/common/WorklistServer.h"

#include <memory>

namespace apptest {
namespace {

enum Database { kEmbedded, kMySql };

class OtherWorkstationTest : public AppTest, public testing::WithParamInterface<int> {
protected:
  static void SetUpTestSuite()
  {
    s_server = new korvane::test::WorklistServer("KORVANE_MWL");
    const bool ok = s_server->AddStep({"Dvorak^Jan", "D01", "19600202", "M", "KORVANE620", "20260310", "OPM"}) &&
                    s_server->Start();
    if (!ok) s_error = s_server->Error();
  }
  static void TearDownTestSuite()
  {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override
  {
    AppTest::SetUp();
    if (GetParam() == kMySql) {
      ASSERT_NO_FATAL_FAILURE(UseMySqlDatabase());
    }
    Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(GetParam() == kMySql ? other.ConnectMySql() : other.ConnectEmbedded("C:\\Halden\\Data\\MSJet"));
  }
  static CPatient Patient(const wchar_t* first, const wchar_t* last, int year, int month, int day, int sex)
  {
    CPatient p;
    p.firstName = EncodeNonLatinName(first);
    p.lastName = EncodeNonLatinName(last);
    p.birthYear = year;
    p.birthMonth = month;
    p.birthDay = day;
    p.sex = sex;
    p.registrationYear = 2026;
    p.registrationMonth = 3;
    p.registrationDay = 10;
    CoCreateGuid(&p.id);
    return p;
  }
  // Ours: through this program's database object, then listed.
  CPatient Register(const wchar_t* first, const wchar_t* last, int year = 1970)
  {
    CPatient p = Patient(first, last, year, 1, 1, 1);
    EXPECT_EQ(theDatabase.SavePatient(p), 1);
    return p;
  }
  std::vector<MessageBoxRequest> TakeBoxes()
  {
    std::vector<MessageBoxRequest> b = boxes.Boxes();
    boxes.Clear();
    return b;
  }
  std::vector<CString> BoxTexts()
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : TakeBoxes()) out.push_back(b.text);
    return out;
  }
  // The stored patients of that name, read afresh.
  int StoredNamed(const CString& first, const CString& last)
  {
    theDatabase.LoadPatients();
    int n = 0;
    for (int i = 0; i < theDatabase.m_patients.rows; ++i)
      n += DecodeNonLatinName(theDatabase.m_patients[i].firstName) == first &&
           DecodeNonLatinName(theDatabase.m_patients[i].lastName) == last;
    return n;
  }
  // The listed patients, in GUID order.
  std::vector<GUID> Listed()
  {
    std::vector<GUID> ids;
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r) ids.push_back(theDatabase.m_patients[(int)list.GetItemData(r)].id);
    return Sorted(ids);
  }
  static std::vector<GUID> Sorted(std::vector<GUID> ids)
  {
    std::sort(ids.begin(), ids.end(), [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) < 0; });
    return ids;
  }
  // The patients the module holds, through a load of their own (the list's table stays).
  static std::vector<GUID> StoredNow()
  {
    std::vector<PatientRecord> records((size_t)std::max(0, theDatabase.m_GetPatientsCount()));
    if (!records.empty() && !theDatabase.m_LoadPatients(records.data())) records.clear();
    std::vector<GUID> ids;
    for (const PatientRecord& r : records) ids.push_back(r.id);
    return Sorted(ids);
  }
  // Only p marked in the list, as a click on his row leaves it.
  void Mark(const GUID& id) { ASSERT_TRUE(MarkOnlyPatient(*main, id)); }
  // Only these patients selected, the first one marked.
  void Select(const std::vector<GUID>& ids)
  {
    CXPListCtrla& list = main->m_PatientList;
    int found = 0;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      const GUID id = theDatabase.m_patients[(int)list.GetItemData(r)].id;
      const bool mine = std::find(ids.begin(), ids.end(), id) != ids.end();
      list.SetItemState(r, mine ? (UINT)LVIS_SELECTED : 0u, LVIS_SELECTED | LVIS_FOCUSED);
      if (id == ids.front()) list.SetSelectionMark(r);
      found += mine;
    }
    ASSERT_EQ(found, (int)ids.size());
  }
  // The patient as the module holds him now, or null.
  static std::unique_ptr<CPatient> StoredPatient(const GUID& id)
  {
    auto p = std::make_unique<CPatient>();
    if (theDatabase.ReadStoredPatient(id, p.get()) != 1) p.reset();
    return p;
  }

  tables_test::OtherWorkstation other;
  static korvane::test::WorklistServer* s_server;
  static std::string s_error;
};
korvane::test::WorklistServer* OtherWorkstationTest::s_server = nullptr;
std::string OtherWorkstationTest::s_error;

// Reception entered the scheduled patient after this program loaded its list: the worklist import
// finds him rather than entering him a second time.
TEST_P(OtherWorkstationTest, WorklistImportFindsThePatientReceptionStoredMeanwhile)
{
  ASSERT_TRUE(s_error.empty()) << s_error;
  main->OnRefreshDatabase();
  CPatient reception = Patient(L"Jan", L"Dvorak", 1960, 2, 2, 1);
  reception.customId = L"R-7";
  other.Store(reception);
  TakeBoxes();
  ui::UiScript script;
  ScriptWorklistQuery(script, *s_server);
  RunMainWndCommandHook(*main, 1004);
  ui::RunUntilIdle();
  EXPECT_EQ(BoxTexts(), (std::vector<CString>{L"Received 1 record(s).",
                                               L" Patient 'Jan Dvorak' is already in the current Korvane patient database."}));
  EXPECT_EQ(Listed(), Sorted({reception.id}));
  EXPECT_EQ(StoredNamed(L"Jan", L"Dvorak"), 1);
}

// Each DICOM file is matched against the patients as stored when its turn comes: one stored
// elsewhere while the file before it was being reported keeps his note and gets the import's.
TEST_P(OtherWorkstationTest, DicomImportMatchesEachFileAgainstThePatientsStoredNow)
{
  const CPatient ada = Register(L"Ada", L"Archer");
  CPatient jan = Patient(L"Jan", L"Dvo\u0159\u00e1k", 1960, 2, 2, 1);
  main->OnRefreshDatabase();
  const CString folder = L"C:\\Halden\\Export";
  CreateDirectoryTree(folder);
  auto write = [&](const CPatient& p, const wchar_t* name) {
    DicomPatientRecord record;
    record.SetPatient(p);
    record.StudyDescription = L"Cataract";
    const CString path = folder + L"\\" + name;
    auto* rgb = new BYTE[4 * 4 * 3]();
    EXPECT_EQ(g_WriteDicomPictureHook(path, record, rgb, 4, 4), 1);
    return path;
  };
  const CString adaFile = write(ada, L"ada.dcm"), janFile = write(jan, L"jan.dcm");
  jan.note = L"Allergic to atropine";

  // While Ada's file is reported, the other workstation stores Jan.
  bool stored = false;
  auto recorder = std::make_shared<MessageBoxPresenter>();
  *recorder = SetMessageBoxPresenter([&, recorder](const MessageBoxRequest& box) {
    if (!stored && box.text.Find(L"Ada Archer") >= 0) {
      other.Store(jan);
      stored = true;
    }
    return (*recorder)(box);
  });
  TakeBoxes();
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerFile({adaFile, janFile});
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
  SetMessageBoxPresenter(*recorder);
  ASSERT_TRUE(stored);
  const std::vector<CString> texts = BoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], CString(L" Patient 'Ada Archer' has been merged to the current patient data."));
  EXPECT_EQ(texts[1], L" Patient '" + CPatient(jan).GetFullName() + L"' has been merged to the current patient data.");
  theDatabase.LoadPatients();
  const CPatient* found = FindPatient(jan.id);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->note, CString(L"Allergic to atropine[Dicom:Cataract]")) << "the stored note is kept";
  EXPECT_EQ(found->registrationExtra, 1);
  EXPECT_EQ(StoredNamed(L"Jan", L"Dvo\u0159\u00e1k"), 1);
}

// Edit Patient's duplicate check sees a patient registered elsewhere since the list was loaded.
TEST_P(OtherWorkstationTest, EditPatientRefusesTheSamePatientRegisteredElsewhere)
{
  const CPatient josef = Register(L"Josef", L"Hora", 1955);
  main->OnRefreshDatabase();
  other.Store(Patient(L"Josef", L"Hor\u00e1k", 1955, 5, 5, 1));
  Mark(josef.id);
  TakeBoxes();
  ui::UiScript script;
  bool stayedOpen = false;
  script.AnswerDialog([&](CDialog& d) {
    ui::SetText(&d, 1082, L"Hor\u00e1k");
    ui::SelectItem(&d, 1089, 4);  // May
    ui::SelectItem(&d, 1090, 4);  // the 5th
    ui::PressButton(&d, IDOK);
    stayedOpen = d.IsWindowVisible();
    if (stayedOpen) ui::PressButton(&d, IDCANCEL);
  });
  Press(1002);
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_TRUE(stayedOpen);
  const std::vector<CString> texts = BoxTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], CString(L"The Same Patient already exists."));
  EXPECT_EQ(StoredNamed(L"Josef", L"Hor\u00e1k"), 1);
  EXPECT_EQ(StoredNamed(L"Josef", L"Hora"), 1);
}

// Another workstation deleted the marked patient and registered a new one (the count is the
// same): Open and Edit Patient say so, open nothing, and list the patients as stored now.
TEST_P(OtherWorkstationTest, OpenAndEditOnAPatientDeletedElsewhereSaySoAndListAnew)
{
  const CPatient stays = Register(L"Ema", L"Stays");
  for (const int command : {1001, 1002}) {
    SCOPED_TRACE(command == 1001 ? "Open" : "Edit Patient");
    const CPatient gone = Register(L"Gus", command == 1001 ? L"Gone" : L"Went");
    main->OnRefreshDatabase();
    const CPatient newcomer = Patient(L"Nina", command == 1001 ? L"New" : L"Newer", 1990, 9, 9, 2);
    other.Delete(gone.id);
    other.Store(newcomer);
    Mark(gone.id);
    TakeBoxes();
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
    Press(command);
    EXPECT_EQ(script.DialogsSeen(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{L"This patient is no longer in the database."});
    EXPECT_EQ(main->m_Page, 0);
    // The list made anew: its rows are the patients as stored, the newcomer among them.
    const std::vector<GUID> listed = Listed();
    EXPECT_EQ(listed, StoredNow());
    EXPECT_NE(std::find(listed.begin(), listed.end(), newcomer.id), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), stays.id), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), gone.id), listed.end());
    if (command == 1001 && GetParam() == kEmbedded) {
      ui::RunUntilIdle();
      SavePicture(main, "patient_gone_listed_anew.png");
    }
  }
}

// The patient's exam page was shown when another workstation deleted him: no acquisition starts,
// the operator is told, and the patient page lists the patients as stored now.
TEST_P(OtherWorkstationTest, NewExamOnAPatientDeletedElsewhereTakesNoExam)
{
  for (const int command : {1020, 1021, 1022}) {
    SCOPED_TRACE(command);
    const CPatient p = Register(L"Eva", L"Exam");
    OpenExamPageOf(p);
    other.Delete(p.id);
    other.Store(Patient(L"Ole", L"Other", 1980, 8, 8, 1));
    TakeBoxes();
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDCANCEL); });
    Press(command);
    EXPECT_EQ(script.DialogsSeen(), 0) << "no acquisition dialog";
    EXPECT_EQ(BoxTexts(), std::vector<CString>{L"This patient is no longer in the database."});
    EXPECT_EQ(main->m_Page, 0);
    EXPECT_EQ(Listed(), StoredNow());
    ASSERT_NE(theDatabase.m_GetExamsCount, nullptr);
    EXPECT_EQ(theDatabase.m_GetExamsCount(&p.id), 0);
  }
}

// Renamed and re-dated on another workstation after the list was loaded: Open opens him as
// stored now, on the exam page and in what its exports carry, and his row in the list says so too.
TEST_P(OtherWorkstationTest, OpenShowsThePatientAsRenamedElsewhere)
{
  CPatient p = Register(L"Karel", L"Star\u00fd", 1950);
  main->OnRefreshDatabase();
  p.lastName = EncodeNonLatinName(L"Nov\u00e1k");
  p.birthYear = 1951;
  p.birthMonth = 2;
  p.birthDay = 3;
  other.Store(p);
  Mark(p.id);
  TakeBoxes();
  Press(1001);
  EXPECT_TRUE(BoxTexts().empty());
  ASSERT_EQ(main->m_Page, 1);
  EXPECT_EQ(DecodeNonLatinName(main->m_CurrentPatient.lastName), CString(L"Nov\u00e1k"));
  EXPECT_EQ(main->m_CurrentPatient.birthYear, 1951);
  EXPECT_EQ(main->m_CurrentPatient.birthDay, 3);
  EXPECT_EQ(main->m_DicomRecord.PatientBirthDate, CString(L"19510203"));
  EXPECT_NE(main->m_DicomRecord.PatientDottedName.Find(L"Nov\u00e1k"), -1);
  const CPatient* listed = FindPatient(p.id);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(DecodeNonLatinName(listed->lastName), CString(L"Nov\u00e1k")) << "the list's row";
  if (GetParam() == kEmbedded) {
    ui::RunUntilIdle();
    SavePicture(main, "open_renamed_elsewhere.png");
  }
}

// A merge of three: one got a note and a phone on another workstation since the list was loaded,
// one was deleted there. The merge proposes from the stored records, keeps the new note, says once
// that a patient is gone and neither stores him again nor carries his text into the merged one.
TEST_P(OtherWorkstationTest, MergeOfThreeReadsEachAfreshAndLeavesOutOneDeletedElsewhere)
{
  CPatient noted = Register(L"Mira", L"Merge");
  const CPatient plain = Register(L"Mira", L"Merge");
  CPatient gone = Register(L"Mira", L"Merge");
  gone.note = L"Ward 7 only";
  ASSERT_EQ(theDatabase.SavePatient(gone), 1);
  main->OnRefreshDatabase();
  noted.note = L"Allergic to atropine";
  noted.homePhone = L"555-0101";
  other.Store(noted);
  other.Delete(gone.id);
  Select({noted.id, plain.id, gone.id});
  TakeBoxes();
  ui::UiScript script;
  script.AnswerDialog([](CDialog& d) {
    ui::SetText(&d, 7070, L"mobrix");
    ui::PressButton(&d, IDOK);
  });
  int offered = -1;
  CString proposedNote;
  script.AnswerDialog([&](CDialog& d) {
    auto* merge = dynamic_cast<CPatientsMergeDlg*>(&d);
    if (merge) offered = merge->m_count;
    proposedNote = ui::GetText(&d, 1097);
    ui::PressButton(&d, IDOK);
  });
  boxes.Answer(IDYES);
  boxes.Answer(IDYES);
  Press(1002);
  EXPECT_EQ(script.DialogsSeen(), 2);
  EXPECT_EQ(offered, 2);
  EXPECT_NE(proposedNote.Find(L"Allergic to atropine"), -1);
  const std::vector<CString> texts = BoxTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), CString(L"This patient is no longer in the database.")), 1);

  // The merged patient stands for the two that were still stored.
  EXPECT_EQ(StoredPatient(noted.id), nullptr);
  EXPECT_EQ(StoredPatient(plain.id), nullptr);
  EXPECT_EQ(StoredPatient(gone.id), nullptr) << "the deleted patient is not stored again";
  const std::vector<GUID> stored = StoredNow();
  ASSERT_EQ(stored.size(), 1u);
  const std::unique_ptr<CPatient> merged = StoredPatient(stored[0]);
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged->note.Find(L"Allergic to atropine"), -1);
  EXPECT_EQ(merged->note.Find(L"Ward 7"), -1);
  EXPECT_EQ(merged->homePhone, CString(L"555-0101"));
}

// Edit Patient edits the record as stored now: a note stored elsewhere since the list was loaded
// is what the dialog shows.
TEST_P(OtherWorkstationTest, EditPatientShowsANoteStoredElsewhere)
{
  CPatient p = Register(L"Olga", L"Edit");
  main->OnRefreshDatabase();
  p.note = L"Glaucoma suspect, stored at reception";
  other.Store(p);
  Mark(p.id);
  TakeBoxes();
  ui::UiScript script;
  CString shown;
  script.AnswerDialog([&](CDialog& d) {
    shown = ui::GetText(&d, 1097);
    ui::PressButton(&d, IDCANCEL);
  });
  Press(1002);
  EXPECT_EQ(script.DialogsSeen(), 1);
  EXPECT_EQ(shown, CString(L"Glaucoma suspect, stored at reception"));
}

INSTANTIATE_TEST_SUITE_P(Databases, OtherWorkstationTest, testing::Values(kEmbedded, kMySql),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == kEmbedded ? "Embedded" : "MySql");
                         });

}  // namespace
}  // namespace apptest
