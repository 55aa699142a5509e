// A settings dialog run modally over the built-in records of a fresh data root, answered by a
// script: each step sees the open dialog and ends it (or opens a nested dialog) itself.
#pragma once

#include "display/UiHooks.h"
#include "foundation/FolderBrowser.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/ui/TestDriver.h"
#include "settings/NewSettings.h"
#include "settings/RunState.h"
#include "settings/Settings.h"
#include "settings/SystemConfig.h"
#include "settingsui/SettingsDlg.h"
#include "settingsui/SettingsMarlixDlg.h"
#include "tests/common/DataRootFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace settingsuitest {

namespace ui = korvane::ui::test;

class SettingsDlgTest : public korvane::test::DataRootTest {
protected:
  void SetUp() override
  {
    DataRootTest::SetUp();
    SetEdition(1);
    g_MainFolder = L"C:\\Halden";
    g_SystemIniPath = L"C:\\Halden\\Halden620sys.ini";
    g_SystemIniSection = L"Halden 6.2.0";
    CreateDirectoryTree(g_MainFolder);
    // Each test from the built-in records alone, whatever an earlier test left.
    std::memset(&g_Settings, 0, sizeof g_Settings);
    std::memset(&g_NewSettings, 0, sizeof g_NewSettings);
    g_Settings.LoadDefaults();
    SetFolderKeys(g_MainFolder, g_MainFolder);
    // The program's folder dialog, as the start-up installs it.
    RegisterUiHooks();
  }
  void TearDown() override
  {
    SetFolderPicker(nullptr);
    SetEdition(1);
    DataRootTest::TearDown();
  }
  static void SetFolderKeys(const CString& exportFolder, const CString& excelFolder)
  {
    WriteIniString(g_SystemIniSection, L"Export Folder", exportFolder, g_SystemIniPath);
    WriteIniString(g_SystemIniSection, L"Export Excel Folder", excelFolder, g_SystemIniPath);
  }
  using Step = std::function<void(CSettingsDlgBase&)>;
  // Runs dialog 438 (combined) or 103 with the steps; the last step presses OK or Cancel.
  // Later answers take the nested dialogs the steps open.
  INT_PTR Run(bool combined, Step step, std::vector<std::function<void(CDialog&)>> nested = {})
  {
    ui::UiScript script;
    script.AnswerDialog([&](CDialog& d) { step(static_cast<CSettingsDlgBase&>(d)); });
    for (auto& answer : nested) script.AnswerDialog(answer);
    for (const CString& folder : folderAnswers) script.AnswerFolder(folder);
    folderAnswers.clear();
    for (const CString& file : fileAnswers) script.AnswerFile(file.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{file});
    fileAnswers.clear();
    if (combined) {
      CSettingsMarlixDlg dlg(nullptr);
      return dlg.DoModal();
    }
    CSettingsDlg dlg(nullptr);
    return dlg.DoModal();
  }
  static void Press(CSettingsDlgBase& d, int id) { ui::PressButton(&d, id); }
  static CString SelectedText(CSettingsDlgBase& d, int id)
  {
    CComboBox& list = d.Combo(id);
    CString text;
    if (list.GetCurSel() >= 0) list.GetLBText(list.GetCurSel(), text);
    return text;
  }
  static void Select(CSettingsDlgBase& d, int id, const wchar_t* text)
  {
    CComboBox& list = d.Combo(id);
    list.SetCurSel(list.FindStringExact(-1, text));
  }
  // Clicks a button as the operator does, so that its handler runs.
  static void Click(CSettingsDlgBase& d, int id, bool checked)
  {
    if (d.Checked(id) != (checked ? 1 : 0)) ui::PressButton(&d, id);
  }
  // A click on a label as the operator makes it: the pointer over it, the press on the dialog.
  static void ClickOver(CDialog& d, int id)
  {
    CRect r;
    d.GetDlgItem(id)->GetWindowRect(&r);
    CPoint screen = r.CenterPoint();
    SetCursorPos(screen.x, screen.y);
    CPoint client = screen;
    d.ScreenToClient(&client);
    ui::Click(&d, client);
    ui::RunUntilIdle();
  }
  // Types into the edit key by key, each key followed by a release as the key filters await.
  static void TypeKeys(CWnd* edit, const wchar_t* keys)
  {
    for (const wchar_t* k = keys; *k; ++k) {
      ui::TypeText(edit, CString(*k, 1));
      ui::PressKey(edit, VK_SHIFT);  // the key's release
    }
  }
  // Pixels of r in the picture selected into dc that are near the colour.
  static int CountNear(CDC& dc, const CRect& r, COLORREF colour)
  {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = dc.GetPixel(x, y);
        n += std::abs(GetRValue(c) - GetRValue(colour)) < 30 && std::abs(GetGValue(c) - GetGValue(colour)) < 30 &&
             std::abs(GetBValue(c) - GetBValue(colour)) < 30;
      }
    return n;
  }
  std::vector<CString> BoxTexts() const
  {
    std::vector<CString> texts;
    for (const MessageBoxRequest& r : boxes.Boxes()) texts.push_back(r.text);
    return texts;
  }

  korvane::test::MessageBoxRecorder boxes;
  // The folder browser's answers for the next Run, in order; empty cancels.
  std::vector<CString> folderAnswers;
  // The file dialogs' answers for the next Run, in order; empty cancels.
  std::vector<CString> fileAnswers;
};

}  // namespace settingsuitest
