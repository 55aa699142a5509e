// The state a window keeps beside its widget (no Qt types: they live in Wnd.cpp).
#pragma once

#include "platform/ui/Wnd.h"

#include <map>

enum class ControlKind;

class QObject;
class QWidget;
class QTimer;
class QPainter;
class QRegion;
class QAbstractButton;

namespace korvane::ui {

struct WndImpl {
  QWidget* widget = nullptr;
  CWnd* parent = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  CFont* font = nullptr;
  HCURSOR cursor = nullptr;
  const struct WndClassInfo* wndClass = nullptr;  // a registered class, else null
  std::map<UINT_PTR, QTimer*> timers;
  DWORD trackFlags = 0;
  DWORD hoverTime = 400;
  QTimer* hoverTimer = nullptr;
  // The part of the window that is invalid and not yet painted, and the part being painted.
  QRegion* dirty = nullptr;
  const QRegion* paintRegion = nullptr;  // during WM_PAINT
  QPainter* painter = nullptr;    // during WM_PAINT
  bool destroying = false;
  bool translateKeyReleases = false;  // WM_KEYUP passes PreTranslateMessage
  bool translateMousePresses = false;  // WM_LBUTTONDOWN on any child passes PreTranslateMessage
};

void AssertUiThread(const char* file, int line);
// The widget behind a window; only the user-interface thread may touch it.
inline QWidget* WidgetOf(const CWnd* wnd)
{
  AssertUiThread(__FILE__, __LINE__);
  return wnd ? wnd->Impl()->widget : nullptr;
}
// The window whose widget (or an ancestor widget within the same top-level) this is.
CWnd* WndFromWidget(const QObject* widget);
// Checks or unchecks a button; a radio of an exclusive group can be unchecked too, as
// CheckDlgButton does on the platform the program was written for.
void SetButtonChecked(QAbstractButton* button, bool checked);
// Makes the widget of a control kind with its styles under parent.
QWidget* MakeControlWidget(ControlKind kind, DWORD style, const CString& text, QWidget* parent);
QWidget* MakeDatePicker(DWORD style, QWidget* parent);

}  // namespace korvane::ui
