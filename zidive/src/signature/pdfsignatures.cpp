/*
 * Finds the signature fields of a PDF form, sorts them into unsigned fields, document signatures,
 * certifications and time stamps, and reads what each holds. LoadSignatures walks the field tree,
 * lets Create choose the class from the signature dictionary, orders the list and computes the
 * dates. Behind the getters of a signed field lies one path: GetByteRange checks the signed ranges
 * against the file, ReadContents decodes the value lying between them, and GetCMS turns it into a
 * message from which name, date and digest are taken. Results are cached in the field objects,
 * also by const methods, so the first call does the work.
 */
#include "zidive/signature/pdfsignatures.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <utility>

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigmessage.h"
#include "cvrnsig/sigtstinfo.h"
#include "document/pdfbtree.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "radeze/bsethread.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontent.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF::PDFSIG {

namespace {

using ZAZ::CLastErrorSetter;
using TSignatureFields = ZAZ::CObjectArray<CSignatureField*>;

constexpr TPDFErrorCode kInvalidSignature = 0x80300110;
constexpr TPDFErrorCode kUnknownFormat = 0x8030010F;
constexpr char kSigningTime[] = "1.2.840.113549.1.9.5";
constexpr char kSha1[] = "1.3.14.3.2.26";
constexpr char kErrorReadValue[] = "Unable to read signature value from document stream.";
// The excluded range holds "<", the digits and ">": anything shorter holds
// no value.
constexpr std::int64_t kMinValueGap = 3;
// Every field level of the walk is a dictionary and its /Kids array.
constexpr int kMaxWalkDepth = 2 * kMaxFieldDepth;
// The signature value is read from the file in blocks of this size.
constexpr unsigned long kReadBlock = 8192;

// Callers assign the new error to a CLastErrorSetter; a setter that is left unassigned is how
// these methods report success.
ZAZ::CError* Invalid(const char* text) {
    return new ZAZ::CError(kInvalidSignature, "error", text);
}

// Callers nest this without testing the inner result, as in the catalog, /AcroForm, /Fields
// lookup, so a missing key has to come out as null at the outermost call.
CObjectPtr Entry(const CObjectPtr& object, const char* key) {
    return object.GetProxy()[key];
}

CObjectPtr At(const CObjectPtr& object, int index) {
    return object.GetProxy()[index];
}

bool NameIs(const CObjectPtr& object, const char* name) {
    return object != nullptr && object->NameIs(name);
}

// The lock is the mark that the field walk and GetFieldName put on nodes they are inside of;
// meeting a locked node means the path has closed a cycle.
bool IsLocked(const CObjectPtr& object) {
    return object != nullptr && object->IsLocked();
}

// ASCII text as UTF-16.
TText Ascii(const char* text) {
    TText units;
    for (; *text != 0; ++text) {
        // TText is built from zero-terminated units, so each character is wrapped with its own
        // terminator. The cast through unsigned char keeps a value above 127 from turning
        // negative.
        const unsigned short unit[] = {static_cast<unsigned char>(*text), 0};
        units += TText(unit);
    }
    return units;
}

// The text of a text string; empty for anything else.
TText Text(const CObjectPtr& object) {
    if (object == nullptr || !object->IsString()) return TText();
    const CTextString text(CString(object->GetStringValue()));
    const unsigned short* units = text;
    // The conversion may give no units at all, and that case has to end as an empty text too.
    return units != nullptr ? TText(units) : TText();
}

// Null when there is no document, no file or no input stream; GetByteRange turns that into a file
// length of 0, which no range can pass.
IByteStream* FileStream(CDocument* document) {
    CFile* file = document != nullptr ? document->GetFile() : nullptr;
    return file != nullptr ? file->GetInputStream() : nullptr;
}

// The six white-space characters of PDF syntax. The hexadecimal decoder skips them, and the
// revision check accepts them after the recorded end of a revision.
bool IsWhiteSpace(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// A hexadecimal digit's value, -1 for anything else.
int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads [offset, offset + length) of stream block by block, giving each block
// to consume, which may stop the walk by answering false. False when the
// bytes cannot all be read or consume stopped.
template <class F>
bool ReadWindow(IByteStream* stream, std::int64_t offset, std::int64_t length, F consume) {
    // An empty window must not reach CEmbeddedStream, which would take it as running to the end of
    // the file.
    if (length <= 0) return true;
    ZAZ::CObjectPtr<IByteStream> window(new ZAZ::CEmbeddedStream(stream, offset, length));
    unsigned char block[kReadBlock];
    std::int64_t left = length;
    while (left > 0) {
        // A window of 20000 bytes is read as 8192, 8192 and 3616 bytes.
        const unsigned long wanted = static_cast<unsigned long>(std::min<std::int64_t>(left, kReadBlock));
        const unsigned long got = window->ReadAll(block, wanted);
        // A short read fails the whole walk. Blocks consumed before it have already had their
        // effect, so a caller that collects data must discard it on false.
        if (got != wanted || !consume(block, got)) return false;
        left -= static_cast<std::int64_t>(got);
    }
    return true;
}

bool ReadByte(IByteStream* stream, std::int64_t offset, unsigned char& byte) {
    return ReadWindow(stream, offset, 1, [&](const unsigned char* bytes, unsigned long) {
        byte = bytes[0];
        return true;
    });
}

// The decoder of the hexadecimal digits between "<" and ">": white space is
// skipped, an odd last digit stands for its high half.
class CHexValue {
public:
    // Keeps a reference, so the vector must outlive the decoder. The bytes are appended to
    // whatever it already holds.
    explicit CHexValue(std::vector<unsigned char>& out) : m_out(out) {}

    // False, after logging it, at a character that is no digit.
    bool Add(const unsigned char* bytes, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i) {
            if (IsWhiteSpace(bytes[i])) continue;
            const int digit = HexDigit(bytes[i]);
            if (digit < 0) {
                const std::size_t number = m_out.size() + 1;
                if (m_bHigh)
                    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                                   "Invalid hi character {:#02x} of byte {:d} of signature content.",
                                   bytes[i], number);
                else
                    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                                   "Invalid lo character {:#02x} of byte {:d} of signature content.",
                                   bytes[i], number);
                return false;
            }
            // A high digit opens a new byte with an empty low half, and the next digit fills that
            // half: "4A 7" becomes 0x4A and 0x70.
            if (m_bHigh)
                m_out.push_back(static_cast<unsigned char>(digit << 4));
            else
                m_out.back() = static_cast<unsigned char>(m_out.back() | digit);
            // Kept as a member because a pair of digits may be split between two blocks, and so
            // between two calls of Add.
            m_bHigh = !m_bHigh;
        }
        return true;
    }

private:
    std::vector<unsigned char>& m_out;
    bool m_bHigh = true;
};

// ------------------------------------------------------------ the field walk

// One walk of the field tree: the list it fills and the numbered objects it
// has entered, so that kids shared by several parents (a /Kids graph that is
// no tree) are walked once and not once per path.
struct TFieldWalk {
    TSignatureFields& list;
    CDocument* document;
    std::unordered_set<int> seen;
};

void AddFields(TFieldWalk& walk, const CObjectPtr& node, int depth);

// Walks one node that is not yet being walked: its own field, then its kids.
void AddNode(TFieldWalk& walk, const CObjectPtr& node, int depth) {
    if (node->IsArray()) {
        // Stays locked while the elements are walked, so a descendant that leads back here is
        // recognised as a cycle. This also covers direct objects, which have no number for the
        // seen set.
        const CObjectLockGuard visiting(node, false);
        const int size = node->GetSize();
        for (int i = 0; i < size; ++i) AddFields(walk, At(node, i), depth + 1);
        return;
    }
    if (!node->IsDictionary()) return;
    // /FT is the dictionary's own: a field typed only by its parent is found
    // through the parent.
    if (NameIs(Entry(node, "FT"), "Sig")) walk.list.Add(CSignatureField::Create(walk.document, node).Get());
    const CObjectPtr kids = Entry(node, "Kids");
    if (kids == nullptr) return;
    // Locks the dictionary as well as, one level down, its /Kids array, because a kid may refer
    // back to either.
    const CObjectLockGuard visiting(node, false);
    AddFields(walk, kids, depth + 1);
}

void AddFields(TFieldWalk& walk, const CObjectPtr& node, int depth) {
    if (node == nullptr) return;
    // Tested before the seen set: an ancestor is in that set too, and would otherwise be dropped
    // silently as a duplicate instead of being logged as a cycle.
    if (IsLocked(node)) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Cyclic reference detected in form field hierarchy.");
        return;
    }
    // Number 0 means a direct object. These cannot be told apart by number, so they are never
    // entered in the set.
    const int number = node->GetObjNumber();
    if (number != 0 && !walk.seen.insert(number).second) return;
    // The /Fields array has depth 0, a field of level n has depth 2n - 1 and its /Kids array 2n.
    // The third level is thus at 5 and 6, and the first depth refused is the dictionary one level
    // beyond kMaxFieldDepth.
    if (depth > kMaxWalkDepth) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Form field hierarchy deeper than {:d} levels.",
                      kMaxFieldDepth);
        return;
    }
    AddNode(walk, node, depth);
}

// What the list is ordered by: signed fields by the start of their value,
// then unsigned ones by full name.
struct TSortKey {
    bool bSigned;
    std::int64_t nValueStart;
    // Left empty for signed fields, which are never compared by name.
    TText name;
};

TSortKey SortKey(CSignatureField* field) {
    const auto* signedField = dynamic_cast<CSignedSignatureField*>(field);
    if (signedField == nullptr) return {false, 0, field->GetFieldName()};
    // A signed field with an unusable byte range gets the start 0 and so sorts ahead of the ones
    // with a valid value position. For a range of 0 840 960 240 the key is 840.
    const std::int64_t* range = signedField->GetByteRange();
    return {true, range != nullptr ? range[0] + range[1] : 0, TText()};
}

bool Precedes(const TSortKey& a, const TSortKey& b) {
    // When only one of the two is signed, that one comes first.
    if (a.bSigned != b.bSigned) return a.bSigned;
    if (a.bSigned) return a.nValueStart < b.nValueStart;
    const unsigned short* x = a.name;
    const unsigned short* y = b.name;
    // Compares plain UTF-16 units without regard to language or case, so "Z" comes before "a".
    return std::lexicographical_compare(x, x + a.name.size(), y, y + b.name.size());
}

void SortFields(TSignatureFields& list) {
    // Keys are computed once per field, because a name means following the parent chain and a
    // range may have to be parsed. The stable sort leaves fields with equal keys in the order of
    // the walk.
    std::vector<std::pair<TSortKey, CSignatureField*>> keyed;
    keyed.reserve(static_cast<std::size_t>(list.size()));
    for (int i = 0; i < list.size(); ++i) keyed.emplace_back(SortKey(list[i]), list[i]);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return Precedes(a.first, b.first); });
    // The pairs hold bare pointers that the old list keeps alive, so the new list must be filled
    // before the old one is replaced.
    TSignatureFields sorted;
    for (const auto& entry : keyed) sorted.Add(entry.second);
    list = std::move(sorted);
}

// Whether the annotation list holds that very object.
bool HoldsObject(const CObjectPtr& annots, const CObjectPtr& object) {
    // A missing list counts as empty. The loop compares object pointers, so an annotation with
    // equal content but another identity does not match.
    const int size = annots != nullptr ? annots->GetSize() : 0;
    for (int i = 0; i < size; ++i)
        if (At(annots, i).Get() == object.Get()) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------ signature fields

CSignatureField::CSignatureField(const CObjectPtr& field) : m_field(field) {}

// Gives an empty list when there is no document or no /Fields array. Unsigned fields are included,
// since any dictionary with its own /FT /Sig counts.
TSignatureFields CSignatureField::LoadSignatures(CDocument* document) {
    TSignatureFields list;
    if (document == nullptr) return list;
    const CObjectPtr fields = Entry(Entry(document->GetCatalog(), "AcroForm"), "Fields");
    if (fields == nullptr || !fields->IsArray()) return list;
    TFieldWalk walk{list, document, {}};
    AddFields(walk, fields, 0);
    SortFields(list);
    ZAZ::CDate date;
    // Only the side effect matters: GetDate stores its result in the field, so later calls answer
    // from there. For signatures with a CMS message this usually decodes the message as well.
    for (int i = list.size() - 1; i >= 0; --i)
        if (const auto* signedField = dynamic_cast<CSignedSignatureField*>(list[i]))
            signedField->GetDate(date, nullptr);
    return list;
}

// The order of the tests decides the class: no signature dictionary gives a plain field, a time
// stamp wins over a certification, and what remains is a document signature.
ZAZ::CObjectPtr<CSignatureField> CSignatureField::Create(CDocument* document, const CObjectPtr& field) {
    const CObjectPtr signature = Entry(field, "V");
    if (signature == nullptr || !signature->IsDictionary()) return new CSignatureField(field);
    const CObjectPtr type = Entry(signature, "Type");
    if (NameIs(Entry(signature, "SubFilter"), "ETSI.RFC3161") && !NameIs(type, "DocTimeStamp")) {
        if (type != nullptr)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Invalid /Type field for ETSI.RFC3161 signature. Repairing.");
        // Into the loaded value itself: the numbered object stays clean, so
        // the repair lives in memory only and no save writes it.
        const CObjectPtr value = signature.GetProxy().GetValueObject();
        (value != nullptr ? value : signature)->AddEntry("Type", CNameObject::Shared("DocTimeStamp"));
    }
    // Read again rather than taken from the variable above, so that a repaired /Type is seen.
    if (NameIs(Entry(signature, "Type"), "DocTimeStamp")) return new CDocumentTimeStamp(field, document);
    const CObjectPtr references = Entry(signature, "Reference");
    const int count = references != nullptr && references->IsArray() ? references->GetSize() : 0;
    for (int i = 0; i < count; ++i) {
        const CObjectPtr reference = At(references, i);
        // The first DocMDP reference decides; later ones are not looked at. A missing /P is passed
        // on as 0.
        if (!NameIs(Entry(reference, "TransformMethod"), "DocMDP")) continue;
        const CObjectPtr permissions = Entry(Entry(reference, "TransformParams"), "P");
        return new CCertificationSignature(field, document,
                                           permissions != nullptr ? permissions->GetIntegerValue() : 0);
    }
    return new CDocumentSignature(field, document);
}

// Joins the /T entries from the topmost ancestor down to this field with dots: a field "sig" below
// a parent "form" is named "form.sig".
TText CSignatureField::GetFieldName() const {
    // The chain from the field up, each ancestor marked while the chain is
    // followed; a parent already marked closes a cycle and ends the chain
    // without the name of the node that leads to it.
    std::vector<CObjectPtr> chain{m_field};
    // The guards are collected here so that every ancestor stays marked until the method returns;
    // a guard local to the loop body would release its mark after each step.
    std::vector<CObjectLockGuard> visiting;
    bool lastNamed = true;
    for (CObjectPtr parent = Entry(m_field, "Parent"); parent != nullptr; parent = Entry(parent, "Parent")) {
        if (IsLocked(parent)) {
            // If field A has parent B and B has parent A, the chain grows to A, B, A before B is
            // met locked. Dropping the last entry removes the repeated A and leaves "B.A".
            lastNamed = false;
            break;
        }
        // Admits the field itself and up to kMaxFieldDepth ancestors. A chain cut here keeps all
        // its collected names, unlike one that ends in a cycle.
        if (static_cast<int>(chain.size()) > kMaxFieldDepth) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Form field hierarchy deeper than {:d} levels.",
                          kMaxFieldDepth);
            break;
        }
        visiting.emplace_back(parent, false);
        chain.push_back(parent);
    }
    TText name;
    const std::size_t top = lastNamed ? chain.size() : chain.size() - 1;
    // Testing before decrementing lets the unsigned index stop at zero without wrapping.
    for (std::size_t i = top; i-- > 0;) {
        const TText part = Text(Entry(chain[i], "T"));
        // Nodes without a /T, such as pure widgets, add neither a name nor a dot.
        if (part.empty()) continue;
        if (!name.empty()) name += Ascii(".");
        name += part;
    }
    return name;
}

// The field dictionary may be its own widget; otherwise the first suitable kid is taken. Only a
// hit is cached, so a field without a widget is searched again at each call.
CObjectPtr CSignatureField::GetWidget() {
    if (m_widget != nullptr) return m_widget;
    if (NameIs(Entry(m_field, "Subtype"), "Widget")) return m_widget = m_field;
    const CObjectPtr kids = Entry(m_field, "Kids");
    if (kids == nullptr || !kids->IsArray()) return CObjectPtr();
    const int size = kids->GetSize();
    // Any count other than one is logged, but the search still goes on.
    if (size != 1) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Signature form field with {:d} kids.", size);
    for (int i = 0; i < size; ++i) {
        const CObjectPtr kid = At(kids, i);
        // A kid without /P is passed over, so only a field that is its own widget can reach the
        // page search in GetPageNo without a page reference.
        if (NameIs(Entry(kid, "Subtype"), "Widget") && Entry(kid, "P") != nullptr) return m_widget = kid;
    }
    return CObjectPtr();
}

bool CSignatureField::IsVisible() {
    const CObjectPtr rect = Entry(GetWidget(), "Rect");
    if (rect == nullptr) return false;
    // A missing coordinate counts as 0.
    auto number = [&](int i) { return At(rect, i) != nullptr ? At(rect, i)->GetRealValue() : 0.0; };
    const double height = number(3) - number(1);
    const double width = number(2) - number(0);
    // A difference that is not a number counts as not zero.
    return height != 0 && width != 0;
}

// Pages count from 1, and 0 means that no page was found.
int CSignatureField::GetPageNo(CDocument* document) {
    if (m_bPageKnown) return m_nPage;
    // Set before the search, so a failure is remembered like a success. The document passed in the
    // first call therefore settles the answer for good.
    m_bPageKnown = true;
    const CObjectPtr widget = GetWidget();
    const CObjectPtr page = Entry(widget, "P");
    CBTree* tree = document != nullptr ? document->GetPageTree() : nullptr;
    if (page != nullptr) {
        // The page named by /P must list the widget in its /Annots. If it does not, the answer is
        // 0 and the other pages are not tried.
        if (!HoldsObject(Entry(page, "Annots"), widget)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Annotation of signature field not found.");
            return m_nPage = 0;
        }
        m_nPage = tree != nullptr ? tree->GetPage(page) : 0;
        if (m_nPage == 0)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Page object of signature field not found in page tree.");
        return m_nPage;
    }
    // Without /P the pages are searched from the last to the first. The document is only used when
    // a page tree was found, which implies that it is not null.
    for (int number = tree != nullptr ? document->GetPageCount() : 0; number > 0 && widget != nullptr;
         --number)
        if (HoldsObject(Entry(tree->GetPage(number), "Annots"), widget)) return m_nPage = number;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Page object of signature field not found.");
    return m_nPage = 0;
}

// The value as the parser saw it, which ReadContents compares with the bytes in the file. The
// reference is to the cached member; an empty result is not treated as cached, so its error is
// logged again at the next call.
const std::vector<unsigned char>& CSignatureField::GetContents() const {
    if (!m_contents.empty()) return m_contents;
    const CObjectPtr signature = Entry(m_field, "V");
    if (signature == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "V dictionary key is not present.");
        return m_contents;
    }
    const CObjectPtr contents = Entry(signature, "Contents");
    if (contents == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Contents dictionary key is not present.");
    } else if (!contents->IsString()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Signature dictionary key contents is not a string.");
    } else {
        const CString& bytes = contents->GetStringValue();
        m_contents.assign(bytes.GetData(), bytes.GetData() + bytes.GetLength());
    }
    return m_contents;
}

// ------------------------------------------------------------ signed fields

CSignedSignatureField::CSignedSignatureField(const CObjectPtr& field, CDocument* document)
    : CSignatureField(field), m_signature(Entry(field, "V")), m_pDocument(document) {
    const char* subFilter =
        Entry(m_signature, "SubFilter") != nullptr ? Entry(m_signature, "SubFilter")->GetName() : nullptr;
    // Without a /SubFilter the string stays empty. GetMessageDigest then still tries the message,
    // and GetSignatureType answers eSignatureOther.
    if (subFilter != nullptr) m_subFilter = subFilter;
}

// The fallback source, the /M entry. It answers true as soon as /M exists, even if the text is no
// proper date; GetDate sorts that out by checking validity.
bool CSignedSignatureField::OnGetDate(ZAZ::CDate& date, bool& fromTimeStamp) const {
    const CObjectPtr modified = Entry(m_signature, "M");
    if (modified == nullptr) return false;
    // Clears a true that an overriding method may have left behind after trying a time stamp in
    // vain.
    fromTimeStamp = false;
    CDate parsed;
    parsed = modified;
    date = parsed;
    return true;
}

// The subject of the signer certificate takes precedence over the /Name entry, which is only text
// in the dictionary. An empty name is not cached and is looked up again.
const TText& CSignedSignatureField::GetName() const {
    if (!m_name.empty()) return m_name;
    if (const ZAZ::CObjectPtr<SIG::CDataValue> cms = GetCMS(); cms != nullptr) {
        const ZAZ::CObjectPtr<SIG::CCertificate> signer =
            SIG::CSignedData::GetSignerCertificate(SIG::CCMS::GetSignedData(cms));
        if (signer != nullptr) m_name = signer->GetSubjectName();
    }
    if (m_name.empty()) m_name = Text(Entry(m_signature, "Name"));
    return m_name;
}

bool CSignedSignatureField::GetDate(ZAZ::CDate& date, bool* fromTimeStamp) const {
    if (!m_bDateComputed) {
        ZAZ::CDate found;
        // A failure is stored as a default date, so the source is asked only once and the validity
        // test below separates the two cases.
        m_date = OnGetDate(found, m_bDateFromTimeStamp) ? found : ZAZ::CDate();
        m_bDateComputed = true;
    }
    // Neither output is touched when there is no valid date.
    if (!m_date.IsValid()) return false;
    date = m_date;
    if (fromTimeStamp != nullptr) *fromTimeStamp = m_bDateFromTimeStamp;
    return true;
}

// The four numbers are offset and length of the two signed parts. The pointer leads into this
// object's cached array, so it must not outlive the field.
const std::int64_t* CSignedSignatureField::GetByteRange() const {
    CLastErrorSetter lastError;
    if (m_byteRange) return m_byteRange->data();
    const CObjectPtr array = Entry(m_signature, "ByteRange");
    if (array == nullptr || !array->IsArray() || array->GetSize() != 4) {
        lastError = Invalid("Signature has invalid byte range object.");
        return nullptr;
    }
    // Filled locally and stored only after all checks, so that the cached range is always a valid
    // one.
    std::array<std::int64_t, 4> range{};
    for (int i = 0; i < 4; ++i) {
        const CObjectPtr element = At(array, i);
        if (element == nullptr || !element->IsInteger()) {
            lastError = Invalid("Signature has invalid byte range value that is not an integer.");
            return nullptr;
        }
        range[static_cast<std::size_t>(i)] = element->Tell();
        if (range[static_cast<std::size_t>(i)] < 0) {
            lastError = Invalid("Signature has invalid byte range value that is negative.");
            return nullptr;
        }
    }
    // Both ranges lie in the file, the second after the first: sums written
    // as differences, which cannot wrap.
    const IByteStream* file = FileStream(m_pDocument);
    const std::int64_t fileLength = file != nullptr ? std::max<long long>(file->GetLength(), 0) : 0;
    // With 0 840 960 240 and a file of 1200 bytes, 840 < 960, 0 < 960 - 840, 240 <= 1200 and 960
    // <= 1200 - 240, so it passes. The first test keeps the difference in the second positive.
    // Equality is refused there, which leaves at least one byte between the parts. With a file
    // length of 0 nothing passes.
    if (range[1] >= range[2] || range[0] >= range[2] - range[1] || range[3] > fileLength ||
        range[2] > fileLength - range[3]) {
        lastError = Invalid("Signature has invalid byte range values.");
        return nullptr;
    }
    m_byteRange = range;
    return m_byteRange->data();
}

// Joins the two signed parts into one stream and leaves out the value between them: 0 840 960 240
// gives bytes 0 to 839 followed by 960 to 1199, 1080 in all.
ZAZ::CObjectPtr<IByteStream> CSignedSignatureField::GetByteRangeStream() const {
    const std::int64_t* range = GetByteRange();
    if (range == nullptr) return nullptr;
    // Created after the early return, so that the error set by GetByteRange is not replaced. Other
    // methods here follow the same order.
    CLastErrorSetter lastError;
    IByteStream* file = FileStream(m_pDocument);
    if (file == nullptr || file->GetLength() <= 0) {
        lastError = Invalid("Unable to read signed data from stream.");
        return nullptr;
    }
    ZAZ::CObjectPtr<ZAZ::CCompoundStream> stream(new ZAZ::CCompoundStream);
    // An empty window would reach to the end of the file.
    for (int part = 0; part < 2; ++part)
        if (range[2 * part + 1] > 0)
            stream->OnAddStream(new ZAZ::CEmbeddedStream(file, range[2 * part], range[2 * part + 1]), -1);
    return ZAZ::CObjectPtr<IByteStream>(stream.Get());
}

// Returns the index of the first revision that ends after the start of the signature value, or -1.
// It also records whether the signed range covers that revision in full, which
// IsFullRevisionCovered relies on.
int CSignedSignatureField::GetRevision() const {
    const std::int64_t* range = GetByteRange();
    if (range == nullptr) return -1;
    CLastErrorSetter lastError;
    // The optional serves as the cache mark: once it holds a value, even false, m_nRevision is
    // known.
    if (m_fullRevisionCovered) return m_nRevision;
    // No null test is needed for the document, because GetByteRange accepts no range without a
    // file.
    CFile* file = m_pDocument->GetFile();
    const std::int64_t valueStart = range[0] + range[1];
    const std::int64_t signedEnd = range[2] + range[3];
    for (int index = 0; file != nullptr && file->GetRevision(index) != nullptr; ++index) {
        const std::int64_t recordedEnd = *file->GetRevision(index);
        // A revision that ends before the value cannot contain it. With recorded ends 700 and 1200
        // and a range of 0 1100 1180 20, index 0 is skipped and index 1 matches, as the signed end
        // is 1200.
        if (recordedEnd <= valueStart) continue;
        // The recorded end lies after the "%%EOF" line; a signer may have
        // taken more of the line end, or blanks after it, but nothing of a
        // later revision.
        const bool whole = signedEnd == recordedEnd ||
                           (signedEnd > recordedEnd && IsTrailingWhiteSpace(recordedEnd, signedEnd));
        // A range that does not start at byte 0 leaves the head of the file unsigned and so never
        // counts as full. The index is returned even then.
        m_fullRevisionCovered = range[0] == 0 && whole;
        m_nRevision = index;
        return index;
    }
    lastError = Invalid("Signature specifies a byte range that is not a document revision.");
    return -1;
}

// The end is exclusive. Bytes that cannot be read answer false, as if they were not blank.
bool CSignedSignatureField::IsTrailingWhiteSpace(std::int64_t start, std::int64_t end) const {
    return ReadWindow(FileStream(m_pDocument), start, end - start,
                      [](const unsigned char* bytes, unsigned long n) {
                          return std::all_of(bytes, bytes + n, IsWhiteSpace);
                      });
}

// Empty when no revision can be determined; this differs from false, which means a revision was
// found but is not fully covered.
std::optional<bool> CSignedSignatureField::IsFullRevisionCovered() const {
    if (m_fullRevisionCovered) {
        CLastErrorSetter success;
        return m_fullRevisionCovered;
    }
    // Called for its side effect: an index of 0 or more means that m_fullRevisionCovered has been
    // set.
    if (GetRevision() < 0) return std::nullopt;
    return m_fullRevisionCovered;
}

// Decodes the value straight from the file and demands that it equal the parsed /Contents.
// Otherwise the ranges could leave out bytes that are not this signature's value. On failure the
// vector is empty and allZero is unchanged.
bool CSignedSignatureField::ReadContents(std::vector<unsigned char>& value, bool* allZero) const {
    const std::int64_t* range = GetByteRange();
    if (range == nullptr) return false;
    CLastErrorSetter lastError;
    IByteStream* file = FileStream(m_pDocument);
    // For 0 840 960 240 the "<" is at 840, the ">" at 959 and the gap is 120, which leaves 118
    // characters for up to 59 bytes.
    const std::int64_t open = range[0] + range[1];
    const std::int64_t gap = range[2] - open;
    unsigned char first = 0, last = 0;
    // The length is tested first, so that the two delimiters are different bytes and at least one
    // character lies between them.
    const bool framed = gap >= kMinValueGap && ReadByte(file, open, first) && first == '<' &&
                        ReadByte(file, range[2] - 1, last) && last == '>';
    // The parsed string bounds the value: what the file holds there must be
    // exactly the /Contents of this signature dictionary.
    const std::vector<unsigned char>& parsed = GetContents();
    CHexValue decoder(value);
    const bool read =
        framed && ReadWindow(file, open + 1, gap - 2, [&](const unsigned char* b, unsigned long n) {
            // Stops as soon as more bytes are decoded than were parsed, so a huge gap cannot fill
            // memory with a value that will be refused anyway.
            return decoder.Add(b, n) && value.size() <= parsed.size();
        });
    if (!read || value != parsed) {
        value.clear();
        lastError = Invalid(kErrorReadValue);
        return false;
    }
    if (allZero != nullptr)
        *allZero = std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == 0; });
    return true;
}

// Gives the value as raw bytes, without decoding it as a message, so it also works for a value
// that holds only zeros.
ZAZ::CObjectPtr<IByteStream> CSignedSignatureField::GetContentsStream(bool* allZero) const {
    std::vector<unsigned char> value;
    if (!ReadContents(value, allZero)) return nullptr;
    return ZAZ::CObjectPtr<IByteStream>(new ZAZ::CMemoryStream(value.data(), value.size()));
}

// Null has two meanings: the value could not be read or decoded, or it is still all zeros.
// IsPreparedSignature tells them apart.
ZAZ::CObjectPtr<SIG::CDataValue> CSignedSignatureField::GetCMS() const {
    if (m_cms != nullptr || m_bPrepared) {
        CLastErrorSetter success;
        return m_cms;
    }
    std::vector<unsigned char> value;
    if (!ReadContents(value, &m_bPrepared)) return nullptr;
    // A value of zeros only is space reserved for a signature still to be filled in. That is no
    // error, so it is reported as success with no message.
    if (m_bPrepared) {
        CLastErrorSetter success;
        return nullptr;
    }
    SIG::CMessage message(value.data(), value.size());
    m_cms = message.Decode();
    CLastErrorSetter success;
    return m_cms;
}

bool CSignedSignatureField::IsPreparedSignature() const {
    // The message is not needed here; the call sets m_bPrepared. If the value cannot be read, the
    // flag keeps its former state.
    GetCMS();
    return m_bPrepared;
}

// ------------------------------------------------------------ CMS signatures

CSignature::CSignature(const CObjectPtr& field, CDocument* document)
    : CSignedSignatureField(field, document) {}

ZAZ::CObjectPtr<SIG::CDataValue> CSignature::GetMessageDigest() const {
    CLastErrorSetter lastError;
    if (m_digest != nullptr) return m_digest;
    const std::string& subFilter = GetSubFilter();
    // This format fixes the digest by its name, so the message is not consulted.
    if (subFilter == "adbe.pkcs7.sha1") return m_digest = new SIG::CAlgorithmIdentifier(kSha1, nullptr);
    // A missing /SubFilter is let through, because the message itself may still name the digest.
    // Any other unknown name is refused before the message is read.
    const bool known =
        subFilter.empty() || subFilter == "adbe.pkcs7.detached" || subFilter == "ETSI.CAdES.detached";
    if (!known) {
        const std::string text = "Unknown signature format '" + subFilter + "'.";
        lastError = new ZAZ::CError(kUnknownFormat, "error", text.c_str());
        return nullptr;
    }
    m_digest = SIG::CSignedData::GetDigestAlgorithm(SIG::CCMS::GetSignedData(GetCMS()));
    if (m_digest == nullptr)
        lastError =
            Invalid(subFilter.empty() ? "Undefined signature format."
                                      : "Message digest algorithm is missing in cryptographic message.");
    return m_digest;
}

// Unknown and missing formats both end as eSignatureOther without an error, whereas
// GetMessageDigest refuses an unknown name.
int CSignature::GetSignatureType() const {
    if (!m_bTypeComputed) {
        const std::string& subFilter = GetSubFilter();
        m_nType = subFilter == "adbe.pkcs7.detached"   ? eSignaturePkcs7Detached
                  : subFilter == "ETSI.CAdES.detached" ? eSignatureCadesDetached
                  : subFilter == "adbe.pkcs7.sha1"     ? eSignaturePkcs7Sha1
                                                       : eSignatureOther;
        m_bTypeComputed = true;
    }
    return m_nType;
}

// Tries three sources in order: the embedded time stamp, the signing time attribute in the
// message, and the /M entry.
bool CSignature::OnGetDate(ZAZ::CDate& date, bool& fromTimeStamp) const {
    if (const ZAZ::CObjectPtr<SIG::CDataValue> info = GetTimestampInfo(); info != nullptr) {
        // Set before the attempt and overwritten by the next source if this one gives no date.
        // Should all fail, a stale true does no harm, since GetDate then hands out neither value.
        fromTimeStamp = true;
        if (SIG::CTSTInfo::GetGenTime(info, date)) return true;
    }
    const ZAZ::CObjectPtr<SIG::CDataValue> signingTime =
        SIG::CSignedData::GetSignedAttribute(SIG::CCMS::GetSignedData(GetCMS()), kSigningTime);
    if (signingTime != nullptr) {
        fromTimeStamp = false;
        if (signingTime->OnGetDate(date)) return true;
    }
    return CSignedSignatureField::OnGetDate(date, fromTimeStamp);
}

// This and the next two getters give an empty text when the entry is missing or is not a string.
TText CSignature::GetLocation() const {
    return Text(Entry(GetSignatureDictionary(), "Location"));
}

TText CSignature::GetReason() const {
    return Text(Entry(GetSignatureDictionary(), "Reason"));
}

TText CSignature::GetContactInfo() const {
    return Text(Entry(GetSignatureDictionary(), "ContactInfo"));
}

// The time stamp is a message of its own inside the signature message. Its absence is not cached,
// so a signature without one is examined again at each call.
ZAZ::CObjectPtr<SIG::CDataValue> CSignature::GetTimestampCms() const {
    if (m_timestamp == nullptr)
        m_timestamp = SIG::CSignedData::GetTimeStamp(SIG::CCMS::GetSignedData(GetCMS()));
    return m_timestamp;
}

ZAZ::CObjectPtr<SIG::CDataValue> CSignature::GetTimestampInfo() const {
    if (m_tstInfo == nullptr) {
        const ZAZ::CObjectPtr<SIG::CDataValue> token = GetTimestampCms();
        // The token wraps the time stamp data; this extracts the part that holds the time.
        if (token != nullptr) m_tstInfo = SIG::CTSTInfo::Create(token);
    }
    return m_tstInfo;
}

// ------------------------------------------------------------ document time stamps

ZAZ::CObjectPtr<SIG::CDataValue> CDocumentTimeStamp::GetMessageDigest() const {
    if (m_digest != nullptr) {
        CLastErrorSetter success;
        return m_digest;
    }
    // The digest comes from the time-stamped data, not from the signer's entry in the message,
    // because the imprint is what ties the token to the document bytes.
    const ZAZ::CObjectPtr<SIG::CDataValue> info = GetTSTInfo();
    if (info == nullptr) return nullptr;
    CLastErrorSetter lastError;
    const ZAZ::CObjectPtr<SIG::CDataValue> imprint = SIG::CTSTInfo::GetMessageImprint(info);
    if (imprint == nullptr) {
        lastError = Invalid("Invalid TSTInfo in time-stamp signature is missing message imprint.");
        return nullptr;
    }
    // By the time-stamp standard, a message imprint is a sequence of hash algorithm and hash
    // value, so element 0 is the algorithm.
    m_digest = imprint->OnGetAt(0);
    if (m_digest == nullptr)
        lastError = Invalid("Invalid AlgorithmIdentifier in MessageImprint of time-stamp signature.");
    return m_digest;
}

// Unlike CSignature, this has no fallback to the /M entry: without a readable time in the token
// there is no date.
bool CDocumentTimeStamp::OnGetDate(ZAZ::CDate& date, bool& fromTimeStamp) const {
    const ZAZ::CObjectPtr<SIG::CDataValue> info = GetTSTInfo();
    if (info == nullptr) return false;
    fromTimeStamp = true;
    return SIG::CTSTInfo::GetGenTime(info, date);
}

ZAZ::CObjectPtr<SIG::CDataValue> CDocumentTimeStamp::GetTSTInfo() const {
    if (m_tstInfo == nullptr) {
        const ZAZ::CObjectPtr<SIG::CDataValue> cms = GetCMS();
        // Here the signature value is itself the time-stamp token, so the message goes in
        // directly; CSignature must first extract the token from its message.
        if (cms != nullptr) m_tstInfo = SIG::CTSTInfo::Create(cms);
    }
    return m_tstInfo;
}

// ------------------------------------------------------------ descriptions

bool CSignatureExtensions::GetSignatureDescription(const ZAZ::CObjectPtr<CSignatureField>& field,
                                                   TText& description, char quote) {
    const unsigned short mark = static_cast<unsigned short>(static_cast<short>(quote));
    // The mark as a zero-terminated text. A quote character of 0 makes it empty, and the name then
    // appears without marks.
    const unsigned short quoteText[] = {mark, 0};
    auto quoted = [&](const char* kind, const TText& name, bool always) {
        description = Ascii(kind);
        // The always flag marks the plain field form, which shows its marks even around an empty
        // name. The other kinds drop the whole " of" part, so a nameless signature is just
        // "document signature".
        if (!always && name.empty()) return;
        if (!always) description += Ascii(" of ");
        description += TText(quoteText);
        description += name;
        description += TText(quoteText);
    };
    // The field must not be null: a null pointer fails every cast below and would reach the call
    // of GetFieldName in the last branch.
    CSignatureField* bare = field.Get();
    // Used only in branches where a cast to one of the signed classes has succeeded; for a plain
    // field it is null.
    const auto* signedField = dynamic_cast<CSignedSignatureField*>(bare);
    if (dynamic_cast<CDocumentSignature*>(bare) != nullptr)
        quoted("document signature", signedField->GetName(), false);
    else if (dynamic_cast<CCertificationSignature*>(bare) != nullptr)
        quoted("document certification (MDP) signature", signedField->GetName(), false);
    else if (dynamic_cast<CDocumentTimeStamp*>(bare) != nullptr)
        quoted("document time-stamp", signedField->GetName(), false);
    else
        quoted("signature form field ", bare->GetFieldName(), true);
    return true;
}

}  // namespace PDF::PDFSIG
