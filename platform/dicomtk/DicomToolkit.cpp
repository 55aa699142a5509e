/*
 * Builds, reads, saves and queries DICOM data sets over DCMTK, keeping DCMTK's types behind plain
 * elements, sets and item lists. An inserted element becomes a DCMTK element owned by the set; a
 * found one is copied out as text, bytes or items, so the caller holds nothing of the set's. Text
 * crosses between wide strings and the set's bytes by the declared character set: inserts declare
 * UTF-8 before the first text beyond ASCII, finds decode through TextDecoder, and a save turns its
 * copy to Latin-1 where the texts allow it. A query runs one association from negotiation to
 * release or abort and turns the pending responses into matches. DCMTK's conditions and memory
 * exhaustion in these operations come back as false.
 */
#include "platform/dicomtk/DicomToolkit.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcspchrs.h"
#include "dcmtk/dcmdata/dcstack.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcvrus.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/scu.h"
#include "dcmtk/oflog/oflog.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

DcmTagKey KeyOf(uint32_t tag)
{
  // The tag 0x00280010 gives group 0x0028 and element 0x0010.
  return DcmTagKey((Uint16)(tag >> 16), (Uint16)(tag & 0xFFFF));
}

std::string Narrow(const CString& text)
{
  return WideToAnsi(text.str());
}

const char kUtf8Set[] = "ISO_IR 192";
const char kLatin1Set[] = "ISO_IR 100";

bool IsAscii(const std::string& text)
{
  // The bytes are taken as unsigned char because a signed char would make 0xE9 negative, and it
  // would pass as ASCII.
  for (unsigned char c : text)
    if (c > 0x7F) return false;
  return true;
}

// A character of the Latin-1 repertoire: ASCII and 0xA0..0xFF; the C1 controls are not.
bool FitsLatin1(const std::wstring& text)
{
  for (wchar_t c : text)
    if ((unsigned)c > 0xFF || (c >= 0x80 && c < 0xA0)) return false;
  return true;
}

OFString DeclaredSet(DcmItem& set)
{
  OFString declared;
  // OFFalse keeps the search at the top level: the set an item declares for itself says nothing
  // about this one. Several terms come back joined by backslashes.
  if (set.findAndGetOFStringArray(DCM_SpecificCharacterSet, declared, OFFalse).bad()) declared.clear();
  // Blanks around the terms are padding.
  const size_t first = declared.find_first_not_of(' ');
  // A value of blanks alone counts as no declaration, the same as a missing attribute.
  if (first == OFString_npos) return OFString();
  // The length is last minus first plus one: " ISO_IR 100 " has first 1 and last 10, so 10
  // characters remain. Blanks inside a term stay.
  return declared.substr(first, declared.find_last_not_of(' ') - first + 1);
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) holding at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view bytes)
{
  bool beyond = false;
  // The index moves inside the body, by one for ASCII and by the whole sequence otherwise, so each
  // pass starts at a lead byte.
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char lead = (unsigned char)bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range, narrower after some leads
    // 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation bytes; both
    // end in the last branch and fail the text.
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      // After 0xE0 a second byte below 0xA0 would be overlong, and after 0xED one above 0x9F would
      // be a surrogate.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F would
      // lie past U+10FFFF.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The last byte of the sequence must exist: a lone 0xC3 at index 0 of one byte gives 0 + 1 >=
    // 1 and fails, while C3 A9 passes.
    if (i + extra >= bytes.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char b = (unsigned char)bytes[i + k];
      if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return false;
    }
    beyond = true;
    i += extra + 1;
  }
  // Empty and pure ASCII input end here with false; they are well-formed but give no evidence of
  // UTF-8.
  return beyond;
}

// A text without a usable set: peers that declare none mostly send UTF-8 (a worklist server
// that leaves the set out of its answers while its files hold UTF-8), and bytes that form UTF-8
// beyond ASCII are hardly ever meant as Windows-1252 letters. Anything else is read as peers
// without a set have always written it, in the system code page.
std::wstring UndeclaredToWide(std::string_view raw)
{
  // The bytes C3 A9 become one letter by UTF-8. A lone E9 announces two more bytes that are not
  // there, so it goes through the system code page.
  return IsUtf8BeyondAscii(raw) ? Utf8ToWide(raw) : AnsiToWide(raw);
}

// Text values of one data set to wide text, by the set it declares.
class TextDecoder {
public:
  explicit TextDecoder(DcmItem& set) : m_declared(DeclaredSet(set))
  {
    // The declaration is read once, here, so a decoder does not notice a later change of the set's
    // character set. An unknown name leaves m_ready false, and Decode then treats the texts as
    // undeclared.
    m_ready = !m_declared.empty() && m_converter.selectCharacterSet(m_declared).good();
  }
  const OFString& Declared() const { return m_declared; }
  std::wstring Decode(DcmElement& element, const OFString& bytes)
  {
    const std::string_view raw(bytes.c_str(), bytes.length());
    // Representations outside the character set's reach, such as UIDs and dates, skip the
    // converter whatever the set declares.
    if (!element.isAffectedBySpecificCharacterSet()) return AnsiToWide(raw);
    if (!m_ready) return UndeclaredToWide(raw);
    // Person names switch sets at their component and group marks as well.
    const OFString delimiters = element.ident() == EVR_PN ? "\\^=" : "\\";
    OFString utf8;
    // Bytes that contradict the declaration still yield a text by the undeclared reading instead
    // of failing the find.
    if (m_converter.convertString(bytes, utf8, delimiters).bad()) return UndeclaredToWide(raw);
    return Utf8ToWide(std::string_view(utf8.c_str(), utf8.length()));
  }

private:
  OFString m_declared;
  DcmSpecificCharacterSet m_converter;
  bool m_ready = false;
};

// The toolkit's own messages would go to the operator's terminal; failures are reported through
// the results instead.
void QuietLogger()
{
  // The initialiser of a function's static runs once even when several threads arrive together, so
  // each operation may call this first at no cost.
  static const bool once = [] {
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    return true;
  }();
  (void)once;
}

// Makes the DCMTK element of one of ours. Null when the value does not fit the attribute.
DcmElement* MakeNative(const DicomElement& element)
{
  DcmTag tag(KeyOf(element.Tag()));
  // The one code that overrides the dictionary; other codes leave the dictionary's representation
  // in force.
  if (element.Representation() == kDicomVrOtherBytes) tag.setVR(DcmVR(EVR_OB));
  if (element.ValueKind() == DicomElement::Kind::Items) {
    auto* sequence = new DcmSequenceOfItems(tag);
    const DicomItemList* items = element.ValueItems();
    for (size_t i = 0; items && i < items->Count(); ++i) {
      // Each item is a deep copy, taken as a plain DcmItem because a sequence holds items and not
      // whole data sets. After a successful append the sequence owns it.
      auto* item = new DcmItem(static_cast<const DcmItem&>(items->Item(i).Native()));
      if (sequence->append(item).bad()) {
        // A refused item still belongs to this function, so deleting the sequence alone would leak
        // it.
        delete item;
        delete sequence;
        return nullptr;
      }
    }
    return sequence;
  }

  DcmElement* native = nullptr;
  // The tag's representation picks the concrete class, and the put calls below succeed or fail by
  // that class.
  if (DcmItem::newDicomElementWithVR(native, tag).bad() || !native) return nullptr;
  OFCondition status = EC_Normal;
  switch (element.ValueKind()) {
    case DicomElement::Kind::None:
      // Without a value the new element stays as created, with zero length.
      break;
    case DicomElement::Kind::Text: {
      // The bytes are UTF-8 whatever the target set declares, so Insert must have run
      // DeclareUtf8For before this.
      const std::string text = WideToUtf8(element.ValueText().str());
      status = native->putString(text.c_str(), (Uint32)text.size());
      break;
    }
    case DicomElement::Kind::Integer:
      // Binary integer representations need the put call of their own width and sign, so the
      // element's class decides and not the size of the number.
      switch (native->ident()) {
        case EVR_US: status = native->putUint16((Uint16)element.ValueInteger()); break;
        case EVR_SS: status = native->putSint16((Sint16)element.ValueInteger()); break;
        case EVR_UL: status = native->putUint32((Uint32)element.ValueInteger()); break;
        case EVR_SL: status = native->putSint32((Sint32)element.ValueInteger()); break;
        default: {
          // Text representations (IS, DS, ...) carry the number as its digits.
          const std::string digits = std::to_string(element.ValueInteger());
          status = native->putString(digits.c_str());
        }
      }
      break;
    case DicomElement::Kind::Bytes: {
      const std::vector<BYTE>& bytes = element.ValueBytes();
      // The length 0xFFFFFFFF is DICOM's mark for an undefined length, which leaves 0xFFFFFFFE as
      // the largest a value can state.
      if (bytes.size() > 0xFFFFFFFEul) {
        status = EC_IllegalParameter;
        break;
      }
      status = native->putUint8Array(bytes.data(), (unsigned long)bytes.size());
      break;
    }
    case DicomElement::Kind::Items:
      break;
  }
  // Until it is returned the element belongs to this function; afterwards the caller must insert
  // or delete it.
  if (status.bad()) {
    delete native;
    return nullptr;
  }
  return native;
}

// Our copy of a DCMTK element: its value as text (or its items), its representation kept.
void CopyFromNative(DcmElement& native, TextDecoder& decoder, DicomElement* out)
{
  // The result is built aside and assigned at the end, so running out of memory midway leaves the
  // caller's element as it was.
  DicomElement found;
  found.SetTag(DicomTag(native.getGTag(), native.getETag()));
  if (native.ident() == EVR_SQ) {
    auto& sequence = static_cast<DcmSequenceOfItems&>(native);
    DicomItemList items;
    for (unsigned long i = 0; i < sequence.card(); ++i) {
      DicomDataSet item;
      DcmItem* source = sequence.getItem(i);
      if (!source) continue;
      for (unsigned long k = 0; k < source->card(); ++k) {
        DcmElement* child = source->getElement(k);
        // The clone becomes the property of the item's set, while the source keeps its own
        // element. Both can then be destroyed independently.
        if (child) item.Native().insert(static_cast<DcmElement*>(child->clone()), true);
      }
      // An item's texts are in the set its data set declares unless it declares its own.
      if (DeclaredSet(item.Native()).empty() && !decoder.Declared().empty())
        item.Native().putAndInsertString(DCM_SpecificCharacterSet, decoder.Declared().c_str());
      // Add stores a copy, so the local set and its clones are freed at the end of each pass.
      items.Add(item);
    }
    found.SetValue(items);
  } else if (native.ident() == EVR_OB || native.ident() == EVR_OW || native.ident() == EVR_ox ||
             native.ident() == EVR_UN || native.ident() == EVR_pixelSQ) {
    Uint8* bytes = nullptr;
    // The pointer leads into the element's own storage, hence the copy into a vector. An empty or
    // unreadable byte value leaves just the tag, with kind None.
    if (native.getUint8Array(bytes).good() && bytes) {
      found.SetRepresentation(kDicomVrOtherBytes);
      found.SetValue(std::vector<BYTE>(bytes, bytes + native.getLength()));
    }
  } else {
    OFString text;
    // A zero-length element is found as an empty text, not as an element without a value. One that
    // has a length but cannot be read keeps kind None.
    if (native.getLength() == 0 || native.getOFStringArray(text, OFTrue).good())
      found.SetValue(CString(decoder.Decode(native, text)));
  }
  *out = found;
}

bool FindIn(DcmDataset& set, uint32_t tag, bool descend, DicomElement* out)
{
  DcmElement* native = nullptr;
  if (!out || set.findAndGetElement(KeyOf(tag), native, descend ? OFTrue : OFFalse).bad() || !native)
    return false;
  // The found element remains the set's property; what the caller gets is a copy that outlives
  // later changes to the set.
  try {
    TextDecoder decoder(set);
    CopyFromNative(*native, decoder, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A text about to go in as UTF-8: the set then says so, its texts so far converted to UTF-8
// when it declared another set. ASCII goes into any set unchanged.
bool DeclareUtf8For(DcmDataset& set, const CString& text)
{
  if (IsAscii(WideToUtf8(text.str()))) return true;
  const OFString declared = DeclaredSet(set);
  // Texts already stored as UTF-8 must not be converted a second time.
  if (declared == kUtf8Set) return true;
  // The texts so far have to change along with the declaration, or they would be read by the wrong
  // set afterwards.
  if (!declared.empty()) return set.convertToUTF8().good();
  // With nothing declared there is no source set to convert from, so the declaration alone is
  // written.
  return set.putAndInsertString(DCM_SpecificCharacterSet, kUtf8Set).good();
}

}  // namespace

bool PutDicomText(DcmDataset& set, uint32_t tag, const CString& text)
{
  try {
    const std::string utf8 = WideToUtf8(text.str());
    // The order matters: were the text put in first, a conversion of the set would take its UTF-8
    // bytes for text in the old set. A failed declaration stops the insert.
    return DeclareUtf8For(set, text) &&
           set.putAndInsertString(KeyOf(tag), utf8.c_str(), (Uint32)utf8.size(), OFTrue).good();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool SettleDicomCharacterSet(DcmDataset& set)
{
  try {
    // Sets in another encoding, or with none declared, pass through untouched and count as
    // settled.
    if (DeclaredSet(set) != kUtf8Set) return true;
    DcmStack stack;
    // With OFTrue the walk also enters sequences; the stack keeps the position and its top is the
    // object just reached.
    while (set.nextObject(stack, OFTrue).good()) {
      DcmObject* object = stack.top();
      // Sequences and items hold no text themselves; their elements follow later in the same walk.
      if (!object || !object->isLeaf() || !object->isAffectedBySpecificCharacterSet()) continue;
      OFString text;
      if (static_cast<DcmElement*>(object)->getOFStringArray(text, OFFalse).bad()) continue;
      // One character without a place is enough to keep UTF-8, and that is a success: U+00E9 fits,
      // U+20AC does not.
      if (!FitsLatin1(Utf8ToWide(std::string_view(text.c_str(), text.length())))) return true;
    }
    // Latin-1 holds every character: the set peers have read longest.
    if (set.convertCharacterSet(kLatin1Set, 0).bad()) return false;
    // The declaration must name the set the bytes are now in. A UTF-8 set holding nothing but
    // ASCII arrives here too and leaves declared as Latin-1.
    return set.putAndInsertString(DCM_SpecificCharacterSet, kLatin1Set).good();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// DicomElement

DicomElement::DicomElement() = default;
// Defined here and not in the header because destroying the unique_ptr needs the complete
// DicomItemList, which is only forward declared above the class.
DicomElement::~DicomElement() = default;

// The item list is cloned, and each data set in it clones its DCMTK set, so two elements never
// share items.
DicomElement::DicomElement(const DicomElement& other)
    : m_tag(other.m_tag),
      m_representation(other.m_representation),
      m_kind(other.m_kind),
      m_text(other.m_text),
      m_integer(other.m_integer),
      m_items(other.m_items ? std::make_unique<DicomItemList>(*other.m_items) : nullptr),
      m_bytes(other.m_bytes)
{
}

// The copy is made in full before a member changes; if memory runs out, this element keeps its old
// value.
DicomElement& DicomElement::operator=(const DicomElement& other)
{
  if (this != &other) {
    DicomElement copy(other);
    m_tag = copy.m_tag;
    m_representation = copy.m_representation;
    m_kind = copy.m_kind;
    m_text = std::move(copy.m_text);
    m_integer = copy.m_integer;
    m_items = std::move(copy.m_items);
    m_bytes = std::move(copy.m_bytes);
  }
  return *this;
}

// Each setter passes through here, so at most the member that m_kind names holds a value. Tag and
// representation stay.
void DicomElement::ClearValue()
{
  m_kind = Kind::None;
  m_text.Empty();
  m_integer = 0;
  m_items.reset();
  m_bytes.clear();
}

// The representation is reset as well, so SetRepresentation has to come after SetTag.
void DicomElement::SetTag(uint32_t tag)
{
  m_tag = tag;
  m_representation = kDicomVrDictionary;
  ClearValue();
}

void DicomElement::SetValue(const CString& text)
{
  ClearValue();
  m_kind = Kind::Text;
  m_text = text;
}

void DicomElement::SetValue(int value)
{
  ClearValue();
  m_kind = Kind::Integer;
  m_integer = value;
}

void DicomElement::SetValue(std::vector<BYTE> bytes)
{
  ClearValue();
  m_kind = Kind::Bytes;
  m_bytes = std::move(bytes);
}

void DicomElement::SetValue(const DicomItemList& items)
{
  // The copy comes first because items may be this element's own list, which ClearValue destroys.
  auto copy = std::make_unique<DicomItemList>(items);
  ClearValue();
  m_kind = Kind::Items;
  m_items = std::move(copy);
}

bool DicomElement::LoadValueFromFile(const CString& path, long long offset, long long count)
{
  // Negative numbers are refused before the cast to size_t would turn them into huge ones.
  if (offset < 0 || count < 0) return false;
  FILE* file = std::fopen(MapPath(path).c_str(), "rb");
  if (!file) return false;
  std::vector<BYTE> bytes;
  bool ok = false;
  // Running out of memory is caught at this point so that the file is still closed below.
  try {
    bytes.resize((size_t)count);
    // Seeking past the end is no error by itself; the exact read count finds it. Offset 90 and
    // count 20 in a file of 100 bytes read 10 and fail. A count of 0 skips the read, as data() may
    // then be null.
    ok = fseeko(file, (off_t)offset, SEEK_SET) == 0 &&
         (count == 0 || std::fread(bytes.data(), 1, (size_t)count, file) == (size_t)count);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::fclose(file);
  if (!ok) return false;
  ClearValue();
  m_kind = Kind::Bytes;
  m_bytes = std::move(bytes);
  return true;
}

CString DicomElement::ValueText() const
{
  switch (m_kind) {
    case Kind::Text: return m_text;
    case Kind::Integer: return CString(std::to_wstring(m_integer));
    default: return CString();
  }
}

// ---------------------------------------------------------------------------------------------
// DicomDataSet

DicomDataSet::DicomDataSet() : m_set(std::make_unique<DcmDataset>()) {}
DicomDataSet::~DicomDataSet() = default;
// Copies are deep, and m_set is always filled, which Native() relies on when it dereferences it.
DicomDataSet::DicomDataSet(const DicomDataSet& other) : m_set(std::make_unique<DcmDataset>(*other.m_set)) {}

DicomDataSet& DicomDataSet::operator=(const DicomDataSet& other)
{
  if (this != &other) m_set = std::make_unique<DcmDataset>(*other.m_set);
  return *this;
}

bool DicomDataSet::Open(const CString& path)
{
  try {
    QuietLogger();
    DcmFileFormat file;
    const std::string local = MapPath(path);
    if (file.loadFile(local.c_str()).bad()) {
      // The previous content must not survive a failed load and pass for that of the requested
      // file.
      m_set = std::make_unique<DcmDataset>();
      return false;
    }
    // The set is taken out of the file object, which would otherwise destroy it on return; m_set
    // owns it from the reset on.
    DcmDataset* set = file.getAndRemoveDataset();
    if (!set) return false;
    m_set.reset(set);
    return true;
  } catch (const std::bad_alloc&) {
    m_set = std::make_unique<DcmDataset>();
    return false;
  }
}

bool DicomDataSet::Save(const CString& path) const
{
  try {
    QuietLogger();
    // The file object works on its own copy of the set, so settling the character set below
    // changes what is written and not the set in memory.
    DcmFileFormat file(m_set.get());
    if (!SettleDicomCharacterSet(*file.getDataset())) return false;
    const std::string local = MapPath(path);
    // Group lengths are recalculated because inserts and the conversion change sizes, and the meta
    // information is made new instead of carried over from a loaded file.
    return file
        .saveFile(local.c_str(), EXS_LittleEndianExplicit, EET_UndefinedLength, EGL_recalcGL,
                  EPD_noChange, 0, 0, EWM_createNewMeta)
        .good();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool DicomDataSet::Insert(const DicomElement& element)
{
  try {
    // Text alone needs the declaration: numbers become ASCII digits or binary, and the items of a
    // sequence carry their own character set.
    if (element.ValueKind() == DicomElement::Kind::Text && !DeclareUtf8For(*m_set, element.ValueText()))
      return false;
    DcmElement* native = MakeNative(element);
    if (!native) return false;
    // On success the set owns the element and has dropped an older one of the same tag; on failure
    // it must be deleted here.
    if (m_set->insert(native, true).bad()) {
      delete native;
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool DicomDataSet::TextsReadable(CString* declared) const
{
  const OFString name = DeclaredSet(*m_set);
  // The name is handed out in both outcomes, as an empty string when nothing is declared.
  if (declared) *declared = CString(AnsiToWide(std::string_view(name.c_str(), name.length())));
  if (name.empty()) return true;
  // A throwaway converter serves as the test: it accepts the name exactly when a TextDecoder for
  // this set would.
  DcmSpecificCharacterSet converter;
  return converter.selectCharacterSet(name).good();
}

CString DicomDataSet::CharacterSet() const
{
  const OFString name = DeclaredSet(*m_set);
  return CString(AnsiToWide(std::string_view(name.c_str(), name.length())));
}

bool DicomDataSet::Find(uint32_t tag, DicomElement* out) const
{
  return FindIn(*m_set, tag, true, out);
}

bool DicomDataSet::FindTopLevel(uint32_t tag, DicomElement* out) const
{
  return FindIn(*m_set, tag, false, out);
}

// ---------------------------------------------------------------------------------------------
// DicomUidGenerator

CString DicomUidGenerator::MakeUid(int kind) const
{
  // The instance root is the default, so a kind outside the enum still gets a UID.
  const char* root = SITE_INSTANCE_UID_ROOT;
  if (kind == kStudy) root = SITE_STUDY_UID_ROOT;
  if (kind == kSeries) root = SITE_SERIES_UID_ROOT;
  // A UID has at most 64 characters, so the buffer holds it with its terminator.
  char uid[100];
  dcmGenerateUniqueIdentifier(uid, root);
  return CString(uid);
}

// ---------------------------------------------------------------------------------------------
// DicomQueryRequest

bool DicomQueryRequest::Query(const CString& callingAE, const CString& calledAE, const CString& host,
                              int port, const CString& sopClass, const DicomDataSet& identifier,
                              DicomItemList* matches)
{
  // Error and matches are reset up front, so nothing of an earlier query shows through.
  m_error.Empty();
  if (!matches) return false;
  *matches = DicomItemList();
  // Checked before the cast to Uint16 below, which would turn 65536 into 0.
  if (port <= 0 || port > 0xFFFF) {
    m_error = L"no such port";
    return false;
  }
  try {
    QuietLogger();
    DcmSCU scu;
    scu.setAETitle(Narrow(callingAE).c_str());
    scu.setPeerAETitle(Narrow(calledAE).c_str());
    scu.setPeerHostName(Narrow(host).c_str());
    scu.setPeerPort((Uint16)port);
    scu.setConnectionTimeout(m_connectSeconds);
    scu.setACSETimeout((Uint32)m_replySeconds);
    // The DIMSE timeout takes effect in non-blocking mode; a blocking wait would last until the
    // peer answers.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout((Uint32)m_replySeconds);
    const std::string sop = Narrow(sopClass);
    OFList<OFString> syntaxes;
    // Both syntaxes are offered in one presentation context, and the peer accepts one of them.
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    // The context has to be in place before the negotiation, which proposes it to the peer.
    if (scu.addPresentationContext(sop.c_str(), syntaxes).bad() || scu.initNetwork().bad()) {
      m_error = L"the network could not be set up";
      return false;
    }
    OFCondition status = scu.negotiateAssociation();
    if (status.bad()) {
      m_error = CString(status.text());
      return false;
    }
    // The empty syntax matches whichever one the peer accepted; 0 is no valid context ID and means
    // the class was refused.
    const T_ASC_PresentationContextID context = scu.findPresentationContextID(sop.c_str(), "");
    if (context == 0) {
      m_error = L"the peer refused the query's presentation context";
      // The association stands although the query cannot run, so it is ended properly before
      // returning.
      scu.releaseAssociation();
      return false;
    }
    // The request takes a modifiable set, and the caller's identifier is const.
    DcmDataset keys(identifier.Native());
    OFList<QRResponse*> responses;
    status = scu.sendFINDRequest(context, &keys, &responses);
    // Stays false unless a final response reports success, so a stream that breaks off after some
    // matches is not taken for complete.
    bool finished = false;
    for (QRResponse* response : responses) {
      if (!response) continue;
      if (DICOM_PENDING_STATUS(response->m_status)) {
        if (response->m_dataset) {
          DicomDataSet match;
          // The response owns its data set and is deleted at the end of the pass, so the match
          // needs a copy.
          match.Native() = *response->m_dataset;
          matches->Add(match);
        }
      } else {
        finished = response->m_status == STATUS_Success;
      }
      delete response;
    }
    // A release is a handshake that needs a working peer. After a failed exchange the association
    // is aborted instead; a failure status that arrived in good order still ends in a release.
    if (status.good()) scu.releaseAssociation();
    else scu.abortAssociation();
    // Matches collected before a failure are discarded, so the caller does not mistake part of the
    // answer for all of it.
    if (status.bad() || !finished) {
      m_error = status.bad() ? CString(status.text()) : CString(L"the C-FIND ended with a failure");
      *matches = DicomItemList();
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    m_error = L"out of memory";
    *matches = DicomItemList();
    return false;
  }
}
