/*
 * Pins down the behaviour of the in-memory records themselves: how names are joined, how codes and
 * versions turn into text, what Clear resets and what it leaves, and whether copies are
 * independent. Filled samples come from FilledPatient and from the exam header fixture, and each
 * test then clears or copies them. Because Clear deliberately skips some fields, separate checks
 * on new objects make sure that construction gives those fields a start value.
 */
#include "database/Records.h"

#include "foundation/Structures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts n into the first field and its low byte into the last, so a comparison that stops early
// still has something to miss. Pass a non-zero n, since 0 gives GUID_NULL, the value that means
// cleared in these tests.
GUID MakeGuid(uint32_t n)
{
  GUID g = GUID_NULL;
  g.Data1 = n;
  g.Data4[7] = (uint8_t)n;
  return g;
}

TEST(PhysicianRecord, FullNameHasABlankOnlyBetweenTwoParts)
{
  struct Case {
    const wchar_t* first;
    const wchar_t* last;
    const wchar_t* full;
  } cases[] = {
      {L"Ann", L"Lee", L"Ann Lee"},
      {L"", L"Lee", L"Lee"},
      {L"Ann", L"", L"Ann"},
      {L"", L"", L""},
      // physician and operator names are shown as stored, never decoded
      {L"Chinese*C2810*", L"", L"Chinese*C2810*"},
  };
  for (const Case& c : cases) {
    COperator person;
    person.firstName = c.first;
    person.lastName = c.last;
    EXPECT_EQ(person.GetFullName(), CString(c.full)) << c.first << "|" << c.last;
  }
}

TEST(PatientRecord, FullNameJoinsThePresentPartsDecoded)
{
  struct Case {
    const wchar_t* first;
    const wchar_t* middle;
    const wchar_t* last;
    const wchar_t* full;
  } cases[] = {
      {L"Ann", L"", L"Lee", L"Ann Lee"},
      {L"Ann", L"May", L"Lee", L"Ann May Lee"},
      {L"", L"May", L"Lee", L"May Lee"},
      {L"", L"", L"Lee", L"Lee"},
      {L"Ann", L"", L"", L"Ann"},
      {L"", L"", L"", L""},
      {L"Chinese*C2810*A*", L"", L"Chinese*C0*C2881*", L"\u738BA \u554A\u65E0"},
  };
  for (const Case& c : cases) {
    CPatient patient;
    patient.firstName = c.first;
    patient.middleName = c.middle;
    patient.lastName = c.last;
    EXPECT_EQ(patient.GetFullName(), CString(c.full)) << c.first << "|" << c.middle << "|" << c.last;
  }
}

// Leaves address2, city, state and zip empty. CopiesAreIndependent relies on the empty city, so
// filling it here would break that test.
CPatient FilledPatient()
{
  CPatient p;
  p.id = MakeGuid(1);
  p.groupId = MakeGuid(2);
  p.customId = L"ID-7";
  p.lastName = L"Lee";
  p.firstName = L"Ann";
  p.middleName = L"May";
  p.birthYear = 1970;
  p.birthMonth = 5;
  p.birthDay = 17;
  p.sex = 2;
  p.address.address1 = L"1 Main St";
  p.address.country = L"Canada";
  p.homePhone = L"555";
  p.workPhone = L"556";
  p.email = L"a@b.c";
  p.note = L"note";
  p.registrationYear = 2024;
  p.registrationMonth = 3;
  p.registrationDay = 9;
  p.registrationHour = 14;
  p.registrationMinute = 30;
  p.registrationExtra = 1;
  return p;
}

TEST(PatientRecord, ClearKeepsOnlyTheRegistration)
{
  CPatient p = FilledPatient();
  p.Clear();
  EXPECT_EQ(p.id, GUID_NULL);
  EXPECT_EQ(p.groupId, GUID_NULL);
  for (const CString* s : {&p.customId, &p.lastName, &p.firstName, &p.middleName, &p.homePhone,
                           &p.workPhone, &p.email, &p.note, &p.address.address1,
                           &p.address.country}) {
    EXPECT_TRUE(s->IsEmpty());
  }
  // The sum is 1970 + 5 + 17 + 2 = 1994 before Clear.
  EXPECT_EQ(p.birthYear + p.birthMonth + p.birthDay + p.sex, 0);
  EXPECT_EQ(p.registrationYear, 2024);
  EXPECT_EQ(p.registrationMinute, 30);
  EXPECT_EQ(p.registrationExtra, 1);

  // Clear does not touch the registration, so it cannot supply the zeros here; construction has to
  // set these six fields itself.
  CPatient fresh;
  EXPECT_EQ(fresh.id, GUID_NULL);
  EXPECT_EQ(fresh.registrationYear + fresh.registrationMonth + fresh.registrationDay +
                fresh.registrationHour + fresh.registrationMinute + fresh.registrationExtra,
            0);
}

TEST(PatientRecord, CopiesAreIndependent)
{
  CPatient source = FilledPatient();
  CPatient copy(source);
  // The source's city is empty and its last name is "Lee", so text shared between the two objects
  // would show up in either check below.
  copy.address.city = L"Elsewhere";
  copy.lastName = L"Changed";
  EXPECT_EQ(source.lastName, CString(L"Lee"));
  EXPECT_TRUE(source.address.city.IsEmpty());
  CPatient assigned;
  assigned = source;
  EXPECT_EQ(assigned.id, source.id);
  EXPECT_EQ(assigned.address.country, CString(L"Canada"));
  EXPECT_EQ(assigned.registrationExtra, 1);
}

// Each part of the version is four bits printed in decimal: bits 24 to 27, then 20 to 23, then 16
// to 19. In 0xF621FFFF the top F and the low FFFF are ignored, leaving 6.2.1, while 0x0FFF0000
// gives 15.15.15 and not hex digits.
TEST(ExamHeaderRecord, VersionTextShowsBits16To27Only)
{
  struct Case {
    uint32_t word;
    const wchar_t* text;
  } cases[] = {
      {0x06214116u, L"6.2.1"},
      {0x04000000u, L"4.0.0"},
      {0xF621FFFFu, L"6.2.1"},
      {0x0000FFFFu, L"0.0.0"},
      {0x0FFF0000u, L"15.15.15"},
  };
  CExamHeader header;
  for (const Case& c : cases) {
    header.version = c.word;
    EXPECT_EQ(header.GetVersionText(), CString(c.text)) << std::hex << c.word;
  }
}

TEST(ExamHeaderRecord, CodeTexts)
{
  // Two codes stand for each side, 1 and 4 for OD, 2 and 3 for OS. The neighbours 0 and 5 belong
  // to neither and give an empty text.
  struct EyeCase {
    int eye;
    bool od, os;
    const wchar_t* text;
  } eyes[] = {{1, true, false, L"OD"}, {4, true, false, L"OD"}, {2, false, true, L"OS"},
              {3, false, true, L"OS"}, {0, false, false, L""},  {5, false, false, L""}};
  CExamHeader h;
  for (const EyeCase& c : eyes) {
    h.eye = c.eye;
    EXPECT_EQ(h.IsOD(), c.od) << c.eye;
    EXPECT_EQ(h.IsOS(), c.os) << c.eye;
    EXPECT_EQ(h.GetEyeText(), CString(c.text)) << c.eye;
  }

  // The array index is the code, and the first and last entries are codes just outside the known
  // range, which must give an empty text. The loop bounds are written out, so a new entry needs
  // its bound raised too, here and in the two tables below.
  const wchar_t* types[] = {L"", L"Wavefront", L"Corneal Topography", L""};
  for (int t = 0; t < 4; ++t) {
    h.type = t;
    EXPECT_EQ(h.GetTypeText(), CString(types[t]));
  }
  const wchar_t* modes[] = {L"", L"Auto", L"Manual", L"Vessant64", L"Vessant256", L""};
  for (int m = 0; m < 6; ++m) {
    h.mode = m;
    EXPECT_EQ(h.GetModeText(), CString(modes[m]));
  }
  const wchar_t* preops[] = {L"", L"Pre", L"Post", L""};
  for (int p = 0; p < 4; ++p) {
    h.preop = p;
    EXPECT_EQ(h.GetPreopText(), CString(preops[p]));
  }
}

// Compares doubles exactly, which suits copies because copying does not round.
bool SameOffset(const CExamOffset& a, const CExamOffset& b)
{
  return a.valid == b.valid && a.distance == b.distance && a.angle == b.angle && a.dx == b.dx &&
         a.dy == b.dy;
}

// Supplies a header with values that differ from those of a new one, so that both a missed reset
// and a missed copy become visible. GoogleTest builds a new fixture for each test, so changes to h
// do not carry over.
class ExamHeaderFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    GUID* ids[] = {&h.examId, &h.linkedExamId, &h.patientId, &h.calibrationId, &h.clinicId,
                   &h.physicianId, &h.operatorId};
    for (int i = 0; i < 7; ++i) *ids[i] = MakeGuid(100 + i);
    h.type = 1;
    h.mode = 3;
    h.year = 2024;
    h.month = 2;
    h.day = 29;
    h.hour = 23;
    h.minute = 59;
    h.second = 58;
    h.eye = 2;
    h.preop = 2;
    h.seriesNumber = 4;
    h.note = L"exam note";
    h.version = 0x06214116u;
    h.year2 = 2025;
    h.second2 = 1;
    h.listIndex = 3;
    h.fromDatabase = 1;
    h.resultText = L"\nAligned on IR dots.";
    // The initialisers run valid, distance, angle, dx, dy. Here dx and dy differ slightly, so a
    // copy that exchanged them would fail SameOffset.
    h.angleKappa = CExamOffset{1, 250.0, 45, 176.0, 177.0};
    h.angleAlpha = CExamOffset{1, 300.0, 90, 0.0, 300.0};
    h.linearRuler = CExamRuler{1, 1.0, 2.0, 3.0, 4.0};
    h.radialRulerOffset = CExamOffset{1, 10.0, 180, -10.0, 0.0};
    h.diskOffset = CExamOffset{1, 20.0, 270, 0.0, -20.0};
  }
  CExamHeader h;
};

TEST_F(ExamHeaderFixture, ClearResetsTheExamButKeepsVersionListPositionAndMarks)
{
  h.Clear();
  for (const GUID* id : {&h.examId, &h.linkedExamId, &h.patientId, &h.calibrationId, &h.clinicId,
                         &h.physicianId, &h.operatorId}) {
    EXPECT_EQ(*id, GUID_NULL);
  }
  // The eye resets to 1, not 0, so a cleared header already counts as OD.
  EXPECT_EQ(h.eye, 1);
  EXPECT_TRUE(h.IsOD());
  EXPECT_EQ(h.type + h.mode + h.year + h.month + h.day + h.hour + h.minute + h.second, 0);
  EXPECT_EQ(h.preop + h.seriesNumber + h.fromDatabase, 0);
  EXPECT_EQ(h.year2 + h.month2 + h.day2 + h.hour2 + h.minute2 + h.second2, 0);
  EXPECT_TRUE(h.note.IsEmpty());
  EXPECT_TRUE(h.resultText.IsEmpty());
  EXPECT_EQ(h.angleKappa.valid, 0);
  EXPECT_EQ(h.angleAlpha.valid, 0);

  EXPECT_EQ(h.version, 0x06214116u);
  EXPECT_EQ(h.listIndex, 3);
  // For these two offsets Clear drops only the valid flag and the measured numbers stay behind, so
  // valid must be checked before they are used. The ruler and the other two offsets even stay
  // valid.
  EXPECT_EQ(h.angleKappa.distance, 250.0);
  EXPECT_EQ(h.angleAlpha.angle, 90);
  EXPECT_EQ(h.linearRuler.valid, 1);
  EXPECT_EQ(h.radialRulerOffset.valid, 1);
  EXPECT_EQ(h.diskOffset.valid, 1);
  EXPECT_EQ(h.diskOffset.dy, -20.0);
}

TEST_F(ExamHeaderFixture, CopiesCarryEveryFieldAndStayIndependent)
{
  CExamHeader constructed(h);
  CExamHeader assigned;
  assigned = h;
  for (CExamHeader* copy : {&constructed, &assigned}) {
    EXPECT_EQ(copy->linkedExamId, h.linkedExamId);
    EXPECT_EQ(copy->operatorId, h.operatorId);
    EXPECT_EQ(copy->mode, 3);
    EXPECT_EQ(copy->second, 58);
    EXPECT_EQ(copy->eye, 2);
    EXPECT_EQ(copy->version, 0x06214116u);
    EXPECT_EQ(copy->year2, 2025);
    EXPECT_EQ(copy->listIndex, 3);
    EXPECT_EQ(copy->fromDatabase, 1);
    EXPECT_EQ(copy->note, h.note);
    EXPECT_EQ(copy->resultText, h.resultText);
    EXPECT_TRUE(SameOffset(copy->angleKappa, h.angleKappa));
    EXPECT_TRUE(SameOffset(copy->angleAlpha, h.angleAlpha));
    EXPECT_TRUE(SameOffset(copy->radialRulerOffset, h.radialRulerOffset));
    EXPECT_TRUE(SameOffset(copy->diskOffset, h.diskOffset));
    EXPECT_EQ(copy->linearRuler.valid, 1);
    EXPECT_EQ(copy->linearRuler.x2, 3.0);
    EXPECT_EQ(copy->linearRuler.y2, 4.0);
    // Changing and clearing each copy comes after its comparisons; the source is then checked once
    // both copies have been wiped.
    copy->note = L"changed";
    copy->Clear();
  }
  EXPECT_EQ(h.note, CString(L"exam note"));
  EXPECT_EQ(h.examId, MakeGuid(100));
}

TEST(ExamHeaderRecord, NewHeaderHasNoStrayValues)
{
  // The reset leaves the version, the list position and the result values alone, so a new
  // header must start them at zero itself.
  alignas(CExamHeader) unsigned char storage[sizeof(CExamHeader)];
  // Filling the storage with a non-zero pattern makes a member the constructor skips visible. On
  // fresh memory it might happen to be zero and pass.
  std::memset(storage, 0xCD, sizeof(storage));
  // Written without parentheses on purpose of the test: with them, a class lacking its own
  // constructor would have its storage zeroed first, hiding a missing initialiser.
  CExamHeader* h = new (storage) CExamHeader;
  EXPECT_EQ(h->version, 0u);
  EXPECT_EQ(h->listIndex, 0);
  for (const CExamOffset* b : {&h->angleKappa, &h->angleAlpha, &h->radialRulerOffset, &h->diskOffset}) {
    EXPECT_EQ(b->valid, 0);
    EXPECT_EQ(b->distance, 0.0);
    EXPECT_EQ(b->angle, 0);
    EXPECT_EQ(b->dx, 0.0);
    EXPECT_EQ(b->dy, 0.0);
  }
  EXPECT_EQ(h->linearRuler.valid, 0);
  EXPECT_EQ(h->linearRuler.y2, 0.0);
  // Placement new has no matching delete, so the destructor is called by hand to release what the
  // members own. The checks above are EXPECTs, which do not leave the function, so this line is
  // reached.
  h->~CExamHeader();
}

TEST(RecordTables, NewRecordsStartEmpty)
{
  Matrix<CEye> eyes;
  // ASSERT stops the test here if the rows were not created, before the loop indexes them.
  ASSERT_EQ(eyes.Create(2), 1);
  ASSERT_EQ(eyes.rows, 2);
  for (int i = 0; i < 2; ++i) {
    const CEye& e = eyes[i];
    EXPECT_EQ(e.id, GUID_NULL);
    EXPECT_EQ(e.patientId, GUID_NULL);
    EXPECT_EQ(e.eye, 1);
    EXPECT_EQ(e.manifestVertex + e.manifestSphere + e.manifestCylinder + e.k1 + e.k2, 0.0);
    EXPECT_EQ(e.manifestAxis + e.k2Axis, 0);
  }

  Matrix<CClinic> clinics;
  ASSERT_EQ(clinics.Create(3), 1);
  // Looking at the last of three rows shows that construction reached the end of the table.
  EXPECT_EQ(clinics[2].id, GUID_NULL);
  EXPECT_TRUE(clinics[2].name.IsEmpty());
  EXPECT_TRUE(clinics[2].address.zip.IsEmpty());

  Matrix<CGroup> groups;
  // Zero rows is not reported as success: Create returns 0, against 1 above, and rows stays 0.
  EXPECT_EQ(groups.Create(0), 0);
  EXPECT_EQ(groups.rows, 0);
}

}  // namespace
