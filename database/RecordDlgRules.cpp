/*
 * Holds the field rules the record dialogs apply before text goes into a fixed-size record. A
 * check returns true when the text can be stored; otherwise it names the field in an error box,
 * puts the focus there and returns false. The checks of several fields stop at the first failure,
 * so the user sees one message at a time.
 */
#include "database/RecordDlgRules.h"

#include "foundation/NonLatinName.h"
#include "platform/base/CodePage.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Wnd.h"

// Fewer codes than STATE_CODE_COUNT would still compile and leave null pointers at the end.
const wchar_t* const g_StateCodes[STATE_CODE_COUNT] = {
    L"AA", L"AE", L"AK", L"AL", L"AP", L"AR", L"AZ", L"CA", L"CO", L"CT", L"DC", L"DE",
    L"FL", L"GA", L"GU", L"HI", L"IA", L"ID", L"IL", L"IN", L"KS", L"KY", L"LA", L"MA",
    L"MD", L"ME", L"MI", L"MN", L"MO", L"MS", L"MT", L"NC", L"ND", L"NE", L"NH", L"NJ",
    L"NM", L"NV", L"NY", L"OH", L"OK", L"OR", L"PA", L"PR", L"RI", L"SC", L"SD", L"TN",
    L"TX", L"UT", L"VA", L"VI", L"VT", L"WA", L"WI", L"WV", L"WY",
};

// The characters Windows bars from file names, and the comma. The "*" also ends the tokens of the
// name codec.
const wchar_t* const g_ForbiddenNameChars = L"\\/:*?\"<>|,";

CString ForbiddenCharsMessage(const wchar_t* what)
{
  return CString(what) + L" can't contain any of the following characters: " + g_ForbiddenNameChars;
}

void RefuseField(CWnd* dialog, int id, const CString& message)
{
  ErrorBox(message);
  if (CWnd* c = dialog->GetDlgItem(id)) c->SetFocus();
}

bool HasForbiddenNameChar(const CString& text) { return text.FindOneOf(g_ForbiddenNameChars) >= 0; }

bool CheckStoredLength(CWnd* dialog, int id, const CString& stored, int fieldChars, const wchar_t* what)
{
  // Stored text is one code-page byte per character: the codec leaves nothing wider.
  if (stored.GetLength() <= fieldChars) return true;
  // Reached from fieldChars + 1 characters on; a text of exactly fieldChars passes.
  RefuseField(dialog, id, CString(what) + L" is too long to be stored.");
  return false;
}

namespace {
void RefuseCharacter(CWnd* dialog, int id, const wchar_t* what, wchar_t c)
{
  RefuseField(dialog, id, CString(what) + L" can't contain the character '" + CString(c) + L"'.");
}
}  // namespace

bool CheckCodedText(CWnd* dialog, int id, const CString& text, int fieldChars, const wchar_t* what)
{
  // Tested on the typed text, before coding. The length is then measured on the coded form, which
  // can be longer than what the user typed.
  if (const wchar_t lost = FirstCharLostInStoredName(text)) {
    RefuseCharacter(dialog, id, what, lost);
    return false;
  }
  return CheckStoredLength(dialog, id, EncodeNonLatinName(text), fieldChars, what);
}

bool CheckCodedFields(CWnd* dialog, std::initializer_list<CodedField> fields)
{
  for (const CodedField& f : fields) {
    CWnd* control = dialog->GetDlgItem(f.id);
    // A control missing from the dialog counts as empty text.
    if (!CheckCodedText(dialog, f.id, control ? control->GetWindowText() : CString(), FieldChars(f.fieldSize), f.what))
      return false;
  }
  return true;
}

bool CheckCodePageText(CWnd* dialog, int id, const CString& text, const wchar_t* what)
{
  for (wchar_t c : text.str()) {
    bool unmapped = false;
    WideCharToAnsi(c, &unmapped);
    if (!unmapped) continue;
    RefuseCharacter(dialog, id, what, c);
    return false;
  }
  return true;
}

bool CheckTypedFields(CWnd* dialog, std::initializer_list<StoredField> fields)
{
  for (const StoredField& f : fields) {
    CWnd* control = dialog->GetDlgItem(f.id);
    const CString text = control ? control->GetWindowText() : CString();
    // The order matters: the length test counts one byte per character, which holds only once each
    // character is known to fit the code page.
    if (!CheckCodePageText(dialog, f.id, text, f.what) ||
        !CheckStoredLength(dialog, f.id, text, FieldChars(f.fieldSize), f.what))
      return false;
  }
  return true;
}

CString LowerDecoded(const CString& stored)
{
  // Decoding comes first, because lowering the stored form would alter the codec's own "Chinese*"
  // marker.
  CString text = DecodeNonLatinName(stored);
  text.MakeLower();
  return text;
}
