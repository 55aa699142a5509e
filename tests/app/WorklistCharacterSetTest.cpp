// Names of many scripts from DCMTK's own worklist server through Import Patients, the server
// once returning each file's declared character set and once, as it does by default, none while
// its files hold UTF-8: three imports give one patient a person, stored as a typed name,
// listed whole in the Records Selection dialog and the patient list, found by his first letters.
#include "tests/app/AppFixture.h"

#include "database/RecordConversion.h"
#include "export/DicomMWLResDlg.h"
#include "foundation/NonLatinName.h"
#include "platform/dicomtk/DicomToolkit.h"
#include "tests/app/WorklistQueryScript.h"
#include "tests/common/WorklistServer.h"

#include <algorithm>
#include <map>
#include <set>

namespace apptest {
namespace {

struct Person {
  const wchar_t *last, *first;
  const char* id;
  const char* set;         // the set of the file the server answers from with its set kept
  const char* bareSet;     // the set of the file the server answers from with none declared
  const wchar_t* keptLast; // what the 50 characters of the last-name field hold of it
  const wchar_t *lastTyped, *firstTyped;  // the patient page search: first letters of each
};
const Person kPeople[] = {
    {L"\u010capek", L"Karel", "CZ1", "ISO_IR 101", "ISO_IR 192", nullptr, L"\u010cap", L"Kar"},
    {L"Dvo\u0159\u00e1k", L"Anton\u00edn", "CZ2", "ISO_IR 101", "ISO_IR 192", nullptr, L"dvo\u0159\u00e1k", L"Ant"},
    // The tester's long name: 58 stored characters, cut at the letters to 50.
    {L"Dvo\u0159\u00e1\u010dkov\u00e1-Proch\u00e1zkov\u00e1", L"Jana", "CZ3", "ISO_IR 101", "ISO_IR 192",
     L"Dvo\u0159\u00e1\u010dkov\u00e1-Proch\u00e1z", L"Dvo\u0159\u00e1\u010d", L"Jan"},
    {L"\u017b\u00f3\u0142kiewska", L"Ma\u0142gorzata", "PL1", "ISO_IR 101", "ISO_IR 192", nullptr, L"\u017c\u00f3\u0142",
     L"Ma\u0142"},
    {L"Nguy\u1ec5n", L"Th\u1ecb Ph\u01b0\u01a1ng", "VN1", "ISO_IR 192", "ISO_IR 192", nullptr, L"Nguy\u1ec5",
     L"Th\u1ecb"},
    {L"\u738b", L"\u5c0f\u660e", "CN1", "GB18030", "ISO_IR 192", nullptr, L"\u738b", L"\u5c0f"},
    {L"M\u00fcller-\u00c5str\u00f6m", L"Bj\u00f6rn", "DE1", "ISO_IR 100", "ISO_IR 192", nullptr, L"M\u00fcl",
     L"Bj\u00f6"},
    // Latin-1 bytes that no set declares are read in the system code page, as ever.
    {L"Nu\u00f1ez", L"In\u00e9s", "ES1", "ISO_IR 100", "ISO_IR 100", nullptr, L"Nu\u00f1", L"In\u00e9"},
};

std::string U8(const CString& text) { return text.ToUtf8(); }

struct Mode {
  bool keepSet;  // -csk, else the default -cs0
  int width, height;
};

void PrintTo(const Mode& m, std::ostream* out)
{
  *out << (m.keepSet ? "-csk" : "-cs0") << " at " << m.width << "x" << m.height;
}

class WorklistCharacterSetTest : public AppTest, public testing::WithParamInterface<Mode> {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    const Mode mode = GetParam();
    Screen(mode.width, mode.height, RECT{0, 0, mode.width, mode.height - 40});
    m_server = std::make_unique<korvane::test::WorklistServer>("KORVANE_CS");
    if (mode.keepSet) m_server->KeepCharacterSet();
    for (const Person& p : kPeople)
      ASSERT_TRUE(m_server->AddEntryInSet(korvane::test::WorklistDump({U8(CString(p.last) + L"^" + p.first), p.id,
                                                                        "19580317", "F", "KORVANE620", "20260310",
                                                                        "OPM"}),
                                          mode.keepSet ? p.set : p.bareSet))
          << m_server->Error();
    ASSERT_TRUE(m_server->Start()) << m_server->Error();
    Start();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override
  {
    AppTest::TearDown();
    m_server.reset();
  }
  static CString Shown(const Person& p) { return p.keptLast ? p.keptLast : p.last; }
  // The sets the answers declare, by patient ID, as the toolkit receives them.
  std::map<std::string, std::string> DeclaredSets()
  {
    DicomDataSet keys;
    DicomElement key;
    for (uint32_t tag : {DicomTag(0x0008, 0x0005), DicomTag(0x0010, 0x0010), DicomTag(0x0010, 0x0020)}) {
      key.SetTag(tag);
      keys.Insert(key);
    }
    DicomQueryRequest request;
    DicomItemList matches;
    std::map<std::string, std::string> sets;
    if (!request.Query(L"KORVANE620", CString(m_server->AeTitle().c_str()), L"127.0.0.1", m_server->Port(),
                       L"1.2.840.10008.5.1.4.31", keys, &matches))
      return {{"<query failed>", U8(request.Error())}};
    for (; !matches.AtEnd(); matches.Next()) {
      DicomElement id;
      matches.Current()->FindTopLevel(DicomTag(0x0010, 0x0020), &id);
      sets[U8(id.ValueText())] = U8(matches.Current()->CharacterSet());
    }
    return sets;
  }
  // Import Patients from the worklist, every record of the Records Selection dialog chosen;
  // what that dialog listed, by ID: last, first name, birth date and sex.
  std::map<std::string, std::vector<std::string>> ImportAll(const std::string& picture)
  {
    std::map<std::string, std::vector<std::string>> listed;
    ui::UiScript script;
    ScriptWorklistQuery(script, *m_server);
    script.AnswerDialog([&](CDialog& d) {
      auto& results = static_cast<CDicomMWLResDlg&>(d);
      for (int r = 0; r < results.m_list.GetItemCount(); ++r)
        listed[U8(results.m_list.GetItemText(r, 0))] = {
            U8(results.m_list.GetItemText(r, 2)), U8(results.m_list.GetItemText(r, 3)),
            U8(results.m_list.GetItemText(r, 5)), U8(results.m_list.GetItemText(r, 6))};
      if (!picture.empty()) SavePicture(&d, picture);
      ui::PressButton(&d, IDOK);
    });
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
    return listed;
  }
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }
  // The patient page search: the text typed into one search box, the others empty.
  std::vector<std::string> Found(int edit, const CString& text)
  {
    for (CEdit& e : main->m_SearchEdits) e.SetWindowText(L"");
    ui::RunUntilIdle();
    main->m_SearchEdits[edit].SetFocus();
    ui::TypeText(&main->m_SearchEdits[edit], text);
    ui::RunUntilIdle();
    std::vector<std::string> ids;
    for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r)
      ids.push_back(U8(theDatabase.m_patients[(int)main->m_PatientList.GetItemData(r)].customId));
    return ids;
  }
  std::unique_ptr<korvane::test::WorklistServer> m_server;
};

TEST_P(WorklistCharacterSetTest, EveryNameArrivesWholeOncePerPersonAndIsFoundByItsFirstLetters)
{
  const Mode mode = GetParam();
  const std::string size = std::to_string(mode.width) + "x" + std::to_string(mode.height);
  const std::string tag = (mode.keepSet ? "kept-set-" : "no-set-") + size;

  // The case the test is about: the answers declare the files' sets, or none at all.
  std::map<std::string, std::string> declared;
  for (const Person& p : kPeople) declared[p.id] = mode.keepSet ? p.set : "";
  ASSERT_EQ(DeclaredSets(), declared);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    boxes.Clear();
    const auto listed = ImportAll(round == 0 ? "worklist-records-" + tag + ".png" : "");
    std::map<std::string, std::vector<std::string>> wanted;
    for (const Person& p : kPeople) wanted[p.id] = {U8(p.last), U8(p.first), "19580317", "F"};
    EXPECT_EQ(listed, wanted) << "the Records Selection dialog lists every letter";

    std::vector<std::string> texts, expected{"Received " + std::to_string(std::size(kPeople)) + " record(s)."};
    for (const CString& t : BoxTexts()) texts.push_back(U8(t));
    for (const Person& p : kPeople) {
      const CString name = CString(L" Patient '") + p.first + L" " + Shown(p) + L"'";
      CString text = round == 0 ? name + L" has been merged to the current patient database."
                                : name + L" is already in the current Korvane patient database.";
      if (round == 0 && p.keptLast)
        text += CString(L" The last name of patient '") + p.first + L" " + p.keptLast +
                L"' was shortened to fit the database.";
      expected.push_back(U8(text));
    }
    // The server answers in an order of its own.
    std::sort(texts.begin() + std::min<size_t>(1, texts.size()), texts.end());
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(texts, expected);
  }

  main->OnRefreshDatabase();
  std::map<std::string, int> perId;
  for (int k = 0; k < theDatabase.m_patients.GetCount(); ++k) ++perId[U8(theDatabase.m_patients[k].customId)];
  for (const Person& p : kPeople) {
    SCOPED_TRACE(p.id);
    ASSERT_EQ(perId[p.id], 1) << "one patient, however often he is imported";
    const CPatient* stored = nullptr;
    for (int k = 0; k < theDatabase.m_patients.GetCount(); ++k)
      if (theDatabase.m_patients[k].customId == CString(p.id)) stored = &theDatabase.m_patients[k];
    ASSERT_NE(stored, nullptr);
    // Stored as the patient dialog stores the names typed: every letter, cut only at a letter.
    EXPECT_EQ(U8(stored->lastName), U8(FitStoredText(EncodeNonLatinName(p.last), 50)));
    EXPECT_EQ(U8(DecodeNonLatinName(stored->lastName)), U8(Shown(p)));
    EXPECT_EQ(U8(DecodeNonLatinName(stored->firstName)), U8(p.first));
    EXPECT_EQ(U8(stored->firstName), U8(EncodeNonLatinName(p.first)));
    EXPECT_EQ(stored->birthYear * 10000 + stored->birthMonth * 100 + stored->birthDay, 19580317);
    EXPECT_EQ(stored->sex, 2);

    // Edits in m_SearchEdits order: 1 last name, 3 first name.
    EXPECT_EQ(Found(1, p.lastTyped), std::vector<std::string>{p.id}) << U8(p.lastTyped);
    EXPECT_EQ(Found(3, p.firstTyped), std::vector<std::string>{p.id}) << U8(p.firstTyped);
  }
  Found(1, L"");
  std::set<std::string> rows;
  for (int r = 0; r < main->m_PatientList.GetItemCount(); ++r)
    rows.insert(U8(main->m_PatientList.GetItemText(r, 2)) + "^" + U8(main->m_PatientList.GetItemText(r, 3)));
  std::set<std::string> names;
  for (const Person& p : kPeople) names.insert(U8(Shown(p)) + "^" + U8(p.first));
  EXPECT_EQ(rows, names) << "the patient list shows every letter";
  SavePicture(main, "worklist-patients-" + tag + ".png");
}

INSTANTIATE_TEST_SUITE_P(Servers, WorklistCharacterSetTest,
                         testing::Values(Mode{true, 1500, 900}, Mode{false, 1500, 900}, Mode{true, 1920, 1080},
                                         Mode{false, 1920, 1080}),
                         [](const testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.keepSet ? "SetKept" : "NoSetDeclared") + "_" +
                                  std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace apptest
