// What an operator sees first in a crowded dialog: controls lying over one another and labels
// cut short. A group box may hold other controls wholly inside it; nothing else may overlap a
// sibling or a picture the dialog paints itself, and every static, check box and radio button
// must show its whole text in the dialog's font.
#pragma once

#include "platform/ui/ClientDC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <set>
#include <string>
#include <vector>

namespace devicetest {

struct PaintedArea {
  const char* name;
  CRect rect;  // client coordinates of the dialog
};

// pad: ids of controls drawn as one piece, which may meet one another.
inline std::string LayoutFaults(CDialog& dialog, const std::vector<PaintedArea>& painted = {},
                                const std::set<int>& pad = {})
{
  struct Item {
    CWnd* wnd;
    CRect rect;
    std::string name;
    bool group;
  };
  CRect client;
  dialog.GetClientRect(&client);
  std::vector<Item> items;
  std::string faults;
  for (CWnd* child : dialog.GetChildren()) {
    if (!child->IsWindowVisible()) continue;
    auto* control = dynamic_cast<CControl*>(child);
    CRect r;
    child->GetWindowRect(&r);
    dialog.ScreenToClient(&r);
    const CString text = child->GetWindowText();
    const DWORD type = child->GetStyle() & BS_TYPEMASK;
    const bool button = control && control->GetKind() == ControlKind::Button;
    Item item{child, r, std::to_string(child->GetDlgCtrlID()) + " \"" + text.ToUtf8() + "\"", button && type == BS_GROUPBOX};
    if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
      faults += item.name + " reaches outside the dialog\n";

    // Statics wrap what does not fit onto lines their height cuts off; the buttons' indicator
    // takes about a line height before the text.
    const bool labelled = control && (control->GetKind() == ControlKind::Static ||
                                      (button && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                                                  type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)));
    if (labelled && !text.IsEmpty()) {
      CClientDC dc(child);
      if (!child->GetFont() && dialog.GetFont()) dc.SelectObject(dialog.GetFont());
      const CSize extent = dc.GetTextExtent(text);
      const int indicator = control->GetKind() == ControlKind::Static ? 0 : extent.cy + 10;
      if (extent.cx + indicator > r.Width())
        faults += item.name + " needs " + std::to_string(extent.cx + indicator) + " px, has " + std::to_string(r.Width()) + "\n";
    }
    items.push_back(item);
  }
  auto inside = [](const CRect& inner, const CRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
  };
  auto meet = [](const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    for (size_t j = i + 1; j < items.size(); ++j) {
      const Item &a = items[i], &b = items[j];
      if (!meet(a.rect, b.rect)) continue;
      if ((a.group && inside(b.rect, a.rect)) || (b.group && inside(a.rect, b.rect))) continue;
      if (pad.count(a.wnd->GetDlgCtrlID()) && pad.count(b.wnd->GetDlgCtrlID())) continue;
      faults += a.name + " overlaps " + b.name + "\n";
    }
    for (const PaintedArea& p : painted)
      if (meet(items[i].rect, p.rect)) faults += items[i].name + " lies under the " + p.name + "\n";
  }
  return faults;
}

}  // namespace devicetest
