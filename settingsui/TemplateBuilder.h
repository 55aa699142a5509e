// Builds a dialog template's item table once, row by row: the settings dialogs have too many
// controls to write out as a literal table, and most come as a button with its label.
#pragma once

#include "platform/ui/Dialog.h"

#include <vector>

class TemplateBuilder {
public:
  void Group(int id, const wchar_t* text, short x, short y, short cx, short cy)
  {
    Add(id, ControlKind::Button, text, x, y, cx, cy, BS_GROUPBOX);
  }
  void Static(int id, const wchar_t* text, short x, short y, short cx, short cy = 8)
  {
    Add(id, ControlKind::Static, text, x, y, cx, cy, SS_LEFT);
  }
  void Edit(int id, short x, short y, short cx, short cy = 12)
  {
    Add(id, ControlKind::Edit, L"", x, y, cx, cy, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
  }
  void List(int id, short x, short y, short cx)
  {
    Add(id, ControlKind::ComboBox, L"", x, y, cx, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP);
  }
  void Push(int id, const wchar_t* text, short x, short y, short cx, short cy = 14, DWORD style = BS_PUSHBUTTON)
  {
    Add(id, ControlKind::Button, text, x, y, cx, cy, style | WS_TABSTOP);
  }
  void Box(int id, const wchar_t* text, short x, short y, short cx, short cy = 10)
  {
    Add(id, ControlKind::Button, text, x, y, cx, cy, BS_AUTOCHECKBOX | WS_TABSTOP);
  }
  // firstOfGroup starts a new group of radios that exclude each other.
  void Radio(int id, const wchar_t* text, short x, short y, short cx, bool firstOfGroup, short cy = 10)
  {
    Add(id, ControlKind::Button, text, x, y, cx, cy, BS_AUTORADIOBUTTON | WS_TABSTOP | (firstOfGroup ? WS_GROUP : 0));
  }
  // A button without text of its own and the label to its right that names it.
  void LabelledBox(int id, int label, const wchar_t* text, short x, short y, short labelWidth)
  {
    Box(id, L"", x, y, 10);
    Static(label, text, (short)(x + 12), (short)(y + 1), labelWidth);
  }
  void LabelledRadio(int id, int label, const wchar_t* text, short x, short y, short labelWidth, bool firstOfGroup)
  {
    Radio(id, L"", x, y, 10, firstOfGroup);
    Static(label, text, (short)(x + 12), (short)(y + 1), labelWidth);
  }

  DialogTemplate Make(UINT id, const wchar_t* caption, int points, short cx, short cy)
  {
    return DialogTemplate{id, caption, L"Microsoft Sans Serif", points, cx, cy,
                          DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, m_items.data(), (int)m_items.size()};
  }

private:
  void Add(int id, ControlKind kind, const wchar_t* text, short x, short y, short cx, short cy, DWORD style)
  {
    m_items.push_back({id, kind, text, x, y, cx, cy, style});
  }
  std::vector<DialogItem> m_items;
};
