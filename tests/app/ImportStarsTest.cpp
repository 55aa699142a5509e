// The import roads have no dialog that could refuse a "*", and a "*" inside a text stored coded
// would vanish with the codec's delimiters: there each one is stored as the full-width asterisk,
// which reads the same, and the import's own message says so once. A DICOM file with "Čapek *OD*"
// as study description; the same patient's DICOM file joined with a plain stored note
// "IOP 21 *recheck*", directly and through the merge DICOM patient dialog. (The worklist server of
// the tests answers no study description; the worklist reader stores it through the same helper,
// tested with the export's readers.)
#include "tests/app/AppFixture.h"

#include "app/MainWndHooks.h"
#include "foundation/NonLatinName.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <functional>
#include <string>

namespace apptest {
namespace {

std::string Utf8(const CString& text) { return text.ToUtf8(); }

const wchar_t* const kDescription = L"\u010capek *OD*";
const wchar_t* const kDescriptionKept = L"\u010capek \uFF0AOD\uFF0A";
const wchar_t* const kPlainNote = L"IOP 21 *recheck*";
const wchar_t* const kJoinedKept = L"IOP 21 \uFF0Arecheck\uFF0A[Dicom:\u0160umava]";

class ImportStarsTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    Start();
    ASSERT_NE(main, nullptr);
    CreateDirectoryTree(kFolder);
  }
  static CPatient Patient(const wchar_t* first, const wchar_t* last, const wchar_t* note)
  {
    CPatient p;
    p.firstName = EncodeNonLatinName(first);
    p.lastName = EncodeNonLatinName(last);
    p.birthYear = 1961;
    p.birthMonth = 6;
    p.birthDay = 21;
    p.sex = 2;
    p.note = EncodeNonLatinName(note);
    CoCreateGuid(&p.id);
    return p;
  }
  // The screenshot file this system writes of the patient, with that study description.
  static CString WriteOurDicom(const CPatient& p, const wchar_t* study, const wchar_t* name)
  {
    DicomPatientRecord record;
    record.SetPatient(p);
    record.StudyDescription = study;  // the writer writes a plain text as it is
    const CString path = CString(kFolder) + L"\\" + name;
    auto* rgb = new BYTE[4 * 4 * 3]();
    EXPECT_EQ(g_WriteDicomPictureHook(path, record, rgb, 4, 4), 1);
    return path;
  }
  void ImportFile(const CString& path, std::function<void(CDialog&)> dialog = nullptr)
  {
    ui::UiScript script;
    script.AnswerDialog([](CDialog& d) { ui::PressButton(&d, IDOK); });
    script.AnswerFile({path});
    if (dialog) script.AnswerDialog(dialog);
    RunMainWndCommandHook(*main, 1004);
    ui::RunUntilIdle();
  }
  static CString StoredNote(const GUID& id)
  {
    CPatient p;
    if (theDatabase.ReadStoredPatient(id, &p) != 1) return L"(not stored)";
    return DecodeNonLatinName(p.note);
  }
  // The boxes that tell of the stars, and all texts for the failure message.
  int StarBoxes(std::string& texts) const
  {
    int n = 0;
    for (const MessageBoxRequest& b : boxes.Boxes()) {
      texts += b.text.ToUtf8() + "\n";
      if (b.text.Find(L"\"*\"") >= 0 && b.text.Find(L"\"\uFF0A\"") >= 0) ++n;
    }
    return n;
  }
  // The patient's note is stored as expected, and one box told of the stars.
  void ExpectStoredWithOneStarBox(const GUID& id, const wchar_t* note) const
  {
    EXPECT_EQ(Utf8(StoredNote(id)), Utf8(note));
    std::string texts;
    EXPECT_EQ(StarBoxes(texts), 1) << texts;
  }
  static constexpr const wchar_t* kFolder = L"C:\\Halden\\Export";
};

TEST_F(ImportStarsTest, ADicomStudyDescriptionKeepsItsStarsInANewPatient)
{
  const CPatient p = Patient(L"Karel", L"\u010capek", L"");
  const CString file = WriteOurDicom(p, kDescription, L"capek.dcm");
  boxes.Clear();
  ImportFile(file);
  ExpectStoredWithOneStarBox(p.id, kDescriptionKept);
}

// The stored patient of the file, same identity: his plain note joined with the file's coded one.
TEST_F(ImportStarsTest, APlainNoteJoinedWithACodedOneKeepsItsStars)
{
  CPatient p = Patient(L"Eva", L"Hor\u00e1kov\u00e1", kPlainNote);
  ASSERT_EQ(theDatabase.SavePatient(p), 1);
  const CString file = WriteOurDicom(p, L"\u0160umava", L"eva.dcm");
  boxes.Clear();
  ImportFile(file);
  ExpectStoredWithOneStarBox(p.id, kJoinedKept);
}

// Renamed in the file: the merge DICOM patient dialog proposes the join with the stars kept, and
// what the operator accepts is stored so.
TEST_F(ImportStarsTest, TheMergeDicomPatientDialogProposesTheJoinWithItsStars)
{
  CPatient p = Patient(L"Eva", L"Hor\u00e1kov\u00e1", kPlainNote);
  ASSERT_EQ(theDatabase.SavePatient(p), 1);
  CPatient renamed = p;
  renamed.lastName = EncodeNonLatinName(L"Nov\u00e1kov\u00e1");
  const CString file = WriteOurDicom(renamed, L"\u0160umava", L"eva.dcm");
  boxes.Clear();
  boxes.Answer(IDYES);
  CString proposed;
  ImportFile(file, [&](CDialog& d) {
    proposed = ui::GetText(&d, 1097);
    ui::PressButton(&d, IDOK);
  });
  EXPECT_EQ(Utf8(proposed), Utf8(kJoinedKept));
  ExpectStoredWithOneStarBox(p.id, kJoinedKept);
}

}  // namespace
}  // namespace apptest
