// Names longer than their database fields, imported three times each from the worklist server
// and from DICOM files of this system: one patient a person, what is stored decodes to whole
// letters, the boxes name the shortened patient as the list shows him.
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "database/DicomPatientRecord.h"
#include "foundation/GuidText.h"
#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"
#include "tests/app/WorklistQueryScript.h"
#include "tests/common/WorklistServer.h"

#include <algorithm>
#include <map>

namespace apptest {
namespace {

// The letters kept are worked out by hand from the codec's token lengths: two characters for a
// letter of the code page, "U<code point>*" for one outside it, "C<index>*" for a GB2312 hanzi,
// after the 8 of "Chinese*", in a 50-character name field and a 100-character note.
struct LongName {
  const wchar_t* last;
  const wchar_t* first;
  const wchar_t* keptLast;
  const wchar_t* keptFirst;
  const wchar_t* cutParts;  // as the box names them
  const char* id;
};
const LongName kLongNames[] = {
    // 58 characters stored, ř č ž as U tokens.
    {L"Dvo\u0159\u00e1\u010dkov\u00e1-Proch\u00e1zkov\u00e1", L"Jana", L"Dvo\u0159\u00e1\u010dkov\u00e1-Proch\u00e1z",
     L"Jana", L"last name", "CZ1"},
    // 81 stored; the first name (31) fits.
    {L"Szcz\u0119\u015bniak-W\u0105sowicz-\u017b\u00f3\u0142towska", L"Ma\u0142gorzata",
     L"Szcz\u0119\u015bniak-W\u0105sow", L"Ma\u0142gorzata", L"last name", "PL1"},
    // The last name (44) fits; the first name (79) keeps 14 letters.
    {L"Tr\u01b0\u01a1ng-Nguy\u1ec5n", L"Th\u1ecb Ph\u01b0\u01a1ng Th\u1ea3o Qu\u1ef3nh Nh\u01b0",
     L"Tr\u01b0\u01a1ng-Nguy\u1ec5n", L"Th\u1ecb Ph\u01b0\u01a1ng Th\u1ea3", L"first name", "VN1"},
    // Eight hanzi of 4-digit indexes: 56 stored, seven fit.
    {L"\u7231\u65b0\u89c9\u7f57", L"\u6ea5\u4eea\u8f7d\u6ca3\u6052\u542f\u6bd3\u5d69", L"\u7231\u65b0\u89c9\u7f57",
     L"\u6ea5\u4eea\u8f7d\u6ca3\u6052\u542f\u6bd3", L"first name", "CN1"},
};
// 58 letters, 133 stored; 41 letters fit the note.
const wchar_t kLongStudy[] = L"Vy\u0161et\u0159en\u00ed p\u0159edn\u00edho segmentu oka p\u0159ed operac\u00ed \u0161ed\u00e9ho z\u00e1kalu";
const wchar_t kKeptStudy[] = L"Vy\u0161et\u0159en\u00ed p\u0159edn\u00edho segmentu oka p\u0159ed oper";

std::string U8(const CString& text) { return text.ToUtf8(); }

CString Full(const wchar_t* first, const wchar_t* last) { return CString(first) + L" " + last; }

// The text a cut may leave: a torn token would decode with its digits or stars.
bool IsPrefixOf(const CString& part, const CString& whole) { return whole.Left(part.GetLength()) == part; }

class LongNameImportTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    Start();
    ASSERT_NE(main, nullptr);
  }
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> out;
    for (const MessageBoxRequest& b : boxes.Boxes()) out.push_back(b.text);
    return out;
  }
  // The stored patients of the name, each with its list cells.
  std::vector<std::pair<CPatient, std::pair<CString, CString>>> Stored(const LongName& n)
  {
    main->OnRefreshDatabase();
    std::vector<std::pair<CPatient, std::pair<CString, CString>>> out;
    CXPListCtrla& list = main->m_PatientList;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      const CPatient& p = theDatabase.m_patients[(int)list.GetItemData(r)];
      if (p.customId == CString(n.id)) out.push_back({p, {list.GetItemText(r, 2), list.GetItemText(r, 3)}});
    }
    return out;
  }
  // One patient of the name, stored whole letters, listed as he decodes.
  void ExpectOneWholePatient(const LongName& n)
  {
    SCOPED_TRACE(n.id);
    const auto stored = Stored(n);
    ASSERT_EQ(stored.size(), 1u) << "one patient, however often he is imported";
    const CPatient& p = stored[0].first;
    const CString last = DecodeNonLatinName(p.lastName), first = DecodeNonLatinName(p.firstName);
    EXPECT_EQ(U8(last), U8(n.keptLast));
    EXPECT_EQ(U8(first), U8(n.keptFirst));
    EXPECT_TRUE(IsPrefixOf(last, n.last) && IsPrefixOf(first, n.first)) << U8(p.lastName) << " " << U8(p.firstName);
    EXPECT_LE(p.lastName.GetLength(), 50);
    EXPECT_LE(p.firstName.GetLength(), 50);
    EXPECT_EQ(U8(stored[0].second.first), U8(n.keptLast));
    EXPECT_EQ(U8(stored[0].second.second), U8(n.keptFirst));
  }
  static CString ShortenedLine(const LongName& n)
  {
    return CString(L" The ") + n.cutParts + L" of patient '" + Full(n.keptFirst, n.keptLast) +
           L"' was shortened to fit the database.";
  }
};

class LongNameWorklistTest : public LongNameImportTest {
protected:
  static void SetUpTestSuite()
  {
    s_server = new korvane::test::WorklistServer("KORVANE_LONG");
    s_server->KeepCharacterSet();
    std::vector<std::string> dumps;
    for (const LongName& n : kLongNames)
      dumps.push_back("(0008,0005) CS [ISO_IR 192]\n" +
                      korvane::test::WorklistDump({U8(CString(n.last) + L"^" + n.first), n.id, "19700101", "F",
                                                   "KORVANE620", "20260310", "OPM"}));
    const bool ok = s_server->AddEntries(dumps) && s_server->Start();
    if (!ok) s_error = s_server->Error();
  }
  static void TearDownTestSuite()
  {
    delete s_server;
    s_server = nullptr;
  }
  // The worklist source, the query, and every record chosen.
  void ImportAll()
  {
    ui::UiScript script;
    ScriptWorklistQuery(script, *s_server);
    script.AnswerDialog([](CDialog& d) {
      if (d.IsDlgButtonChecked(8482) != BST_CHECKED) ui::PressButton(&d, 8482);  // "Select all"
      ui::PressButton(&d, IDOK);
    });
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
  static korvane::test::WorklistServer* s_server;
  static std::string s_error;
};
korvane::test::WorklistServer* LongNameWorklistTest::s_server = nullptr;
std::string LongNameWorklistTest::s_error;

TEST_F(LongNameWorklistTest, ALongNameIsStoredWholeLettersAndFoundAgainAtEveryImport)
{
  ASSERT_TRUE(s_error.empty()) << s_error;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    boxes.Clear();
    ImportAll();
    std::vector<CString> expected{L"Received 4 record(s)."};
    for (const LongName& n : kLongNames)
      expected.push_back(round == 0 ? CString(L" Patient '") + Full(n.keptFirst, n.keptLast) +
                                          L"' has been merged to the current patient database." + ShortenedLine(n)
                                    : CString(L" Patient '") + Full(n.keptFirst, n.keptLast) +
                                          L"' is already in the current Korvane patient database.");
    // The server answers in an order of its own.
    std::vector<std::string> texts, wanted;
    for (const CString& t : BoxTexts()) texts.push_back(U8(t));
    for (const CString& t : expected) wanted.push_back(U8(t));
    std::sort(texts.begin() + std::min<size_t>(1, texts.size()), texts.end());
    std::sort(wanted.begin() + 1, wanted.end());
    EXPECT_EQ(texts, wanted);
  }
  for (const LongName& n : kLongNames) ExpectOneWholePatient(n);
}

class LongNameDicomTest : public LongNameImportTest {
protected:
  // A DICOM file this system wrote for a patient of another installation: his GUID and the whole
  // names he had there.
  CString WriteFileOf(const LongName& n, const GUID& id)
  {
    CPatient p;
    p.id = id;
    p.customId = n.id;
    p.lastName = EncodeNonLatinName(n.last);
    p.firstName = EncodeNonLatinName(n.first);
    p.birthYear = 1970;
    p.birthMonth = 1;
    p.birthDay = 1;
    p.sex = 2;
    DicomPatientRecord record;
    record.SetPatient(p);
    record.StudyDescription = kLongStudy;
    const CString folder = L"C:\\Halden\\Export";
    CreateDirectoryTree(folder);
    const CString path = folder + L"\\" + CString(n.id) + L".dcm";
    auto* rgb = new BYTE[4 * 4 * 3]();
    EXPECT_EQ(g_WriteDicomPictureHook(path, record, rgb, 4, 4), 1);
    return path;
  }
  void Import(const std::vector<CString>& files)
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerFile(files);
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
};

TEST_F(LongNameDicomTest, ALongNameIsStoredWholeLettersAndMergedAtEveryImport)
{
  std::vector<CString> files;
  for (const LongName& n : kLongNames) {
    GUID id;
    CoCreateGuid(&id);
    files.push_back(WriteFileOf(n, id));
  }
  // Every part the import cuts is named, the note of each as well.
  auto shortened = [](const LongName& n) {
    return CString(L" The ") + n.cutParts + L" and the note of patient '" + Full(n.keptFirst, n.keptLast) +
           L"' were shortened to fit the database.";
  };
  // No question at any round: the stored patient is the file's, as far as his fields hold him.
  boxes.Answer(IDNO);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    boxes.Clear();
    Import(files);
    std::vector<CString> expected;
    if (round == 0) {
      CString notice;
      for (const LongName& n : kLongNames) notice += shortened(n);
      expected.push_back(notice.Mid(1));
    } else {
      for (const LongName& n : kLongNames)
        expected.push_back(CString(L" Patient '") + Full(n.keptFirst, n.keptLast) +
                           L"' has been merged to the current patient data." + shortened(n));
    }
    const std::vector<CString> texts = BoxTexts();
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(U8(texts[k]), U8(expected[k]));
  }
  for (const LongName& n : kLongNames) {
    ExpectOneWholePatient(n);
    const CPatient p = Stored(n)[0].first;
    EXPECT_EQ(U8(DecodeNonLatinName(p.note)), U8(kKeptStudy)) << n.id;
    EXPECT_LE(p.note.GetLength(), 100);
  }
}

}  // namespace
}  // namespace apptest
