// The worklist query against DCMTK's worklist server, its client-side filters, and the date and
// person-name helpers it uses.
#include "export/DicomPersonName.h"
#include "export/WorklistQuery.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/WorklistServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using korvane::test::WorklistServer;

// Both the station of the entries meant for us and the local title that Query passes. The two have
// to agree, as the entry for OTHERSTATION is not returned.
const char kLocalAE[] = "KORVANE";

TEST(ToDicomDate, TheFormsOfTheDatePickers)
{
  // Result 1 tells only that the separator was found, not that out holds eight digits: "1/5" gives
  // 1 and keeps its text. The values decide the order of the parts: 13/12/2026 cannot be month
  // first, so it becomes 20261213, while 12/5/2026 is read as the fifth of December. A four-digit
  // first part is the year.
  const struct {
    const wchar_t* date;
    const wchar_t* separator;
    int result;
    const wchar_t* out;
  } cases[] = {
      {L"1/5/2026", L"/", 1, L"20260105"},
      {L"12/13/2026", L"/", 1, L"20261213"},
      {L"13/12/2026", L"/", 1, L"20261213"},
      {L"1/13/2026", L"/", 1, L"20260113"},
      {L"12/5/2026", L"/", 1, L"20261205"},
      {L"2026/12/13", L"/", 1, L"20261213"},
      {L"2026-12-13", L"/", 0, L"2026-12-13"},
      {L"1980-02-29", L"-", 1, L"19800229"},
      {L"19800229", L"-", 0, L"19800229"},
      {L"", L"/", 0, L""},
      // Short or odd texts: no crash, and the text kept where its parts do not fit.
      {L"1/", L"/", 1, L"1/"},
      {L"12/", L"/", 1, L"12/"},
      {L"1/5", L"/", 1, L"1/5"},
      {L"1/5/", L"/", 1, L"0105"},
      {L"/", L"/", 1, L""},
      {L"12/123/2026", L"/", 1, L"12/123/2026"},
  };
  for (const auto& c : cases) {
    // Starts with a text that no case expects, so a call that leaves out unset fails even where
    // the result is empty.
    CString out = L"old";
    EXPECT_EQ(ToDicomDate(c.date, &out, c.separator), c.result) << CString(c.date).ToAnsi().str();
    EXPECT_EQ(out, CString(c.out)) << CString(c.date).ToAnsi().str();
  }
}

TEST(SplitDicomPersonName, ComponentsAtTheCarets)
{
  // Spaces around a component are trimmed, and a fourth or fifth component is dropped. The equals
  // sign does not divide: in the last case the text between the first and second caret, sign
  // included, is the first name, and what follows becomes the middle name.
  const struct {
    const wchar_t* name;
    const wchar_t* last;
    const wchar_t* first;
    const wchar_t* middle;
  } cases[] = {
      {L"Doe^John", L"Doe", L"John", L""},
      {L" Doe ^ John ^ Q ", L"Doe", L"John", L"Q"},
      {L"Doe", L"Doe", L"", L""},
      {L"^John", L"", L"John", L""},
      {L"", L"", L"", L""},
      {L"Doe^John^Q^Dr", L"Doe", L"John", L"Q"},
      {L"Doe^John^Q^Dr^Jr", L"Doe", L"John", L"Q"},
      {L"Yamada^Tarou=\u5c71\u7530^\u592a\u90ce", L"Yamada", L"Tarou=\u5c71\u7530", L"\u592a\u90ce"},
  };
  for (const auto& c : cases) {
    CString first = L"x", last = L"x", middle = L"x";
    // The first name comes before the last in the arguments, the reverse of their order in the
    // text; swapped outputs would fail on Doe^John.
    SplitDicomPersonName(c.name, &first, &last, &middle);
    EXPECT_EQ(last, CString(c.last)) << CString(c.name).ToAnsi().str();
    EXPECT_EQ(first, CString(c.first)) << CString(c.name).ToAnsi().str();
    EXPECT_EQ(middle, CString(c.middle)) << CString(c.name).ToAnsi().str();
  }
}

std::string Entry(const std::string& name, const std::string& id, const std::string& birth, const std::string& sex,
                  const std::string& station, const std::string& date, const std::string& modality)
{
  return korvane::test::WorklistDump({name, id, birth, sex, station, date, modality});
}

// One server with a fixed set of entries serves the whole suite, so the tests do not depend on
// their order. The table, the count and the recorded message boxes are new for each test.
class WorklistQueryTest : public korvane::test::DataRootTest {
protected:
  static void SetUpTestSuite()
  {
    s_server = new WorklistServer("KORVANE_MWL");
    // The chain stops at the first entry that fails, and the server starts only when all of them
    // were accepted.
    bool ok = s_server->AddEntry(Entry("Doe^John", "P001", "19700101", "M", kLocalAE, "20260310", "OPM")) &&
              s_server->AddEntry(Entry("Doe^John", "P001", "19700101", "M", kLocalAE, "20260324", "OPM")) &&
              // A name sent as UTF-8 to a client that reads it in its code page.
              s_server->AddEntry(Entry("M\xc3\xbcller^Hans", "P002", "1980-02-29", "M", kLocalAE, "20260601", "AR")) &&
              s_server->AddEntry(Entry("Roe^Jane", "P003", "19900512", "F", kLocalAE, "20270115", "OPM")) &&
              // Another station's step never reaches us.
              s_server->AddEntry(Entry("Poe^Edgar", "P009", "19500101", "M", "OTHERSTATION", "20260310", "OPM")) &&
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
    DataRootTest::SetUp();
    // The suite's setup leaves its error here for each test. A failed assertion in SetUp makes
    // GoogleTest skip the test body, so no query runs without a server or a table.
    ASSERT_TRUE(s_error.empty()) << s_error;
    m_table = std::make_unique<DicomPatientRecord[]>(kWorklistTableSize);
  }

  // The dates stand before the ID and the names, unlike in QueryWorklist, so a test of the dates
  // can leave out the rest. The count starts at -1 to tell a count that was never written from
  // zero matches.
  int Query(const wchar_t* modality, const wchar_t* from = L"", const wchar_t* to = L"",
            const wchar_t* id = L"", const wchar_t* first = L"", const wchar_t* last = L"")
  {
    m_count = -1;
    return QueryWorklist(m_table.get(), modality, L"127.0.0.1", s_server->Port(), CString(kLocalAE),
                         CString(s_server->AeTitle().c_str()), id, first, last, from, to, &m_count);
  }
  std::vector<CString> Ids() const
  {
    std::vector<CString> ids;
    for (int i = 0; i < m_count; ++i) ids.push_back(m_table[i].PatientID);
    // Sorted so that the comparisons do not depend on the order in which the records arrive.
    std::sort(ids.begin(), ids.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
    return ids;
  }

  static WorklistServer* s_server;
  static std::string s_error;
  std::unique_ptr<DicomPatientRecord[]> m_table;
  int m_count = -1;
  korvane::test::MessageBoxRecorder m_boxes;
};

WorklistServer* WorklistQueryTest::s_server = nullptr;
std::string WorklistQueryTest::s_error;

TEST_F(WorklistQueryTest, TheDateRangeAndTheModalityChooseTheSteps)
{
  // Read month first, the range is 20260105 to 20261213. P002's step on 20260601 lies inside it
  // and is kept out by its modality alone, P003's on 20270115 by its date alone.
  ASSERT_EQ(Query(L"OPM", L"1/5/2026", L"12/13/2026"), 1);
  EXPECT_TRUE(m_boxes.Boxes().empty());
  // The two steps of P001 give one record; AR and January 2027 are out.
  ASSERT_EQ(m_count, 1);
  const DicomPatientRecord& r = m_table[0];
  EXPECT_EQ(r.PatientID, CString(L"P001"));
  EXPECT_EQ(r.PatientName, CString(L"Doe^John"));
  EXPECT_EQ(r.PatientBirthDate, CString(L"19700101"));
  EXPECT_EQ(r.PatientSex, CString(L"M"));
  // These stay empty although the entries carry a modality and a step date: the record describes
  // the patient, not the step.
  EXPECT_TRUE(r.Modality.IsEmpty());
  EXPECT_TRUE(r.OtherPatientIDs.IsEmpty());
  EXPECT_TRUE(r.StudyDate.IsEmpty());

  // Dates the pickers show without "/" send no range.
  ASSERT_EQ(Query(L"OPM", L"2026-01-05", L"2026-12-13"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P001", L"P003"}));
  // With no end date, P003's step of January 2027 counts as well.
  ASSERT_EQ(Query(L"OPM", L"1/5/2026", L""), 1);
  EXPECT_EQ(m_count, 2);

  // Without a modality every step of this station counts.
  ASSERT_EQ(Query(L""), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P001", L"P002", L"P003"}));
  ASSERT_EQ(Query(L"AR"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P002"}));
  // No match is still a success: the result is 1 and the count 0.
  ASSERT_EQ(Query(L"KER"), 1);
  EXPECT_EQ(m_count, 0);
}

TEST_F(WorklistQueryTest, TheNameAndIdFiltersOfThisSide)
{
  // A name filter matches any part of its component, whatever the case.
  ASSERT_EQ(Query(L"OPM", L"", L"", L"", L"JOHN"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P001"}));
  ASSERT_EQ(Query(L"OPM", L"", L"", L"", L"jo"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P001"}));
  // OE is in Doe, Roe and Poe, yet P009 is absent because its step belongs to the other station.
  ASSERT_EQ(Query(L"OPM", L"", L"", L"", L"", L"OE"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P001", L"P003"}));
  // Both filters must hold for the same patient: Jane is a Roe and the Doe is a John.
  ASSERT_EQ(Query(L"OPM", L"", L"", L"", L"Jane", L"Doe"), 1);
  EXPECT_EQ(m_count, 0);
  // Case is ignored beyond ASCII too. The modality is left empty because P002 has an AR step.
  ASSERT_EQ(Query(L"", L"", L"", L"", L"", L"\u00fcLLER"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P002"}));

  // The ID must be the whole ID, in its case.
  ASSERT_EQ(Query(L"OPM", L"", L"", L"P00"), 1);
  EXPECT_EQ(m_count, 0);
  ASSERT_EQ(Query(L"OPM", L"", L"", L"p003"), 1);
  EXPECT_EQ(m_count, 0);
  ASSERT_EQ(Query(L"OPM", L"", L"", L"P003"), 1);
  EXPECT_EQ(Ids(), (std::vector<CString>{L"P003"}));
}

TEST_F(WorklistQueryTest, NamesAreRepairedAndBirthDatesMadeEightDigits)
{
  ASSERT_EQ(Query(L"AR"), 1);
  ASSERT_EQ(m_count, 1);
  // The two UTF-8 bytes sent for the umlaut must come back as one character.
  EXPECT_EQ(m_table[0].PatientName, CString(L"M\u00fcller^Hans"));
  EXPECT_EQ(m_table[0].PatientBirthDate, CString(L"19800229"));
}

TEST_F(WorklistQueryTest, WithoutAServerTheQueryFails)
{
  // Calls QueryWorklist directly, since Query always uses the running server's port and title. The
  // -1 must survive, as a failed query does not write the count.
  m_count = -1;
  const int port = korvane::test::FreeLoopbackPort();
  EXPECT_EQ(QueryWorklist(m_table.get(), L"OPM", L"127.0.0.1", port, L"KORVANE", L"KORVANE_MWL", L"", L"", L"",
                          L"", L"", &m_count),
            0);
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"Query failed: No DICOM worklist server found."));
  EXPECT_EQ(m_count, -1);

  // A server that does not answer to the called title counts the same.
  m_boxes.Clear();
  EXPECT_EQ(QueryWorklist(m_table.get(), L"OPM", L"127.0.0.1", s_server->Port(), L"KORVANE", L"NOT_THIS_ONE",
                          L"", L"", L"", L"", L"", &m_count),
            0);
  // One box again, because the recorder was cleared after the first failure.
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].text, CString(L"Query failed: No DICOM worklist server found."));
}

}  // namespace
