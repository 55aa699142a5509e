// Text between the system's CString and Qt's QString, for this layer's .cpp files.
#pragma once

#include "platform/base/String.h"

class QString;

namespace korvane::ui {
QString ToQ(const CString& text);
QString ToQ(const wchar_t* text);
CString FromQ(const QString& text);
}  // namespace korvane::ui
