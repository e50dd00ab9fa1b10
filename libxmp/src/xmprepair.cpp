/*
 * Copies an XMP tree and, on the way, repairs it against schema descriptions. CCopier rebuilds the
 * tree node by node in a new root, and CRepair overrides parts of it to rename, move, rewrite,
 * wrap or drop what does not fit. RepairNode sets the expected type in m_expected before each
 * visit, and the visit leaves the repaired node in m_result, or null when the value cannot stay.
 * The caller that asked for the node then reports the drop. Which repairs are made depends on the
 * flags tested with Has, and the source tree is read only. Simple values are judged by the scan
 * functions behind CheckValue, which look at the text alone.
 */
#include "cvrnxmp/xmprepair.h"

#include <utility>

#include "cvrnxmp/xmpmeta.h"
#include "cvrnxmp/xmpvalidator.h"
#include "radeze/bsecrtl.h"
#include "radeze/bsedate.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"

namespace XMP {

namespace {

// Drop chooses between this code and the next: this one when content is lost, the next when the
// same content remains elsewhere in the result.
constexpr TPDFErrorCode kRemoved = 0x0A09C8C1;
constexpr TPDFErrorCode kRemovedDuplicate = 0x0A0948C1;
constexpr TPDFErrorCode kRenamed = 0x0A0948C2;
constexpr TPDFErrorCode kPrefixChanged = 0x0A0948C3;
constexpr TPDFErrorCode kNamespaceChanged = 0x0A0948C4;
constexpr TPDFErrorCode kArrayKindChanged = 0x0A0948C5;
constexpr TPDFErrorCode kWrapped = 0x0A0948C6;
constexpr TPDFErrorCode kLanguageAdded = 0x0A0948C7;
constexpr TPDFErrorCode kValueChanged = 0x0A0948C8;
constexpr TPDFErrorCode kReordered = 0x0A0948C9;
// A prefix or name of a description that cannot be written into a packet.
constexpr TPDFErrorCode kBadName = 0x8A094848;
constexpr TPDFErrorCode kBadPrefix = 0x0A09C849;

constexpr char16_t kNoSchema[] = u"because the schema description is missing";
constexpr char16_t kNotDefined[] = u"because it is not defined in the schema description";
constexpr char16_t kSchemaError[] = u"because of a schema error";
constexpr char16_t kAlreadyPresent[] = u"because another property with the same meaning is already present";
constexpr char16_t kCannotRepair[] = u"because it cannot be repaired";
constexpr char16_t kNoLanguage[] = u"because the language is missing";
constexpr char16_t kNoLanguageDuplicate[] = u"because the language (xml:lang) is missing";

const unsigned short kEmpty[] = {0};

// Only the pointer is converted and nothing is copied, so the text must live as long as the result
// is used. The calls here pass literals and constants.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Lets text comparisons and message properties take a missing text without a null check at every
// call.
const unsigned short* OrEmpty(const unsigned short* text) {
    return text != nullptr ? text : kEmpty;
}

const unsigned short* TextOf(const XML::CUri* uri) {
    return uri != nullptr ? OrEmpty(uri->_GetString()) : kEmpty;
}

// Empty texts count as none.
const unsigned short* NoneIfEmpty(const unsigned short* text) {
    return text != nullptr && *text != 0 ? text : nullptr;
}

bool SameText(const unsigned short* a, const unsigned short* b) {
    // A null text and an empty one are the same here.
    return zaz_wcscmp(OrEmpty(a), OrEmpty(b)) == 0;
}

bool HasLanguage(const CLiteral& literal) {
    return NoneIfEmpty(literal.GetLanguage()) != nullptr;
}

const unsigned short* ArrayName(CArrayType::TType kind) {
    // Any kind other than seq and bag is named alt, which matches the fallback in CreateArray.
    return Units(kind == CArrayType::eSeq ? u"seq" : kind == CArrayType::eBag ? u"bag" : u"alt");
}

// Languages match when equal, or when one is absent and the other is the
// default.
bool SameLanguage(const CLiteral& a, const CLiteral& b) {
    const unsigned short* x = OrEmpty(a.GetLanguage());
    const unsigned short* y = OrEmpty(b.GetLanguage());
    if (zaz_wcscmp(x, y) == 0) return true;
    const unsigned short* kDefault = Units(u"x-default");
    // So no language and "x-default" match in either order, while no language and "de" do not.
    return (*x == 0 && zaz_wcscmp(y, kDefault) == 0) || (*y == 0 && zaz_wcscmp(x, kDefault) == 0);
}

// ------------------------------------------------------ simple value rules

// What the rule of a builtin type makes of a text.
enum class TVerdict { eKeep, eRewrite, eInvalid, eDrop };

struct CValue {
    // The text below has a meaning only with eRewrite; with the other verdicts it stays empty.
    TVerdict verdict;
    TString text;
};

CValue Invalid() {
    return {TVerdict::eInvalid, {}};
}

// The canonical form of original: kept when it is the original.
CValue Canonical(const unsigned short* original, TString text) {
    // This comparison is what keeps a value that is already canonical from being announced as
    // changed.
    const bool same = zaz_wcscmp(original, text) == 0;
    return {same ? TVerdict::eKeep : TVerdict::eRewrite, same ? TString() : std::move(text)};
}

bool IsLetter(unsigned short c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(unsigned short c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned short c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A scan over a simple value. Whitespace is tab, line feed, carriage return
// and space only.
class CScan {
public:
    // The text is borrowed and must end with a zero unit, which is the only thing that stops a
    // scan.
    explicit CScan(const unsigned short* text) : m_text(text) {}

    static bool IsSpace(unsigned short c) { return c == 9 || c == 10 || c == 13 || c == 32; }
    // Gives 0 at the end of the text. No digit, letter or space test accepts 0, so loops built on
    // them stop there.
    unsigned short Peek() const { return m_text[m_pos]; }
    void SkipSpace() {
        while (IsSpace(Peek())) ++m_pos;
    }
    bool Take(unsigned short c) {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    // Appends the digits from here to out; their count.
    unsigned long Digits(TString& out) {
        // Digits are appended even when the caller rejects the value later, so out is of use only
        // after the whole scan succeeded.
        const unsigned long start = m_pos;
        while (IsDigit(Peek())) out += m_text[m_pos++];
        return m_pos - start;
    }
    // Whether only whitespace is left.
    bool AtEnd() {
        // Moves past the whitespace, so a caller that needs the end of the value must read
        // Position first, as LocaleValue does.
        SkipSpace();
        return Peek() == 0;
    }
    unsigned long Position() const { return m_pos; }
    // There is no end test here: callers look at Peek first and skip only a unit that is not 0.
    void Skip() { ++m_pos; }

private:
    const unsigned short* m_text;
    unsigned long m_pos = 0;
};

// The word must be given in lower case, since only the text is folded, and only its ASCII letters.
bool EqualsIgnoringCase(const TString& text, const char* word) {
    unsigned long i = 0;
    for (; word[i] != 0; ++i) {
        const unsigned short c = text[i];
        const unsigned short lower = c >= 'A' && c <= 'Z' ? static_cast<unsigned short>(c + 32) : c;
        if (lower != static_cast<unsigned char>(word[i])) return false;
    }
    // Rejects a longer text: "truest" matches all four letters of "true" but has size 6.
    return i == text.size();
}

CValue BooleanValue(const unsigned short* text) {
    // The two canonical forms are taken as they are. Anything else goes through the scan, so "
    // TRUE" is rewritten to "True" and "yes" is invalid.
    if (zaz_wcscmp(text, Units(u"True")) == 0 || zaz_wcscmp(text, Units(u"False")) == 0)
        return {TVerdict::eKeep, {}};
    CScan scan(text);
    scan.SkipSpace();
    TString word;
    while (scan.Peek() != 0 && !CScan::IsSpace(scan.Peek())) {
        word += scan.Peek();
        scan.Skip();
    }
    // What follows the first word is ignored.
    if (EqualsIgnoringCase(word, "true")) return {TVerdict::eRewrite, Units(u"True")};
    if (EqualsIgnoringCase(word, "false")) return {TVerdict::eRewrite, Units(u"False")};
    return Invalid();
}

CValue DateValue(const unsigned short* text) {
    ZAZ::CDate date;
    bool conforming = false;
    // A text can parse as a date and still name a day that does not exist, hence the second test.
    if (!date.Set<unsigned short>(text, ZAZ::CDate::eXMP, &conforming) || !IsInCalendar(date))
        return Invalid();
    // A text already in XMP form is kept as it stands, and only other accepted spellings are
    // written anew.
    if (conforming) return {TVerdict::eKeep, {}};
    // The longest XMP date, "-32768-12-31T23:59:59.999+23:59", fits.
    constexpr std::size_t kDateUnits = 32;
    // That longest date has 31 units, so one is left for the terminating zero.
    unsigned short buffer[kDateUnits];
    if (date.ToString<unsigned short>(buffer, kDateUnits, ZAZ::CDate::eXMP) == 0) return Invalid();
    return {TVerdict::eRewrite, buffer};
}

// An optional sign, "+" dropped, then one or more digits into out.
bool SignedDigits(CScan& scan, TString& out) {
    // Whitespace may stand before the sign but not after it: " +7" gives "7" and "- 7" fails.
    // Leading zeros are kept.
    scan.SkipSpace();
    if (scan.Take('-'))
        out += static_cast<unsigned short>('-');
    else
        scan.Take('+');
    return scan.Digits(out) > 0;
}

// A "." followed by zeros only is dropped.
CValue IntegerValue(const unsigned short* text) {
    CScan scan(text);
    TString out;
    if (!SignedDigits(scan, out)) return Invalid();
    // "12.00" and "12." both give "12". In "12.5" the 5 is left over, so the end test below fails
    // and the value is invalid, not rounded.
    if (scan.Take('.'))
        while (scan.Take('0')) {
        }
    if (!scan.AtEnd()) return Invalid();
    return Canonical(text, std::move(out));
}

// A fraction of zeros only, or none, is dropped with its ".".
CValue RealValue(const unsigned short* text) {
    CScan scan(text);
    TString out;
    // At least one digit must stand before the point, so ".5" is invalid.
    if (!SignedDigits(scan, out)) return Invalid();
    if (scan.Take('.')) {
        TString fraction;
        scan.Digits(fraction);
        bool zeros = true;
        for (unsigned long i = 0; i < fraction.size(); ++i) zeros = zeros && fraction[i] == '0';
        // A fraction with any other digit is kept whole, trailing zeros included: "3.50" stays
        // "3.50", while "3.00" and "3." become "3".
        if (!zeros) {
            out += static_cast<unsigned short>('.');
            out += fraction;
        }
    }
    if (!scan.AtEnd()) return Invalid();
    return Canonical(text, std::move(out));
}

// Subtags of 1 to 8 letters or digits after the first of 1 to 8 letters. A
// text that does not begin with such a subtag is no language at all.
CValue LocaleValue(const unsigned short* text) {
    constexpr unsigned long kMaxSubtag = 8;
    CScan scan(text);
    scan.SkipSpace();
    const unsigned long start = scan.Position();
    while (IsLetter(scan.Peek())) scan.Skip();
    // An empty text or one like "12" is dropped at once, even where invalid values are otherwise
    // left in place.
    if (scan.Position() == start || scan.Position() - start > kMaxSubtag) return {TVerdict::eDrop, {}};
    while (scan.Take('-')) {
        const unsigned long subtag = scan.Position();
        while (IsLetter(scan.Peek()) || IsDigit(scan.Peek())) scan.Skip();
        // "en-" fails here because the subtag after the hyphen is empty.
        if (scan.Position() == subtag || scan.Position() - subtag > kMaxSubtag) return Invalid();
    }
    // Taken before AtEnd moves on, so that the whitespace after the tag is cut off: "en-US "
    // becomes "en-US". In "en_US" the underscore is left over and makes the value invalid.
    const unsigned long end = scan.Position();
    if (!scan.AtEnd()) return Invalid();
    return Canonical(text, TString(text + start, end - start));
}

bool IsAbsoluteUri(const unsigned short* text) {
    const ZAZ::CObjectPtr<XML::CUri> uri(new XML::CUri(text));
    return uri->IsValid() && !uri->IsRelative();
}

// 8, 4, 4, 4 and 12 hexadecimal digits joined by "-".
bool IsUuid(const unsigned short* text) {
    constexpr unsigned long kUuidLength = 36;
    // The length is 32 digits and 4 hyphens. Testing it first keeps the indices below inside the
    // text.
    if (zaz_wcslen(text) != kUuidLength) return false;
    for (unsigned long i = 0; i < kUuidLength; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

CValue Prefixed(const char16_t* scheme, const unsigned short* text) {
    // The result is always a rewrite, because the text gains a scheme it did not have.
    TString out(Units(scheme));
    out += text;
    return {TVerdict::eRewrite, std::move(out)};
}

CValue UriValue(const unsigned short* text, bool uuid) {
    // A URI value is never invalid here: one that is neither absolute nor a bare UUID is kept
    // unchanged.
    if (!IsAbsoluteUri(text) && uuid && IsUuid(text)) return Prefixed(u"urn:uuid:", text);
    return {TVerdict::eKeep, {}};
}

bool StartsWith(const unsigned short* text, const char16_t* start) {
    const unsigned short* prefix = Units(start);
    return zaz_wcsncmp(text, prefix, zaz_wcslen(prefix)) == 0;
}

CValue UrlValue(const unsigned short* text) {
    // Tested first, so that a text with a scheme never gets a second one. A relative text is
    // completed only when its start tells the scheme, and is invalid otherwise.
    if (IsAbsoluteUri(text)) return {TVerdict::eKeep, {}};
    if (StartsWith(text, u"www.")) return Prefixed(u"http://", text);
    if (StartsWith(text, u"ftp.")) return Prefixed(u"ftp://", text);
    return Invalid();
}

// Two runs of digits around separator, rewritten with between in place of
// the separator and whatever whitespace surrounded it. A rational may lack
// its denominator, which is then 1; a point may stand in parentheses.
CValue PairValue(const unsigned short* text, bool point) {
    CScan scan(text);
    TString out;
    scan.SkipSpace();
    if (point) {
        scan.Take('(');
        scan.SkipSpace();
    }
    // Signs are not accepted, so "-1/2" is invalid for a rational just as a negative coordinate is
    // for a point.
    if (scan.Digits(out) == 0) return Invalid();
    scan.SkipSpace();
    const unsigned short separator = point ? ',' : '/';
    // Written before it is known whether a separator follows, since the implied denominator needs
    // it as well. "5" thus becomes "5/1" and "3 / 4" becomes "3/4".
    out += Units(point ? u", " : u"/");
    if (scan.Take(separator)) {
        scan.SkipSpace();
        if (scan.Digits(out) == 0) return Invalid();
    } else if (point) {
        // A point has no default for its second number.
        return Invalid();
    } else {
        out += static_cast<unsigned short>('1');
    }
    scan.SkipSpace();
    // Each parenthesis is optional on its own and none is written back: "(1,2)" becomes "1, 2".
    if (point) scan.Take(')');
    if (!scan.AtEnd()) return Invalid();
    return Canonical(text, std::move(out));
}

CValue CheckValue(const unsigned short* text, CBuiltinTypeDescription::TType type, bool uuid) {
    switch (type) {
        case CBuiltinTypeDescription::eBoolean:
            return BooleanValue(text);
        case CBuiltinTypeDescription::eDate:
            return DateValue(text);
        case CBuiltinTypeDescription::eInteger:
            return IntegerValue(text);
        case CBuiltinTypeDescription::eLocale:
            return LocaleValue(text);
        case CBuiltinTypeDescription::eReal:
            return RealValue(text);
        case CBuiltinTypeDescription::eURI:
            return UriValue(text, uuid);
        case CBuiltinTypeDescription::eURL:
            return UrlValue(text);
        case CBuiltinTypeDescription::eRational:
            return PairValue(text, false);
        case CBuiltinTypeDescription::ePoint:
            return PairValue(text, true);
        default:
            // A type without a rule leaves the value unchecked and unchanged.
            return {TVerdict::eKeep, {}};
    }
}

// The change of a literal's value, reported only where information messages
// are wanted: rewrites are many and each one is harmless.
void AnnounceRewrite(CLiteral& literal, const unsigned short* old, const unsigned short* now) {
    // The handler is found through the literal's own context. The test comes before the error
    // object is built, so nothing is created for a message nobody wants.
    ZAZ::CErrorHandler* handler = ZAZ::IErrorContext::GetErrorHandler(&literal);
    if (handler == nullptr || handler->GetReportThreshold() != ZAZ::CErrorHandler::kReportAll) return;
    ZAZ::IErrorContext::ReportError(&literal,
                                    new ZAZ::CError(kValueChanged, "oldvalue", old, "newvalue", now));
}

}  // namespace

// ------------------------------------------------------------------ copier

ZAZ::CObjectPtr<CMeta> CCopier::Copy(CMeta& source, ZAZ::IErrorContext* context, XML::CUriPool* pool) {
    m_pContext = context;
    // Without a pool the copy shares the namespace URIs of the source.
    m_pool = pool != nullptr ? pool : source.GetUriPool();
    m_result = nullptr;
    source.Accept(*this);
    return ZAZ::CObjectPtr<CMeta>(m_pTarget);
}

ZAZ::CObjectPtr<CMeta> CCopier::NewRoot(CMeta& source) {
    ZAZ::CObjectPtr<CMeta> root(new CMeta(source.GetUri(), m_pool, m_pContext));
    // Must happen before any node is copied, because m_pTarget creates all nodes of the copy.
    m_pTarget = root;
    return root;
}

XML::CUri* CCopier::Import(XML::CUri* ns) {
    // Namespaces are looked up and compared as CUri pointers. A URI from another pool has to pass
    // through here before it is stored in the target or compared with one of its namespaces.
    return m_pool->Import(ns);
}

void CCopier::CarryPrefix(const CMeta& source, XML::CUri* sourceNs, XML::CUri* targetNs) {
    // The first prefix set for a namespace stays; later entries of the same namespace do not
    // change it.
    if (m_pTarget->GetPrefix(targetNs) == nullptr) m_pTarget->SetPrefix(targetNs, source.GetPrefix(sourceNs));
}

void CCopier::Visit(CMeta& meta) {
    const ZAZ::CObjectPtr<CMeta> root = NewRoot(meta);
    CopyFields(meta, *root);
    Return(root);
}

void CCopier::Visit(CStructure& structure) {
    // The copy is held locally, because the nested visits replace m_result.
    const ZAZ::CObjectPtr<CStructure> copy(m_pTarget->CreateStructure());
    CopyFields(structure, *copy);
    CopyQualifiers(structure, *copy);
    // Must come after CopyQualifiers, which leaves m_result null.
    Return(copy);
}

void CCopier::CopyFields(CStructure& source, CStructure& target) {
    for (int i = source.GetPropertyBegin(); i != source.GetPropertyEnd(); i = source.GetPropertyNext(i))
        if (XML::CUri* ns = CopyEntry(source, source.GetPropertyValue(i), source.GetSchema(i)))
            target._SetProperty(ns, source.GetName(i), m_result);
}

// A non-null return means that m_result holds the copied value and that its namespace has been
// imported. Null means there is nothing to store.
XML::CUri* CCopier::CopyEntry(const CNode& source, CNode* value, XML::CUri* ns) {
    // Cleared first, so that a visit which yields nothing is not mistaken for the previous entry's
    // copy.
    Return(nullptr);
    if (value == nullptr) return nullptr;
    value->Accept(*this);
    if (!m_result) return nullptr;
    XML::CUri* imported = Import(ns);
    // Done only once there is a copy, so a value that was left out brings no prefix into the
    // target.
    CarryPrefix(*source.GetMetaObject(), ns, imported);
    return imported;
}

void CCopier::Visit(CSeq& seq) {
    CopyArray(seq, m_pTarget->CreateSeq());
}
void CCopier::Visit(CBag& bag) {
    CopyArray(bag, m_pTarget->CreateBag());
}
void CCopier::Visit(CAlt& alt) {
    CopyArray(alt, m_pTarget->CreateAlt());
}

void CCopier::CopyArray(CArray& source, CArray* target) {
    const ZAZ::CObjectPtr<CArray> copy(target);
    for (int i = 0; i < source.size(); ++i) {
        CNode* item = source[i];
        // Null entries are left out and the later ones move up: an array of A, null, B is copied
        // as A, B.
        if (item == nullptr) continue;
        Return(nullptr);
        item->Accept(*this);
        if (m_result) copy->Add(m_result);
    }
    CopyQualifiers(source, *copy);
    Return(copy);
}

void CCopier::Visit(CLiteral& literal) {
    Return(CopyLiteral(literal, literal.GetTextContent()));
}

// The text comes separately so that a repaired value can take the place of the old one while the
// language, the URI mark and the qualifiers stay. The copy is returned directly, because
// CopyQualifiers has just cleared m_result.
ZAZ::CObjectPtr<CLiteral> CCopier::CopyLiteral(CLiteral& source, const unsigned short* text) {
    const ZAZ::CObjectPtr<CLiteral> copy(m_pTarget->CreateLiteral(text, source.GetLanguage()));
    copy->SetIsUri(source.IsUri());
    CopyQualifiers(source, *copy);
    return copy;
}

void CCopier::CopyQualifiers(CNode& source, CNode& target) {
    for (int i = source.GetQualifierBegin(); i != source.GetQualifierEnd(); i = source.GetQualifierNext(i))
        if (XML::CUri* ns = CopyEntry(source, source.GetQualifierValue(i), source.GetQualifierSchema(i)))
            target.SetQualifier(ns, source.GetQualifierName(i), m_result);
    // Runs even when there are no qualifiers, so callers must set their own result after this
    // call.
    Return(nullptr);
}

// ------------------------------------------------------------------ repair

// Where a top-level property goes: its namespace and name, the description
// of that namespace (none when undescribed) and the expected type.
struct CRepair::CTarget {
    // Always a URI of the target's pool: either taken from the source, which shares that pool, or
    // imported by Rename.
    XML::CUri* ns;
    const unsigned short* name;
    ZAZ::CObjectPtr<ISchemaDescription> schema;
    CType* type = nullptr;
    // Set by Rename and read once the property is stored, when the change can be reported as done.
    bool renamed = false;
};

ZAZ::CObjectPtr<CMeta> CRepair::RepairMetadata(CMeta& source, CSchemaDescriptionPool* pool,
                                               unsigned int flags, bool extract) {
    // Without descriptions there is nothing to repair against, so the caller gets null and not a
    // plain copy.
    if (pool == nullptr) return nullptr;
    m_schemas = pool;
    if (extract) {
        // The descriptions found in the document are put into a new pool built on the caller's,
        // not into the caller's pool itself.
        m_schemas = new CSchemaDescriptionPool(pool, false);
        CSchemaParser parser;
        parser.ExtractSchemas(source, m_schemas);
    }
    m_flags = flags;
    // Stays set once any Drop has lost content, so it describes the whole run.
    m_loss = false;
    m_pContext = source.GetParentContext();
    // The target uses the source's pool, so the source's namespaces can be stored in the result
    // and compared without importing them. Those of the schema descriptions must still be
    // imported.
    m_pool = source.GetUriPool();
    m_expected = nullptr;
    Return(nullptr);
    source.Accept(*this);
    m_schemas = nullptr;
    return ZAZ::CObjectPtr<CMeta>(m_pTarget);
}

CType* CRepair::Resolve(CType* type) const {
    // A reference names a type described in the pool. If the name is unknown, the reference itself
    // is returned. It is not null, so it still counts as an expectation, one that a structure or
    // array cannot meet.
    auto* reference = dynamic_cast<CTypeReference*>(type);
    if (reference == nullptr || !m_schemas) return type;
    CTypeDescription* found = m_schemas->GetValueType(reference->GetName());
    return found != nullptr ? found : type;
}

void CRepair::RepairNode(CNode& node, CType* type) {
    // The type holds for this one visit only. Nested calls and CopyQualifiers overwrite
    // m_expected, so each visit reads it into a local variable before it goes deeper.
    m_expected = Resolve(type);
    Return(nullptr);
    node.Accept(*this);
}

// Only reports the removal and notes the loss. The node is gone because the caller does not store
// it, so each caller must leave or skip after this call.
void CRepair::Drop(CNode& node, const char16_t* cause, bool loss) {
    if (loss) m_loss = true;
    ZAZ::IErrorContext::ReportError(
        &node, new ZAZ::CError(loss ? kRemoved : kRemovedDuplicate, "cause", Units(cause)));
}

void CRepair::Visit(CMeta& meta) {
    const ZAZ::CObjectPtr<CMeta> root = NewRoot(meta);
    for (int i = meta.GetPropertyBegin(); i != meta.GetPropertyEnd(); i = meta.GetPropertyNext(i))
        RepairProperty(meta, i);
    Return(root);
}

// Goes in fixed steps: find the place and type, repair the value, store it, settle the prefix,
// then report a rename. A property that fails on the way is dropped and leaves no prefix behind.
void CRepair::RepairProperty(CMeta& source, int index) {
    CNode* node = source.GetPropertyValue(index);
    if (node == nullptr) return;
    // The type starts as null, which means that nothing is expected. An undescribed property that
    // no flag removes is thus copied without any check.
    CTarget target{source.GetSchema(index), OrEmpty(source.GetName(index)), nullptr};
    if (target.ns != nullptr) target.schema = m_schemas->GetSchemaDescription(target.ns);
    if (!target.schema) {
        if (Has(kDropUndescribed)) return Drop(*node, kNoSchema);
    } else if (const ZAZ::CObjectPtr<IPropertyDescription> property =
                   target.schema->GetProperty(target.name)) {
        // With kRename off, or without a replacement name, the property keeps its place and is
        // checked against its own type.
        if (Has(kRename) && NoneIfEmpty(property->GetUseInsteadName()) != nullptr) {
            if (!Rename(source, *node, *property, target)) return;
        } else {
            target.type = property->GetValueType();
        }
    } else if (Has(kDropUndefined)) {
        return Drop(*node, kNotDefined);
    }
    RepairNode(*node, target.type);
    // The visits return null for a misfit without a message, so this is where it gets reported. A
    // store that the tree refuses ends the same way.
    if (!m_result || m_pTarget->_SetProperty(target.ns, target.name, m_result) == nullptr)
        return Drop(*node, kCannotRepair);
    const unsigned short* preferred =
        target.schema ? NoneIfEmpty(target.schema->GetPreferredPrefix()) : nullptr;
    SetPrefix(source, source, target.ns, target.ns, preferred,
              target.schema && target.schema->GetPrefixIsRequired());
    // Reported last, because the message shows the prefix that the target really uses by now.
    if (target.renamed) {
        ZAZ::CContextError* error = new ZAZ::CError(
            kRenamed, "prefix", OrEmpty(m_pTarget->GetPrefix(target.ns)), "name", target.name);
        ZAZ::IErrorContext::ReportError(node, error);
    }
}

// Returns false when the property is finished with, having been dropped and reported here. On true
// the caller goes on with target, which is either the new place or, if the new name is not usable,
// the old one.
bool CRepair::Rename(CMeta& source, CNode& node, IPropertyDescription& property, CTarget& target) {
    XML::CUri* ns = property.GetUseInsteadSchema();
    const unsigned short* name = property.GetUseInsteadName();
    ZAZ::CObjectPtr<ISchemaDescription> schema =
        ns != nullptr ? m_schemas->GetSchemaDescription(ns) : ZAZ::CObjectPtr<ISchemaDescription>();
    // The replacement must itself be described, as its value type is needed for the repair.
    const ZAZ::CObjectPtr<IPropertyDescription> replacement = schema ? schema->GetProperty(name) : nullptr;
    if (!replacement) {
        Drop(node, kSchemaError);
        return false;
    }
    // A name that cannot be an element name is not taken: the property stays
    // what it is.
    if (!IsAcceptableName(name)) {
        ZAZ::CContextError* error = new ZAZ::CError(kBadName, "name", name, "schema", TextOf(ns));
        ZAZ::IErrorContext::ReportError(&node, error);
        target.type = property.GetValueType();
        return true;
    }
    // The URI comes from the schema description, so it must be imported before the lookups below
    // can find it.
    ns = Import(ns);
    // A property that already has the new name in the source wins wherever it stands, even if its
    // turn has not come yet. The target is asked as well, for the case that two old names have the
    // same replacement.
    CNode* present = source._GetProperty(ns, name);
    if (present == nullptr) present = m_pTarget->_GetProperty(ns, name);
    if (present != nullptr) {
        const CLiteral* mine = getTerminal(&node);
        const CLiteral* theirs = getTerminal(present);
        // Values are compared through getTerminal, so the text "A" and a bag holding only "A" are
        // the same. The removal then counts as a duplicate and not as a loss.
        const bool same = mine != nullptr && theirs != nullptr &&
                          SameText(mine->GetTextContent(), theirs->GetTextContent()) &&
                          SameLanguage(*mine, *theirs);
        Drop(node, kAlreadyPresent, !same);
        return false;
    }
    target = {ns, name, std::move(schema), replacement->GetValueType(), true};
    return true;
}

void CRepair::SetPrefix(ZAZ::IErrorContext& context, const CMeta& source, XML::CUri* sourceNs,
                        XML::CUri* targetNs, const unsigned short* preferred, bool required) {
    // The first entry of a namespace settles its prefix, and later ones leave it alone.
    if (m_pTarget->GetPrefix(targetNs) != nullptr) return;
    const unsigned short* old = source.GetPrefix(sourceNs);
    // kPreferredPrefix accepts any preferred prefix, kRequiredPrefix only one the description
    // requires. With only kRequiredPrefix set, a source prefix "a" and a preferred "b" that is not
    // required, "a" stays.
    const bool wanted = preferred != nullptr && (old == nullptr || zaz_wcscmp(old, preferred) != 0) &&
                        (Has(kPreferredPrefix) || (Has(kRequiredPrefix) && required));
    if (!wanted) {
        m_pTarget->SetPrefix(targetNs, old);
        return;
    }
    // A prefix that cannot be declared is not taken: the source's stays, or
    // the writer chooses one.
    if (!IsAcceptablePrefix(preferred)) {
        m_pTarget->SetPrefix(targetNs, old);
        ZAZ::CContextError* error = new ZAZ::CError(kBadPrefix, "prefix", preferred, "used", OrEmpty(old));
        error->GetProperties().Add("schema", TextOf(targetNs));
        ZAZ::IErrorContext::ReportError(&context, error);
        return;
    }
    m_pTarget->SetPrefix(targetNs, preferred);
    ZAZ::CContextError* error =
        new ZAZ::CError(kPrefixChanged, "schema", TextOf(targetNs), "oldprefix", OrEmpty(old));
    error->GetProperties().Add("newprefix", preferred);
    ZAZ::IErrorContext::ReportError(&context, error);
}

// --------------------------------------------------------------- structures

void CRepair::Visit(CStructure& structure) {
    // Tested before the misfit check, because a structure where an array is expected can still be
    // saved by wrapping it.
    if (auto* array = dynamic_cast<CArrayType*>(m_expected); array != nullptr && Has(kWrap))
        return ReturnSingleElementArray(structure, *array);
    auto* type = dynamic_cast<CStructTypeDescription*>(m_expected);
    // Null tells the caller to drop the node. Without the flag the structure goes on with type
    // null, and its fields are copied unchecked.
    if (m_expected != nullptr && type == nullptr && Has(kDropMisfits)) return Return(nullptr);
    const ZAZ::CObjectPtr<CStructure> repaired(m_pTarget->CreateStructure());
    for (int i = structure.GetPropertyBegin(); i != structure.GetPropertyEnd();
         i = structure.GetPropertyNext(i))
        RepairField(structure, i, *repaired, type);
    // Runs after all fields are in place, since it adds only those the target does not have.
    if (type != nullptr) AddRequiredArrays(structure, *repaired, *type);
    CopyQualifiers(structure, *repaired);
    Return(repaired);
}

void CRepair::RepairField(CStructure& source, int index, CStructure& target, CStructTypeDescription* type) {
    CNode* node = source.GetPropertyValue(index);
    if (node == nullptr) return;
    const unsigned short* name = OrEmpty(source.GetName(index));
    CType* fieldType = nullptr;
    if (type != nullptr) {
        // The field is found by name alone. That is how one in the wrong namespace is still
        // recognised and can be moved below.
        CFieldDescription* field = type->GetField(name);
        // A field the type does not define is removed only with this flag. Otherwise it is kept,
        // without an expected type.
        if (field == nullptr && Has(kDropUndefinedField)) return Drop(*node, kCannotRepair);
        if (field != nullptr) fieldType = field->GetValueType();
    }
    RepairNode(*node, fieldType);
    if (!m_result) return Drop(*node, kCannotRepair);
    const ZAZ::CObjectPtr<CNode> repaired = m_result;
    XML::CUri* ns = source.GetSchema(index);
    XML::CUri* targetNs = ns;
    XML::CUri* typeNs = type != nullptr ? type->GetNamespaceUri() : nullptr;
    // Both sides belong to the same pool after the import, so comparing the pointers compares the
    // namespaces.
    if (typeNs != nullptr && Has(kFieldNamespace) && Import(typeNs) != ns) {
        targetNs = Import(typeNs);
        ZAZ::IErrorContext::ReportError(
            &source, new ZAZ::CError(kNamespaceChanged, "oldns", TextOf(ns), "newns", TextOf(targetNs)));
    }
    // The type's prefix belongs to its namespace: a field left in another
    // keeps that namespace's prefix.
    const bool typeOwned = typeNs != nullptr && Import(typeNs) == targetNs;
    SetPrefix(source, *source.GetMetaObject(), ns, targetNs, typeOwned ? type->GetPreferredPrefix() : nullptr,
              typeOwned && type->GetPrefixIsRequired());
    // Fields moved into one namespace may meet under one name: the first
    // stays, as a property with the same meaning would.
    if (target._GetProperty(targetNs, name) != nullptr) return Drop(*node, kAlreadyPresent);
    if (target._SetProperty(targetNs, name, repaired) == nullptr) Drop(*node, kCannotRepair);
}

void CRepair::AddRequiredArrays(CStructure& source, CStructure& target, CStructTypeDescription& type) {
    XML::CUri* ns = type.GetNamespaceUri() != nullptr ? Import(type.GetNamespaceUri()) : nullptr;
    // Without a namespace there is no place to put a field.
    if (ns == nullptr) return;
    for (int i = type.GetFieldBegin(); i != type.GetFieldEnd(); i = type.GetFieldNext(i)) {
        CFieldDescription* field = type.GetFieldValue(i);
        const TBool required = field->IsRequired();
        // Resolved first, because the field may name its array type by reference. Missing fields
        // of any other type are left missing, and only arrays can be added empty.
        auto* array = dynamic_cast<CArrayType*>(Resolve(field->GetValueType()));
        if ((required != 1 && required != 2) || array == nullptr || target._GetProperty(ns, field->GetName()))
            continue;
        // The name comes from a description and has not been an element name in this tree yet, so
        // it is checked before use.
        if (!IsAcceptableName(field->GetName())) {
            ZAZ::CContextError* error =
                new ZAZ::CError(kBadName, "name", static_cast<const unsigned short*>(field->GetName()),
                                "schema", static_cast<const unsigned short*>(type.GetName()));
            ZAZ::IErrorContext::ReportError(&source, error);
            continue;
        }
        const ZAZ::CObjectPtr<CArray> empty(CreateArray(array->GetArrayType()));
        // A refused store is passed over without a message, as nothing of the source is lost by
        // it.
        if (target._SetProperty(ns, field->GetName(), empty) == nullptr) continue;
        // The namespace may be new to the tree: it gets the prefix a field
        // moved into it would get.
        SetPrefix(source, *source.GetMetaObject(), ns, ns, type.GetPreferredPrefix(),
                  type.GetPrefixIsRequired());
    }
}

// ------------------------------------------------------------------- arrays

CArray* CRepair::CreateArray(CArrayType::TType kind) const {
    if (kind == CArrayType::eSeq) return m_pTarget->CreateSeq();
    if (kind == CArrayType::eBag) return m_pTarget->CreateBag();
    // Any kind other than seq and bag becomes an alt.
    return m_pTarget->CreateAlt();
}

void CRepair::Visit(CSeq& seq) {
    VisitArray(seq, CArrayType::eSeq);
}
void CRepair::Visit(CBag& bag) {
    VisitArray(bag, CArrayType::eBag);
}
void CRepair::Visit(CAlt& alt) {
    VisitArray(alt, CArrayType::eAlt);
}

void CRepair::VisitArray(CArray& array, CArrayType::TType kind) {
    // Read here once, since repairing the first entry already replaces m_expected.
    auto* type = dynamic_cast<CArrayType*>(m_expected);
    if (m_expected != nullptr && type == nullptr && Has(kDropMisfits)) return Return(nullptr);
    // Changes only the container. Without the flag an array of the wrong kind keeps its kind, but
    // its entries are still checked against the element type.
    if (type != nullptr && Has(kArrayKind) && type->GetArrayType() != kind) {
        ZAZ::IErrorContext::ReportError(&array, new ZAZ::CError(kArrayKindChanged, "oldarr", ArrayName(kind),
                                                                "newarr", ArrayName(type->GetArrayType())));
        kind = type->GetArrayType();
    }
    const ZAZ::CObjectPtr<CArray> repaired(CreateArray(kind));
    CLiteral* defaultEntry = nullptr;
    auto* alt = dynamic_cast<CAlt*>(&array);
    // The default entry is looked up only when the source is itself an alt and the result will be
    // one too. A bag that is turned into an alt has its entries handled one by one in
    // RepairEntries.
    if (kind == CArrayType::eAlt && type != nullptr && type->GetElementsNeedLangQualifier() && alt != nullptr)
        defaultEntry = alt->GetValueForLang(Units(u"x-default"));
    if (defaultEntry != nullptr) {
        // The default entry goes in first, as XMP wants "x-default" at the head of a language
        // alternative. RepairEntries then skips it by its pointer, so it is not added twice.
        RepairNode(*defaultEntry, type->GetElementType());
        if (m_result) {
            repaired->Add(m_result);
            // If it already stood first, nothing moved and nothing is reported.
            if (array[0] != defaultEntry)
                ZAZ::IErrorContext::ReportError(&array, new ZAZ::CError(kReordered));
        } else {
            Drop(*defaultEntry, kCannotRepair);
        }
    }
    RepairEntries(array, *repaired, type, defaultEntry);
    CopyQualifiers(array, *repaired);
    Return(repaired);
}

void CRepair::RepairEntries(CArray& source, CArray& target, CArrayType* type, CLiteral* defaultEntry) {
    const bool language = type != nullptr && type->GetElementsNeedLangQualifier();
    // The default entry the target has, whose text an entry without
    // language may repeat.
    const CLiteral* present = defaultEntry != nullptr ? dynamic_cast<const CLiteral*>(target[0]) : nullptr;
    bool first = true;
    for (int i = 0; i < source.size(); ++i) {
        CNode* entry = source[i];
        if (entry == nullptr || entry == defaultEntry) continue;
        // Only the first entry may become the default. It uses up that chance even if it is
        // dropped or has a language, so a later entry never becomes the default in its place.
        const bool firstEntry = std::exchange(first, false);
        RepairNode(*entry, type != nullptr ? type->GetElementType() : nullptr);
        if (!m_result) {
            Drop(*entry, kCannotRepair);
            continue;
        }
        auto* literal = dynamic_cast<CLiteral*>(m_result.Get());
        // Take entries "A", "A", "B" without language and no default, with kDefaultLanguage and
        // kDropMisfits set. The first becomes "x-default", the second repeats its text and goes as
        // a duplicate, and "B" is removed as a loss.
        if (language && literal != nullptr && !HasLanguage(*literal)) {
            if (Has(kDefaultLanguage) && firstEntry && defaultEntry == nullptr) {
                // The literal is the repaired copy, so the source entry keeps its missing
                // language. The message is still attached to the source entry.
                literal->SetLanguage(Units(u"x-default"));
                present = literal;
                ZAZ::IErrorContext::ReportError(entry, new ZAZ::CError(kLanguageAdded));
            } else if (Has(kDropMisfits)) {
                const bool same =
                    present != nullptr && SameText(present->GetTextContent(), literal->GetTextContent());
                Drop(*entry, same ? kNoLanguageDuplicate : kNoLanguage, !same);
                continue;
            }
        }
        target.Add(m_result);
    }
}

// Repairs the node as the element and puts the result into a new array. The node is visited a
// second time, now with the element type expected, so an array of arrays wraps it once per level.
void CRepair::ReturnSingleElementArray(CNode& node, CArrayType& array) {
    RepairNode(node, array.GetElementType());
    // The result stays null and the caller reports the drop; no empty array is made.
    if (!m_result) return;
    // Qualifiers were copied onto the element and stay there, so the wrapper gets none.
    const ZAZ::CObjectPtr<CNode> element = m_result;
    const CArrayType::TType kind = array.GetArrayType();
    const ZAZ::CObjectPtr<CArray> wrapper(CreateArray(kind));
    auto* literal = dynamic_cast<CLiteral*>(element.Get());
    // A single text in a language alternative can only be its default, so it gets that language at
    // once.
    if (kind == CArrayType::eAlt && array.GetElementsNeedLangQualifier() && literal != nullptr &&
        !HasLanguage(*literal)) {
        literal->SetLanguage(Units(u"x-default"));
        ZAZ::IErrorContext::ReportError(&node, new ZAZ::CError(kLanguageAdded));
    }
    wrapper->Add(element);
    ZAZ::IErrorContext::ReportError(&node, new ZAZ::CError(kWrapped, "arrtype", ArrayName(kind)));
    Return(wrapper);
}

// ----------------------------------------------------------------- literals

void CRepair::Visit(CLiteral& literal) {
    // A choice is repaired as its element.
    while (auto* choice = dynamic_cast<CChoiceType*>(m_expected))
        m_expected = Resolve(choice->GetElementType());
    // By now a choice has been replaced by its element type, so a choice of arrays is wrapped as
    // well. The array test must precede the builtin one, which checks the text against the element
    // type on the second visit.
    if (auto* array = dynamic_cast<CArrayType*>(m_expected); array != nullptr && Has(kWrap))
        return ReturnSingleElementArray(literal, *array);
    auto* builtin = dynamic_cast<CBuiltinTypeDescription*>(m_expected);
    if (builtin == nullptr) {
        // No expectation, or a simple type that is not builtin, accepts any text: there is no rule
        // to check it by.
        const bool fits =
            m_expected == nullptr || dynamic_cast<CSimpleTypeDescription*>(m_expected) != nullptr;
        if (!fits && Has(kDropMisfits)) return Return(nullptr);
        // Calls the copier's version by name, as a call to Visit on this object would come
        // straight back here.
        return CCopier::Visit(literal);
    }
    const unsigned short* text = OrEmpty(literal.GetTextContent());
    const CValue value = CheckValue(text, builtin->GetType(), Has(kUuidUri));
    switch (value.verdict) {
        case TVerdict::eDrop:
            return Return(nullptr);
        case TVerdict::eInvalid:
            if (Has(kDropMisfits)) return Return(nullptr);
            // An invalid value that may stay is copied with its original text.
            return CCopier::Visit(literal);
        case TVerdict::eKeep:
            return CCopier::Visit(literal);
        case TVerdict::eRewrite:
            break;
    }
    // Announced while the old text and the new one are both at hand, and attached to the source
    // literal.
    AnnounceRewrite(literal, text, value.text);
    Return(CopyLiteral(literal, value.text));
}

// Without an expected type a whole subtree is copied as it is, so clearing it
// once covers every qualifier.
void CRepair::CopyQualifiers(CNode& source, CNode& target) {
    // This also means that the caller's expected type is gone after the call, so qualifiers are
    // copied last.
    m_expected = nullptr;
    CCopier::CopyQualifiers(source, target);
}

const CLiteral* getTerminal(const CNode* node) {
    // Unwraps arrays of one entry at any depth, so a bag holding a seq holding "A" gives "A". An
    // array with no entry or with several has no single value and gives null, as do a null node
    // and a structure.
    while (const auto* array = dynamic_cast<const CArray*>(node)) {
        if (array->size() != 1) return nullptr;
        node = (*array)[0];
    }
    return dynamic_cast<const CLiteral*>(node);
}

}  // namespace XMP
