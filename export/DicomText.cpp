/*
 * Converts names and texts between the stored and the DICOM form, person names component by
 * component and other texts as a whole.
 */
#include "export/DicomText.h"

#include "foundation/NonLatinName.h"

namespace {

// Each component of a person name separately, as the dialog has one field per name part.
template <class Convert>
CString EachComponent(const CString& name, Convert convert)
{
  CString out, part;
  for (wchar_t c : name.str()) {
    // The separators are copied unconverted: "Doe^John" becomes convert("Doe"), "^",
    // convert("John"), so empty components keep their place.
    if (c == L'^' || c == L'=') {
      out += convert(part);
      out += c;
      part.Empty();
    } else {
      part += c;
    }
  }
  return out + convert(part);
}

}  // namespace

CString DicomNameOfStored(const CString& stored) { return EachComponent(stored, DecodeNonLatinName); }

CString WidenStarsOfCoded(const CString& text, bool* widened)
{
  if (text.Find(L'*') < 0 || !HasNonLatinChar(text)) return text;
  CString wide = text;
  wide.Replace(L"*", L"\uFF0A");
  if (widened) *widened = true;
  return wide;
}

CString StoredNameOfDicom(const CString& name, bool* widened)
{
  // Each component is judged alone, so a Latin one keeps its "*" beside a widened one. widened is
  // only ever set, and one replacement anywhere is reported.
  return EachComponent(name, [&](const CString& part) { return EncodeNonLatinName(WidenStarsOfCoded(part, widened)); });
}

CString DicomTextOfStored(const CString& stored) { return DecodeNonLatinName(stored); }

CString StoredTextOfDicom(const CString& text, bool* widened)
{
  return EncodeNonLatinName(WidenStarsOfCoded(text, widened));
}
