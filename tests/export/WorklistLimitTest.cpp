// Built with AddressSanitizer: a server with more patients than the callers' tables hold fills
// the table and stops, without writing past its end.
#include "export/WorklistQuery.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/WorklistServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

namespace {

TEST(WorklistLimit, MoreThanATableOfPatientsFillsOneTable)
{
  korvane::test::WorklistServer server("KORVANE_MWL");
  std::vector<std::string> dumps;
  for (int i = 0; i < kWorklistTableSize + 5; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "Q%04d", i);
    dumps.push_back(korvane::test::WorklistDump({std::string("Patient^Number") + id, id, "19700101", "F", "KORVANE",
                                                 "20260310", "OPM"}));
  }
  ASSERT_TRUE(server.AddEntries(dumps)) << server.Error();
  ASSERT_TRUE(server.Start()) << server.Error();

  korvane::test::MessageBoxRecorder boxes;
  // Exactly the callers' size, so that a write past it is caught.
  auto table = std::make_unique<DicomPatientRecord[]>(kWorklistTableSize);
  int count = -1;
  ASSERT_EQ(QueryWorklist(table.get(), L"OPM", L"127.0.0.1", server.Port(), L"KORVANE", L"KORVANE_MWL", L"", L"",
                          L"", L"1/1/2026", L"12/31/2026", &count),
            1);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(count, kWorklistTableSize);
  std::set<std::wstring> ids;
  for (int i = 0; i < count; ++i) ids.insert(table[i].PatientID.str());
  EXPECT_EQ(ids.size(), (size_t)kWorklistTableSize);
}

}  // namespace
