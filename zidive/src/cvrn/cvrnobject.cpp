// Typed views of PDF values.
#include "zidive/cvrn/cvrnobject.h"

#include "radeze/bsecharset.h"
#include "zidive/cvrn/cvrnstring.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace cvrn {

namespace {

// U+FFFD, the Unicode replacement character, which takes the place of whatever cannot be read.
constexpr char16_t kReplacement = 0xFFFD;

// The text of a key as the object model takes it.
std::string KeyText(std::string_view key) {
    // Cuts at the first zero byte, where a C string would end: a key of "Type", a zero and "X"
    // becomes "Type". Lookup, insertion and removal all pass through here and so agree on the key.
    // The copy also supplies the terminator that a string_view need not have.
    return std::string(key.substr(0, key.find('\0')));
}

// ---- Text strings read back, whatever their form, as UTF-16 units for
// wideToUtf8, which replaces what is left of ill-formed units.

std::u16string FromUTF16(const unsigned char* bytes, int length, bool bigEndian) {
    std::u16string units;
    units.reserve(static_cast<std::size_t>(length / 2));
    // Starts at 2 to skip the byte order mark, which length includes. The bytes FE FF 00 41 give
    // the single unit 0x0041; a fifth byte would not be read here but end up as a replacement
    // below.
    for (int i = 2; i + 1 < length; i += 2)
        units.push_back(
            static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]));
    // A byte left over is half a unit.
    if (length % 2 != 0) units.push_back(kReplacement);
    return units;
}

std::u16string FromUTF8(const unsigned char* bytes, int length) {
    std::u16string units;
    // Skips the three bytes of the UTF-8 mark, EF BB BF.
    const unsigned char* p = bytes + 3;
    const unsigned char* const end = bytes + length;
    while (p < end) {
        int code = 0;
        p = UTF8_to_UTF32_char(&code, p, end);
        // The decoder also takes encoded surrogates, which are no characters.
        if (code < 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
        // A character above U+FFFF becomes two units, so U+1F600 gives D83D DE00; the returned end
        // pointer tells whether one or two were written.
        unsigned short pair[2];
        const unsigned short* last = UTF32_to_UTF16_char(pair, pair + 2, code);
        units.append(reinterpret_cast<const char16_t*>(pair), static_cast<std::size_t>(last - pair));
    }
    return units;
}

// Control bytes stand for themselves; a code PDFDocEncoding leaves
// undefined is replaced.
std::u16string FromPDFDoc(const unsigned char* bytes, int length) {
    std::u16string units;
    units.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Starts at 0 so that a lookup that finds nothing is recognised below as undefined.
        unsigned short unit = 0;
        if (bytes[i] < 0x20) {
            unit = bytes[i];
        } else {
            PDF::CEncoding::m_pdfdoc.GetUnicodes(bytes[i], &unit, 1);
            if (unit == 0) unit = kReplacement;
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    return units;
}

// The text string is made from a copy and serves just to tell the form. The units are decoded from
// the original bytes, marks included, which is why the UTF-16 and UTF-8 readers skip them.
std::u16string TextUnits(const PDF::CString& bytes) {
    const PDF::CTextString text{PDF::CString(bytes)};
    const unsigned char* data = bytes.GetData();
    switch (text.GetForm()) {
        case PDF::CTextString::eUTF16BE:
            return FromUTF16(data, bytes.GetLength(), true);
        case PDF::CTextString::eUTF16LE:
            return FromUTF16(data, bytes.GetLength(), false);
        case PDF::CTextString::eUTF8:
            return FromUTF8(data, bytes.GetLength());
        default:
            return FromPDFDoc(data, bytes.GetLength());
    }
}

}  // namespace

// ---- Name tables

std::vector<std::string_view> NameMappingBase::splitEnumStr(std::string_view list) {
    // Splits at commas, trims each piece and drops empty ones: "A, B,,C" gives A, B and C. The
    // results are views into list, so the characters behind it must outlive them.
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // For the last piece comma is npos, and the oversized count is cut to the end of the list
        // by substr.
        const std::string_view piece = string::trimmed(list.substr(start, comma - start));
        if (!piece.empty()) names.push_back(piece);
        if (comma == std::string_view::npos) return names;
        start = comma + 1;
    }
}

// ---- General views

template <class View>
Option<View> RcRawObject::viewIf(int matching) const {
    // The kind must match exactly, without conversion: asReal on an integer object gives nothing.
    // The view made here shares the object rather than copying it.
    if (kind() != matching) return std::nullopt;
    return View(ptr());
}

Option<RcRawBool> RcRawObject::asBool() const {
    return viewIf<RcRawBool>(PDF::eBoolean);
}
Option<RcRawInt> RcRawObject::asInt() const {
    return viewIf<RcRawInt>(PDF::eInteger);
}
Option<RcRawReal> RcRawObject::asReal() const {
    return viewIf<RcRawReal>(PDF::eReal);
}
Option<RcRawString> RcRawObject::asString() const {
    return viewIf<RcRawString>(PDF::eString);
}
Option<RcRawName> RcRawObject::asName() const {
    return viewIf<RcRawName>(PDF::eName);
}
Option<RcRawReference> RcRawObject::asReference() const {
    return viewIf<RcRawReference>(PDF::eIndirect);
}
Option<RcRawArray> RcRawObject::asArray() const {
    return viewIf<RcRawArray>(PDF::eArray);
}
Option<RcRawDictionary> RcRawObject::asDictionary() const {
    return viewIf<RcRawDictionary>(PDF::eDictionary);
}

template <class View>
Option<View> RcRawObject::viewThrough(int matching) const {
    if (!isReference()) return viewIf<View>(matching);
    // The kind is checked on the final target, but the view is made on the reference itself.
    // Storing such a view elsewhere therefore stores the reference and not a second copy of the
    // target.
    const Option<RcRawObject> target = derefRecursive(*this);
    if (!target || target->kind() != matching) return std::nullopt;
    return View(ptr());
}

Option<RcRawArray> RcRawObject::asArrayThrough() const {
    return viewThrough<RcRawArray>(PDF::eArray);
}
Option<RcRawDictionary> RcRawObject::asDictionaryThrough() const {
    return viewThrough<RcRawDictionary>(PDF::eDictionary);
}

// Follows at most kMaxReferenceChain references and gives nothing if the object is still a
// reference then. With a limit of 2, two references in a row are resolved and a third is refused;
// the bound also ends a chain that leads back to itself.
Option<RcRawObject> derefRecursive(RcRawObject object) {
    for (int followed = 0; object.isReference(); ++followed) {
        if (followed == kMaxReferenceChain) return std::nullopt;
        object = RcRawObject(object.asReference()->deref());
    }
    return object;
}

// ---- Scalars

RcRawBool::RcRawBool(bool value) : ObjectPtr(new PDF::CBooleanObject(value)) {}
RcRawInt::RcRawInt(int value) : ObjectPtr(new PDF::CIntegerObject(value)) {}
RcRawReal::RcRawReal(double value) : ObjectPtr(new PDF::CRealObject(value)) {}

// The converted text is a temporary that lives until the string object is built. It is passed
// without a length, so a zero character inside the text ends it.
RcRawString::RcRawString(const std::string& text)
    : ObjectPtr(new PDF::CStringObject(
          PDF::CTextString(reinterpret_cast<const unsigned short*>(string::utf8ToWide(text).c_str())))) {}

std::string RcRawString::value() const {
    if (get() == nullptr) return {};
    return string::wideToUtf8(TextUnits(get()->GetStringValue()));
}

RcRawName::RcRawName(const std::string& text) : ObjectPtr(new PDF::CNameObject(text.c_str())) {}

std::string RcRawName::value() const {
    const char* name = get() != nullptr ? get()->GetName() : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}

// Compares without building a string. A view of nothing counts as the empty name, in line with
// value().
bool RcRawName::is(std::string_view name) const {
    const char* own = get() != nullptr ? get()->GetName() : nullptr;
    return std::string_view(own != nullptr ? own : "") == name;
}

// ---- Dictionaries

RcRawDictionary::RcRawDictionary() : ObjectPtr(new PDF::CDictionaryObject()) {}

bool RcRawDictionary::contains(StdKey key) const {
    return find(key).has_value();
}
bool RcRawDictionary::contains(std::string_view key) const {
    return find(key).has_value();
}

// The enumerator is used as an index into the name table, so the table must list its names in the
// order of the enumerators.
Option<RcRawObject> RcRawDictionary::find(StdKey key) const {
    return find(NameMapping<StdKey>::names[static_cast<std::size_t>(key)]);
}
Option<RcRawObject> RcRawDictionary::find(std::string_view key) const {
    if (get() == nullptr) return std::nullopt;
    PDF::CObjectPtr value = get()->GetEntry(KeyText(key).c_str());
    // A missing entry comes back as a null pointer and is reported as no value, which is also how
    // contains decides.
    if (value == nullptr) return std::nullopt;
    return RcRawObject(std::move(value));
}

// Removed keys leave gaps, so an index, which counts existing keys, can differ from a position,
// which counts slots. With the slots A, empty, C, index 1 is position 2. The caller must have
// checked the index and that there is a dictionary.
int RcRawDictionary::positionOf(int index) const {
    PDF::CObject* dictionary = get();
    // Without removed keys every position holds a key.
    if (dictionary->GetEnd() == dictionary->GetSize()) return index;
    int position = 0;
    for (int seen = 0; position < dictionary->GetEnd(); ++position)
        if (dictionary->GetKey(position) != nullptr && seen++ == index) break;
    return position;
}

// The reverse of positionOf: with the slots A, empty, C, key C is at position 2 and has index 1. A
// key that is absent gives a negative number.
int RcRawDictionary::indexOf(std::string_view key) const {
    PDF::CObject* dictionary = get();
    if (dictionary == nullptr) return -1;
    const int position = dictionary->GetIndex(KeyText(key).c_str());
    if (position < 0 || dictionary->GetEnd() == dictionary->GetSize()) return position;
    int index = 0;
    for (int before = 0; before < position; ++before) index += dictionary->GetKey(before) != nullptr;
    return index;
}

std::string RcRawDictionary::keyAt(int index) const {
    if (index < 0 || index >= size()) return {};
    const char* key = get()->GetKey(positionOf(index));
    return key != nullptr ? std::string(key) : std::string();
}

int RcRawDictionary::insert(StdKey key, const RcRawObject& value) {
    return insert(NameMapping<StdKey>::names[static_cast<std::size_t>(key)], value);
}
int RcRawDictionary::insert(std::string_view key, const RcRawObject& value) {
    // A view of nothing stores nothing and returns -1.
    return get() != nullptr ? get()->AddEntry(KeyText(key).c_str(), value.ptr()) : -1;
}

void RcRawDictionary::remove(StdKey key) {
    remove(NameMapping<StdKey>::names[static_cast<std::size_t>(key)]);
}
void RcRawDictionary::remove(std::string_view key) {
    if (get() != nullptr) get()->DeleteEntry(KeyText(key).c_str());
}

// ---- Arrays

RcRawArray::RcRawArray() : ObjectPtr(new PDF::CArrayObject()) {}

Option<RcRawObject> RcRawArray::at(int index) const {
    // An index out of range gives no value here, and assign and remove ignore it. Assigning
    // therefore cannot lengthen an array; push does that.
    if (index < 0 || index >= size()) return std::nullopt;
    return RcRawObject(get()->GetAt(index));
}

void RcRawArray::assign(int index, const RcRawObject& value) {
    if (index >= 0 && index < size()) get()->SetAt(index, value.ptr());
}

void RcRawArray::push(const RcRawObject& value) {
    if (get() != nullptr) get()->Add(value.ptr());
}

void RcRawArray::remove(int index) {
    if (index >= 0 && index < size()) get()->Delete(index);
}

}  // namespace cvrn
