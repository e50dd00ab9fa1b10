/*
 * Keeps a document's descriptive metadata in step between its two stores, the Info dictionary and
 * the XMP packet. A table ties each Info key to its XMP property; getters read the packet first
 * and fall back to Info, setters write both as far as the document's compliance allows. Harmonize
 * merges the stores, with the XMP winning, and runs whenever one of them is created or replaced.
 * Changes drop the serialized bytes, which are built again when the stream is asked for or stored.
 * Repair, UpdatePdfProperties and Finalize prepare the packet for writing, and the environment
 * supplies shared URIs, schema sets and the error context.
 */
#include "zidive/document/pdfxmp.h"

#include <string>
#include <vector>

#include "cvrnxmp/xmpmediamanagement.h"
#include "cvrnxmp/xmprepair.h"
#include "cvrnxmp/xmpschemaconstant.h"
#include "cvrnxmp/xmpvalidator.h"
#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselibrary.h"
#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

using XMP::CMeta;
using XMP::CNode;
using TText = ZAZ::CBasicString<unsigned short>;

namespace {

// The XMP and string interfaces used here take unsigned short text, while u"" literals are
// char16_t; both are 16-bit units, so only the pointer type changes.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

constexpr char16_t kDefaultLanguage[] = u"x-default";

// Room for a date in the PDF form with its terminator.
constexpr unsigned long kPdfDateUnits = 24;

// Bytes the metadata stream's block grows by; packets are a few kilobytes.
constexpr std::size_t kXmpBlockSize = 8192;

// Copies text (with its terminator) by the getters' buffer convention.
std::size_t CopyOut(const unsigned short* text, unsigned short* buffer, std::size_t size) {
    // The result counts the terminator: for "Test" a null buffer answers 5, a buffer of 4 answers
    // 0 and stays untouched, and a buffer of 5 is filled and answers 5. Text is never cut to fit.
    if (text == nullptr) return 0;
    const std::size_t needed = zaz_wcslen(text) + 1;
    if (buffer == nullptr) return needed;
    if (size < needed) return 0;
    for (std::size_t i = 0; i < needed; ++i) buffer[i] = text[i];
    return needed;
}

// The text of a PDF text string object; empty for anything else.
TText InfoText(const CObjectPtr& value) {
    // Names, numbers and a missing entry all give the empty text, which callers treat as no value.
    if (value == nullptr || !value->IsString()) return TText();
    CTextString text;
    text = value->GetStringValue();
    return TText(static_cast<const unsigned short*>(text));
}

CObjectPtr NewTextString(const unsigned short* text) {
    return new CStringObject(CTextString(text));
}

// The major number of the version the conformance requires.
unsigned Major(const CCompliance& compliance) {
    // Many rules below turn on this number: from 2 on, text entries belong in the XMP and the Info
    // dictionary keeps mainly the dates.
    return compliance.GetVersion().m_nMajor;
}

std::string Utf8(const unsigned short* text) {
    // The first call only measures, and its size includes the terminator. Three ASCII letters give
    // 4 bytes here, and the resize below cuts the string back to 3.
    const unsigned long size = UTF16_to_UTF8(text, ~0ul, nullptr, 0);
    if (size == 0) return std::string();
    std::string bytes(size, '\0');
    UTF16_to_UTF8(text, ~0ul, bytes.data(), size);
    bytes.resize(size - 1);
    return bytes;
}

TText Narrowed(const char* text) {
    TText wide;
    // One unit per byte, with no decoding, so this suits ASCII such as the version and part
    // numbers passed in. The step through unsigned char keeps bytes above 127 from being
    // sign-extended.
    for (; *text != 0; ++text) wide += static_cast<unsigned short>(static_cast<unsigned char>(*text));
    return wide;
}

void SetPrefixIfMissing(CMeta& root, XML::CUri* ns, const char16_t* prefix) {
    // A prefix the packet already uses for the namespace is kept; the usual one is set only where
    // there is none.
    if (root.GetPrefix(ns) == nullptr) root.SetPrefix(ns, Units(prefix));
}

// The prefix the entries' namespaces are given when they have none.
const char16_t* PrefixOf(XMP::TPredefinedSchema schema) {
    // The current properties in the entry table use just three schemas, Dublin Core, XMP Basic and
    // PDF, so the default stands for PDF. An entry with a current property in a fourth schema
    // needs a case here.
    switch (schema) {
        case XMP::eSchemaDublinCore:
            return u"dc";
        case XMP::eSchemaXMPBasic:
            return u"xmp";
        default:
            return u"pdf";
    }
}

}  // namespace

// ------------------------------------------------------------ environment

void CXMPErrorContext::OnReportError(ZAZ::CContextError* error) {
    // In strict mode, which Repair turns on for PDF/A, a deprecated attribute counts as a
    // forbidden one. The replacement takes over the properties of the error before that error is
    // deleted, so the message still names the same place.
    if (m_bStrict && error->GetErrorCode() == kDeprecatedAttribute) {
        auto* forbidden = new ZAZ::CError(kForbiddenAttribute);
        forbidden->GetProperties() = error->GetProperties();
        delete error;
        error = forbidden;
    }
    // Anything above mere information marks the context invalid. The flag is not raised again
    // here, so whoever wants a fresh verdict sets it to true first, as ValidatePdfA does.
    if (ZAZ::GetErrorLevel(error->GetErrorCode()) != ZAZ::kLevelInformation) m_bValid = false;
    CBasicErrorContext::OnReportError(error);
}

// Without a pool from the caller the environment makes its own. Packets created or parsed through
// it and the schema sets share that one pool.
CXMPEnvironment::CXMPEnvironment(XML::CUriPool* uriPool, ZAZ::IErrorContext* parent)
    : m_pUriPool(uriPool != nullptr ? uriPool : new XML::CUriPool()), m_context(parent, false) {}

CXMPEnvironment::~CXMPEnvironment() = default;

// Schema sets are built at their first use and then kept in m_pools, which goes on holding the
// pool returned. A set with a parent builds the parent first through the same method: asking for
// index 3 builds index 1, then 3 on top of it. An index out of range gives null.
XMP::CSchemaDescriptionPool* CXMPEnvironment::GetXMPSchemas(int which) {
    using TBuilder = XMP::CSchemaDescriptionPool* (*)(XML::CUriPool*, XMP::CSchemaDescriptionPool*, bool);
    // Rows are found by the set number callers pass, so their order must match the set constants,
    // and parent is again a row number. Rows 3 and 4 share the parent in row 1, which is therefore
    // built once.
    static constexpr struct {
        TBuilder builder;
        int parent;  // -1: none
    } kSets[kSchemaSets] = {
        {XMP::CreateSchemas_XMP_2004_01, -1}, {XMP::CreateSchemas_XMP_2005_06, -1},
        {XMP::CreateSchemas_PDFA_1, 0},       {XMP::CreateSchemas_PDFA_2, 1},
        {XMP::CreateSchemas_PDFA_3, 1},       {XMP::CreateSchemas_ZUGFeRD_RC, -1},
        {XMP::CreateSchemas_ZUGFeRD_1p0, -1}, {XMP::CreateSchemas_ZUGFeRD_2p0, -1},
        {XMP::CreateSchemas_FacturX_1p0, -1}, {XMP::CreateSchemas_OCR_1, -1},
        {XMP::CreateSchemas_PDFUA_1, -1},     {XMP::CreateSchemas_PRN_1, -1},
    };
    if (which < 0 || which >= kSchemaSets) return nullptr;
    if (m_pools[which] == nullptr) {
        const int parentSet = kSets[which].parent;
        XMP::CSchemaDescriptionPool* parent = parentSet >= 0 ? GetXMPSchemas(parentSet) : nullptr;
        // Sets over a parent override its descriptions.
        m_pools[which] = kSets[which].builder(m_pUriPool.Get(), parent, parent != nullptr);
    }
    return m_pools[which].Get();
}

// The caller chooses encoding, conformance and strictness here, while CMetadata parses with fixed
// settings. The packet is returned without being attached to any metadata.
ZAZ::CObjectPtr<XMP::CPacket> CXMPEnvironment::ParsePacket(ZAZ::IBasicStream<unsigned char>* stream,
                                                           ZAZ::CByteEncoding encoding,
                                                           XMP::TConformance conformance, bool strict,
                                                           XML::CUri* baseUri) {
    XMP::CXmlParser parser;
    return parser.ParseXml(stream, encoding, conformance, strict, baseUri, m_pUriPool.Get(), &m_context);
}

// The new packet gets the environment's URI pool and error context, so namespaces and findings are
// handled as for a parsed one.
XMP::CPacket* CXMPEnvironment::CreatePacket() {
    return new XMP::CPacket(m_pUriPool.Get(), &m_context);
}

// ------------------------------------------------------------------ helper

bool CXMPHelper::ParseKeywords(const unsigned short* text, XMP::CBag& bag) {
    // Splits a keyword line into bag items. Tab, line break, comma, semicolon or two blanks in a
    // row end a keyword, a single blank stays inside it, and a quoted part is taken whole. The
    // text red car, "a, b"  blue gives three items: red car; a, b; and blue. Null text or a bag
    // without a root adds nothing, and the answer is true in every case.
    CMeta* root = bag.GetMetaObject();
    if (text == nullptr || root == nullptr) return true;
    const unsigned short* at = text;
    while (*at != 0) {
        TText keyword;
        while (*at == u' ') ++at;
        if (*at == u'"') {
            // Separators between quotes are ordinary characters, and the quotes themselves are
            // dropped. A quote that is never closed takes the rest of the text.
            const unsigned short* end = ++at;
            while (*end != 0 && *end != u'"') ++end;
            keyword.Set(at, static_cast<unsigned long>(end - at));
            // Step over the closing quote, but never past the terminator, where the outer loop has
            // to stop.
            at = *end != 0 ? end + 1 : end;
        } else {
            // A blank is held back until the next character shows what it was: inside a keyword it
            // is put in, before a separator or the end it is dropped. So "red ,blue" gives red
            // without a trailing blank.
            bool heldBlank = false;
            for (; *at != 0; ++at) {
                const unsigned short unit = *at;
                if (unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u',' || unit == u';') {
                    ++at;
                    break;
                }
                if (unit == u' ') {
                    // The second blank in a row acts as a separator, so "red  car" gives two
                    // keywords where "red car" gives one.
                    if (heldBlank) {
                        ++at;
                        break;
                    }
                    heldBlank = true;
                    continue;
                }
                if (heldBlank && !keyword.empty()) keyword += static_cast<unsigned short>(u' ');
                heldBlank = false;
                keyword += unit;
            }
        }
        // Neighbouring separators and an empty pair of quotes leave no text and add no item. This
        // also absorbs the comma that follows a closing quote.
        if (!keyword.empty()) bag.Add(root->CreateLiteral(keyword, nullptr));
    }
    return true;
}

void CXMPHelper::Report(TPDFErrorCode code, CMeta* meta, XML::CUri* ns, const unsigned short* property,
                        const char* infoKey) {
    // The message shows the prefix the packet itself uses for the namespace, or an empty one when
    // there is no packet root or no prefix.
    auto* error = new ZAZ::CError(code);
    const unsigned short* prefix = meta != nullptr ? meta->GetPrefix(ns) : nullptr;
    error->GetProperties().Add("prefix", prefix != nullptr ? prefix : Units(u""));
    error->GetProperties().Add("propname", property);
    error->GetProperties().Add("infoentry", infoKey);
    ZAZ::IErrorContext::ReportError(m_pContext, error);
}

void CXMPHelper::ReportValue(TPDFErrorCode code, const char16_t* property, const unsigned short* value,
                             const unsigned short* required) {
    auto* error = new ZAZ::CError(code);
    error->GetProperties().Add("prefix", "pdfaid");
    error->GetProperties().Add("propname", Units(property));
    // A null value means the property is missing, and then the error names just the property.
    // Otherwise it carries the value found and the one required, which is empty when no particular
    // value was asked for.
    if (value != nullptr) {
        error->GetProperties().Add("invval", value);
        error->GetProperties().Add("reqval", required != nullptr ? required : Units(u""));
    }
    ZAZ::IErrorContext::ReportError(m_pContext, error);
}

namespace {

// The text CompareToInfo compares with the Info entry; none when the form
// gives none.
const unsigned short* ComparedText(CNode* property, CXMPHelper::TType form, bool firstOnly) {
    // Brings the property down to one text that can be held against the Info string. A property
    // that is not the container its form expects is read as plain text instead of failing.
    switch (form) {
        case CXMPHelper::eText:
        case CXMPHelper::eDate:
            return property->GetTextContent();
        case CXMPHelper::eLangAlt:
            // The x-default item alone is compared; the getters are more lenient and accept the
            // first item when there is no default.
            if (auto* alt = dynamic_cast<XMP::CAlt*>(property))
                return alt->GetTextForLang(Units(kDefaultLanguage));
            return property->GetTextContent();
        case CXMPHelper::eSeq:
            if (auto* array = dynamic_cast<XMP::CArray*>(property)) {
                // With firstOnly the array must hold exactly one item, so two authors give no text
                // and count as a mismatch. Without it the first item is compared and the rest are
                // ignored.
                const bool usable = firstOnly ? array->size() == 1 : array->size() >= 1;
                return usable && (*array)[0] != nullptr ? (*array)[0]->GetTextContent() : nullptr;
            }
            return property->GetTextContent();
    }
    return nullptr;
}

// The fields of a date that take part in a strict comparison.
constexpr unsigned kComparedFields = ZAZ::CDate::eYear | ZAZ::CDate::eMonth | ZAZ::CDate::eDay |
                                     ZAZ::CDate::eHour | ZAZ::CDate::eMinute | ZAZ::CDate::eSecond |
                                     ZAZ::CDate::eOffsetHours | ZAZ::CDate::eOffsetMinutes;
// Compared in the lenient case too: a date with a time zone and one without differ, even if their
// times come out equal.
constexpr unsigned kOffsetFields = ZAZ::CDate::eOffsetHours | ZAZ::CDate::eOffsetMinutes;

ZAZ::CDate ParsedDate(const unsigned short* text, ZAZ::CDate::TStringFormat format) {
    ZAZ::CDate date;
    // Missing or unreadable text gives a date marked invalid, so the comparison can go on without
    // a special case.
    if (text == nullptr || !date.Set<unsigned short>(text, format)) date.SetInvalid();
    return date;
}

}  // namespace

// Checks one Info entry against its XMP property and reports a difference. The Info side leads:
// where it has no string, there is nothing to compare and the answer is true. The argument
// required only selects the code that is reported; the result is the same with or without it.
bool CXMPHelper::CompareToInfo(CObject* info, const char* infoKey, CMeta* meta, XML::CUri* ns,
                               const unsigned short* property, TType form, bool firstOnly, bool required,
                               bool strictDates) {
    const CObjectPtr value = ZAZ::IsValidPointer(info) ? info->GetEntry(infoKey) : CObjectPtr();
    if (value == nullptr || !value->IsString()) return true;
    CNode* xmp = ZAZ::IsValidPointer(meta) ? meta->GetProperty(ns, property) : nullptr;
    if (xmp == nullptr) {
        Report(required ? 0x8341053D : 0x0341053D, meta, ns, property, infoKey);
        return false;
    }
    const unsigned short* xmpText = ComparedText(xmp, form, firstOnly);
    const TText infoText = InfoText(value);
    bool same = xmpText != nullptr;
    if (same && form == eDate) {
        const ZAZ::CDate infoDate = ParsedDate(infoText, ZAZ::CDate::ePDF);
        const ZAZ::CDate xmpDate = ParsedDate(xmpText, ZAZ::CDate::eXMP);
        // Dates are compared as points in time, not as text, because the two stores write them in
        // different formats. Whether a zone is given must agree as well.
        same = infoDate.GetTime() == xmpDate.GetTime() &&
               (infoDate.GetFlags() & kOffsetFields) == (xmpDate.GetFlags() & kOffsetFields);
        // Strict comparison also wants the same fields present. One date that leaves out its
        // seconds and another that gives them as 00 may mean the same time and still fail here,
        // with an error of its own.
        if (same && strictDates &&
            (infoDate.GetFlags() & kComparedFields) != (xmpDate.GetFlags() & kComparedFields)) {
            Report(required ? 0x8342053E : 0x0341053E, meta, ns, property, infoKey);
            return false;
        }
    } else if (same) {
        // Text must match unit for unit; case and blanks count.
        same = zaz_wcscmp(infoText, xmpText) == 0;
    }
    if (!same) Report(required ? 0x8341053E : 0x0341053E, meta, ns, property, infoKey);
    return same;
}

bool CXMPHelper::CheckPart(const unsigned short* value, const unsigned short* requiredValue) {
    if (value == nullptr) {
        ReportValue(0x8341052B, u"part", nullptr, nullptr);
        return false;
    }
    // Without a required value nothing can match, so any part that is present is reported.
    if (requiredValue != nullptr && zaz_wcscmp(value, requiredValue) == 0) return true;
    ReportValue(0x8341052E, u"part", value, requiredValue);
    return false;
}

// The list of allowed values ends with a null pointer, and a null list allows nothing.
bool CXMPHelper::CheckConformance(const unsigned short* value, const unsigned short* const* allowedValues) {
    if (value == nullptr) {
        ReportValue(0x8341052B, u"conformance", nullptr, nullptr);
        return false;
    }
    TText allowed;
    // The loop gathers the allowed values for the message while it searches. With A and B allowed,
    // the value C is reported against "A or B", while A returns at the first step.
    for (const unsigned short* const* at = allowedValues; at != nullptr && *at != nullptr; ++at) {
        if (zaz_wcscmp(value, *at) == 0) return true;
        if (!allowed.empty()) allowed += Units(u" or ");
        allowed += *at;
    }
    ReportValue(0x8341052E, u"conformance", value, allowed);
    return false;
}

// Only a missing amendment passes; whatever value is present gets reported. UpdatePdfProperties
// removes the property for the same reason.
bool CXMPHelper::CheckAmendment(const unsigned short* value) {
    if (value == nullptr) return true;
    ReportValue(0x8342052E, u"amd", value, nullptr);
    return false;
}

// The same rule as for the amendment, reported under another code.
bool CXMPHelper::CheckCorrigendum(const unsigned short* value) {
    if (value == nullptr) return true;
    ReportValue(0x8341052E, u"corr", value, nullptr);
    return false;
}

// ---------------------------------------------------------------- entries

// An information entry: its Info key, the XMP property read first and
// written, and the older properties read when that one is missing (except
// for PDF/A) and removed whenever the entry is written.
struct CMetadata::CEntry {
    // A null name marks an unused slot.
    struct CProperty {
        XMP::TPredefinedSchema schema;
        const char16_t* name;
    };
    // The key in the Info dictionary, also what SetInfoEntry matches its argument against.
    const char* key;
    // Where the value is written, and for PDF/A the one property it is read from.
    CProperty current;
    // Decides the shape of the property: plain text, a language alternative, a sequence or a date.
    // Reading, writing and comparing all branch on it.
    CXMPHelper::TType form;
    // Filled from the front and tried in this order: FindProperty stops at the first null name.
    CProperty older[2];
};

namespace {

using XMP::eSchemaDublinCore;
using XMP::eSchemaPDF;
using XMP::eSchemaXMPBasic;

}  // namespace

// clang-format off
static const CMetadata::CEntry kTitle{"Title", {eSchemaDublinCore, u"title"}, CXMPHelper::eLangAlt,
                                      {{eSchemaXMPBasic, u"Title"}, {eSchemaPDF, u"Title"}}};
// The Info key Author pairs with dc:creator. The Info key Creator is a different entry, further
// down, and means the program that made the document.
static const CMetadata::CEntry kAuthor{"Author", {eSchemaDublinCore, u"creator"}, CXMPHelper::eSeq,
                                       {{eSchemaXMPBasic, u"Author"}, {eSchemaPDF, u"Author"}}};
// Subject pairs with dc:description. The property dc:subject holds the separate keywords instead,
// which SetKeywords writes.
static const CMetadata::CEntry kSubject{"Subject", {eSchemaDublinCore, u"description"}, CXMPHelper::eLangAlt,
                                        {{eSchemaXMPBasic, u"Description"}, {eSchemaPDF, u"Subject"}}};
// This entry covers the keywords as one text. Their split form in dc:subject is not part of the
// table and is maintained by SetKeywords and Harmonize.
static const CMetadata::CEntry kKeywords{"Keywords", {eSchemaPDF, u"Keywords"}, CXMPHelper::eText, {}};
static const CMetadata::CEntry kCreator{"Creator", {eSchemaXMPBasic, u"CreatorTool"}, CXMPHelper::eText,
                                        {{eSchemaPDF, u"Creator"}}};
// No older property is known for this entry, so without pdf:Producer the Info dictionary is the
// next source.
static const CMetadata::CEntry kProducer{"Producer", {eSchemaPDF, u"Producer"}, CXMPHelper::eText, {}};
static const CMetadata::CEntry kCreationDate{"CreationDate", {eSchemaXMPBasic, u"CreateDate"}, CXMPHelper::eDate,
                                             {{eSchemaPDF, u"CreationDate"}}};
static const CMetadata::CEntry kModDate{"ModDate", {eSchemaXMPBasic, u"ModifyDate"}, CXMPHelper::eDate,
                                        {{eSchemaPDF, u"ModDate"}}};
// clang-format on

// --------------------------------------------------------------- metadata

CMetadata::CMetadata(CDocument* document, PDF::CObject* info, XMP::CPacket* packet)
    : m_pDocument(document), m_pInfo(info), m_pPacket(packet) {}

// The bytes are kept beside the parsed packet, so metadata that nobody changes can be handed back
// as it was read.
CMetadata::CMetadata(CDocument* document, PDF::CObject* info, ZAZ::IBasicStream<unsigned char>* xmp)
    : m_pDocument(document), m_pInfo(info), m_pXmpStream(xmp) {
    Parse();
}

CMetadata::CMetadata(CDocument* document, PDF::CObject* info, PDF::CObject* metadataObject)
    : m_pDocument(document), m_pInfo(info), m_pMetadataObject(metadataObject) {
    // Without a metadata object there is no stream, and Parse then returns at once.
    if (m_pMetadataObject != nullptr) m_pXmpStream = m_pMetadataObject->GetDecodedStream();
    Parse();
}

CMetadata::~CMetadata() = default;

// Null without a document. No packet can be parsed or created then, and the setters are left with
// an Info dictionary passed in from outside.
CXMPEnvironment* CMetadata::Environment() const {
    return m_pDocument != nullptr ? m_pDocument->GetXMPEnvironment() : nullptr;
}

CFile* CMetadata::File() const {
    return m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
}

// Without a document the default compliance applies; callers compare its code with ePDFUnknown
// before they rely on its version.
CCompliance CMetadata::Compliance() const {
    return m_pDocument != nullptr ? m_pDocument->GetCompliance() : CCompliance();
}

// Null as long as there is no packet, so most methods ask for this root rather than for the
// packet.
CMeta* CMetadata::Root() const {
    return m_pPacket != nullptr ? m_pPacket->GetMetadata() : nullptr;
}

// Has to run for each change to the packet. The bytes dropped here would otherwise still be
// returned by GetXmpStream, and StoreXmp would keep the old object.
void CMetadata::SetDirty() {
    m_pXmpStream = nullptr;
    m_bChanged = true;
}

// An unreadable or invalid packet leaves the bytes as read, so that they are
// kept until something changes the metadata.
void CMetadata::Parse() {
    if (m_pXmpStream == nullptr) return;
    // An invalid stream has no bytes worth keeping: the loss is recorded and the metadata starts
    // out as changed.
    if (!m_pXmpStream->IsValid()) {
        ZAZ::IErrorContext::ReportError(File(), new ZAZ::CError(kInvalidXmp));
        m_bInformationLoss = true;
        SetDirty();
        return;
    }
    // An empty stream counts as no metadata at all, without an error and without information loss.
    if (m_pXmpStream->GetLength() == 0) {
        SetDirty();
        return;
    }
    CXMPEnvironment* environment = Environment();
    if (environment == nullptr) return;
    // The stream may have been read before, so it goes back to its start for the parser.
    m_pXmpStream->Reset();
    XMP::CXmlParser parser;
    ZAZ::CObjectPtr<XMP::CPacket> packet =
        parser.ParseXml(m_pXmpStream.Get(), ZAZ::CByteEncoding(), 1, false, nullptr,
                        environment->GetUriPool(), environment->GetContext());
    // Recorded even when a usable packet comes out, since the parser may have had to leave
    // something behind.
    m_bInformationLoss = parser.HasFailed();
    if (packet != nullptr && packet->IsValid()) m_pPacket = packet;
}

// With create, a missing Info dictionary becomes a new file object and is filled from the packet.
// Without a file there is none to create, and the answer stays null.
CObjectPtr CMetadata::GetInfo(bool create) {
    if (m_pInfo != nullptr || !create) return m_pInfo;
    CFile* file = File();
    if (file == nullptr) return m_pInfo;
    CObjectPtr info = file->CreateObject(0, 0, kNoObjectStream);
    if (info == nullptr) return m_pInfo;
    info->SetValueObject(new CDictionaryObject());
    // Set before Harmonize, which returns at once as long as there is no Info dictionary and would
    // leave the new one empty.
    m_pInfo = info;
    Harmonize();
    return m_pInfo;
}

// With create, a missing packet is made and filled from the Info dictionary. The packet stays
// owned by this object, so the pointer is good until the packet is replaced or dropped.
XMP::CPacket* CMetadata::GetXmp(bool create) {
    if (m_pPacket != nullptr || !create) return m_pPacket.Get();
    CXMPEnvironment* environment = Environment();
    if (environment == nullptr) return nullptr;
    m_pPacket = environment->CreatePacket();
    Harmonize();
    return m_pPacket.Get();
}

// Takes the packet as it is. Null removes the current one, and Harmonize then has nothing to do,
// so the Info dictionary keeps its values.
bool CMetadata::SetXmp(XMP::CPacket* packet) {
    m_pPacket = packet;
    SetDirty();
    return Harmonize();
}

bool CMetadata::SetXmp(ZAZ::IBasicStream<unsigned char>* stream) {
    CXMPEnvironment* environment = Environment();
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid() || stream->GetLength() == 0 ||
        environment == nullptr)
        return false;
    stream->Reset();
    XMP::CXmlParser parser;
    const ZAZ::CObjectPtr<XMP::CPacket> packet =
        parser.ParseXml(stream, ZAZ::CByteEncoding(), 1, false, nullptr, environment->GetUriPool(),
                        environment->GetContext());
    // Checked before any member changes, so a stream that cannot be read leaves the previous
    // packet and its bytes in place.
    if (packet == nullptr || !packet->IsValid()) return false;
    // Describes the new packet alone; a loss recorded for the one it replaces no longer matters.
    m_bInformationLoss = parser.HasFailed();
    m_pPacket = packet;
    SetDirty();
    Harmonize();
    return true;
}

// Looks for the bytes in three places: those at hand, those of the metadata object if nothing has
// changed, and last the packet written out anew. The argument create matters only in the last
// case, where it lets a missing packet be made.
ZAZ::IBasicStream<unsigned char>* CMetadata::GetXmpStream(bool create) {
    if (m_pXmpStream != nullptr) return m_pXmpStream.Get();
    // Unchanged metadata is returned as stored in the file, not rewritten from the parsed packet,
    // so its bytes stay the same.
    if (m_pMetadataObject != nullptr && !m_bChanged) {
        m_pXmpStream = m_pMetadataObject->GetDecodedStream();
        return m_pXmpStream.Get();
    }
    XMP::CPacket* packet = GetXmp(create);
    if (packet == nullptr) return m_pXmpStream.Get();
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(new ZAZ::CMemoryStream(0, kXmpBlockSize));
    // If writing fails, the half-written stream is let go and the answer is null.
    if (packet->Serialize(stream.Get())) m_pXmpStream = stream;
    // These bytes are not in the metadata object yet, and the flag makes StoreXmp write them
    // there.
    m_bChanged = true;
    return m_pXmpStream.Get();
}

// Writes the bytes into the metadata object and returns it, or null when there are no bytes or no
// object can be made. Unchanged metadata keeps the object it has, untouched.
CObjectPtr CMetadata::StoreXmp(bool create) {
    ZAZ::IBasicStream<unsigned char>* bytes = GetXmpStream(create);
    if (bytes == nullptr) return CObjectPtr();
    if (m_pMetadataObject == nullptr) {
        CFile* file = File();
        if (file != nullptr) m_pMetadataObject = file->CreateObject(0, 0, kNoObjectStream);
        if (m_pMetadataObject == nullptr) return CObjectPtr();
        // A new object is empty, so the bytes must be written even if nobody has edited them.
        m_bChanged = true;
    } else if (!m_bChanged) {
        return m_pMetadataObject;
    }
    // Readers of metadata expect it unfiltered.
    m_pMetadataObject->Encode(bytes, nullptr, CObjectPtr());
    m_pMetadataObject->AddEntry("Type", new CNameObject("Metadata"));
    m_pMetadataObject->AddEntry("Subtype", new CNameObject("XML"));
    m_pMetadataObject->Store(true);
    // Released after Encode has read it, because the pointer used above belongs to this member.
    // The next reader gets the bytes from the stored object, which the cleared flag below allows.
    m_pXmpStream = nullptr;
    m_bChanged = false;
    return m_pMetadataObject;
}

// ---------------------------------------------------------------- getters

CNode* CMetadata::FindProperty(const CEntry& entry) const {
    // Returns the current property if there is one, else the first older one present. For PDF/A
    // the older ones do not count, so a title held only in xmp:Title is not found there.
    CMeta* root = Root();
    if (root == nullptr) return nullptr;
    if (CNode* node =
            root->GetProperty(root->GetPredefinedSchema(entry.current.schema), Units(entry.current.name)))
        return node;
    if (Compliance().IsPDFA()) return nullptr;
    for (const CEntry::CProperty& older : entry.older) {
        if (older.name == nullptr) break;
        if (CNode* node = root->GetProperty(root->GetPredefinedSchema(older.schema), Units(older.name)))
            return node;
    }
    return nullptr;
}

// PDF/A-2 and later take their entries from the XMP alone.
CObjectPtr CMetadata::InfoFallback(const char* key) const {
    if (m_pInfo == nullptr) return CObjectPtr();
    const CCompliance compliance = Compliance();
    // PDF/A-1 still falls back to Info, as do documents that are not PDF/A; from part 2 on a value
    // missing in the XMP is simply missing.
    if (compliance.IsPDFA() && compliance.GetPart() >= 2) return CObjectPtr();
    return m_pInfo->GetEntry(key);
}

namespace {

// The text a getter answers for the XMP property of an entry; none when the
// property does not hold it in a usable form.
// The text of a language alternative: its x-default item, else its first:
// a title given in one language only still names the document, as readers
// take it.
const unsigned short* AltText(XMP::CAlt& alt) {
    if (const unsigned short* text = alt.GetTextForLang(Units(kDefaultLanguage))) return text;
    // An empty alternative gives null, which sends GetText on to the Info entry.
    return alt.size() > 0 && alt[0] != nullptr ? alt[0]->GetTextContent() : nullptr;
}

// Plain text is accepted for every form, so a title stored without its language alternative can
// still be read. Beyond that the container must match the form; a sequence in a title gives
// nothing.
const unsigned short* EntryText(CNode* node, CXMPHelper::TType form) {
    if (auto* literal = dynamic_cast<XMP::CLiteral*>(node)) return literal->GetTextContent();
    if (form == CXMPHelper::eLangAlt) {
        if (auto* alt = dynamic_cast<XMP::CAlt*>(node)) return AltText(*alt);
    } else if (form == CXMPHelper::eSeq) {
        if (auto* array = dynamic_cast<XMP::CArray*>(node)) {
            // The first author answers for the whole sequence.
            auto* first = dynamic_cast<XMP::CLiteral*>((*array)[0]);
            return first != nullptr ? first->GetTextContent() : nullptr;
        }
    }
    return nullptr;
}

}  // namespace

// A property without text of the form asked (a language alternative
// without items) leaves the Info entry to answer.
std::size_t CMetadata::GetText(const CEntry& entry, unsigned short* buffer, std::size_t size) const {
    if (CNode* node = FindProperty(entry))
        if (const unsigned short* text = EntryText(node, entry.form)) return CopyOut(text, buffer, size);
    // Reached only when the XMP gives no text. A buffer too small for the XMP text answers 0 above
    // and does not lead here.
    const TText text = InfoText(InfoFallback(entry.key));
    return text.empty() ? 0 : CopyOut(text, buffer, size);
}

// Stricter than GetText: once the XMP has the property, its content decides. A property that holds
// no valid date answers false, even where the Info dictionary has a good one.
bool CMetadata::GetDate(const CEntry& entry, CDate& date) const {
    if (CNode* node = FindProperty(entry)) {
        auto* literal = dynamic_cast<XMP::CLiteral*>(node);
        return literal != nullptr && literal->GetDateContent(&date);
    }
    const TText text = InfoText(InfoFallback(entry.key));
    return !text.empty() && date.Set<unsigned short>(text, ZAZ::CDate::ePDF);
}

std::size_t CMetadata::GetTitle(unsigned short* buffer, std::size_t size) const {
    return GetText(kTitle, buffer, size);
}

std::size_t CMetadata::GetAuthor(unsigned short* buffer, std::size_t size) const {
    return GetText(kAuthor, buffer, size);
}

std::size_t CMetadata::GetSubject(unsigned short* buffer, std::size_t size) const {
    return GetText(kSubject, buffer, size);
}

// Reads the keywords as one text from pdf:Keywords; the separate items in dc:subject are not
// consulted.
std::size_t CMetadata::GetKeywords(unsigned short* buffer, std::size_t size) const {
    return GetText(kKeywords, buffer, size);
}

std::size_t CMetadata::GetCreator(unsigned short* buffer, std::size_t size) const {
    return GetText(kCreator, buffer, size);
}

std::size_t CMetadata::GetProducer(unsigned short* buffer, std::size_t size) const {
    return GetText(kProducer, buffer, size);
}

bool CMetadata::GetCreationDate(CDate& date) const {
    return GetDate(kCreationDate, date);
}

bool CMetadata::GetModDate(CDate& date) const {
    return GetDate(kModDate, date);
}

// The XMP answers only with exactly True or False. Other text counts as no answer, and the Info
// entry, which is a name and not a string, is tried next. If both fail, value stays as the caller
// left it.
bool CMetadata::GetTrapped(bool& value) const {
    if (CMeta* root = Root()) {
        auto* literal = dynamic_cast<XMP::CLiteral*>(
            root->GetProperty(root->GetPredefinedSchema(eSchemaPDF), Units(u"Trapped")));
        const unsigned short* text = literal != nullptr ? literal->GetTextContent() : nullptr;
        if (text != nullptr &&
            (zaz_wcscmp(text, Units(u"True")) == 0 || zaz_wcscmp(text, Units(u"False")) == 0)) {
            // Only True and False get this far, so the first letter tells them apart.
            value = text[0] == u'T';
            return true;
        }
    }
    const CObjectPtr trapped = InfoFallback("Trapped");
    if (trapped == nullptr || !(trapped->NameIs("True") || trapped->NameIs("False"))) return false;
    value = trapped->NameIs("True");
    return true;
}

// Looks in the Info dictionary alone, whatever the XMP or the compliance says. This is how keys
// outside the entry table are read.
std::size_t CMetadata::GetInfoEntry(const unsigned short* key, unsigned short* buffer,
                                    std::size_t size) const {
    if (m_pInfo == nullptr || key == nullptr) return 0;
    const TText text = InfoText(m_pInfo->GetEntry(Utf8(key).c_str()));
    return text.empty() ? 0 : CopyOut(text, buffer, size);
}

bool CMetadata::GetAccessible() const {
    CMeta* root = Root();
    if (root == nullptr) return false;
    const CNode* part = root->GetProperty(root->GetPredefinedSchema(XMP::eSchemaPDFUAid), Units(u"part"));
    const unsigned short* text = part != nullptr ? part->GetTextContent() : nullptr;
    int number = 0;
    // The text must begin with a number equal to 1, so "1" is accessible, while "2", an empty text
    // and plain words are not.
    return text != nullptr && zaz_swscanf(text, Units(u"%d"), &number) == 1 && number == 1;
}

// ---------------------------------------------------------------- setters

// Text and dates go into the XMP when asked, and otherwise unless the
// document is plain PDF 1.x.
CMeta* CMetadata::XmpForEntries(int option) {
    const CCompliance compliance = Compliance();
    // An existing packet is updated in any case; this only decides whether a missing one is made.
    // For PDF 1.7 without eCreateXmp it is not, for PDF 2.0, PDF/A or an unknown version it is.
    const bool plainPdf1 =
        compliance.GetCode() != ePDFUnknown && !compliance.IsPDFA() && Major(compliance) <= 1;
    XMP::CPacket* packet = GetXmp((option & eCreateXmp) != 0 || !plainPdf1);
    return packet != nullptr ? packet->GetMetadata() : nullptr;
}

// Called after writing and also after removing the current property. Without it, a title just
// removed would come back from xmp:Title through FindProperty.
void CMetadata::RemoveOlder(CMeta& root, const CEntry& entry) {
    for (const CEntry::CProperty& older : entry.older)
        if (older.name != nullptr)
            root.RemoveProperty(root.GetPredefinedSchema(older.schema), Units(older.name));
}

// keepInPdf2: the entry is written for a PDF 2.x document when the option
// creates the Info dictionary.
void CMetadata::SetInfoValue(const char* key, const CObjectPtr& value, int option, bool keepInPdf2) {
    // Removing a value must not bring an Info dictionary into being, so it works on an existing
    // one only.
    if (value == nullptr) {
        if (const CObjectPtr info = GetInfo(false)) info->DeleteEntry(key);
        return;
    }
    const bool createInfo = (option & eCreateInfo) != 0;
    // The dictionary is made when the option asks for it, or when there is no packet and the value
    // would otherwise have nowhere to go.
    const CObjectPtr info = GetInfo(createInfo || Root() == nullptr);
    if (info == nullptr) return;
    // In PDF 2.0 a title set without eCreateInfo lives in the XMP alone, and an old Info title is
    // removed so that the two cannot disagree. With eCreateInfo it is written to both. PDF 1.7
    // takes the else branch.
    if (Major(Compliance()) >= 2 && !(createInfo && keepInPdf2))
        info->DeleteEntry(key);
    else
        info->AddEntry(key, value);
}

// Writes the packet first and the Info entry second. If the second step has to create the
// dictionary, it is filled from a packet that already holds the new value. Null text removes the
// entry from both.
void CMetadata::SetText(const CEntry& entry, const unsigned short* text, int option) {
    SetDirty();
    // Both stores get the text as the XMP can carry it, so they stay equal.
    const TText writable = XMP::ToXmlText(text);
    // No root here means the text goes to the Info dictionary alone.
    if (CMeta* root = XmpForEntries(option)) {
        XML::CUri* ns = root->GetPredefinedSchema(entry.current.schema);
        const unsigned short* name = Units(entry.current.name);
        if (text == nullptr) {
            root->RemoveProperty(ns, name);
        } else {
            if (entry.form == CXMPHelper::eLangAlt)
                root->SetPropertyAltLang(ns, name, writable);
            else if (entry.form == CXMPHelper::eSeq)
                root->SetPropertySeq(ns, name, writable);
            else
                root->SetPropertyLiteral(ns, name, writable);
            // Only after the property is set, since a removed one needs no prefix.
            SetPrefixIfMissing(*root, ns, PrefixOf(entry.current.schema));
        }
        RemoveOlder(*root, entry);
    }
    // The author is the one text entry left out of a PDF 2.x Info dictionary even with
    // eCreateInfo. It is recognised by address, so the table object itself has to be passed, not a
    // copy of it.
    SetInfoValue(entry.key, text != nullptr ? NewTextString(writable) : CObjectPtr(), option,
                 &entry != &kAuthor);
}

void CMetadata::SetDate(const CEntry& entry, const CDate* date, int option) {
    SetDirty();
    if (CMeta* root = XmpForEntries(option)) {
        XML::CUri* ns = root->GetPredefinedSchema(entry.current.schema);
        if (date == nullptr) {
            root->RemoveProperty(ns, Units(entry.current.name));
        } else {
            const ZAZ::CObjectPtr<XMP::CLiteral> literal(root->CreateLiteral(date));
            root->SetProperty(ns, Units(entry.current.name), literal);
            // Both date entries have their current property in the XMP Basic schema, so this
            // prefix can be fixed; a date in another schema would need PrefixOf.
            SetPrefixIfMissing(*root, ns, u"xmp");
        }
        RemoveOlder(*root, entry);
    }
    // Dates stay in the Info dictionary of PDF 2.x documents.
    if (date == nullptr) {
        SetInfoValue(entry.key, CObjectPtr(), option, true);
        return;
    }
    // An existing Info dictionary gets the date whatever the options say. A missing one is made if
    // the option asks for it or if no packet holds the date.
    const CObjectPtr info = GetInfo((option & eCreateInfo) != 0 || Root() == nullptr);
    if (info != nullptr) info->AddEntry(entry.key, static_cast<CObjectPtr>(*date));
}

void CMetadata::SetTitle(const unsigned short* text, int option) {
    SetText(kTitle, text, option);
}

void CMetadata::SetAuthor(const unsigned short* text, int option) {
    SetText(kAuthor, text, option);
}

void CMetadata::SetSubject(const unsigned short* text, int option) {
    SetText(kSubject, text, option);
}

void CMetadata::SetCreator(const unsigned short* text, int option) {
    SetText(kCreator, text, option);
}

void CMetadata::SetProducer(const unsigned short* text, int option) {
    SetText(kProducer, text, option);
}

// Keeps the keywords twice in the packet: as one text, like any other entry, and split into items
// in dc:subject. Both are replaced or removed together.
void CMetadata::SetKeywords(const unsigned short* text, int option) {
    SetText(kKeywords, text, option);
    // SetText made the packet when the option or the document asks for one.
    CMeta* root = Root();
    if (root == nullptr) return;
    XML::CUri* dc = root->GetPredefinedSchema(eSchemaDublinCore);
    if (text == nullptr) {
        root->RemoveProperty(dc, Units(u"subject"));
        return;
    }
    // A new bag takes the place of the old one, so no keyword from an earlier call remains.
    const ZAZ::CObjectPtr<XMP::CBag> subject(root->CreateBag());
    CXMPHelper::ParseKeywords(text, *subject);
    root->SetProperty(dc, Units(u"subject"), subject);
    SetPrefixIfMissing(*root, root->GetPredefinedSchema(eSchemaPDF), u"pdf");
    SetPrefixIfMissing(*root, dc, u"dc");
}

void CMetadata::SetCreationDate(const CDate* date, int option) {
    SetDate(kCreationDate, date, option);
}

void CMetadata::SetModDate(const CDate* date, int option) {
    SetDate(kModDate, date, option);
}

// PDF/A keeps Trapped in the Info dictionary only.
void CMetadata::SetTrapped(const bool* value, int option) {
    SetDirty();
    const CCompliance compliance = Compliance();
    // Without a document, with an unknown version or from PDF 2.0 on, the flag belongs in the XMP
    // and a packet is made for it. For PDF 1.7 an existing packet is still updated.
    const bool xmpRule =
        m_pDocument == nullptr || compliance.GetCode() == ePDFUnknown || Major(compliance) >= 2;
    if (CMeta* root = GetXmp((option & eCreateXmp) != 0 || xmpRule) != nullptr ? Root() : nullptr) {
        XML::CUri* pdf = root->GetPredefinedSchema(eSchemaPDF);
        // For PDF/A even a given value clears the XMP property, which may date from before a
        // conversion.
        if (value != nullptr && !compliance.IsPDFA()) {
            const ZAZ::CObjectPtr<XMP::CLiteral> literal(root->CreateLiteral(*value));
            root->SetProperty(pdf, Units(u"Trapped"), literal);
        } else {
            root->RemoveProperty(pdf, Units(u"Trapped"));
        }
        if (value != nullptr) SetPrefixIfMissing(*root, pdf, u"pdf");
    }
    // Null means not known: the flag has gone from the packet above and now goes from an existing
    // Info dictionary.
    if (value == nullptr) {
        if (const CObjectPtr info = GetInfo(false)) info->DeleteEntry("Trapped");
        return;
    }
    const bool createInfo = (option & eCreateInfo) != 0;
    // PDF/A asks for the dictionary even without eCreateInfo, since its packet does not carry the
    // flag.
    const CObjectPtr info = GetInfo(createInfo || compliance.IsPDFA() || Root() == nullptr);
    if (info == nullptr) return;
    // From PDF 2.0 on the entry is written to Info only on request and removed otherwise. In PDF
    // 1.7 it is written whenever there is a dictionary.
    if (!createInfo && Major(compliance) >= 2)
        info->DeleteEntry("Trapped");
    else
        info->AddEntry("Trapped", new CNameObject(*value ? "True" : "False"));
}

void CMetadata::SetAccessible(bool accessible, int option) {
    SetDirty();
    // The mark for PDF/UA exists in the XMP alone. Without a packet, and without the option that
    // makes one, the call has no effect on it.
    CMeta* root = GetXmp((option & eCreateXmp) != 0) != nullptr ? Root() : nullptr;
    if (root == nullptr) return;
    XML::CUri* ns = root->GetPredefinedSchema(XMP::eSchemaPDFUAid);
    if (!accessible) {
        root->RemoveProperty(ns, Units(u"part"));
        return;
    }
    // The number GetAccessible looks for.
    const ZAZ::CObjectPtr<XMP::CLiteral> part(root->CreateLiteral(1));
    root->SetProperty(ns, Units(u"part"), part);
    SetPrefixIfMissing(*root, ns, u"pdfuaid");
}

// Sends keys of the entry table to their setters, so that the XMP follows a change made by Info
// key. Other keys go into the Info dictionary only. False means a null key or a value that does
// not fit the key.
bool CMetadata::SetInfoEntry(const unsigned short* key, const unsigned short* value) {
    SetDirty();
    if (key == nullptr) return false;
    const std::string name = Utf8(key);
    for (const CEntry* entry : {&kTitle, &kAuthor, &kSubject, &kCreator, &kProducer, &kKeywords}) {
        if (name != entry->key) continue;
        // Keywords need their own setter because SetText alone would leave dc:subject with the old
        // items.
        if (entry == &kKeywords)
            SetKeywords(value, eCreateInfo);
        else
            SetText(*entry, value, eCreateInfo);
        return true;
    }
    for (const CEntry* entry : {&kCreationDate, &kModDate}) {
        if (name != entry->key) continue;
        if (value == nullptr) {
            SetDate(*entry, nullptr, eSetDefault);
            return true;
        }
        CDate date;
        // Text that is not a PDF date is refused before anything is written, so the old date
        // stays.
        if (!date.Set<unsigned short>(value, ZAZ::CDate::ePDF)) return false;
        SetDate(*entry, &date, eCreateInfo);
        return true;
    }
    if (name == "Trapped") {
        // Unknown is the same as no entry, so both forms remove the flag.
        if (value == nullptr || zaz_wcscmp(value, Units(u"Unknown")) == 0) {
            SetTrapped(nullptr, eSetDefault);
            return true;
        }
        const bool trapped = zaz_wcscmp(value, Units(u"True")) == 0;
        // Anything but True, False and Unknown is refused, and the comparison heeds case: "true"
        // answers false.
        if (!trapped && zaz_wcscmp(value, Units(u"False")) != 0) return false;
        SetTrapped(&trapped, eCreateInfo);
        return true;
    }
    // Creates the dictionary if need be; such a key has no XMP property in the table to go to.
    if (const CObjectPtr info = GetInfo(true)) info->AddEntry(name.c_str(), NewTextString(value));
    return true;
}

// ------------------------------------------------------------ harmonising

bool CMetadata::Harmonize() {
    CMeta* root = Root();
    // Merging needs both stores. With one missing nothing changes, and that counts as success.
    if (m_pInfo == nullptr || root == nullptr) return true;
    SetDirty();
    // Each entry is settled on its own, so the order of the list does not matter. Trapped, a name
    // and not a text, follows separately.
    for (const CEntry* entry :
         {&kTitle, &kAuthor, &kSubject, &kCreator, &kCreationDate, &kKeywords, &kModDate, &kProducer}) {
        Harmonize(entry->key, root->GetPredefinedSchema(entry->current.schema), Units(entry->current.name),
                  entry->form);
    }
    bool trapped = false;
    // Reading and setting the same value moves it to where the compliance wants it, for PDF/A out
    // of the XMP and into Info. Both stores exist here, so SetTrapped creates neither and cannot
    // lead back into this method.
    if (GetTrapped(trapped)) SetTrapped(&trapped, eSetDefault);
    XML::CUri* pdf = root->GetPredefinedSchema(eSchemaPDF);
    XML::CUri* dc = root->GetPredefinedSchema(eSchemaDublinCore);
    const CNode* keywords = root->GetProperty(pdf, Units(u"Keywords"));
    const unsigned short* text = keywords != nullptr ? keywords->GetTextContent() : nullptr;
    // The bag is filled from the text only if the packet has none. Existing dc:subject items stay,
    // even where they differ from pdf:Keywords.
    if (text != nullptr && text[0] != 0 && root->GetProperty(dc, Units(u"subject")) == nullptr) {
        const ZAZ::CObjectPtr<XMP::CBag> subject(root->CreateBag());
        CXMPHelper::ParseKeywords(text, *subject);
        root->SetProperty(dc, Units(u"subject"), subject);
    }
    SetPrefixIfMissing(*root, root->GetPredefinedSchema(eSchemaXMPBasic), u"xmp");
    SetPrefixIfMissing(*root, pdf, u"pdf");
    SetPrefixIfMissing(*root, dc, u"dc");
    return true;
}

// The XMP value an Info value is copied as; none when it gives none.
ZAZ::CObjectPtr<CNode> CMetadata::InfoValueAsXmp(CMeta& root, const CObjectPtr& value,
                                                 CXMPHelper::TType form) {
    const TText text = InfoText(value);
    // Empty strings and values that are not strings add no property.
    if (text.empty()) return nullptr;
    switch (form) {
        case CXMPHelper::eText:
            return ZAZ::CObjectPtr<CNode>(root.CreateLiteral(text, nullptr));
        case CXMPHelper::eLangAlt: {
            const ZAZ::CObjectPtr<XMP::CAlt> alt(root.CreateAlt());
            // Info text carries no language, so it becomes the default item.
            alt->Add(root.CreateLiteral(text, Units(kDefaultLanguage)));
            return ZAZ::CObjectPtr<CNode>(alt.Get());
        }
        case CXMPHelper::eSeq: {
            const ZAZ::CObjectPtr<XMP::CSeq> seq(root.CreateSeq());
            // The Info author is taken as one item, without splitting: "A, B" stays a single entry
            // of the sequence.
            seq->Add(root.CreateLiteral(text, nullptr));
            return ZAZ::CObjectPtr<CNode>(seq.Get());
        }
        case CXMPHelper::eDate: {
            CDate date;
            date = value;
            // An Info date that cannot be read gives no property, and the caller then drops the
            // entry.
            if (!date.IsValid()) return nullptr;
            return ZAZ::CObjectPtr<CNode>(root.CreateLiteral(&date));
        }
    }
    return nullptr;
}

// The reverse of InfoValueAsXmp: the text an XMP property contributes to Info. For a language
// alternative it may also change the packet, see below.
TText CMetadata::InfoTextOf(CNode* property, CXMPHelper::TType form) {
    switch (form) {
        case CXMPHelper::eText:
            return TText(property->GetTextContent());
        case CXMPHelper::eSeq: {
            auto* array = dynamic_cast<XMP::CArray*>(property);
            return array != nullptr && (*array)[0] != nullptr ? TText((*array)[0]->GetTextContent())
                                                              : TText();
        }
        case CXMPHelper::eLangAlt: {
            auto* alt = dynamic_cast<XMP::CAlt*>(property);
            if (alt == nullptr) return TText();
            // Info takes the x-default text, so an alternative without that item gets one first. A
            // single French item ends up as two: an x-default copy, then the French one.
            if (alt->size() > 0 && alt->GetValueForLang(Units(kDefaultLanguage)) == nullptr) {
                // The first item becomes the default one, or a copy of it is
                // put before it when it has a language of its own.
                CNode* first = (*alt)[0];
                CMeta* root = alt->GetMetaObject();
                const ZAZ::CObjectPtr<XMP::CLiteral> fallback(root->CreateLiteral(
                    first != nullptr ? first->GetTextContent() : nullptr, Units(kDefaultLanguage)));
                auto* literal = dynamic_cast<XMP::CLiteral*>(first);
                // An item without a language is replaced by the same text marked x-default, so the
                // alternative does not grow.
                if (literal != nullptr && zaz_wcslen(literal->GetLanguage()) == 0) {
                    alt->SetAt(0, fallback);
                } else {
                    // The list holds references to the items, so they outlive Clear and can be
                    // added again behind the new default in their old order.
                    std::vector<ZAZ::CObjectPtr<CNode>> items;
                    for (int i = 0; i < alt->size(); ++i) items.emplace_back((*alt)[i]);
                    alt->Clear();
                    alt->Add(fallback);
                    for (const auto& item : items) alt->Add(item.Get());
                }
            }
            return TText(alt->GetTextForLang(Units(kDefaultLanguage)));
        }
        case CXMPHelper::eDate: {
            ZAZ::CDate date;
            unsigned short text[kPdfDateUnits] = {};
            // On failure the buffer keeps its zeros and the result is the empty text, which writes
            // no Info entry.
            if (property->GetDateContent(&date))
                date.ToString<unsigned short>(text, kPdfDateUnits, ZAZ::CDate::ePDF);
            return TText(text);
        }
    }
    return TText();
}

// Settles one entry. The XMP value wins where there is one; otherwise the Info value is copied
// into the packet. Then the Info entry is written afresh from the XMP, if this kind of document
// keeps it.
bool CMetadata::Harmonize(const char* infoKey, XML::CUri* ns, const unsigned short* property,
                          CXMPHelper::TType form) {
    CMeta* root = Root();
    if (m_pInfo == nullptr || root == nullptr) return true;
    // Holds a reference, because the entry is deleted from the dictionary below while its value
    // may still be copied into the XMP.
    const CObjectPtr value = m_pInfo->GetEntry(infoKey);
    ZAZ::CObjectPtr<CNode> xmp(root->GetProperty(ns, property));
    if (value == nullptr && xmp == nullptr) return true;
    // Written again from the XMP below, where it has a value.
    if (value != nullptr) m_pInfo->DeleteEntry(infoKey);
    if (xmp == nullptr) {
        const CCompliance compliance = Compliance();
        // Levels U and A take no Info value without its XMP counterpart.
        if (compliance.IsPDFA() && compliance.GetLevel() >= CCompliance::eLevelU) return true;
        xmp = InfoValueAsXmp(*root, value, form);
        // An Info value that cannot be turned into a property ends here, already deleted, and so
        // is in neither store.
        if (xmp == nullptr || root->SetProperty(ns, property, xmp) == nullptr) return true;
    }
    // In PDF 2.x a title found in Info has by now moved into the packet and is not written back.
    // Dates go on and stay in both.
    if (form != CXMPHelper::eDate && Major(Compliance()) >= 2) return true;
    ZAZ::CDate date;
    // A date that cannot be read is reported and removed from the packet. Its Info entry is
    // already gone, so neither store keeps a date for this key.
    if (form == CXMPHelper::eDate && !xmp->GetDateContent(&date)) {
        m_bInformationLoss = true;
        auto* error = new ZAZ::CError(kRemovedValue);
        error->GetProperties().Add("cause", Units(u"because it is invalid"));
        ZAZ::IErrorContext::ReportError(xmp.Get(), error);
        root->RemoveProperty(ns, property);
        return true;
    }
    const TText text = InfoTextOf(xmp.Get(), form);
    // Empty text writes nothing, so the entry stays deleted.
    if (!text.empty()) m_pInfo->AddEntry(infoKey, NewTextString(text));
    return true;
}

// --------------------------------------------------------------- finishing

namespace {

// The default answer is U: a level that is neither A nor B is written that way.
const unsigned short* LevelText(CCompliance::TPDFAConfLevel level) {
    if (level == CCompliance::eLevelA) return Units(u"A");
    return level == CCompliance::eLevelB ? Units(u"B") : Units(u"U");
}

// The major and minor version as "major.minor".
TText VersionText(const ZAZ::CMajorMinorVersion& version) {
    // Major 1 and minor 7 give "1.7".
    return Narrowed((std::to_string(version.m_nMajor) + "." + std::to_string(version.m_nMinor)).c_str());
}

// These documents must have a packet. For others UpdatePdfProperties and Finalize work on an
// existing packet but do not make one.
bool NeedsPacket(const CCompliance& compliance) {
    return compliance.IsPDFA() || Major(compliance) >= 2;
}

}  // namespace

// Writes what the document is, not what it is about: format, PDF version and the PDF/A claim. It
// follows the compliance set on the document, so it belongs after any change to that.
bool CMetadata::UpdatePdfProperties() {
    const CCompliance compliance = Compliance();
    if (GetXmp(NeedsPacket(compliance)) == nullptr || Root() == nullptr) return true;
    SetDirty();
    CMeta& root = *Root();
    XML::CUri* pdf = root.GetPredefinedSchema(eSchemaPDF);
    XML::CUri* dc = root.GetPredefinedSchema(eSchemaDublinCore);
    XML::CUri* pdfaid = root.GetPredefinedSchema(XMP::eSchemaPDFAid);
    SetPrefixIfMissing(root, pdf, u"pdf");
    SetPrefixIfMissing(root, dc, u"dc");
    root.SetPropertyLiteral(dc, Units(u"format"), Units(u"application/pdf"));
    if (compliance.GetCode() != ePDFUnknown)
        root.SetPropertyLiteral(pdf, Units(u"PDFVersion"), VersionText(compliance.GetVersion()));
    // Amendment and corrigendum are cleared for every document, which is the state CheckAmendment
    // and CheckCorrigendum accept.
    root.RemoveProperty(pdfaid, Units(u"amd"));
    root.RemoveProperty(pdfaid, Units(u"corr"));
    if (compliance.IsPDFA()) {
        root.SetPropertyLiteral(pdfaid, Units(u"part"),
                                Narrowed(std::to_string(compliance.GetPart()).c_str()));
        root.SetPropertyLiteral(pdfaid, Units(u"conformance"), LevelText(compliance.GetLevel()));
        // PDF/A prescribes this prefix, so it is set even over another one, unlike the prefixes
        // above.
        root.SetPrefix(pdfaid, Units(u"pdfaid"));
    } else {
        // A document that is not PDF/A must not go on claiming it, as it would after PDF/A input
        // is saved as plain PDF.
        root.RemoveProperty(pdfaid, Units(u"part"));
        root.RemoveProperty(pdfaid, Units(u"conformance"));
    }
    return true;
}

// Fills in what is still missing before saving: a modification date and a producer. Then it stamps
// the packet and records the history. The order counts, because the date and producer settled
// first are used in the later steps.
bool CMetadata::Finalize() {
    SetDirty();
    CDate date;
    // A date that is already set is kept; the current local time serves only where none can be
    // read.
    if (!GetModDate(date)) {
        date.SetLocalTime(nullptr, ZAZ::CDate::eAllButMillisecond);
        SetModDate(&date, eSetDefault);
    }
    TText producer;
    // The first call asks for the size with terminator, the second fills a buffer of just that
    // size.
    if (const std::size_t size = GetProducer(nullptr, 0); size != 0) {
        std::vector<unsigned short> text(size);
        GetProducer(text.data(), size);
        producer = text.data();
    } else {
        producer = ZAZ::CLibrary::GetInstance()->GetProducer();
        SetProducer(producer, eSetDefault);
    }
    if (GetXmp(NeedsPacket(Compliance())) == nullptr || Root() == nullptr) return true;
    CMeta& root = *Root();
    XML::CUri* xmp = root.GetPredefinedSchema(eSchemaXMPBasic);
    SetPrefixIfMissing(root, xmp, u"xmp");
    // The metadata date is the modification date found or set above, so the two agree.
    const ZAZ::CObjectPtr<XMP::CLiteral> metadataDate(root.CreateLiteral(&date));
    root.SetProperty(xmp, Units(u"MetadataDate"), metadataDate);
    RecordHistory(root, date, producer);
    return true;
}

void CMetadata::RecordHistory(CMeta& root, ZAZ::CDate& date, const unsigned short* producer) {
    const bool pdfa = Compliance().IsPDFA();
    const auto mode = pdfa ? XMP::CMediaManagement::eAlways : XMP::CMediaManagement::eIfPresent;
    // Later events are appended here, so they follow the ordinary ones whatever the order of the
    // calls: P added as a post event, then A and B, gives A, B, P.
    for (int i = 0; i < m_aPostHistory.size(); ++i) m_aHistory.Add(m_aPostHistory[i]);
    if (m_aHistory.size() == 0) {
        // Even without events the media management data gets its update, here without an action or
        // a producer.
        XMP::CMediaManagement::Update(&root, mode, false, nullptr, date, nullptr, nullptr);
        return;
    }
    for (int i = 0; i < m_aHistory.size(); ++i) {
        const CXMPHistoryEvent* event = m_aHistory[i];
        const unsigned short* parameters = event->GetParameters();
        // PDF/A gets a fixed sentence for an event without parameters, other documents get none.
        if (event->GetParameters().empty())
            parameters = pdfa ? Units(u"No additional information provided") : nullptr;
        // The third argument is true while more events follow: for three events it is true, true,
        // false.
        XMP::CMediaManagement::Update(&root, mode, i + 1 < m_aHistory.size(), producer, date,
                                      event->GetAction(), parameters);
    }
}

void CMetadata::AddHistoryEvent(const unsigned short* action, const unsigned short* parameters) {
    SetDirty();
    m_aHistory.Add(new CXMPHistoryEvent(action, parameters));
}

// For steps that are to appear at the end of the history; RecordHistory puts them behind those of
// AddHistoryEvent.
void CMetadata::AddHistoryPostEvent(const unsigned short* action, const unsigned short* parameters) {
    SetDirty();
    m_aPostHistory.Add(new CXMPHistoryEvent(action, parameters));
}

// ----------------------------------------------------------------- repair

namespace {

// A new pool over base holding the extension schemas root declares.
ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> ExtractedSchemas(CMeta& root,
                                                              XMP::CSchemaDescriptionPool* base) {
    // The base set is cached in the environment and shared, so what one packet declares goes into
    // a pool of its own on top of it.
    ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> pool(new XMP::CSchemaDescriptionPool(base, false));
    XMP::CSchemaParser parser;
    parser.ExtractSchemas(root, pool.Get());
    return pool;
}

}  // namespace

// Properties of PDF/UA and of the OCR results need their extension schema in
// a PDF/A packet; the ones missing are written into the root.
void CMetadata::AddPdfUaAndOcrSchemas(CMeta& root, ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool>& pool,
                                      XMP::CSchemaDescriptionPool* base) {
    // Relies on Repair, which has already made sure that there is an environment.
    CXMPEnvironment* environment = Environment();
    const struct {
        XML::CUri* ns;
        const char16_t* property;
        int set;
    } kDeclared[] = {
        {root.GetPredefinedSchema(XMP::eSchemaPDFUAid), u"part", CXMPEnvironment::ePDFUA_1},
        {root.GetNamespacePool()->UriRefFromString(XMP::sz_OcrNamespace), u"Barcode",
         CXMPEnvironment::eOCR_1},
    };
    for (const auto& declared : kDeclared) {
        // A schema is added only if the packet uses the property and nothing describes its
        // namespace yet, so running this again adds no second copy.
        if (root.GetProperty(declared.ns, Units(declared.property)) == nullptr ||
            pool->GetSchemaDescription(declared.ns) != nullptr)
            continue;
        XMP::CSchemaDescriptionPool* schemas = environment->GetXMPSchemas(declared.set);
        if (schemas == nullptr) continue;
        XMP::CSchemaXMPGenerator::GenerateXMP(schemas->GetCurrentSchemaMap(), &root);
        // The root has just gained a schema, so the pool is read from it again; the repair that
        // follows would otherwise not know the new properties.
        pool = ExtractedSchemas(root, base);
    }
}

// A PDF/A packet that does not validate after its repair is dropped.
void CMetadata::ValidatePdfA(XMP::CSchemaDescriptionPool* base) {
    CXMPEnvironment* environment = Environment();
    CMeta* root = Root();
    // Holds a reference of its own, so the schema set stays alive until the method ends.
    const ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> held(base);
    // Clears what earlier findings left in the flag, so it speaks for this validation alone.
    environment->GetContext()->SetValid(true);
    bool valid = false;
    {
        // The findings still pass the environment's context, but reach no
        // handler.
        ZAZ::CErrorSuppressor suppressor(root);
        XMP::CValidator validator;
        const XMP::CValidator::COptions options =
            Compliance().GetPart() == 1 ? XMP::CValidator::s_pdfa1Options : XMP::CValidator::s_pdfa2Options;
        // The validator's answer counts findings it deems harmless as valid,
        // which the context's flag does not.
        valid = validator.ValidateMetadata(*root, base, options, true, false);
    }
    if (!valid) {
        // With the packet gone, the closing Harmonize in Repair does nothing, and the Info
        // dictionary becomes the source for the next packet. Repair has already dropped the old
        // bytes, so they cannot return.
        m_pPacket = nullptr;
        ZAZ::IErrorContext::ReportError(environment->GetContext(), new ZAZ::CError(kInvalidXmp));
        m_bInformationLoss = true;
        return;
    }
    XML::CUri* dc = root->GetPredefinedSchema(eSchemaDublinCore);
    auto* creator = dynamic_cast<XMP::CArray*>(root->GetProperty(dc, Units(u"creator")));
    // Several authors become one item, as "A, B". Harmonize copies only the first item of the
    // sequence into Info, so without this the others would be missing there.
    if (creator == nullptr || creator->size() <= 1) return;
    TText joined;
    for (int i = 0; i < creator->size(); ++i) {
        if (i > 0) joined += Units(u", ");
        if ((*creator)[i] != nullptr) joined += (*creator)[i]->GetTextContent();
    }
    // Cleared only after the texts have been joined, since they are read from these items.
    creator->Clear();
    creator->Add(root->CreateLiteral(joined, nullptr));
}

// Brings the packet into a form that fits the compliance: merge the stores, pick the schema set,
// repair and, for PDF/A, validate. Errors are reported and loss is recorded in a member; the
// return value is that of Harmonize.
bool CMetadata::Repair() {
    // Done first so that values found only in Info are in the packet when it is repaired and
    // validated.
    Harmonize();
    CXMPEnvironment* environment = Environment();
    if (Root() == nullptr || environment == nullptr) return Harmonize();
    SetDirty();
    const CCompliance compliance = Compliance();
    const bool pdfa = compliance.IsPDFA();
    // Strict mode turns deprecated attributes into errors and is switched off again here for other
    // documents, as the environment is shared.
    environment->GetContext()->SetStrict(pdfa);
    const int part = pdfa ? compliance.GetPart() : 0;
    // PDF/A parts 1 to 3 have a set of their own. Part 0, which stands for no PDF/A, and any other
    // part use the general set of 2005.
    const int set = part == 1   ? CXMPEnvironment::ePDFA_1
                    : part == 2 ? CXMPEnvironment::ePDFA_2
                    : part == 3 ? CXMPEnvironment::ePDFA_3
                                : CXMPEnvironment::eXMP_2005_06;
    XMP::CSchemaDescriptionPool* base = environment->GetXMPSchemas(set);
    if (base == nullptr) return Harmonize();
    CMeta& root = *Root();
    ZAZ::CObjectPtr<XMP::CSchemaDescriptionPool> pool = ExtractedSchemas(root, base);
    if (pdfa) AddPdfUaAndOcrSchemas(root, pool, base);
    XMP::CRepair repair;
    const ZAZ::CObjectPtr<CMeta> repaired = repair.RepairMetadata(
        root, pool.Get(), pdfa ? XMP::CRepair::iPdfaOptions : XMP::CRepair::iPdfOptions, false);
    // The repaired tree takes the place of the old one, so the reference root must not be used
    // after this line; ValidatePdfA fetches the root anew.
    m_pPacket->SetMetadata(repaired.Get());
    // A loss recorded while parsing stays recorded, even if the repair itself loses nothing.
    if (!m_bInformationLoss) m_bInformationLoss = repair.HadInformationLoss();
    if (pdfa && repaired != nullptr) ValidatePdfA(base);
    // Carries what the repair and the joining of authors changed over into the Info dictionary.
    return Harmonize();
}

}  // namespace PDF
