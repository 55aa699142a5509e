// Worklist names whose UTF-8 accented letters arrived read as two Windows-1252 characters
// ("MÃ¼ller") get their letters back.
#pragma once

#include "platform/base/String.h"

CString RepairAccentedLetters(const CString& text);
