// The toolkit objects: elements reused for many inserts, the two finds, files, UIDs and a query
// that finds no server.
#include "platform/base/File.h"
#include "platform/dicomtk/DicomToolkit.h"
#include "tests/common/DataRootFixture.h"
#include "tests/common/WorklistServer.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcelem.h"
#include "dcmtk/dcmdata/dcuid.h"

#include <gtest/gtest.h>

namespace {

using korvane::test::DataRootTest;

// Exercises the wrappers around DCMTK: an element is given a tag and a value, inserted into a data
// set, and read back through TextOf or through DCMTK's own calls on Native(). Item lists carry
// nested data sets, both as the value of a sequence and as the result of a query. The later tests
// save and open files, load values from part of a file, make UIDs and query a worklist server on
// the loopback address. One DicomElement is reused for many inserts, which works because SetTag
// drops the value left from the insert before.
const uint32_t kName = DicomTag(0x0010, 0x0010);
const uint32_t kId = DicomTag(0x0010, 0x0020);
const uint32_t kModality = DicomTag(0x0008, 0x0060);
const uint32_t kSteps = DicomTag(0x0040, 0x0100);

// Gives "<absent>" when the tag is not found, so that a missing attribute can be told from one
// that is present with an empty value. With descend set, the search also enters the items of
// sequences.
CString TextOf(const DicomDataSet& set, uint32_t tag, bool descend = false)
{
  DicomElement e;
  if (!(descend ? set.Find(tag, &e) : set.FindTopLevel(tag, &e))) return L"<absent>";
  return e.ValueText();
}

TEST(DicomToolkit, OneElementServesManyInsertsAndAnEmptyKeyHasZeroLength)
{
  DicomDataSet set;
  DicomElement e;
  e.SetTag(kName);
  e.SetValue(CString(L"Doe^John"));
  ASSERT_TRUE(set.Insert(e));
  e.SetTag(kId);  // a new tag drops the old value
  ASSERT_TRUE(set.Insert(e));
  e.SetTag(DicomTag(0x0028, 0x0010));
  // Rows is a binary 16-bit attribute, so the integer is stored as a number and read back below
  // with findAndGetUint16.
  e.SetValue(400);
  ASSERT_TRUE(set.Insert(e));
  e.SetTag(DicomTag(0x0020, 0x0013));  // IS: the number as digits
  e.SetValue(7);
  ASSERT_TRUE(set.Insert(e));

  EXPECT_EQ(TextOf(set, kName), CString(L"Doe^John"));
  DcmElement* id = nullptr;
  // DCMTK is asked directly, because the key must be present in the set and have zero length.
  ASSERT_TRUE(set.Native().findAndGetElement(DCM_PatientID, id).good());
  EXPECT_EQ(id->getLength(), 0u);
  EXPECT_EQ(TextOf(set, kId), CString());
  Uint16 rows = 0;
  EXPECT_TRUE(set.Native().findAndGetUint16(DCM_Rows, rows).good());
  EXPECT_EQ(rows, 400);
  EXPECT_EQ(TextOf(set, DicomTag(0x0020, 0x0013)), CString(L"7"));

  // Inserting the same tag again replaces the attribute.
  e.SetTag(kName);
  e.SetValue(CString(L"Roe^Jane"));
  ASSERT_TRUE(set.Insert(e));
  EXPECT_EQ(TextOf(set, kName), CString(L"Roe^Jane"));
  // Name, ID, Rows and Instance Number: the second insert of the name did not add a fifth
  // attribute.
  EXPECT_EQ(set.Native().card(), 4u);

  // A value the attribute cannot hold is refused, not written.
  e.SetTag(DicomTag(0x0028, 0x0010));
  // Rows holds two-byte values, and three bytes do not make a whole number of them.
  e.SetValue(std::vector<BYTE>{1, 2, 3});
  EXPECT_FALSE(set.Insert(e));
}

TEST(DicomToolkit, TheFirstFindLooksIntoItemsTheSecondDoesNot)
{
  DicomDataSet item;
  DicomElement e;
  e.SetTag(kModality);
  e.SetValue(CString(L"OPM"));
  ASSERT_TRUE(item.Insert(e));
  DicomItemList items;
  items.Add(item);
  DicomDataSet set;
  e.SetTag(kSteps);
  e.SetValue(items);
  ASSERT_TRUE(set.Insert(e));
  // The set keeps its own copy: a change to ours does not reach it.
  e.SetTag(kName);
  e.SetValue(CString(L"Doe^John"));
  ASSERT_TRUE(item.Insert(e));

  // The modality sits only inside the step item, so the descending search finds it and the
  // top-level one does not.
  EXPECT_EQ(TextOf(set, kModality, true), CString(L"OPM"));
  EXPECT_EQ(TextOf(set, kModality, false), CString(L"<absent>"));
  // Searched with descent, so the name would turn up if the nested item still followed the one
  // outside.
  EXPECT_EQ(TextOf(set, kName, true), CString(L"<absent>"));

  DicomElement sequence;
  ASSERT_TRUE(set.FindTopLevel(kSteps, &sequence));
  ASSERT_NE(sequence.ValueItems(), nullptr);
  ASSERT_EQ(sequence.ValueItems()->Count(), 1u);
  EXPECT_EQ(TextOf(sequence.ValueItems()->Item(0), kModality), CString(L"OPM"));
}

TEST(DicomToolkit, ItemListsWalkFromTheFirstItem)
{
  DicomItemList list;
  // An empty list is at its end from the start and has no current item.
  EXPECT_TRUE(list.AtEnd());
  EXPECT_EQ(list.Current(), nullptr);
  for (const wchar_t* id : {L"P1", L"P2"}) {
    DicomDataSet set;
    DicomElement e;
    e.SetTag(kId);
    e.SetValue(CString(id));
    set.Insert(e);
    list.Add(set);
  }
  std::vector<CString> seen;
  // Adding does not move the position: the walk begins at P1 without any call to go back to the
  // first item.
  for (; !list.AtEnd(); list.Next()) seen.push_back(TextOf(*list.Current(), kId));
  EXPECT_EQ(seen, (std::vector<CString>{L"P1", L"P2"}));
  list.Next();  // past the end stays at the end
  EXPECT_TRUE(list.AtEnd());
}

class DicomToolkitFiles : public DataRootTest {};

TEST_F(DicomToolkitFiles, SaveAndOpenAndPaddingIsNotPartOfTheValue)
{
  DicomDataSet set;
  DicomElement e;
  e.SetTag(kModality);
  e.SetValue(CString(L"OPM"));  // odd length: padded to "OPM " in the file
  ASSERT_TRUE(set.Insert(e));
  e.SetTag(kName);
  // The umlauts belong to Latin-1, the character set ISO_IR 100 names, so the name survives the
  // way through the file.
  e.SetValue(CString(L"M\u00fcller^J\u00fcrgen"));
  ASSERT_TRUE(set.Insert(e));
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\Out"));
  ASSERT_TRUE(set.Save(L"C:\\Out\\set.dcm"));

  DicomDataSet back;
  ASSERT_TRUE(back.Open(L"C:\\Out\\set.dcm"));
  EXPECT_EQ(TextOf(back, kModality), CString(L"OPM"));
  EXPECT_EQ(TextOf(back, kName), CString(L"M\u00fcller^J\u00fcrgen"));
  // The test never inserted the character set; it is there once the set has been saved and opened.
  EXPECT_EQ(TextOf(back, DicomTag(0x0008, 0x0005)), CString(L"ISO_IR 100"));

  // Save does not create a missing folder, it fails.
  EXPECT_FALSE(set.Save(L"C:\\Missing\\set.dcm"));
  EXPECT_FALSE(back.Open(L"C:\\Out\\none.dcm"));
  // The set held the attributes of the first file; a failed Open leaves it empty and not with the
  // old contents.
  EXPECT_EQ(back.Native().card(), 0u);
}

TEST_F(DicomToolkitFiles, ValuesLoadFromAFileRange)
{
  const std::vector<BYTE> bytes = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(CreateDirectoryTree(L"C:\\"));
  ASSERT_TRUE(WriteWholeFile(L"C:\\bytes", bytes));
  DicomElement e;
  e.SetTag(DicomTag(0x7FE0, 0x0010));
  // Pixel Data may be stored as bytes or as words, so the representation is set explicitly; the
  // check for EVR_OB at the end depends on it.
  e.SetRepresentation(kDicomVrOtherBytes);
  // Offset 2 and length 4 take the bytes 3, 4, 5 and 6, up to the very end of the file.
  ASSERT_TRUE(e.LoadValueFromFile(L"C:\\bytes", 2, 4));
  EXPECT_EQ(e.ValueBytes(), (std::vector<BYTE>{3, 4, 5, 6}));
  // Beyond the end of the file, or no file: refused, the value kept.
  EXPECT_FALSE(e.LoadValueFromFile(L"C:\\bytes", 4, 4));
  EXPECT_FALSE(e.LoadValueFromFile(L"C:\\nothing", 0, 1));
  EXPECT_EQ(e.ValueBytes().size(), 4u);

  DicomDataSet set;
  ASSERT_TRUE(set.Insert(e));
  DcmElement* pixels = nullptr;
  ASSERT_TRUE(set.Native().findAndGetElement(DCM_PixelData, pixels).good());
  EXPECT_EQ(pixels->getLength(), 4u);
  EXPECT_EQ(pixels->getVR(), EVR_OB);
}

TEST(DicomToolkit, UidsAreNewAtEveryCallUnderTheirRoots)
{
  DicomUidGenerator uids;
  const CString a = uids.MakeUid(DicomUidGenerator::kStudy);
  const CString b = uids.MakeUid(DicomUidGenerator::kStudy);
  const CString c = uids.MakeUid(DicomUidGenerator::kInstance);
  EXPECT_NE(a, b);
  // Position 0 means that the UID starts with the root. The added dot makes the root end at a full
  // component, so a longer number beginning with the same digits does not pass.
  EXPECT_EQ(a.Find(CString(SITE_STUDY_UID_ROOT) + L"."), 0);
  EXPECT_EQ(c.Find(CString(SITE_INSTANCE_UID_ROOT) + L"."), 0);
  // DICOM allows a UID 64 characters at most.
  EXPECT_LE(c.GetLength(), 64);
}

TEST(DicomToolkit, AQueryWithoutServerFailsWithItsReason)
{
  DicomDataSet identifier;
  DicomItemList matches;
  // The list starts with one entry, so the count of 0 after the failed query shows that old
  // matches are dropped.
  matches.Add(identifier);
  DicomQueryRequest request;
  request.SetTimeouts(2, 2);
  const int port = korvane::test::FreeLoopbackPort();
  EXPECT_FALSE(request.Query(L"KORVANE", L"NOBODY", L"127.0.0.1", port, L"1.2.840.10008.5.1.4.31",
                             identifier, &matches));
  EXPECT_FALSE(request.Error().IsEmpty());
  EXPECT_EQ(matches.Count(), 0u);
  // Port 0 is no port to connect to and has to fail as well.
  EXPECT_FALSE(request.Query(L"KORVANE", L"NOBODY", L"127.0.0.1", 0, L"1.2.840.10008.5.1.4.31",
                             identifier, &matches));
}

TEST(DicomToolkit, AQueryCollectsEveryMatch)
{
  korvane::test::WorklistServer server("TKSRV");
  for (const char* id : {"A1", "A2", "A3"})
    ASSERT_TRUE(server.AddStep({"Doe^John", id, "19700101", "M", "KORVANE", "20260310", "OPM"})) << server.Error();
  ASSERT_TRUE(server.Start()) << server.Error();

  DicomDataSet identifier;
  DicomElement e;
  e.SetTag(kId);
  // An empty key matches any value and asks the server to return the attribute, which is how the
  // IDs get into the matches.
  identifier.Insert(e);
  DicomDataSet item;
  // The new tag drops any value, so the modality inside the step item is an empty key too.
  e.SetTag(kModality);
  item.Insert(e);
  DicomItemList items;
  items.Add(item);
  e.SetTag(kSteps);
  e.SetValue(items);
  identifier.Insert(e);

  DicomQueryRequest request;
  DicomItemList matches;
  ASSERT_TRUE(request.Query(L"KORVANE", L"TKSRV", L"127.0.0.1", server.Port(), L"1.2.840.10008.5.1.4.31",
                            identifier, &matches))
      << request.Error().ToAnsi().str();
  std::vector<CString> ids;
  for (; !matches.AtEnd(); matches.Next()) ids.push_back(TextOf(*matches.Current(), kId));
  // Sorted first, so the test does not depend on the order in which the server sends its matches.
  std::sort(ids.begin(), ids.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
  EXPECT_EQ(ids, (std::vector<CString>{L"A1", L"A2", L"A3"}));

  // The wrong called AE title is refused by the server.
  EXPECT_FALSE(request.Query(L"KORVANE", L"OTHER", L"127.0.0.1", server.Port(), L"1.2.840.10008.5.1.4.31",
                             identifier, &matches));
}

}  // namespace
