// What the record dialogs store must come back as typed: a letter a stored field cannot keep is
// refused on OK, on its control, with the field's label; what the fields keep is stored and reads
// back as it was typed.
#include "tests/database_ui/RecordDlgSupport.h"

#include "database/ClinicDlg.h"
#include "database/OperatorDlg.h"
#include "database/PatientDlg.h"
#include "database/PatientsMergeDlg.h"
#include "database/PhysicianDlg.h"
#include "foundation/NonLatinName.h"

#include <functional>

namespace record_dlg_test {
namespace {

class StoredLettersTest : public RecordDlgTest {
public:
  using RecordDlgTest::PicturePath;
};

enum class Kind { Patient, Merge, Clinic, Physician, Operator };

const char* KindName(Kind k)
{
  switch (k) {
  case Kind::Patient: return "patient";
  case Kind::Merge: return "merge";
  case Kind::Clinic: return "clinic";
  case Kind::Physician: return "physician";
  default: return "operator";
  }
}

// The stored form of every field a dialog writes, as the caller's record holds it after IDOK.
struct Outcome {
  INT_PTR answer = IDCANCEL;
  bool stayedOpen = false;
  int focus = 0;
  std::function<CString(int id)> stored;  // by the control's id
};

// Opens the dialog of the kind, fills what it needs besides, types text into control id and
// presses OK; a dialog left open is cancelled.
Outcome RunDialog(Kind kind, int id, const CString& text, const char* picture)
{
  Outcome out;
  ui::UiScript script;
  script.AnswerDialog([&](CDialog& dlg) {
    if (kind == Kind::Patient) {
      ui::SetText(&dlg, 1082, L"Lee");
      ui::SetText(&dlg, 1084, L"Ann");
      ui::SelectItem(&dlg, 1093, 26);
      ui::SelectItem(&dlg, 1089, 1);
      ui::SelectItem(&dlg, 1090, 2);
    } else if (kind == Kind::Clinic) {
      ui::SetText(&dlg, 5550, L"Eye Centre");
    } else if (kind == Kind::Physician || kind == Kind::Operator) {
      ui::SetText(&dlg, 1082, L"Lee");
      ui::SetText(&dlg, 1084, L"Ann");
    }
    ui::SetText(&dlg, id, text);
    ui::PressButton(&dlg, IDOK);
    out.stayedOpen = dlg.IsWindowVisible();
    out.focus = FocusId(dlg);
    if (picture) {
      EXPECT_TRUE(ui::RenderToPng(&dlg, StoredLettersTest::PicturePath(picture)));
    }
    if (out.stayedOpen) ui::PressButton(&dlg, IDCANCEL);
  });
  static CPatient patient, result, source;
  static CClinic clinic;
  static CPhysician physician;
  static COperator op;
  CEye od, os;
  switch (kind) {
  case Kind::Patient:
    patient = CPatient();
    out.answer = CPatientDlg(nullptr, &patient, &od, &os).DoModal();
    out.stored = [](int c) {
      const CAddress& a = patient.address;
      return c == 1097 ? patient.note : c == 5551 ? a.address1 : c == 5553 ? a.city : c == 1082 ? patient.lastName
                                                                                                  : CString();
    };
    break;
  case Kind::Merge:
    source = CPatient();
    source.lastName = L"Lee";
    source.firstName = L"Ann";
    source.birthYear = 1980;
    source.birthMonth = 6;
    source.birthDay = 6;
    result = CPatient();
    out.answer = CPatientsMergeDlg(nullptr, &source, 1, &od, &os, &result).DoModal();
    out.stored = [](int c) { return c == 1097 ? result.note : CString(); };
    break;
  case Kind::Clinic:
    clinic = CClinic();
    out.answer = CClinicDlg(nullptr, &clinic).DoModal();
    out.stored = [](int c) {
      const CAddress& a = clinic.address;
      return c == 5551 ? a.address1 : c == 5553 ? a.city : c == 5555 ? a.zip : c == 5556 ? a.country : CString();
    };
    break;
  case Kind::Physician:
    physician = CPhysician();
    out.answer = CPhysicianDlg(nullptr, &physician).DoModal();
    out.stored = [](int c) { return c == 1082 ? physician.lastName : physician.firstName; };
    break;
  case Kind::Operator:
    op = COperator();
    out.answer = COperatorDlg(nullptr, &op).DoModal();
    out.stored = [](int c) { return c == 1082 ? op.lastName : op.firstName; };
    break;
  }
  return out;
}

struct LetterCase {
  Kind kind;
  int id;
  const wchar_t* text;
  const char* refused;  // the expected message; null: stored and read back as typed
  const char* picture = nullptr;  // the dialog after OK, kept to be looked at
};

// A "*" in a coded text would be taken for the codec's delimiter and vanish; a Latin text is
// stored as it is and keeps it. Š (in the code page, but above U+00FF) makes a text coded as
// much as Č does. An invisible direction mark has no token, so even coded it would come back
// as "?".
const LetterCase kCases[] = {
    {Kind::Patient, 1097, L"\u010capek *recheck* IOP", "Note can't contain the character '*'.", "patient-star-note"},
    {Kind::Patient, 1097, L"Capek *recheck* IOP", nullptr},
    {Kind::Patient, 1097, L"\u010capek recheck IOP", nullptr},
    {Kind::Patient, 1097, L"Chinese*recipe", "Note can't contain the character '*'."},
    {Kind::Patient, 5551, L"\u0160umavsk\u00e1 12*", "Street can't contain the character '*'."},
    {Kind::Patient, 5553, L"Plze\u0148 *", "City / Town can't contain the character '*'."},
    {Kind::Patient, 5553, L"Plze\u0148", nullptr},
    {Kind::Patient, 1082, L"Lee\u202e", "Last name can't contain the character '\u202e'."},
    {Kind::Merge, 1097, L"\u010capek *recheck*", "Note can't contain the character '*'."},
    {Kind::Merge, 1097, L"Capek *recheck*", nullptr},
    {Kind::Clinic, 5555, L"\u016512", "Zip / Postal code can't contain the character '\u0165'.", "clinic-zip"},
    {Kind::Clinic, 5555, L"\u016012", nullptr},
    {Kind::Clinic, 5551, L"N\u00e1m\u011bst\u00ed *3*", "Street can't contain the character '*'."},
    {Kind::Clinic, 5551, L"N\u00e1m\u011bst\u00ed 3", nullptr},
    {Kind::Clinic, 5556, L"\u010cesko\u200f", "Country can't contain the character '\u200f'."},
    {Kind::Physician, 1084, L"Ji\u0159\u00ed\u202e", "First name can't contain the character '\u202e'."},
    {Kind::Physician, 1084, L"Ji\u0159\u00ed", nullptr},
    {Kind::Operator, 1082, L"Dvo\u0159\u00e1k\u200b", "Last name can't contain the character '\u200b'."},
    {Kind::Operator, 1082, L"Dvo\u0159\u00e1k", nullptr},
};

TEST_F(StoredLettersTest, RecordDialogsRefuseALetterTheirStoredFieldWouldLose)
{
  for (const LetterCase& c : kCases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " " + std::to_string(c.id) + " " + Utf8(c.text));
    const Outcome out = RunDialog(c.kind, c.id, c.text, c.picture);
    const auto boxes = TakeBoxes();
    if (!c.refused) {
      EXPECT_EQ(out.answer, IDOK);
      EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : Utf8(boxes[0].text));
      // The zip is stored as typed; the rest through the codec.
      const CString stored = out.stored(c.id);
      EXPECT_EQ(Utf8(c.id == 5555 ? stored : DecodeNonLatinName(stored)), Utf8(c.text));
      continue;
    }
    EXPECT_EQ(out.answer, IDCANCEL);
    EXPECT_TRUE(out.stayedOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Utf8(boxes[0].text), c.refused);
    EXPECT_EQ(Utf8(boxes[0].caption), "Error");
    EXPECT_EQ(out.focus, c.id);
  }
}

}  // namespace
}  // namespace record_dlg_test
