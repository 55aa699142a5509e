// The merge dialog of a re-imported DICOM patient stores the names and the note through the name
// codec: a letter the codec would lose is refused on OK, on its control, and nothing is taken.
#include "database/Patient.h"
#include "export/SameDicomPatientDlg.h"
#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/ui/TestDriver.h"
#include "tests/export/ExportTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace ui = korvane::ui::test;

using MergeDialogLettersTest = exporttest::MainFolderTest;

TEST_F(MergeDialogLettersTest, AStarInACodedNoteOrNameIsRefusedOnItsControl)
{
  CPatient stored = exporttest::SmithJohn();
  stored.note = EncodeNonLatinName(L"\u010capek");
  const struct Case {
    int id;
    const wchar_t* text;
    const char* refused;  // null: taken
  } cases[] = {
      {1097, L"\u010capek *recheck* IOP", "Note can't contain the character '*'."},
      {8464, L"Dvo\u0159\u00e1k*", "Last name can't contain the character '*'."},
      {1097, L"\u010capek recheck IOP", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    CPatient imported = stored;
    imported.lastName = L"Smyth";
    imported.note = L"OD";
    const CPatient before = imported;
    bool open = false;
    int focus = 0;
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      ui::SetText(&d, c.id, c.text);
      ui::PressButton(&d, IDOK);
      open = d.IsWindowVisible();
      CWnd* f = ui::FocusedControl(&d);
      focus = f ? f->GetDlgCtrlID() : 0;
      if (open) ui::PressButton(&d, IDCANCEL);
    });
    CSameDicomPatientDlg dlg(nullptr, &imported, &stored);
    const INT_PTR answer = dlg.DoModal();
    const auto boxes = m_boxes.Boxes();
    m_boxes.Clear();
    if (!c.refused) {
      EXPECT_EQ(answer, IDOK);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(WideToUtf8(DecodeNonLatinName(imported.note).str()), WideToUtf8(c.text));
      continue;
    }
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(open);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(WideToUtf8(boxes[0].text.str()), c.refused);
    if (c.id == 1097) {  // an editable list's own edit takes its focus
      EXPECT_EQ(focus, c.id);
    }
    EXPECT_EQ(imported.note, before.note);
    EXPECT_EQ(imported.lastName, before.lastName);
  }
}

}  // namespace
