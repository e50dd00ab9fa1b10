/*
 * Builds and reads the adapters that present PDF font encodings and ToUnicode maps to the document
 * model. The CDocument factories write new PDF objects and pair them with adapters that own their
 * encoding, while CResources wraps encodings that belong to someone else and gives the adapter no
 * object. That ownership flag decides what the destructor deletes and what ForgetEncoding clears.
 * Differences go both ways: a table of 256 names is written as a compact array, and an encoding is
 * compared with its base to recover the names that differ.
 */
#include "zidive/pdfdoc/pdfdocencoding.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffontencoding.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

// One entry for each one-byte code. The loops below index name tables up to this bound without a
// length check, so a table passed in must have 256 entries.
constexpr int kCodes = 256;

// The names of the predefined simple encodings, by type.
constexpr const char* kPredefinedNames[] = {"MacRomanEncoding", "MacExpertEncoding", "WinAnsiEncoding"};

// Unnamed codes may be null in one table and named in the other: a null
// differs from any name, two nulls are equal.
bool SameGlyphName(const char* a, const char* b) {
    // Handles nulls before strcmp, which must not receive one.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// A null and a zero-length name both count as unnamed, so either ends a run in DifferencesArray.
bool IsNamed(const char* name) {
    return name != nullptr && *name != '\0';
}

// The Differences array of 256 names in code order: each run of named codes
// is written as its first code followed by its names.
PDF::CObjectPtr DifferencesArray(const char* const* names) {
    // With A at 65, B at 66 and F at 70, the array becomes 65 /A /B 70 /F.
    PDF::CObjectPtr array = new PDF::CArrayObject();
    bool inRun = false;
    for (int code = 0; code < kCodes; ++code) {
        if (!IsNamed(names[code])) {
            // A reader counts codes upward from the last number, so a gap has to force a new
            // number. Without this, F in the example would land on 67.
            inRun = false;
            continue;
        }
        if (!inRun) array->Add(PDF::CIntegerObject::Shared(code));
        array->Add(PDF::CObjectPtr(new PDF::CNameObject(names[code])));
        inRun = true;
    }
    return array;
}

// The stream's decoded data from its start; empty without one.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > DecodedData(const PDF::CObjectPtr& stream) {
    if (stream == nullptr) return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >();
    PDF::CByteStreamPtr data = stream->GetDecodedStream();
    // The decoded stream may have been read before, so it is rewound for the new reader.
    if (data != nullptr) data->Reset();
    return data;
}

}  // namespace

// ------------------------------------------------------------ ToUnicode maps

ZAZ::CObjectPtr<DOC::IToUnicode> CToUnicode::GetBase() {
    // UseCMap names the map this one extends. The base gets an adapter of its own, so a caller can
    // follow a chain of maps until the result is empty.
    const PDF::CObjectPtr base = PDF::Entry(m_stream, "UseCMap");
    if (base == nullptr) return ZAZ::CObjectPtr<DOC::IToUnicode>();
    return new CToUnicode(base);
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CToUnicode::GetCMap() {
    return DecodedData(m_stream);
}

void CToUnicode::Finalize() {
    if (m_stream != nullptr) m_stream->Store(true);
}

// ----------------------------------------------------------------- Encodings

CEncodingBase::CEncodingBase(PDF::CEncoding* encoding, const PDF::CObjectPtr& object, bool owned)
    : m_pEncoding(encoding), m_object(object), m_bOwned(owned) {}

// Borrowed encodings are left to their owner.
CEncodingBase::~CEncodingBase() {
    if (m_bOwned) delete m_pEncoding;
}

void CEncodingBase::Finalize() {
    // Adapters made by CResources::CreateSimpleEncoding have no object, so nothing is stored for
    // them.
    if (m_object != nullptr) m_object->Store(true);
}

// Drops a borrowed pointer so that it is not used once its owner deletes the encoding. An owned
// pointer has to stay, because the destructor still deletes it.
void CEncodingBase::ForgetEncoding() {
    if (!m_bOwned) m_pEncoding = nullptr;
}

// Takes an adapter of whatever kind; a null pointer or one that is no encoding fails the cast and
// is ignored.
void ForgetEncodingOf(DOC::IResource* adapter) {
    if (auto* encoding = dynamic_cast<CEncodingBase*>(adapter)) encoding->ForgetEncoding();
}

// The type follows from the class of the encoding. A null encoding fails all three casts, so it is
// logged and reported as eMacRomanEncoding.
DOC::IPredefinedSimpleEncoding::TType CPredefinedSimpleEncoding::GetType() const {
    const PDF::CEncoding* encoding = GetEncoding();
    if (dynamic_cast<const PDF::CMacRomanEncoding*>(encoding) != nullptr) return eMacRomanEncoding;
    if (dynamic_cast<const PDF::CMacExpertEncoding*>(encoding) != nullptr) return eMacExpertEncoding;
    if (dynamic_cast<const PDF::CWinAnsiEncoding*>(encoding) != nullptr) return eWinAnsiEncoding;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "invalid predefined simple encoding");
    return eMacRomanEncoding;
}

// The base adapter may borrow an encoding that belongs to this one's, so both have to let go
// together.
void CDifferenceEncoding::ForgetEncoding() {
    CEncodingBase::ForgetEncoding();
    ForgetEncodingOf(m_pBase.Get());
}

// Writes just the codes whose name differs from the base and leaves the others untouched, so the
// caller must fill the 256 entries beforehand. Without a base table each code is copied, nulls
// included.
void CDifferenceEncoding::GetDifferences(const char** names) {
    const PDF::CEncoding* encoding = GetEncoding();
    const char* const* own = encoding != nullptr ? encoding->GetEncoding() : nullptr;
    if (own == nullptr) return;
    const auto* differences = dynamic_cast<const PDF::CDifferenceEncoding*>(encoding);
    const PDF::CEncoding* base = differences != nullptr ? differences->GetBase() : nullptr;
    const char* const* inherited = base != nullptr ? base->GetEncoding() : nullptr;
    for (int code = 0; code < kCodes; ++code) {
        if (inherited == nullptr || !SameGlyphName(own[code], inherited[code])) names[code] = own[code];
    }
}

// ------------------------------------------------------- Creation and reading

CDocument::Ptr<DOC::IToUnicode> CDocument::CreateToUnicode(TStream* cmap, DOC::IToUnicode* base) {
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr stream = file != nullptr && ZAZ::IsValidPointer(cmap)
                                       ? file->CreateObject(0, 0, PDF::kNoObjectStream)
                                       : PDF::CObjectPtr();
    if (stream == nullptr) return Ptr<DOC::IToUnicode>();
    // A base of another class has no object to refer to here and is left out.
    if (const auto* adapter = dynamic_cast<const CToUnicode*>(base); adapter != nullptr)
        stream->AddEntry("UseCMap", adapter->GetObject());
    // Encoding drops the dictionary's stream entries; UseCMap stays.
    stream->Encode(cmap, "FlateDecode", PDF::CObjectPtr());
    return new CToUnicode(stream);
}

CDocument::Ptr<DOC::IPredefinedSimpleEncoding> CDocument::CreatePredefinedSimpleEncoding(
    DOC::IPredefinedSimpleEncoding::TType type) {
    // Types come from the model's enumeration; any other value has no name.
    if (type < 0 || type >= static_cast<int>(std::size(kPredefinedNames)))
        return Ptr<DOC::IPredefinedSimpleEncoding>();
    // The type is the index, so the table must keep the order of the enumeration.
    const char* name = kPredefinedNames[type];
    const PDF::CObjectPtr object(new PDF::CNameObject(name));
    return new CPredefinedSimpleEncoding(PDF::CEncoding::Create(name, false), object, true);
}

CDocument::Ptr<DOC::IDifferenceEncoding> CDocument::CreateDifferenceEncoding(
    const char* const* glyphNames, DOC::IPredefinedSimpleEncoding* base) {
    if (glyphNames == nullptr) return Ptr<DOC::IDifferenceEncoding>();
    const PDF::CObjectPtr dictionary = new PDF::CDictionaryObject();
    dictionary->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("Encoding")));
    if (const auto* adapter = dynamic_cast<const CPredefinedSimpleEncoding*>(base); adapter != nullptr)
        dictionary->AddEntry("BaseEncoding", adapter->GetObject());
    dictionary->AddEntry("Differences", DifferencesArray(glyphNames));

    // The base name is read back from the dictionary, which keeps the written object and the
    // encoding in memory on the same base.
    auto encoding =
        std::make_unique<PDF::CDifferenceEncoding>(PDF::NameOf(dictionary->GetEntry("BaseEncoding")));
    for (int code = 0; code < kCodes; ++code) {
        if (glyphNames[code] != nullptr)
            encoding->AddCode(static_cast<unsigned char>(code), glyphNames[code]);
    }
    // Comes after the last AddCode, when the code table is complete.
    encoding->Finish();
    // Ownership moves from the unique pointer to the adapter, which deletes the encoding because
    // its flag is true.
    return new CDifferenceEncoding(encoding.release(), dictionary, true, base);
}

ZAZ::CObjectPtr<DOC::ISimpleEncoding> CResources::CreateSimpleEncoding(PDF::CEncoding* encoding,
                                                                       ZAZ::IErrorContext* context) {
    if (auto* differences = dynamic_cast<PDF::CDifferenceEncoding*>(encoding); differences != nullptr) {
        // Wraps the base by the same function. A missing base fails every cast and comes back
        // empty, which ends the recursion.
        const ZAZ::CObjectPtr<DOC::ISimpleEncoding> base =
            CreateSimpleEncoding(differences->GetBase(), context);
        // Just a predefined encoding can serve as the adapter's base; for another kind the cast
        // gives null.
        auto* predefined = dynamic_cast<DOC::IPredefinedSimpleEncoding*>(base.Get());
        return new CDifferenceEncoding(encoding, PDF::CObjectPtr(), false, predefined);
    }
    if (dynamic_cast<PDF::CWinAnsiEncoding*>(encoding) != nullptr ||
        dynamic_cast<PDF::CMacRomanEncoding*>(encoding) != nullptr ||
        dynamic_cast<PDF::CMacExpertEncoding*>(encoding) != nullptr)
        return new CPredefinedSimpleEncoding(encoding, PDF::CObjectPtr(), false);
    return ZAZ::CObjectPtr<DOC::ISimpleEncoding>();
}

}  // namespace PDFDOC
