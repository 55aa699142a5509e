#include "export/DicomText.h"

#include "foundation/NonLatinName.h"

namespace {

// Each component of a person name separately, as the dialog has one field per name part.
template <class Convert>
CString EachComponent(const CString& name, Convert convert)
{
  CString out, part;
  for (wchar_t c : name.str()) {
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

CString StoredNameOfDicom(const CString& name) { return EachComponent(name, EncodeNonLatinName); }

CString DicomTextOfStored(const CString& stored) { return DecodeNonLatinName(stored); }

CString StoredTextOfDicom(const CString& text) { return EncodeNonLatinName(text); }
