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
// A control whose text a record field keeps, the size of the field and the control's label.
struct StoredField {
  int id;
  size_t fieldSize;
  const wchar_t* what;
};
using CodedField = StoredField;
// A text stored through the name codec must come back as typed and fit its field: a character
// the codec loses (a "*", its tokens' delimiter) is refused as the code page's are below, then
// CheckStoredLength on the coded form.
bool CheckCodedText(CWnd* dialog, int id, const CString& text, int fieldChars, const wchar_t* what);
// CheckCodedText on each control's text in turn; false at the first refusal.
bool CheckCodedFields(CWnd* dialog, std::initializer_list<CodedField> fields);
// A field stored as typed keeps only what the code page holds: a letter it lacks would become
// "?", so "<what> can't contain the character '<letter>'." is refused on the control.
bool CheckCodePageText(CWnd* dialog, int id, const CString& text, const wchar_t* what);
// The code page and then the length, on each control's text as typed; false at the first refusal.
bool CheckTypedFields(CWnd* dialog, std::initializer_list<StoredField> fields);

// Decoded from the name codec and lower-cased: the form in which stored names are compared.
CString LowerDecoded(const CString& stored);
