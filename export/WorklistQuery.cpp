/*
 * Asks a worklist server for scheduled steps and turns the answers into a table of distinct
 * patients. The query data set is built first, its nested step item being filled before it is
 * added; then come the request and a loop that filters, converts and stores the matches. The names
 * and the patient ID are not sent as search values, so those filters work only in that loop. Query
 * dates and birth dates pass through the same converter.
 */
#include "export/WorklistQuery.h"

#include "export/DicomPersonName.h"
#include "export/DicomText.h"
#include "foundation/AccentedLetters.h"
#include "foundation/NonLatinName.h"
#include "platform/base/MessageBox.h"
#include "platform/dicomtk/DicomToolkit.h"

#include <cwchar>
#include <exception>

namespace {

const wchar_t kWorklistFindClass[] = L"1.2.840.10008.5.1.4.31";

// The filters ignore the case of every letter, as the patient page's search does.
CString Lower(CString text)
{
  for (int i = 0; i < text.GetLength(); ++i) text.SetAt(i, FoldNameLetter(text[i]));
  return text;
}

// Fills one data set key by key and remembers whether an insertion failed. Insert stands first in
// each expression so that later keys are still tried after a failure; Ok is asked once at the end.
class IdentifierBuilder {
public:
  explicit IdentifierBuilder(DicomDataSet& set) : m_set(set) {}
  // A key without a value goes out with zero length: the server fills it in.
  void Key(uint32_t tag)
  {
    m_element.SetTag(tag);
    m_ok = m_set.Insert(m_element) && m_ok;
  }
  void Key(uint32_t tag, const CString& value)
  {
    m_element.SetTag(tag);
    m_element.SetValue(value);
    m_ok = m_set.Insert(m_element) && m_ok;
  }
  void Key(uint32_t tag, const DicomItemList& items)
  {
    m_element.SetTag(tag);
    m_element.SetValue(items);
    m_ok = m_set.Insert(m_element) && m_ok;
  }
  bool Ok() const { return m_ok; }

private:
  DicomDataSet& m_set;
  DicomElement m_element;
  bool m_ok = true;
};

// Without descend only the outermost level counts, so an equal tag inside a sequence is not taken.
// When nothing is found the text stays as it was.
bool FindText(const DicomDataSet& set, uint32_t tag, bool descend, CString* text)
{
  DicomElement element;
  if (!(descend ? set.Find(tag, &element) : set.FindTopLevel(tag, &element))) return false;
  *text = element.ValueText();
  return true;
}

// The study description is left out: a patient with two scheduled studies fills one row, with the
// description of the first.
bool SameRecord(const DicomPatientRecord& a, const DicomPatientRecord& b)
{
  return a.PatientID == b.PatientID && a.PatientName == b.PatientName &&
         a.PatientBirthDate == b.PatientBirthDate && a.PatientSex == b.PatientSex;
}

}  // namespace

// With "/" as separator, 3/7/2024 gives 20240307, and 25/12/2024 gives 20241225 because 25 cannot
// be a month. With "-", 2024-03-07 has its first separator at index 4 and just loses both. An
// empty separator counts as not found.
int ToDicomDate(const CString& date, CString* out, const CString& separator)
{
  CString result = date;
  int status = 0;
  const int at = separator.IsEmpty() ? -1 : date.Find(separator);
  const int step = separator.GetLength();
  if (at >= 0) {
    status = 1;
    if (at == 1 || at == 2) {
      CString month, day;
      bool dayFirst = false;
      if (at == 1) {
        month = CString(L"0") + date.Left(1);
      } else {
        const CString head = date.Left(2);
        dayFirst = std::wcstol(head.GetString(), nullptr, 10) > 12;
        (dayFirst ? day : month) = head;
      }
      const CString rest = date.Mid(at + step);
      const int next = rest.Find(separator);
      if (next == 1 || next == 2) {
        const CString other = next == 1 ? CString(L"0") + rest.Left(1) : rest.Left(2);
        (dayFirst ? month : day) = other;
        const CString year = at == 1 && next == 1 ? rest.Mid(next + step) : rest.Right(4);
        result = year + month + day;
      }
    } else {
      result.Replace(separator.GetString(), L"");
    }
  }
  if (out) *out = result;
  return status;
}

int QueryWorklist(DicomPatientRecord* table, CString modality, CString host, int port,
                  CString localAE, CString targetAE, CString patientID, CString firstName,
                  CString lastName, CString dateFrom, CString dateTo, int* count)
{
  try {
    DicomDataSet identifier;
    DicomDataSet item;
    DicomItemList items;

    IdentifierBuilder step(item);
    step.Key(DicomTag(0x0040, 0x0001), localAE);
    CString from, to;
    // Both ends must convert, or the key goes out empty and the date does not limit the answer.
    // The range is 8 + 1 + 8 = 17 characters; the blank makes the length even, as DICOM requires.
    if (ToDicomDate(dateFrom, &from, L"/") == 1 && ToDicomDate(dateTo, &to, L"/") == 1)
      step.Key(DicomTag(0x0040, 0x0002), from + L"-" + to + L" ");
    else
      step.Key(DicomTag(0x0040, 0x0002));
    step.Key(DicomTag(0x0008, 0x0060), modality);
    step.Key(DicomTag(0x0040, 0x0007));
    step.Key(DicomTag(0x0040, 0x0009));

    IdentifierBuilder keys(identifier);
    // Keys for the server to fill. Of these, the name, ID, sex, study description and birth date
    // are read from the matches below.
    keys.Key(DicomTag(0x0010, 0x0010));
    keys.Key(DicomTag(0x0010, 0x0020));
    keys.Key(DicomTag(0x0010, 0x0040));
    keys.Key(DicomTag(0x0008, 0x1030));
    keys.Key(DicomTag(0x0010, 0x0030));
    keys.Key(DicomTag(0x0040, 0x1001));
    keys.Key(DicomTag(0x0032, 0x1060));
    keys.Key(DicomTag(0x0008, 0x0090));
    keys.Key(DicomTag(0x0020, 0x000D));
    keys.Key(DicomTag(0x0008, 0x0050));
    items.Add(item);
    keys.Key(DicomTag(0x0040, 0x0100), items);
    if (!step.Ok() || !keys.Ok() || !table || !count) {
      InfoBox(L"Query failed.");
      return 0;
    }

    DicomQueryRequest request;
    DicomItemList matches;
    if (!request.Query(localAE, targetAE, host, port, kWorklistFindClass, identifier, &matches)) {
      InfoBox(L"Query failed: No DICOM worklist server found.");
      return 0;
    }

    *count = 0;
    const bool filterNames = !firstName.IsEmpty() || !lastName.IsEmpty();
    const CString first = Lower(firstName);
    const CString last = Lower(lastName);
    // The callers' tables end at kWorklistTableSize: further matches are not taken.
    for (; !matches.AtEnd() && *count < kWorklistTableSize; matches.Next()) {
      const DicomDataSet& match = *matches.Current();
      CString matchModality;
      // Searched at any depth, since the query asks for the modality inside the step sequence. A
      // match without one is dropped even when no modality was asked for.
      if (!FindText(match, DicomTag(0x0008, 0x0060), true, &matchModality)) continue;
      if (!modality.IsEmpty() && matchModality != modality) continue;

      // The filters see the name as the operator will: decoded by the set the answer declares,
      // or, from a server that declares none, as UTF-8 where its bytes form it; accented letters
      // that a peer had already misread as two characters are repaired.
      CString name;
      const bool haveName = FindText(match, DicomTag(0x0010, 0x0010), false, &name);
      if (haveName && match.CharacterSet().IsEmpty()) name = RepairAccentedLetters(name);
      // A filter matches anywhere in its part of the name: mul finds Muller. A match without a
      // name is not held back by the name filters.
      if (haveName && filterNames) {
        CString given, family, middle;
        SplitDicomPersonName(name, &given, &family, &middle);
        if (!first.IsEmpty() && Lower(given).Find(first) < 0) continue;
        if (!last.IsEmpty() && Lower(family).Find(last) < 0) continue;
      }

      // A match without an ID cannot be the patient asked for.
      CString id;
      FindText(match, DicomTag(0x0010, 0x0020), false, &id);
      if (!patientID.IsEmpty() && id != patientID) continue;

      DicomPatientRecord record;
      record.PatientID = id;
      FindText(match, DicomTag(0x0010, 0x0040), true, &record.PatientSex);
      bool widened = false;
      if (FindText(match, DicomTag(0x0008, 0x1030), false, &record.StudyDescription))
        record.StudyDescription = StoredTextOfDicom(record.StudyDescription, &widened);
      if (widened) record.StarsWidened |= kDescriptionStarsWidened;
      CString birth;
      // Tries both separators; a text with neither, such as 19600131, is kept as it came.
      if (FindText(match, DicomTag(0x0010, 0x0030), false, &birth) &&
          ToDicomDate(birth, &record.PatientBirthDate, L"/") == 0)
        ToDicomDate(birth, &record.PatientBirthDate, L"-");
      // Stored as the patient dialog stores a typed name.
      widened = false;
      if (haveName) record.PatientName = StoredNameOfDicom(name, &widened);
      if (widened) record.StarsWidened |= kNameStarsWidened;

      bool repeat = false;
      for (int i = 0; i < *count && !repeat; ++i) repeat = SameRecord(table[i], record);
      // The loop condition keeps the count below the table size here, so the index is in range.
      if (!repeat) table[(*count)++] = record;
    }
    // Also reached when no match was kept: the count is then 0.
    return 1;
  } catch (const std::exception&) {
    // Rows filled before the exception stay in the table and in the count.
    InfoBox(L"Query failed.");
    return 0;
  }
}
