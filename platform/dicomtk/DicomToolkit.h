// The DICOM toolkit's objects the exports work with: elements, data sets, a UID generator, item
// lists and the modality worklist query, over DCMTK. Every operation reports failure by its
// result (false, or an empty value where said); nothing here throws.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class DcmDataset;
class DicomItemList;

// DICOM's character sets for text values. Data sets built here hold their texts in UTF-8
// ("ISO_IR 192") as soon as one needs more than ASCII; a save writes them in Latin-1 ("ISO_IR
// 100") instead when every character has a place there. Sets read from files or a peer keep the
// set they declare, and their texts are decoded by it when read; a text of a set that declares
// none is read as UTF-8 when its bytes form UTF-8 beyond ASCII, else in the system code page.

// Tags pass as one number, the group in the high 16 bits.
constexpr uint32_t DicomTag(uint16_t group, uint16_t element)
{
  return ((uint32_t)group << 16) | element;
}

// Representation codes of an element. Without one the data dictionary's representation holds.
enum DicomRepresentation : int {
  kDicomVrDictionary = 0,
  kDicomVrOtherBytes = 12,  // OB: the pixel bytes of an 8-bit picture
};

// One attribute: a tag, a representation code and a value (text, integer, item list or bytes).
// Setting a tag clears the value, so one element serves for many inserts; an element inserted
// without a value goes out with zero length.
class DicomElement {
public:
  enum class Kind { None, Text, Integer, Items, Bytes };

  DicomElement();
  ~DicomElement();
  DicomElement(const DicomElement& other);
  DicomElement& operator=(const DicomElement& other);

  void SetTag(uint32_t tag);
  uint32_t Tag() const { return m_tag; }
  void SetRepresentation(int code) { m_representation = code; }
  int Representation() const { return m_representation; }

  void SetValue(const CString& text);
  void SetValue(int value);
  void SetValue(const DicomItemList& items);
  void SetValue(std::vector<BYTE> bytes);
  // The value is count bytes of the file from offset on; false (the value unchanged) when the
  // file cannot be read that far.
  bool LoadValueFromFile(const CString& path, long long offset, long long count);

  Kind ValueKind() const { return m_kind; }
  // The value as text, without DICOM's padding blank; several values joined by "\". Empty for
  // an element without a text form (a sequence, a byte value).
  CString ValueText() const;
  int ValueInteger() const { return m_integer; }
  const std::vector<BYTE>& ValueBytes() const { return m_bytes; }
  // The items of a sequence, null for any other element.
  const DicomItemList* ValueItems() const { return m_items.get(); }

private:
  void ClearValue();

  uint32_t m_tag = 0;
  int m_representation = kDicomVrDictionary;
  Kind m_kind = Kind::None;
  CString m_text;
  int m_integer = 0;
  std::unique_ptr<DicomItemList> m_items;
  std::vector<BYTE> m_bytes;
};

// A data set: read from a file, filled by inserts, saved as a DICOM file.
class DicomDataSet {
public:
  DicomDataSet();
  ~DicomDataSet();
  DicomDataSet(const DicomDataSet& other);
  DicomDataSet& operator=(const DicomDataSet& other);

  // Reads a DICOM file (with or without its meta information); false, the set left empty, when
  // the file is missing or is no DICOM file.
  bool Open(const CString& path);
  // Whether the texts can be decoded: the set declares no character set (its texts are then
  // read as said above) or one the toolkit converts.
  // False, with the declared name, otherwise.
  bool TextsReadable(CString* declared = nullptr) const;
  // Writes a DICOM file with meta information, Explicit VR Little Endian; false on failure.
  bool Save(const CString& path) const;

  // Inserts a copy of the element, replacing an attribute of the same tag; false when the value
  // does not fit the attribute.
  bool Insert(const DicomElement& element);

  // The first find looks into the items of sequences as well, the second at the top level only.
  // False (out untouched) when the attribute is absent.
  bool Find(uint32_t tag, DicomElement* out) const;
  bool FindTopLevel(uint32_t tag, DicomElement* out) const;

  // The declared character set, "" when none.
  CString CharacterSet() const;

  DcmDataset& Native() { return *m_set; }
  const DcmDataset& Native() const { return *m_set; }

private:
  std::unique_ptr<DcmDataset> m_set;
};

// The same for a DCMTK data set filled directly: a text value put in UTF-8, declaring the set
// when the value needs it; false when the value does not fit the attribute.
bool PutDicomText(DcmDataset& set, uint32_t tag, const CString& text);
// Before a save: a set in UTF-8 whose texts all have a place in Latin-1 is converted to it.
// False when the toolkit cannot convert.
bool SettleDicomCharacterSet(DcmDataset& set);

// Items of a sequence, or the matches of a query: walked from the first on.
class DicomItemList {
public:
  bool AtEnd() const { return m_position >= m_items.size(); }
  // The item at the walk's position; null at the end.
  const DicomDataSet* Current() const { return AtEnd() ? nullptr : &m_items[m_position]; }
  void Next()
  {
    if (!AtEnd()) ++m_position;
  }
  void Add(const DicomDataSet& item) { m_items.push_back(item); }
  size_t Count() const { return m_items.size(); }
  const DicomDataSet& Item(size_t i) const { return m_items[i]; }

private:
  std::vector<DicomDataSet> m_items;
  size_t m_position = 0;
};

// New UIDs under the toolkit's roots. Kind 1 a study, 2 a series, 3 (and any other) an instance.
class DicomUidGenerator {
public:
  enum : int { kStudy = 1, kSeries = 2, kInstance = 3 };
  CString MakeUid(int kind) const;
};

// One C-FIND over an association of its own. The connect and each reply wait a bounded time.
class DicomQueryRequest {
public:
  void SetTimeouts(int connectSeconds, int replySeconds)
  {
    m_connectSeconds = connectSeconds;
    m_replySeconds = replySeconds;
  }
  // Opens the association from callingAE to calledAE at host:port, sends the identifier as one
  // C-FIND of sopClass and collects every match into matches (a fresh list). False when no
  // association comes about, the peer refuses, a reply does not come in time or the C-FIND ends
  // with a failure; Error() then says what happened.
  bool Query(const CString& callingAE, const CString& calledAE, const CString& host, int port,
             const CString& sopClass, const DicomDataSet& identifier, DicomItemList* matches);
  const CString& Error() const { return m_error; }

private:
  int m_connectSeconds = 5;
  int m_replySeconds = 30;
  CString m_error;
};
