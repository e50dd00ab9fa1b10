/*
 * Checks a metadata tree against schema descriptions and reports each mismatch as an error on the
 * node concerned. ValidateMetadata picks the description pool and sends the validator through the
 * tree as a visitor; each property is looked up by namespace and name, and its value goes to
 * ValidateNode with the described type. ValidateNode leaves the type in m_expected and the
 * language demand in m_language, where the Visit method for the node's kind reads them. Arrays and
 * structures call ValidateNode again for their parts, which overwrites both members, so a Visit
 * must take what it needs before it descends. Within the walk m_result can only drop to false. A
 * second visitor, CSchemaValidator, checks that the types named by schemas extracted from the
 * metadata exist.
 */
#include "cvrnxmp/xmpvalidator.h"

#include "cvrnxmp/xmpfindingcap.h"
#include "cvrnxmp/xmpmeta.h"
#include "radeze/bsecrtl.h"
#include "radeze/bsedate.h"
#include "radeze/bseerror.h"

namespace XMP {

// Neither set names kStrict, so the tests made only under it, such as the form of a URI or a
// Rational, are left out with these options.
const CValidator::COptions CValidator::s_pdfa1Options(COptions::kMissingSchema |
                                                      COptions::kUndefinedProperty |
                                                      COptions::kDeprecatedAndFields);
const CValidator::COptions CValidator::s_pdfa2Options(COptions::kMissingSchema |
                                                      COptions::kUndefinedProperty |
                                                      COptions::kDeprecatedAndFields);

namespace {

constexpr TPDFErrorCode kMissingSchema = 0x0A09C881;
constexpr TPDFErrorCode kUndefinedProperty = 0x0A09C882;
constexpr TPDFErrorCode kDeprecatedForbidden = 0x0A09C883;
// The milder twin of the code above: it is reported without failing the run. kWrongPrefix and
// kUnusualPrefix are paired in the same way.
constexpr TPDFErrorCode kDeprecated = 0x0A094883;
constexpr TPDFErrorCode kWrongValue = 0x0A09C884;
// Used for forms that are refused only under kStrict, such as a number with spaces around it.
constexpr TPDFErrorCode kWrongValueStrict = 0x0342C884;
constexpr TPDFErrorCode kUndefinedType = 0x0A09C885;
constexpr TPDFErrorCode kUndefinedField = 0x0A09C886;
constexpr TPDFErrorCode kWrongPrefix = 0x0A09C887;
constexpr TPDFErrorCode kUnusualPrefix = 0x0A094887;
constexpr TPDFErrorCode kWrongNamespace = 0x0A09C888;
constexpr TPDFErrorCode kMissingField = 0x0A09C889;
constexpr TPDFErrorCode kMissingFieldStrict = 0x0342C889;
constexpr TPDFErrorCode kMissingLanguage = 0x0A09C88A;

const unsigned short kEmpty[] = {0};

// Lets lookups and error texts take a name or prefix that may be null.
const unsigned short* OrEmpty(const unsigned short* text) {
    return text != nullptr ? text : kEmpty;
}

const unsigned short* TextOf(const XML::CUri* uri) {
    return uri != nullptr ? OrEmpty(uri->_GetString()) : kEmpty;
}

const unsigned short* Units(const char16_t* text) {
    // A u literal has the distinct type char16_t, so it needs the cast before it can be compared
    // with the tree's text.
    return reinterpret_cast<const unsigned short*>(text);
}

// Empty texts count as none: a description without a preferred prefix.
const unsigned short* NoneIfEmpty(const unsigned short* text) {
    return text != nullptr && *text != 0 ? text : nullptr;
}

bool IsSpace(unsigned short c) {
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. A no-break
    // space is not counted.
    return (c >= 9 && c <= 13) || c == 32;
}
bool IsDigit(unsigned short c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(unsigned short c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// How a simple value's text matched its lexical form.
enum class TForm { eValid, ePadded, eWrong };

// Digits from position i on; their count.
int SkipDigits(const unsigned short* text, int& i, int end) {
    const int start = i;
    while (i < end && IsDigit(text[i])) ++i;
    return i - start;
}

// An Integer (one or more digits) or a Real (digits, optionally "." and
// digits, none required), with an optional sign and surrounding whitespace.
TForm NumberForm(const unsigned short* text, bool real) {
    const int length = static_cast<int>(zaz_wcslen(text));
    int begin = 0;
    int end = length;
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    // In " +12 " begin is 1 and end is 4, so the sign is at 1, the digits take i from 2 to 4, and
    // the form is ePadded.
    int i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    const int digits = SkipDigits(text, i, end);
    if (real && i < end && text[i] == '.') {
        ++i;
        SkipDigits(text, i, end);
    }
    // i stops short of end at the first character that does not fit, such as the second point of
    // "1.2.3" or the e of "1e5". An empty text is wrong as an Integer but valid as a Real.
    if (i != end || (!real && digits == 0)) return TForm::eWrong;
    return begin > 0 || end < length ? TForm::ePadded : TForm::eValid;
}

// 1 to 8 letters, then subtags of "-" and 1 to 8 letters or digits.
bool IsLocale(const unsigned short* text) {
    // No length is needed, as the closing zero is neither letter, digit nor hyphen and ends each
    // loop.
    int i = 0;
    while (IsLetter(text[i])) ++i;
    if (i < 1 || i > 8) return false;
    while (text[i] == '-') {
        // For "en-US" start is 3 and i ends at 5, a subtag of two. For "en-" both are 3, and the
        // empty subtag is refused.
        const int start = ++i;
        while (IsLetter(text[i]) || IsDigit(text[i])) ++i;
        if (i - start < 1 || i - start > 8) return false;
    }
    return text[i] == 0;
}

// Digits, the separator, at most the given number of spaces, digits.
bool IsDigitPair(const unsigned short* text, unsigned short separator, int spaces) {
    const int end = static_cast<int>(zaz_wcslen(text));
    int i = 0;
    // No sign is taken, so "-1/2" fails for want of leading digits.
    if (SkipDigits(text, i, end) == 0 || i == end || text[i] != separator) return false;
    ++i;
    // With one space allowed, "10,20" and "10, 20" pass, while in "10,  20" the second space
    // stands where a digit must be.
    for (int n = 0; n < spaces && i < end && text[i] == ' '; ++n) ++i;
    return SkipDigits(text, i, end) > 0 && i == end;
}

bool IsAbsoluteUri(const unsigned short* text) {
    const ZAZ::CObjectPtr<XML::CUri> uri(new XML::CUri(text));
    return uri->IsValid() && !uri->IsRelative();
}

bool IsXmpDate(const unsigned short* text) {
    ZAZ::CDate date;
    bool conforming = false;
    // The order matters: a text may be read as a date and still not conform, and the calendar test
    // looks only at a date that was read. Since conforming starts as false, it has to be set by
    // the parse to pass.
    return date.Set<unsigned short>(text, ZAZ::CDate::eXMP, &conforming) && conforming && IsInCalendar(date);
}

}  // namespace

namespace {

// The month must be from 1 to 12, since it indexes the table; IsInCalendar tests that before it
// calls. The year 2000 is a leap year and 1900 is not.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool IsInCalendar(const ZAZ::CDate& date) {
    // That is 1439 minutes, an offset of 23:59 in either direction.
    constexpr int kMaxOffsetMinutes = 23 * 60 + 59;
    const int month = date.GetMonth();
    // The month's range is tested first because DaysInMonth relies on it. Seconds end at 59, so a
    // leap second written as 60 is refused.
    return month >= 1 && month <= 12 && date.GetDay() >= 1 &&
           date.GetDay() <= DaysInMonth(date.GetYear(), month) && date.GetHour() >= 0 &&
           date.GetHour() <= 23 && date.GetMinute() >= 0 && date.GetMinute() <= 59 && date.GetSecond() >= 0 &&
           date.GetSecond() <= 59 && date.GetUTCOffset() >= -kMaxOffsetMinutes &&
           date.GetUTCOffset() <= kMaxOffsetMinutes;
}

// ------------------------------------------------------------------ the run

namespace {

// Puts the findings of a tree under a cap for as long as it lives: a tree of
// tens of thousands of undescribed properties draws a finding from each, as a
// packet of them does from its parse.
class CCappedFindings {
public:
    // m_cap is built from m_pParent, so m_pParent has to stay declared before it: members are
    // initialised in the order of declaration.
    explicit CCappedFindings(CMeta& meta)
        : m_meta(meta), m_pParent(meta.GetParentContext()), m_cap(m_pParent) {
        m_meta.SetParentContext(&m_cap);
    }
    // A copy would restore the parent and finish the cap a second time.
    CCappedFindings(const CCappedFindings&) = delete;
    CCappedFindings& operator=(const CCappedFindings&) = delete;
    ~CCappedFindings() {
        // The tree gets its former parent back first, so it does not keep a pointer to the cap,
        // which is destroyed with this object.
        m_meta.SetParentContext(m_pParent);
        m_cap.Finish();
    }

private:
    CMeta& m_meta;
    ZAZ::IErrorContext* m_pParent;
    CFindingCap m_cap;
};

}  // namespace

bool CValidator::ValidateMetadata(CMeta& meta, CSchemaDescriptionPool* pool, COptions options, bool extract,
                                  bool override) {
    // Without descriptions nothing can be checked, so the answer is false although no finding is
    // reported.
    if (pool == nullptr) return false;
    // Made before the extraction, so the findings on embedded schemas and those on the properties
    // fall under the same cap, until the function returns.
    const CCappedFindings capped(meta);
    m_result = true;
    m_options = options;
    if (extract) {
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> own(new CSchemaDescriptionPool(pool, override));
        CSchemaParser parser;
        parser.ExtractSchemas(meta, own);
        CSchemaValidator schemas;
        // A schema that names an unknown type fails the run here, and the walk below cannot turn
        // the result back to true.
        m_result = schemas.ValidateSchemas(own->GetCurrentSchemaMap(), own, &meta);
        m_pool = own;
    } else {
        m_pool = pool;
    }
    m_expected = nullptr;
    m_language = false;
    meta.Accept(*this);
    // Ends the run: from here on, Visit for a CMeta returns at once.
    m_pool = nullptr;
    return m_result;
}

void CValidator::ValidateNode(CNode& node, CType* type, bool language) {
    // Accept passes only the visitor, so the type and the language demand travel in members to the
    // Visit that follows.
    m_expected = type;
    m_language = language;
    // A choice is checked as its element; references resolve through the
    // pool and stay themselves when they name no type.
    while (m_expected != nullptr) {
        // For a reference that names a choice, the first turn resolves it and steps to the
        // choice's element type; if that is a reference too, the next turn resolves it. The loop
        // ends at a type that is no choice, or at null, which means there is nothing to check
        // against.
        if (auto* reference = dynamic_cast<CTypeReference*>(m_expected)) {
            CTypeDescription* found = m_pool ? m_pool->GetValueType(reference->GetName()) : nullptr;
            if (found != nullptr) m_expected = found;
        }
        auto* choice = dynamic_cast<CChoiceType*>(m_expected);
        if (choice == nullptr) break;
        m_expected = choice->GetElementType();
    }
    node.Accept(*this);
}

// ---------------------------------------------------- top-level properties

void CValidator::Visit(CMeta& meta) {
    // Properties are looked up in the pool of a run only.
    if (!m_pool) return;
    for (int i = meta.GetPropertyBegin(); i != meta.GetPropertyEnd(); i = meta.GetPropertyNext(i))
        CheckProperty(meta, i);
}

// Goes from schema to prefix, property, deprecation and value. A missing schema or property ends
// the check, as the later steps have no description to work with.
void CValidator::CheckProperty(CMeta& meta, int index) {
    CNode* value = meta.GetPropertyValue(index);
    XML::CUri* ns = meta.GetSchema(index);
    const unsigned short* name = OrEmpty(meta.GetName(index));
    if (value == nullptr) return;
    const unsigned short* prefix = OrEmpty(ns != nullptr ? meta.GetPrefix(ns) : nullptr);
    // A property without a namespace gets no schema and is treated like one whose schema is
    // unknown.
    const ZAZ::CObjectPtr<ISchemaDescription> schema =
        ns != nullptr ? m_pool->GetSchemaDescription(ns) : ZAZ::CObjectPtr<ISchemaDescription>();
    if (!schema) {
        // Without this option an undescribed schema is passed over silently, and its properties go
        // unchecked.
        if (m_options.Has(COptions::kMissingSchema))
            Report(meta, new ZAZ::CError(kMissingSchema, "prefix", prefix, "schema", TextOf(ns)), true);
        return;
    }
    CheckPrefix(meta, meta, ns, NoneIfEmpty(schema->GetPreferredPrefix()), schema->GetPrefixIsRequired());
    const ZAZ::CObjectPtr<IPropertyDescription> property = schema->GetProperty(name);
    if (!property) {
        if (m_options.Has(COptions::kUndefinedProperty)) {
            // The constructor takes two pairs of name and value here; the third is added before
            // Report hands the error on.
            ZAZ::CContextError* error = new ZAZ::CError(kUndefinedProperty, "prefix", prefix, "name", name);
            error->GetProperties().Add("schema", static_cast<const unsigned short*>(schema->GetName()));
            Report(meta, error, true);
        }
        return;
    }
    // Has to start as true, because CheckDeprecated leaves it untouched for a property that has no
    // replacement.
    bool checkValue = true;
    CheckDeprecated(meta, *property, ns, name, checkValue);
    if (checkValue) ValidateNode(*value, property->GetValueType(), false);
}

void CValidator::CheckDeprecated(CMeta& meta, const IPropertyDescription& property, XML::CUri* ns,
                                 const unsigned short* name, bool& checkValue) {
    const unsigned short* replacement = NoneIfEmpty(property.GetUseInsteadName());
    if (replacement == nullptr) return;
    // Both must hold: the option is set and the description makes the replacement compulsory.
    // Otherwise the use is reported in the milder form and the value is still checked.
    const bool forbidden = m_options.Has(COptions::kDeprecatedAndFields) && property.GetUseInsteadRequired();
    // The replacement's prefix: as its description prefers, else as the tree
    // writes that namespace, else its URI.
    XML::CUri* schemaUri = property.GetUseInsteadSchema();
    const unsigned short* reqprefix = nullptr;
    if (schemaUri != nullptr) {
        const ZAZ::CObjectPtr<ISchemaDescription> schema = m_pool->GetSchemaDescription(schemaUri);
        if (schema) reqprefix = NoneIfEmpty(schema->GetPreferredPrefix());
        if (reqprefix == nullptr) reqprefix = meta.GetPrefix(schemaUri);
        if (reqprefix == nullptr) reqprefix = TextOf(schemaUri);
    }
    ZAZ::CContextError* error = new ZAZ::CError(forbidden ? kDeprecatedForbidden : kDeprecated, "prefix",
                                                OrEmpty(meta.GetPrefix(ns)), "name", name);
    error->GetProperties().Add("reqprefix", OrEmpty(reqprefix));
    error->GetProperties().Add("reqname", replacement);
    Report(meta, error, forbidden);
    checkValue = !forbidden;
}

void CValidator::CheckPrefix(ZAZ::IErrorContext& context, CMeta& meta, XML::CUri* ns,
                             const unsigned short* preferred, bool required) {
    // No preferred prefix means no demand. A namespace for which the tree has no prefix does not
    // match a preferred one and is reported with an empty prefix.
    if (preferred == nullptr) return;
    const unsigned short* prefix = ns != nullptr ? meta.GetPrefix(ns) : nullptr;
    if (prefix != nullptr && zaz_wcscmp(prefix, preferred) == 0) return;
    ZAZ::CContextError* error = new ZAZ::CError(required ? kWrongPrefix : kUnusualPrefix, "prefix",
                                                OrEmpty(prefix), "ns", TextOf(ns));
    // The name of this entry changes with the code chosen above, so the two conditions must stay
    // in step.
    error->GetProperties().Add(required ? "req" : "pref", preferred);
    Report(context, error, required);
}

// ------------------------------------------------------------------- values

void CValidator::Visit(CSeq& seq) {
    CheckArray(seq, CArrayType::eSeq);
}
void CValidator::Visit(CBag& bag) {
    CheckArray(bag, CArrayType::eBag);
}
void CValidator::Visit(CAlt& alt) {
    CheckArray(alt, CArrayType::eAlt);
}

void CValidator::CheckArray(CArray& array, CArrayType::TType kind) {
    // With no type, or a reference that the pool could not resolve, neither the array nor its
    // items are checked.
    if (m_expected == nullptr || dynamic_cast<CTypeReference*>(m_expected) != nullptr) return;
    // Kept in a local because ValidateNode replaces m_expected for each item.
    auto* type = dynamic_cast<CArrayType*>(m_expected);
    if (type == nullptr) {
        WrongValue(array, kWrongValue);
        return;
    }
    // An array of the wrong kind still has its items checked: a Seq where a Bag is described gives
    // this finding and any that its items raise. It must be reported before the loop, since
    // WrongValue takes the type's name from m_expected.
    if (type->GetArrayType() != kind) WrongValue(array, kWrongValue);
    for (int i = 0; i < array.size(); ++i)
        if (CNode* item = array[i])
            ValidateNode(*item, type->GetElementType(), type->GetElementsNeedLangQualifier());
}

void CValidator::Visit(CStructure& structure) {
    if (m_expected == nullptr || dynamic_cast<CTypeReference*>(m_expected) != nullptr) return;
    auto* type = dynamic_cast<CStructTypeDescription*>(m_expected);
    if (type == nullptr) {
        WrongValue(structure, kWrongValue);
        return;
    }
    // An empty structure has no field to show a namespace, and a type without a namespace URI
    // makes no demand on it.
    if (structure.GetPropertyBegin() != structure.GetPropertyEnd() && type->GetNamespaceUri() != nullptr) {
        CheckStructNamespace(structure, *type);
        CheckPrefix(structure, *structure.GetMetaObject(), structure.GetNamespace(),
                    type->GetPreferredPrefix(), type->GetPrefixIsRequired());
    }
    CheckRequiredFields(structure, *type);
    CheckFields(structure, *type);
}

void CValidator::CheckStructNamespace(CStructure& structure, CStructTypeDescription& type) {
    // Fetches the tree's own instance of the type's URI, because the comparison below is by
    // pointer and not by text.
    XML::CUri* expected = structure.GetMetaObject()->GetUriPool()->Get(type.GetNamespaceUri());
    // Fields from several namespaces leave the structure with a null namespace, which never
    // matches; the finding then shows an empty text as the one found.
    if (expected != nullptr && expected == structure.GetNamespace()) return;
    ZAZ::CContextError* error = new ZAZ::CError(kWrongNamespace, "exp", TextOf(type.GetNamespaceUri()),
                                                "found", TextOf(structure.GetNamespace()));
    error->GetProperties().Add("type", static_cast<const unsigned short*>(type.GetName()));
    Report(structure, error, true);
}

void CValidator::CheckRequiredFields(CStructure& structure, const CStructTypeDescription& type) {
    XML::CUri* ns = structure.GetNamespace();
    for (int i = type.GetFieldBegin(); i != type.GetFieldEnd(); i = type.GetFieldNext(i)) {
        const CFieldDescription* field = type.GetFieldValue(i);
        const TBool required = field->IsRequired();
        // IsRequired has more than two answers: 1 demands the field in every run, 2 only under
        // kStrict, and other values make it optional.
        if (required != 1 && !(required == 2 && m_options.Has(COptions::kStrict))) continue;
        // The field is looked up under the namespace the structure's fields share, so one of the
        // same name in another namespace does not count.
        if (ns != nullptr && structure._GetProperty(ns, field->GetName()) != nullptr) continue;
        Report(structure,
               new ZAZ::CError(required == 2 ? kMissingFieldStrict : kMissingField, "field",
                               static_cast<const unsigned short*>(field->GetName()), "type",
                               static_cast<const unsigned short*>(type.GetName())),
               false);
    }
}

void CValidator::CheckFields(CStructure& structure, const CStructTypeDescription& type) {
    for (int i = structure.GetPropertyBegin(); i != structure.GetPropertyEnd();
         i = structure.GetPropertyNext(i)) {
        CNode* value = structure.GetPropertyValue(i);
        const unsigned short* name = OrEmpty(structure.GetName(i));
        if (value == nullptr) continue;
        // The field's own namespace plays no part in finding its description.
        if (CFieldDescription* field = type.GetField(name)) {
            // This may descend into further structures and change m_expected, which is why type
            // comes in as a parameter.
            ValidateNode(*value, field->GetValueType(), false);
        } else if (m_options.Has(COptions::kDeprecatedAndFields)) {
            // Reported on the structure, with the field's name in the error. Without the option, a
            // field the type does not describe is ignored.
            Report(structure,
                   new ZAZ::CError(kUndefinedField, "field", name, "type",
                                   static_cast<const unsigned short*>(type.GetName())),
                   true);
        }
    }
}

void CValidator::Visit(CLiteral& literal) {
    CType* expected = m_expected;
    const bool language = m_language;
    // Returns before the language test too, so an unresolved type leaves the literal wholly
    // unchecked.
    if (dynamic_cast<CTypeReference*>(expected) != nullptr) return;
    if (auto* builtin = dynamic_cast<CBuiltinTypeDescription*>(expected)) {
        CheckBuiltin(literal, builtin->GetType());
    } else if (expected != nullptr && dynamic_cast<CSimpleTypeDescription*>(expected) == nullptr) {
        // Reached when an array or structure is described but plain text was found. A simple type
        // that is not built in accepts any text.
        WrongValue(literal, kWrongValue);
    }
    const unsigned short* lang = literal.GetLanguage();
    // Made even when the text itself was wrong or no type is known, so one literal can draw two
    // findings. An item stored by SetPropertyAltLang carries x-default and passes.
    if (language && (lang == nullptr || *lang == 0)) Report(literal, new ZAZ::CError(kMissingLanguage), true);
}

void CValidator::CheckBuiltin(CLiteral& literal, CBuiltinTypeDescription::TType type) {
    const unsigned short* text = OrEmpty(literal.GetTextContent());
    const bool strict = m_options.Has(COptions::kStrict);
    bool valid = true;
    // Each case sets valid and, where needed, the code; the code matters only when valid ends up
    // false.
    TPDFErrorCode code = kWrongValue;
    switch (type) {
        case CBuiltinTypeDescription::eBoolean:
            // Only these two spellings pass, so "1" and an empty text are refused.
            valid = zaz_wcscmp(text, Units(u"True")) == 0 || zaz_wcscmp(text, Units(u"False")) == 0;
            break;
        case CBuiltinTypeDescription::eDate:
            valid = IsXmpDate(text);
            break;
        case CBuiltinTypeDescription::eInteger:
        case CBuiltinTypeDescription::eReal: {
            const TForm form = NumberForm(text, type == CBuiltinTypeDescription::eReal);
            // " 12" passes without kStrict and is refused with it, under the strict code. "12a" is
            // refused either way as kWrongValue.
            valid = form == TForm::eValid || (form == TForm::ePadded && !strict);
            if (form == TForm::ePadded) code = kWrongValueStrict;
            break;
        }
        case CBuiltinTypeDescription::eLocale:
            valid = IsLocale(text);
            break;
        case CBuiltinTypeDescription::eURI:
        case CBuiltinTypeDescription::eURL:
            // Without kStrict the text is not looked at; Rational and Point below work the same
            // way.
            valid = !strict || IsAbsoluteUri(text);
            code = kWrongValueStrict;
            break;
        case CBuiltinTypeDescription::eRational:
            // Takes "72/1" but not "72 / 1", since no spaces are allowed.
            valid = !strict || IsDigitPair(text, '/', 0);
            code = kWrongValueStrict;
            break;
        case CBuiltinTypeDescription::ePoint:
            valid = !strict || IsDigitPair(text, ',', 1);
            code = kWrongValueStrict;
            break;
        // Other built-in types set no lexical form here, so any text is valid.
        default:
            break;
    }
    if (!valid) WrongValue(literal, code);
}

// ----------------------------------------------------------------- findings

void CValidator::WrongValue(CNode& node, TPDFErrorCode code) {
    // Names the type now in m_expected, so a caller must report before it validates any child.
    const unsigned short* name =
        m_expected != nullptr ? static_cast<const unsigned short*>(m_expected->GetName()) : kEmpty;
    Report(node, new ZAZ::CError(code, "type", name), true);
}

void CValidator::Report(ZAZ::IErrorContext& context, ZAZ::CContextError* error, bool failing) {
    // Only ever lowers the result, so a later harmless finding cannot hide an earlier failure.
    if (failing) m_result = false;
    ZAZ::IErrorContext::ReportError(&context, error);
}

// --------------------------------------------------------- extension check

bool CSchemaValidator::ValidateSchemas(const CSchemaMap& schemas, CSchemaDescriptionPool* pool,
                                       ZAZ::IErrorContext* context) {
    // State is set anew on each call, so one validator can serve several maps in turn. The pool
    // and context are kept for the Visit that the schemas call back.
    m_result = true;
    m_pool = pool;
    m_context = context;
    for (int i = schemas.GetBegin(); i != schemas.GetEnd(); i = schemas.GetNext(i))
        if (const CSchemaDescription* schema = schemas.GetValue(i)) schema->Accept(this);
    return m_result;
}

void CSchemaValidator::Visit(const CTypeReference* type) {
    // The same lookup by name that ValidateNode makes, so a reference accepted here also resolves
    // there when both use the same pool. Without a pool, each reference visited is reported as
    // undefined.
    if (m_pool && m_pool->GetValueType(type->GetName()) != nullptr) return;
    m_result = false;
    ZAZ::IErrorContext::ReportError(
        m_context,
        new ZAZ::CError(kUndefinedType, "type", static_cast<const unsigned short*>(type->GetName())));
}

}  // namespace XMP
