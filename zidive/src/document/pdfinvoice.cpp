// Electronic invoices: the tables of the standards, the recognition of an
// invoice XML, and the document operation that attaches one with its XMP.
#include "zidive/document/pdfinvoice.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxmp/xmparray.h"
#include "cvrnxmp/xmpmeta.h"
#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmpschema.h"
#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsestringutils.h"
#include "radeze/bsethread.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdffile.h"

namespace PDF {

namespace {

using TText = ZAZ::CBasicString<unsigned short>;

// The libraries take UTF-16 as unsigned short while literals are char16_t. A null pointer stays
// null, so the result of a lookup that found nothing can pass through.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Families of kinds.
constexpr TInvoice kZugferd1 = 0x7;
// Each kind is one bit, so a TInvoice is a set of kinds and a family is the mask of its members:
// 0xF8 is 0x8, 0x10, 0x20, 0x40 and 0x80 from kKinds.
constexpr TInvoice kZugferd20 = 0xF8;
constexpr TInvoice kFacturX = 0x1F00;
// This mask contains kXRechnung, so a table that treats XRechnung apart must list it before this
// family.
constexpr TInvoice kZugferd21 = 0x7E000;  // with XRechnung
constexpr TInvoice kXRechnung = 0x40000;
// The union of kFacturX and kZugferd21: 0x1F00 | 0x7E000 = 0x7FF00. These kinds share one XMP
// schema and prefix.
constexpr TInvoice kAllButZugferd1And20 = 0x7FF00;
constexpr TInvoice kZugferd1And20 = kZugferd1 | kZugferd20;

// One single kind: its bit, key, level and relationship.
struct TKind {
    TInvoice bit;
    const char* key;
    // Written to the XMP as ConformanceLevel.
    const char16_t* level;
    // The AFRelationship of the attachment when the caller names none.
    const char* relationship;
};

// Every row must hold exactly one bit, because SingleKind compares whole values and
// disambiguateInvoiceType relies on it to tell a single kind from a set.
constexpr TKind kKinds[] = {
    {0x1, "zf1bas", u"BASIC", "Alternative"},        {0x2, "zf1com", u"COMFORT", "Alternative"},
    {0x4, "zf1ext", u"EXTENDED", "Alternative"},     {0x8, "zf20min", u"MINIMUM", "Data"},
    {0x10, "zf20bwl", u"BASIC WL", "Data"},          {0x20, "zf20bas", u"BASIC", "Alternative"},
    {0x40, "zf20en", u"EN 16931", "Alternative"},    {0x80, "zf20ext", u"EXTENDED", "Alternative"},
    {0x100, "fx1min", u"MINIMUM", "Data"},           {0x200, "fx1bwl", u"BASIC WL", "Data"},
    {0x400, "fx1bas", u"BASIC", "Alternative"},      {0x800, "fx1en", u"EN 16931", "Alternative"},
    {0x1000, "fx1ext", u"EXTENDED", "Alternative"},  {0x2000, "zf21min", u"MINIMUM", "Data"},
    {0x4000, "zf21bwl", u"BASIC WL", "Data"},        {0x8000, "zf21bas", u"BASIC", "Alternative"},
    {0x10000, "zf21en", u"EN 16931", "Alternative"}, {0x20000, "zf21ext", u"EXTENDED", "Alternative"},
    {0x40000, "zf21xr", u"XRECHNUNG", "Source"},
};

// Keys of several kinds; the ZUGFeRD 2 keys without minor version stand
// for 2.0 or 2.1.
constexpr struct {
    const char* key;
    // Each mask joins bits of kKinds: 0x2008 is 0x2000 (zf21min) with 0x8 (zf20min), and 0x7E0FF
    // is all ZUGFeRD kinds without Factur-X.
    TInvoice kinds;
} kGroups[] = {
    {"zf", 0x7E0FF},    {"fx", 0x1F00},     {"zf2min", 0x2008},  {"zf2bwl", 0x4010},
    {"zf2bas", 0x8020}, {"zf2en", 0x10040}, {"zf2ext", 0x20080}, {"zf2xr", 0x40000},
};

// Compares for equality instead of testing bits, so zero and a set of several kinds both give
// null.
const TKind* SingleKind(TInvoice kind) {
    for (const TKind& entry : kKinds)
        if (entry.bit == kind) return &entry;
    return nullptr;
}

// A value of the first family that has a bit of kinds.
template <typename T>
struct TByFamily {
    TInvoice family;
    T value;
};

// The first row sharing a bit with kinds wins, so row order matters where masks overlap or kinds
// spans families: 0x108 in kSchemas gives the ZUGFeRD 2.0 row through 0x8. Without a match the
// result is T{}, null for a pointer and 0 for an int.
template <typename T, std::size_t N>
T OfFamily(TInvoice kinds, const TByFamily<T> (&table)[N]) {
    for (const TByFamily<T>& entry : table)
        if ((kinds & entry.family) != 0) return entry.value;
    return T{};
}

// The szZf1p0XmpSchema group of constants below picks these rows by index, so their order must not
// change on its own.
constexpr TByFamily<const char16_t*> kSchemas[] = {
    {kZugferd1, u"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#"},
    {kZugferd20, u"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#"},
    {kAllButZugferd1And20, u"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"},
};

constexpr TByFamily<int> kSchemaSets[] = {
    {kZugferd1, CXMPEnvironment::eZUGFeRD_1p0},
    {kZugferd20, CXMPEnvironment::eZUGFeRD_2p0},
    {kAllButZugferd1And20, CXMPEnvironment::eFacturX_1p0},
};

// The guideline identifiers of the Cross Industry Invoice and the kinds
// each allows, compared in this order.
constexpr char16_t kEN16931[] = u"urn:cen.eu:en16931:2017";
// Identifiers must match as a whole. One identifier can serve several standards, hence masks with
// several bits: the plain EN 16931 one gives 0x10840, which is zf21en (0x10000), fx1en (0x800) and
// zf20en (0x40).
constexpr struct {
    const char16_t* identifier;
    TInvoice kinds;
} kGuidelines[] = {
    {u"urn:factur-x.eu:1p0:minimum", 0x2100},
    {u"urn:zugferd.de:2p0:minimum", 0x8},
    {u"urn:factur-x.eu:1p0:basicwl", 0x4200},
    {u"urn:zugferd.de:2p0:basicwl", 0x10},
    {u"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", 0x8400},
    {u"urn:cen.eu:en16931:2017:compliant:factur-x.eu:1p0:basic", 0x8400},
    {u"urn:cen.eu:en16931:2017:compliant:urn:factur-x.eu:1p0:basic", 0x8400},
    {u"urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic", 0x20},
    {kEN16931, 0x10840},
    {u"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", 0x21000},
    {u"urn:cen.eu:en16931:2017:conformant:factur-x.eu:1p0:extended", 0x21000},
    {u"urn:cen.eu:en16931:2017:conformant:urn:factur-x.eu:1p0:extended", 0x21000},
    {u"urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended", 0x80},
};

// XRechnung identifiers: the EN 16931 identifier, this, then the version.
constexpr std::u16string_view kXRechnungParts[] = {
    u"#compliant#urn:xoev-de:kosit:standard:xrechnung_",
    u"#compliant#urn:xeinkauf.de:kosit:xrechnung_",
};

// What may stand for the invoice kind when the identifier is unknown.
constexpr TInvoice kAnyButZugferd1 = 0x7FFF8;

constexpr TPDFErrorCode kInvoiceFailed = 0x80410812;

// The view does not own the text, so the string behind it must outlive it. Null becomes an empty
// view.
std::u16string_view View(const unsigned short* text) {
    if (text == nullptr) return {};
    return std::u16string_view(reinterpret_cast<const char16_t*>(text));
}

// For the log.
std::string Utf8(const unsigned short* text) {
    constexpr unsigned long kWholeText = static_cast<unsigned long>(-1);
    if (text == nullptr || text[0] == 0) return {};
    // The first call has no buffer and yields the needed size, the second one converts. The size
    // counts the terminating zero, which the resize at the end drops.
    const unsigned long size = UTF16_to_UTF8(text, kWholeText, nullptr, 0);
    std::string out(size, '\0');
    if (size == 0 || UTF16_to_UTF8(text, kWholeText, out.data(), size) == 0) return {};
    out.resize(size - 1);
    return out;
}

// Major and minor version of an XRechnung identifier.
bool ReadXRechnungVersion(const unsigned short* identifier, int& major, int& minor) {
    std::u16string_view text = View(identifier);
    // std::size of the array includes the terminating zero, hence the minus one here and in the
    // removal of the prefix.
    if (text.substr(0, std::size(kEN16931) - 1) != kEN16931) return false;
    text.remove_prefix(std::size(kEN16931) - 1);
    for (const std::u16string_view part : kXRechnungParts) {
        if (text.substr(0, part.size()) != part) continue;
        std::string version;
        // sscanf needs char text. A character outside ASCII becomes '?', which ends the number
        // before it instead of being cut down to some other digit.
        for (const char16_t c : text.substr(part.size())) version += c < 0x80 ? static_cast<char>(c) : '?';
        // An ending of "2.3" gives major 2 and minor 3. An ending of "2" converts just one number
        // and fails, though major has then been written.
        return std::sscanf(version.c_str(), "%d.%d", &major, &minor) == 2;
    }
    return false;
}

// A missing node and a node without text both give an empty string, so callers need no null
// checks.
TText TextOf(const XML::CNode* node) {
    const unsigned short* text = node != nullptr ? node->GetTextContent() : nullptr;
    return text != nullptr ? TText(text) : TText();
}

TText Trimmed(const TText& text) {
    const auto blank = [](unsigned short c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    TText trimmed;
    for (std::size_t i = begin; i < end; ++i) trimmed += text[i];
    return trimmed;
}

// The first child of element with that local name, in any namespace.
XML::CElement* ChildNamed(const XML::CElement* element, const unsigned short* localName) {
    // A null element gives a null child, so calls can be nested without a check between the
    // levels.
    XML::CElement* child = element != nullptr ? element->GetFirstChildElement() : nullptr;
    while (child != nullptr && !child->HasLocalName(localName)) child = child->GetNextSiblingElement();
    return child;
}

// Moves on to the next token only after a match, so a run of calls walks through the identifier. A
// mismatch logs the whole ID, not just the token.
bool CheckToken(const XML::CElement& id, ZAZ::CTokenizer<unsigned short>& tokens,
                const unsigned short* expected) {
    if (tokens.WasFound() && tokens.GetToken() == expected) {
        tokens.FindNextToken();
        return true;
    }
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unsuported ID \"{}\".", Utf8(TextOf(&id)));
    return false;
}

// Splits the identifier at its colons: "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort" passes
// the five fixed tokens and its sixth gives 0x2. A missing ID or wrong fixed part returns 0. An
// unknown profile returns the whole family, 0x7, which leaves the choice to the kinds the caller
// requested.
TInvoice RecognizeZugferd1(const XML::CElement& root, TText& profileId) {
    // The context must be in the root's own namespace, while the two levels below it are found by
    // local name in any namespace.
    const XML::CElement* context = root.GetFirstChildElement(root.GetNamespace(), szSPDC);
    const XML::CElement* id = ChildNamed(ChildNamed(context, szGSDCP), Units(u"ID"));
    if (context == nullptr || id == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "ID not found at CrossIndustryDocument/SpecifiedExchangedDocumentContext/"
                       "GuidelineSpecifiedDocumentContextParameter/ID.");
        return 0;
    }
    // Set before the checks, so profileId can be filled even when the result is 0.
    profileId = Trimmed(TextOf(id));
    // The tokenizer stands on the first token once made.
    ZAZ::CTokenizer<unsigned short> tokens(profileId, u':', 0, false, false);
    for (const char16_t* expected : {u"urn", u"ferd", u"CrossIndustryDocument", u"invoice", u"1p0"})
        if (!CheckToken(*id, tokens, Units(expected))) return 0;
    // The fifth match already moved the tokenizer on, so finding nothing here means the identifier
    // ends without a profile.
    if (!tokens.WasFound()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unsuported ID \"{}\".", Utf8(TextOf(id)));
        return 0;
    }
    const std::u16string_view profile = View(tokens.GetToken());
    if (profile == u"basic") return 0x1;
    if (profile == u"comfort") return 0x2;
    if (profile == u"extended") return 0x4;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown profile ID \"{}\".", Utf8(TextOf(id)));
    return kZugferd1;
}

// Finds the guideline ID by its full path and maps it to kinds, first through kGuidelines and then
// as an XRechnung identifier. A wrong root name or a missing ID returns 0, which the caller treats
// as no invoice.
TInvoice RecognizeCrossIndustryInvoice(XML::CDocument& xml, const XML::CElement& root, TText& profileId) {
    if (!root.HasLocalName(Units(u"CrossIndustryInvoice"))) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Root element must be rsm:CrossIndustryInvoice");
        return 0;
    }
    // The context is in the root's namespace, but the guideline and its ID are in the second one,
    // so both are needed for the path.
    XML::CUri* rsm = root.GetNamespace();
    XML::CUri* ram = xml.UriFromString(szFx1p0RamNs);
    const XML::CElement* context = root.GetFirstChildElement(rsm, Units(u"ExchangedDocumentContext"));
    const XML::CElement* guideline =
        context != nullptr ? context->GetFirstChildElement(ram, szGSDCP) : nullptr;
    const XML::CElement* id =
        guideline != nullptr ? guideline->GetFirstChildElement(ram, Units(u"ID")) : nullptr;
    if (id == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "ID not found at rsm:CrossIndustryInvoice/rsm:ExchangedDocumentContext/"
                       "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID.");
        return 0;
    }
    profileId = TextOf(id);
    const std::u16string_view identifier = View(profileId);
    for (const auto& guideline : kGuidelines)
        if (identifier == guideline.identifier) return guideline.kinds;
    int major = 0;
    int minor = 0;
    // XRechnung identifiers start with the EN 16931 one, but the table compares whole strings, so
    // its plain EN 16931 row has not caught them. The version is read only to check the form;
    // getInvoiceVersion reads it again.
    if (ReadXRechnungVersion(profileId, major, minor)) return kXRechnung;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown profile ID \"{}\".", Utf8(profileId));
    // An unknown identifier is logged but not refused: every kind outside ZUGFeRD 1 stays
    // possible, and the requested kinds decide.
    return kAnyButZugferd1;
}

// Whether the packet's extension schemas describe namespace.
bool HasExtensionSchema(XMP::CMeta& root, const unsigned short* ns) {
    XML::CUri* extension =
        root.GetNamespacePool()->UriRefFromString(Units(u"http://www.aiim.org/pdfa/ns/extension/"));
    XML::CUri* schema =
        root.GetNamespacePool()->UriRefFromString(Units(u"http://www.aiim.org/pdfa/ns/schema#"));
    // The cast gives null both for an absent property and for one that is no array, and either
    // counts as no description. The items below are handled in the same way.
    const auto* schemas = dynamic_cast<const XMP::CArray*>(root.GetProperty(extension, Units(u"schemas")));
    if (schemas == nullptr) return false;
    for (int i = 0; i < schemas->size(); ++i) {
        const auto* item = dynamic_cast<const XMP::CStructure*>((*schemas)[i]);
        const XMP::CNode* uri =
            item != nullptr ? item->_GetProperty(schema, Units(u"namespaceURI")) : nullptr;
        // Compares the text, since the described namespace is stored as a property value and not
        // as a URI object.
        if (uri != nullptr && View(uri->GetTextContent()) == View(ns)) return true;
    }
    return false;
}

}  // namespace

// The namespace of the XML root selects the recognizer: this one leads to RecognizeZugferd1, the
// next to RecognizeCrossIndustryInvoice.
const unsigned short* const szZf1p0RsmNs = Units(u"urn:ferd:CrossIndustryDocument:invoice:1p0");
const unsigned short* const szFx1p0RsmNs =
    Units(u"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
const unsigned short* const szFx1p0RamNs =
    Units(u"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
const unsigned short* const szSPDC = Units(u"SpecifiedExchangedDocumentContext");
const unsigned short* const szGSDCP = Units(u"GuidelineSpecifiedDocumentContextParameter");
// The indexes follow the row order of kSchemas: 0 is ZUGFeRD 1.0, 1 is ZUGFeRD 2.0 and 2 is the
// schema shared by Factur-X, ZUGFeRD 2.1 and XRechnung.
const unsigned short* const szZf1p0XmpSchema = Units(kSchemas[0].value);
const unsigned short* const szZf2p0XmpSchema = Units(kSchemas[1].value);
const unsigned short* const szFx1p0XmpSchema = Units(kSchemas[2].value);

// The match is exact and case-sensitive. "zf20en" gives the single bit 0x40, while the group key
// "zf2en" gives 0x10040, which disambiguateInvoiceType can narrow later. Null or an unknown key
// gives 0.
TInvoice ParseInvoiceType(const char* key) {
    if (key == nullptr) return 0;
    const std::string_view text = key;
    for (const TKind& kind : kKinds)
        if (text == kind.key) return kind.bit;
    for (const auto& group : kGroups)
        if (text == group.key) return group.kinds;
    return 0;
}

// Prefers Factur-X, then ZUGFeRD 2.1 with XRechnung, then the older families. 0x10840 contains a
// Factur-X bit and shrinks to 0x800; 0x10040 shrinks to 0x10000. If several kinds of the preferred
// family remain, as with 0x7, the result is 0.
TInvoice disambiguateInvoiceType(TInvoice kinds) {
    if ((kinds & kFacturX) != 0)
        kinds &= ~(kZugferd1And20 | kZugferd21);
    else if ((kinds & kZugferd21) != 0)
        kinds &= ~kZugferd1And20;
    return SingleKind(kinds) != nullptr ? kinds : 0;
}

// XRechnung stands before the wider mask that also contains its bit; after it, "xrechnung.xml"
// would never be chosen.
const unsigned short* getInvoiceFilename(TInvoice kind) {
    static constexpr TByFamily<const char16_t*> kNames[] = {
        {kZugferd1, u"ZUGFeRD-invoice.xml"},
        {kZugferd20, u"zugferd-invoice.xml"},
        {kXRechnung, u"xrechnung.xml"},
        {kAllButZugferd1And20, u"factur-x.xml"},
    };
    return Units(OfFamily(kind, kNames));
}

// Needs a single kind: a set gives null, even if all its members share one relationship.
const char* getInvoiceAFRelationship(TInvoice kind) {
    const TKind* single = SingleKind(kind);
    return single != nullptr ? single->relationship : nullptr;
}

const unsigned short* getInvoiceLevelString(TInvoice kind) {
    const TKind* single = SingleKind(kind);
    return single != nullptr ? Units(single->level) : nullptr;
}

const unsigned short* getInvoiceXmpSchemaString(TInvoice kind) {
    return Units(OfFamily(kind, kSchemas));
}

const unsigned short* getInvoiceXmpPrefix(TInvoice kind) {
    static constexpr TByFamily<const char16_t*> kPrefixes[] = {
        {kZugferd1And20, u"zf"},
        {kAllButZugferd1And20, u"fx"},
    };
    return Units(OfFamily(kind, kPrefixes));
}

XMP::CSchemaDescriptionPool* getInvoiceXmpSchemaDescription(TInvoice kind, CXMPEnvironment* environment) {
    // A kind outside every family has no schema string. Stopping here keeps the 0 that OfFamily
    // would return from being used as a schema set.
    if (environment == nullptr || getInvoiceXmpSchemaString(kind) == nullptr) return nullptr;
    return environment->GetXMPSchemas(OfFamily(kind, kSchemaSets));
}

// Only XRechnung takes its version from the identifier, so profileId must be the text
// getInvoiceType delivered. The other kinds have fixed versions and ignore it.
TText getInvoiceVersion(TInvoice kind, const unsigned short* profileId) {
    if ((kind & kXRechnung) != 0) {
        int major = 0;
        int minor = 0;
        // An XRechnung requested for an XML with an unknown identifier gets this far, and its
        // version is then empty.
        if (!ReadXRechnungVersion(profileId, major, minor)) return {};
        const std::string version = std::to_string(major) + "." + std::to_string(minor);
        TText text;
        for (const char c : version) text += static_cast<unsigned short>(c);
        return text;
    }
    static constexpr TByFamily<const char16_t*> kVersions[] = {
        {kZugferd1, u"1.0"},
        {kZugferd20, u"2p0"},
        {kAllButZugferd1And20, u"1.0"},
    };
    const char16_t* version = OfFamily(kind, kVersions);
    return version != nullptr ? TText(Units(version)) : TText();
}

// As with the file names, XRechnung comes before kZugferd21, whose mask includes it.
const unsigned short* getInvoiceDescription(TInvoice kind) {
    static constexpr TByFamily<const char16_t*> kDescriptions[] = {
        {kZugferd1, u"ZUGFeRD 1.0 Rechnung"}, {kZugferd20, u"ZUGFeRD 2.0 Rechnung"},
        {kXRechnung, u"XRechnung Rechnung"},  {kZugferd21, u"ZUGFeRD/Factur-X-Rechnung"},
        {kFacturX, u"Factur-X 1.0 Invoice"},
    };
    return Units(OfFamily(kind, kDescriptions));
}

// Entities are refused outright: an invoice needs no DTD, and an entity
// could make its identifier read as another one, or reach out of the file.
TInvoice getInvoiceType(CEmbeddedFile* file, CXMPEnvironment* environment, ZAZ::IErrorContext* context,
                        TText& profileId) {
    // Cleared first, so an early return leaves no identifier from a previous call.
    profileId = TText();
    IByteStream* stream = file != nullptr ? file->GetStream() : nullptr;
    if (stream == nullptr || environment == nullptr) return 0;
    stream->Reset();
    const ZAZ::CObjectPtr<XML::CDocument> xml(
        new XML::CDocument(stream, nullptr, false, environment->GetUriPool(), context));
    // The stream belongs to the embedded file, so it is reset after parsing as well as before, and
    // the next reader does not begin where the parser stopped.
    stream->Reset();
    if (xml->DeclaresEntities()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The invoice XML declares entities.");
        return 0;
    }
    const XML::CElement* root = xml->GetDocumentElement();
    XML::CUri* ns = root != nullptr ? root->GetNamespace() : nullptr;
    // Compares pointers, which relies on UriFromString giving the same object for equal text.
    if (ns != nullptr && ns == xml->UriFromString(szZf1p0RsmNs)) return RecognizeZugferd1(*root, profileId);
    if (ns != nullptr && ns == xml->UriFromString(szFx1p0RsmNs))
        return RecognizeCrossIndustryInvoice(*xml, *root, profileId);
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown namespace \"{}\".",
                   Utf8(ns != nullptr ? ns->GetString() : nullptr));
    return 0;
}

// ------------------------------------------------------------------ document

namespace {

// The thread's last error for a failed attachment.
bool InvoiceFailed(ZAZ::CLastErrorSetter& lastError, const char* reason) {
    lastError = new ZAZ::CError(kInvoiceFailed, "reason", reason);
    return false;
}

}  // namespace

// Checks the compliance, recognizes the XML, narrows the kinds to one, attaches the file and then
// describes it in the XMP. Checks that can refuse the invoice come first, so a refused one leaves
// both the file's properties and the document's metadata unchanged.
bool CDocument::SetInvoiceXml(TInvoice requested, const ZAZ::CObjectPtr<CEmbeddedFile>& file,
                              const char* relationship) {
    ZAZ::CLastErrorSetter lastError;
    if (file == nullptr) return false;
    const CCompliance& compliance = GetCompliance();
    // PDF/A-3 allows attachments of any file type, which an XML invoice needs.
    if (!compliance.IsPDFA() || compliance.GetPart() != 3) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unsupported compliance {:#x}.", compliance.GetCode());
        return InvoiceFailed(lastError, "XML invoices are only supported with PDF/A-3");
    }
    TText profileId;
    const TInvoice detected = getInvoiceType(file.Get(), GetXMPEnvironment(), m_pFile, profileId);
    if (detected == 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The XML is not a valid invoice.");
        return InvoiceFailed(lastError, "The XML is not a valid invoice");
    }
    // Both values are sets, and the invoice fits if they share a kind. A request of "zf" (0x7E0FF)
    // for an EN 16931 identifier (0x10840) leaves 0x10040, which is narrowed to 0x10000.
    if ((requested & detected) == 0) {
        static constexpr char kConflict[] =
            "The chosen invoice type and/or profile conflicts with the information in the XML.";
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, kConflict);
        return InvoiceFailed(lastError, kConflict);
    }
    const TInvoice kind = disambiguateInvoiceType(requested & detected);
    // Reached for example when a ZUGFeRD 1 invoice has an unknown profile and the request is the
    // group "zf": all three bits of 0x7 remain and none is preferred.
    if (kind == 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Unable to automatically determine the XML invoice type and/or profile.");
        return InvoiceFailed(lastError, "Unable to determine the XML invoice type and/or profile");
    }
    // The name, type, relationship and description are set before the file is added. An explicit
    // relationship from the caller takes precedence over the one in kKinds.
    file->SetFileName(getInvoiceFilename(kind));
    file->SetMimeType("text/xml");
    file->SetAssociate(0);
    file->SetAFRelationship(relationship != nullptr ? relationship : getInvoiceAFRelationship(kind));
    file->SetDesc(getInvoiceDescription(kind));
    if (!AddEmbeddedFile(file, 0)) return InvoiceFailed(lastError, "Unable to create associated file");

    CMetadata* metadata = GetMetadata();
    XMP::CPacket* packet = metadata != nullptr ? metadata->GetXmp(true) : nullptr;
    XMP::CMeta* root = packet != nullptr && packet->IsValid() ? packet->GetMetadata() : nullptr;
    if (root == nullptr || !root->IsValid()) return InvoiceFailed(lastError, "Unable to create XMP metadata");
    const unsigned short* schema = getInvoiceXmpSchemaString(kind);
    XML::CUri* ns = root->GetNamespacePool()->UriRefFromString(schema);
    root->SetPrefix(ns, getInvoiceXmpPrefix(kind));
    root->SetPropertyLiteral(ns, Units(u"DocumentType"), Units(u"INVOICE"));
    // Read back from the file, so that the XMP names the attachment exactly as it is stored.
    root->SetPropertyLiteral(ns, Units(u"DocumentFileName"), file->GetFileName());
    root->SetPropertyLiteral(ns, Units(u"Version"), getInvoiceVersion(kind, profileId));
    root->SetPropertyLiteral(ns, Units(u"ConformanceLevel"), getInvoiceLevelString(kind));
    // PDF/A requires a description for XMP properties outside the predefined schemas. The check
    // keeps a packet that already has one from getting a second.
    if (!HasExtensionSchema(*root, schema)) {
        XMP::CSchemaDescriptionPool* description = getInvoiceXmpSchemaDescription(kind, GetXMPEnvironment());
        if (description != nullptr)
            XMP::CSchemaXMPGenerator::GenerateXMP(description->GetCurrentSchemaMap(), root);
    }
    // Comes after the last change to the packet, so the mark covers the properties and the schema
    // description alike.
    metadata->SetDirty();
    return true;
}

}  // namespace PDF
