// What the record dialogs share: the state codes, the characters no ID or name may hold, and
// the way a refused field is reported.
#pragma once

#include "platform/base/String.h"

#include <cstddef>
#include <initializer_list>

class CWnd;

constexpr int STATE_CODE_COUNT = 57;
// The two-letter codes offered by the editable state lists, in their order.
extern const wchar_t* const g_StateCodes[STATE_CODE_COUNT];
// No ID or name may hold any of these characters.
extern const wchar_t* const g_ForbiddenNameChars;
// "<what> can't contain any of the following characters: \/:*?"<>|,"
CString ForbiddenCharsMessage(const wchar_t* what);

// Shows the message in an error box and gives the control the focus.
void RefuseField(CWnd* dialog, int id, const CString& message);
bool HasForbiddenNameChar(const CString& text);
// The characters a narrow record field of that size keeps.
constexpr int FieldChars(size_t fieldSize) { return (int)fieldSize - 1; }
// The stored form must fit its record field of fieldChars characters (its terminator aside),
// else "<what> is too long to be stored." is refused on the control: the record would cut it.
bool CheckStoredLength(CWnd* dialog, int id, const CString& stored, int fieldChars, const wchar_t* what);
// A control whose text the record keeps through the name codec, the size of its field and its label.
struct CodedField {
  int id;
  size_t fieldSize;
  const wchar_t* what;
};
// CheckStoredLength on each control's coded text in turn; false at the first refusal.
bool CheckCodedFields(CWnd* dialog, std::initializer_list<CodedField> fields);

// Decoded from the name codec and lower-cased: the form in which stored names are compared.
CString LowerDecoded(const CString& stored);
