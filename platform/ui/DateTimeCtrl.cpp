#include "platform/base/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WndImpl.h"

#include <QDateEdit>

using namespace korvane::ui;

QWidget* korvane::ui::MakeDatePicker(DWORD style, QWidget* parent)
{
  auto* d = new QDateEdit(parent);
  d->setCalendarPopup(true);
  // Month first with "/" and a four-digit year whatever the user's locale: the callers turn the
  // shown text into dates by that order, and a locale's order would swap day and month.
  d->setDisplayFormat(QStringLiteral("M/d/yyyy"));
  d->setAlignment((style & DTS_RIGHTALIGN) ? Qt::AlignRight : Qt::AlignLeft);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  d->setDate(QDate(now.wYear, now.wMonth, now.wDay));
  return d;
}

BOOL CDateTimeCtrl::GetTime(SYSTEMTIME& time) const
{
  return OnUiThread([&]() -> BOOL {
    auto* d = qobject_cast<QDateEdit*>(WidgetOf(this));
    if (!d || !d->date().isValid()) return FALSE;
    const QDate date = d->date();
    time = SYSTEMTIME{};
    time.wYear = (WORD)date.year();
    time.wMonth = (WORD)date.month();
    time.wDay = (WORD)date.day();
    time.wDayOfWeek = (WORD)(date.dayOfWeek() % 7);
    return TRUE;
  });
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME& time)
{
  return OnUiThread([&]() -> BOOL {
    auto* d = qobject_cast<QDateEdit*>(WidgetOf(this));
    const QDate date(time.wYear, time.wMonth, time.wDay);
    if (!d || !date.isValid()) return FALSE;
    d->setDate(date);
    return TRUE;
  });
}
