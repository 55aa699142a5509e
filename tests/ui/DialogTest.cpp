// Dialogs from template tables, data exchange, driving them from a test, and the rendered look.
#include "platform/ui/TestDriver.h"

#include "platform/base/CodePage.h"
#include "platform/base/MessageBox.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>


namespace {

using namespace korvane::ui;

// Each id links a row of kItems to the exchange call in COptionsDlg and to the lookups in the
// tests. They start at 1001, well clear of IDOK (1) and IDCANCEL (2), which share the same id
// space.
enum { IDC_NAME = 1001, IDC_COUNT = 1002, IDC_KIND = 1003, IDC_SHOW = 1004, IDC_PRINT = 1005,
       IDC_LEFT = 1006, IDC_RIGHT = 1007, IDC_GROUP = 1008, IDC_LABEL = 1009, IDC_PASSWORD = 1010 };

// Row order is part of the behaviour: a radio group runs from a row with WS_GROUP up to the next
// one that has it. OD opens the group, OS belongs to it, and the WS_GROUP on the password box
// closes it. Labels that no test looks up share the id -1.
const DialogItem kItems[] = {
    {IDC_LABEL, ControlKind::Static, L"Name:", 7, 9, 40, 8, SS_LEFT},
    {IDC_NAME, ControlKind::Edit, L"", 50, 7, 120, 14, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {-1, ControlKind::Static, L"Count:", 7, 27, 40, 8, SS_LEFT},
    {IDC_COUNT, ControlKind::Edit, L"", 50, 25, 40, 14, ES_NUMBER | WS_TABSTOP},
    {-1, ControlKind::Static, L"Kind:", 7, 45, 40, 8, SS_LEFT},
    {IDC_KIND, ControlKind::ComboBox, L"", 50, 43, 120, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
    {IDC_GROUP, ControlKind::Button, L"Options", 7, 62, 163, 44, BS_GROUPBOX},
    {IDC_SHOW, ControlKind::Button, L"Show grid", 14, 74, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_PRINT, ControlKind::Button, L"Print colours", 14, 88, 70, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_LEFT, ControlKind::Button, L"OD", 100, 74, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {IDC_RIGHT, ControlKind::Button, L"OS", 100, 88, 40, 10, BS_AUTORADIOBUTTON},
    {IDC_PASSWORD, ControlKind::Edit, L"", 50, 112, 120, 14, ES_PASSWORD | WS_TABSTOP | WS_GROUP},
    {IDOK, ControlKind::Button, L"OK", 66, 132, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, ControlKind::Button, L"Cancel", 120, 132, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
// The item count is computed from the array, so a new row needs no second edit. The 177 by 153
// size is in dialog units and is repeated in the render test, which must change along with it.
const DialogTemplate kTemplate = {200, L"Exam options", L"MS Shell Dlg", 8, 177, 153, DS_MODALFRAME, kItems,
                                  (int)(sizeof(kItems) / sizeof(kItems[0]))};

// The members carry the data in and out: they are set before DoModal, copied to the controls when
// the dialog opens and copied back on OK. Tests can therefore read them after the window has gone.
class COptionsDlg : public CDialog {
public:
  COptionsDlg() : CDialog(kTemplate) {}
  BOOL OnInitDialog() override
  {
    // This has to come first, because the base call runs the exchange that attaches m_kindBox to
    // its control. The AddString calls below need that window.
    CDialog::OnInitDialog();
    m_kindBox.AddString(L"Wavefront");
    m_kindBox.AddString(L"Topography");
    // The selection is made here and not in the exchange, since the list is still empty when the
    // exchange first runs.
    m_kindBox.SetCurSel(m_kind);
    initialised = true;
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override
  {
    DDX_Control(dx, IDC_KIND, m_kindBox);
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Text(dx, IDC_COUNT, m_count);
    DDX_Check(dx, IDC_SHOW, m_show);
    DDX_Check(dx, IDC_PRINT, m_print);
    // One call serves the whole group: it names the first button, and the value is the zero-based
    // position of the checked one, so OD is 0 and OS is 1.
    DDX_Radio(dx, IDC_LEFT, m_eye);
    DDX_Text(dx, IDC_PASSWORD, m_password);
    // Only the saving direction is handled; OnInitDialog does the loading. Choosing "Topography",
    // the second entry, stores 1.
    if (dx->m_bSaveAndValidate) m_kind = m_kindBox.GetCurSel();
  }
  CComboBox m_kindBox;
  CString m_name = L"Smith";
  int m_count = 3;
  int m_show = 1;
  int m_print = 0;
  int m_eye = 0;
  int m_kind = 0;
  CString m_password;
  bool initialised = false;
};

TEST(DialogTest, AnsweredFromTheScriptWithControlsFilledById)
{
  test::UiScript script;
  // The callback is queued before DoModal and runs inside its modal loop, so the controls exist
  // while it works.
  script.AnswerDialog([](CDialog& dlg) {
    EXPECT_EQ(test::GetText(&dlg, IDC_NAME), CString(L"Smith")) << "initial data is exchanged in";
    test::SetText(&dlg, IDC_NAME, L"Jones");
    test::SetText(&dlg, IDC_COUNT, L"12");
    test::SetCheck(&dlg, IDC_SHOW, false);
    test::SetCheck(&dlg, IDC_PRINT, true);
    test::PressButton(&dlg, IDC_RIGHT);
    test::SelectItem(&dlg, IDC_KIND, 1);
    test::SetText(&dlg, IDC_PASSWORD, L"secret");
    // A password box displays one mask character for each typed one, six for "secret", while the
    // exchange still delivers the real text to m_password.
    EXPECT_EQ(test::DisplayedText(test::FindControl(&dlg, IDC_PASSWORD)).GetLength(), 6);
    EXPECT_NE(test::DisplayedText(test::FindControl(&dlg, IDC_PASSWORD)), CString(L"secret"));
    test::PressButton(&dlg, IDOK);
  });
  COptionsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.initialised);
  EXPECT_EQ(dlg.m_name, CString(L"Jones"));
  EXPECT_EQ(dlg.m_count, 12);
  EXPECT_EQ(dlg.m_show, 0);
  EXPECT_EQ(dlg.m_print, 1);
  EXPECT_EQ(dlg.m_eye, 1);
  EXPECT_EQ(dlg.m_kind, 1);
  EXPECT_EQ(dlg.m_password, CString(L"secret"));
  EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after the modal loop";
}

// The program clears a radio group as the system's buttons let it; the user's click still
// checks exactly one.
TEST(DialogTest, ProgramCanClearEveryRadioOfAGroup)
{
  test::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    auto* left = static_cast<CButton*>(dlg.GetDlgItem(IDC_LEFT));
    auto* right = static_cast<CButton*>(dlg.GetDlgItem(IDC_RIGHT));
    left->SetCheck(BST_CHECKED);
    left->SetCheck(BST_UNCHECKED);
    // OD starts checked because m_eye is 0. BST_UNCHECKED is 0, so a sum of 0 means that neither
    // button is checked.
    EXPECT_EQ(left->GetCheck() + right->GetCheck(), 0);
    // Two clicks are needed: the second one has to clear OS as well as check OD.
    test::PressButton(&dlg, IDC_RIGHT);
    test::PressButton(&dlg, IDC_LEFT);
    EXPECT_EQ(left->GetCheck(), BST_CHECKED);
    EXPECT_EQ(right->GetCheck(), BST_UNCHECKED) << "the group is exclusive again";
    test::PressButton(&dlg, IDCANCEL);
  });
  COptionsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogTest, EscapeCancelsAndKeepsTheData)
{
  test::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    test::SetText(&dlg, IDC_NAME, L"changed");
    // The key goes to the edit box that holds the focus, not to the dialog, so this also covers
    // the dialog picking Escape out of its child's input.
    test::PressKey(test::FindControl(&dlg, IDC_NAME), VK_ESCAPE);
  });
  COptionsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Cancel skips the saving exchange, so the text typed into the box is dropped with the window.
  EXPECT_EQ(dlg.m_name, CString(L"Smith"));
}

// Records the key messages that pass the dialog's PreTranslateMessage, with the name box's text.
class CKeyWatchDlg : public COptionsDlg {
public:
  BOOL PreTranslateMessage(MSG* msg) override
  {
    if (msg->message == WM_KEYUP || msg->message == WM_KEYDOWN) {
      CWnd* name = GetDlgItem(IDC_NAME);
      // The text is read before the message is dispatched, so a key press is recorded with the
      // text from before its character arrives.
      seen.push_back({msg->message, (UINT)msg->wParam, msg->hwnd == (name ? name->m_hWnd : nullptr),
                      name ? name->GetWindowText() : CString()});
    }
    // The watcher only observes. The base result must be passed on, or the dialog's own key
    // handling would be lost.
    return COptionsDlg::PreTranslateMessage(msg);
  }
  struct Key {
    UINT message, key;
    bool fromNameBox;
    CString text;
  };
  std::vector<Key> seen;
};

TEST(DialogTest, KeyReleasesReachOnlyTheWindowsThatAskForThem)
{
  // The same key press is played twice, first without and then with the request for releases, so
  // the two counts differ by that request alone.
  for (bool ask : {false, true}) {
    test::UiScript script;
    script.AnswerDialog([&](CDialog& d) {
      if (ask) d.TranslateKeyReleases();
      CWnd* name = test::FindControl(&d, IDC_NAME);
      // Emptying the box first makes the recorded text depend on the key alone; otherwise "Smith"
      // would still be in it.
      test::SetText(&d, IDC_NAME, L"");
      name->SetFocus();
      // 'A' is a virtual key code, and without Shift it types a small "a".
      test::PressKey(name, 'A');
      test::PressButton(&d, IDCANCEL);
    });
    CKeyWatchDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // This is an ASSERT because the lines below index into the list.
    ASSERT_EQ(dlg.seen.size(), ask ? 2u : 1u) << ask;
    EXPECT_EQ(dlg.seen[0].message, (UINT)WM_KEYDOWN);
    if (ask) {
      // Once, as the focus control's message, after the control took the character.
      EXPECT_EQ(dlg.seen[1].message, (UINT)WM_KEYUP);
      EXPECT_EQ(dlg.seen[1].key, (UINT)'A');
      EXPECT_TRUE(dlg.seen[1].fromNameBox);
      EXPECT_EQ(dlg.seen[1].text, CString(L"a"));
    }
  }
}

TEST(DialogTest, AnUnansweredDialogIsCancelledOffScreen)
{
  test::UiScript script;
  COptionsDlg dlg;
  // With no answer queued, the script cancels the dialog itself instead of leaving the modal loop
  // waiting, and still counts it and keeps its caption.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(script.DialogsSeen(), 1);
  ASSERT_EQ(script.DialogCaptions().size(), 1u);
  EXPECT_EQ(script.DialogCaptions()[0], CString(L"Exam options"));
}

TEST(DialogTest, BadNumberKeepsTheDialogOpenWithABox)
{
  // The recorder must be alive while the dialog runs, as it collects the message box raised by the
  // failed number.
  korvane::test::MessageBoxRecorder boxes;
  test::UiScript script;
  script.AnswerDialog([](CDialog& dlg) {
    test::SetText(&dlg, IDC_COUNT, L"");
    // An empty text is no number, so OK does not end the loop and the same callback carries on
    // with a second try.
    test::PressButton(&dlg, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "validation failed, the dialog stays";
    test::SetText(&dlg, IDC_COUNT, L"4");
    test::PressButton(&dlg, IDOK);
  });
  COptionsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_count, 4);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// The look of a dialog is checked by eye: the PNG stays in the test's temporary folder.
TEST(DialogTest, RendersAsADialogOfItsKind)
{
  std::string folder = korvane::test::MakeTempFolder("korvane-ui-render-");
  CString path(AnsiToWide(folder + "/options-dialog.png").c_str());
  test::UiScript script;
  CBitmap shot;
  bool saved = false;
  script.AnswerDialog([&](CDialog& dlg) {
    // The result is kept and asserted after DoModal. A failing ASSERT in here would leave only the
    // lambda and skip the Cancel press below.
    saved = test::RenderToPng(&dlg, path);
    test::RenderToBitmap(&dlg, shot);
    test::PressButton(&dlg, IDCANCEL);
  });
  COptionsDlg dlg;
  dlg.DoModal();
  ASSERT_TRUE(saved);
  CRect size(0, 0, 177, 153);
  // Dialog units depend on the font, so the expected pixel size is computed from the template's
  // size rather than written down.
  dlg.MapDialogRect(&size);
  EXPECT_EQ(shot.GetWidth(), size.Width());
  EXPECT_EQ(shot.GetHeight(), size.Height());
  // Not one flat colour: there are controls and text on it.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(&shot);
  // The corner pixel serves as the background colour that the samples are compared with.
  COLORREF first = dc.GetPixel(0, 0);
  int different = 0;
  // Every third pixel in both directions is enough and keeps the slow GetPixel calls down: a 300
  // by 240 picture gives 100 times 80, or 8000 samples.
  for (int y = 0; y < shot.GetHeight(); y += 3)
    for (int x = 0; x < shot.GetWidth(); x += 3) different += dc.GetPixel(x, y) != first;
  EXPECT_GT(different, 100);
  std::printf("dialog rendered to %s\n", WideToUtf8(path.str()).c_str());
}

TEST(MenuTest, TrackPopupMenuReturnsOrPostsTheChosenCommand)
{
  test::UiScript script;
  CMenu sub, menu;
  sub.CreatePopupMenu();
  sub.AppendMenu(MF_STRING, 21, L"Inner");
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 11, L"First");
  menu.AppendMenu(MF_SEPARATOR);
  // With MF_POPUP the id argument carries the submenu itself, here the address of the CMenu
  // object, so sub has to outlive its use in menu.
  menu.AppendMenu(MF_POPUP, (UINT_PTR)&sub, L"More");
  // The command is looked up through the outer menu although it sits in the submenu, so the search
  // must go down into nested menus.
  menu.CheckMenuItem(21, MF_CHECKED);
  EXPECT_EQ(sub.GetItemFlags(0) & MF_CHECKED, (UINT)MF_CHECKED);
  script.AnswerMenu(21);
  // TPM_RETURNCMD makes the chosen command the return value. The one queued answer is used up
  // here, which is why the next call gives 0.
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, nullptr), 21);
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, nullptr), 0) << "dismissed";
}

TEST(CommonDialogTest, FiltersParseAndAnswersComeFromTheScript)
{
  // Descriptions and patterns alternate between bars, and a double bar ends the list. A pattern
  // may itself hold several masks separated by semicolons, which stay together.
  auto filters = ParseFileFilter(L"Bitmap (*.bmp)|*.bmp|PNG|*.png;*.PNG||");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].first, CString(L"PNG"));
  EXPECT_EQ(filters[1].second, CString(L"*.png;*.PNG"));

  test::UiScript script;
  // The answer has no extension, so the dialog's default "bmp" is added and the result is
  // /tmp/shot.bmp.
  script.AnswerFile({L"/tmp/shot"});
  CFileDialog save(FALSE, L"bmp", nullptr, OFN_OVERWRITEPROMPT, L"Bitmap (*.bmp)|*.bmp||");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), CString(L"/tmp/shot.bmp"));
  script.AnswerFile({L"/tmp/a.png", L"/tmp/b.png"});
  CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, L"PNG|*.png||");
  ASSERT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathNames().size(), 2u);
  script.AnswerColor(RGB(1, 2, 3));
  CColorDialog colour(RGB(9, 9, 9));
  ASSERT_EQ(colour.DoModal(), IDOK);
  EXPECT_EQ(colour.GetColor(), RGB(1, 2, 3));
  CString folder;
  // No folder answer is queued, so the browser counts as cancelled.
  EXPECT_EQ(BrowseForFolder(nullptr, L"Pick", L"", folder), IDCANCEL);
}

TEST(MessageBoxDialogTest, OffScreenBoxAnswersItsDefaultButton)
{
  EnsureApplication();
  // MB_DEFBUTTON2 makes the second button of the Yes/No pair the default, which is No.
  MessageBoxRequest box{nullptr, L"Delete?", L"Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2};
  EXPECT_EQ(ShowMessageBoxDialog(box), IDNO);
  // Without a default-button flag the first button is the default, so the answer turns to Yes.
  box.flags = MB_YESNO;
  EXPECT_EQ(ShowMessageBoxDialog(box), IDYES);
}

}  // namespace
