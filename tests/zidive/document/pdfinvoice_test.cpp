// Electronic invoices: the keys and values of the standards, recognising the
// kind of a hand-written invoice XML from its guideline identifier, and
// attaching it to a PDF/A-3 document with its XMP. Written documents are read
// back by exiftool, qpdf, pdfdetach and pikepdf (Debian packages
// libimage-exiftool-perl, qpdf, poppler-utils, python3-pikepdf); those checks
// are skipped without them.
#include "zidive/document/pdfinvoice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "cvrnxmp/xmpmeta.h"
#include "cvrnxmp/xmppacket.h"
#include "cvrnxmp/xmpvalidator.h"
#include "document_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsethread.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

using TText = ZAZ::CBasicString<unsigned short>;

// char16_t and unsigned short are distinct types in C++, so a u"" literal needs this cast before
// it fits the text parameters used here. Nothing is copied; the result lives as long as the
// literal.
const unsigned short* U(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Each unit is cut down to one char, which is lossless for the ASCII text these tests expect. A
// null pointer gives "(none)" and an empty string gives "", so a test can tell a missing value
// from an empty one.
std::string Narrow(const unsigned short* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
    return text == nullptr ? "(none)" : out;
}

constexpr char kRsm[] = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr char kRam[] = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";

// A Cross Industry Invoice whose guideline identifier is id.
std::string CrossIndustryInvoice(const std::string& id, const std::string& prolog = "") {
    // id goes in without escaping, which lets a case pass an entity reference such as "&id;" or
    // keep white space around the identifier. prolog lands between the XML declaration and the
    // root element, the place where a DOCTYPE has to stand. The invoice number further down is a
    // ram:ID as well, so the identifier has to be found by its path and not by the element name
    // alone.
    return "<?xml version='1.0' encoding='UTF-8'?>\n" + prolog + "<rsm:CrossIndustryInvoice xmlns:rsm='" +
           kRsm + "' xmlns:ram='" + kRam +
           "'>\n <rsm:ExchangedDocumentContext>\n  <ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>" +
           id +
           "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>\n </rsm:ExchangedDocumentContext>\n"
           " <rsm:ExchangedDocument><ram:ID>RE-2024-17</ram:ID><ram:TypeCode>380</ram:TypeCode>"
           "</rsm:ExchangedDocument>\n</rsm:CrossIndustryInvoice>\n";
}

// A ZUGFeRD 1.0 invoice whose guideline identifier is id.
std::string Zugferd1Invoice(const std::string& id) {
    // Root element, namespace and the name of the context element all differ from the Cross
    // Industry Invoice above; only the path below the context element is alike.
    return "<?xml version='1.0' encoding='UTF-8'?>\n<rsm:CrossIndustryDocument "
           "xmlns:rsm='urn:ferd:CrossIndustryDocument:invoice:1p0' "
           "xmlns:ram='urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12'>\n"
           " <rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:"
           "ID>" +
           id +
           "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></"
           "rsm:SpecifiedExchangedDocumentContext>\n"
           "</rsm:CrossIndustryDocument>\n";
}

// The name invoice.xml is a placeholder that no invoice kind uses. After a successful
// SetInvoiceXml it must have been replaced, and after a refusal for the wrong compliance it must
// still be there.
ZAZ::CObjectPtr<CEmbeddedFile> XmlFile(const std::string& xml) {
    return CEmbeddedFile::Create(Testing::Memory(xml), nullptr, U(u"invoice.xml"), -1, nullptr, nullptr,
                                 nullptr, nullptr);
}

// A TInvoice is a set of bits, one for each kind, and a key may name several. "zf2min" gives
// 0x2008, which is "zf20min" (0x8) together with "zf21min" (0x2000). "zf" (0x7E0FF) and "fx"
// (0x1F00) share no bit and together fill 0x7FFFF. Keys match exactly, so capitals or a trailing
// space give 0, as do an empty key and a null pointer.
TEST(InvoiceKinds, KeysNameKindsExactly) {
    const struct {
        const char* key;
        TInvoice kinds;
    } cases[] = {
        {"zf1bas", 0x1},     {"zf1ext", 0x4},     {"zf20min", 0x8},    {"fx1min", 0x100},
        {"fx1ext", 0x1000},  {"zf21min", 0x2000}, {"zf21xr", 0x40000}, {"zf2xr", 0x40000},
        {"zf", 0x7E0FF},     {"fx", 0x1F00},      {"zf2min", 0x2008},  {"zf2en", 0x10040},
        {"zf2ext", 0x20080}, {"ZF", 0},           {"zf1bas ", 0},      {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInvoiceType(c.key), c.kinds) << c.key;
    EXPECT_EQ(ParseInvoiceType(nullptr), 0u);
}

// One bit is picked from a set that several standards share. Factur-X wins over ZUGFeRD 2.1, which
// wins over 2.0: 0x10840 holds 0x10000, 0x800 and 0x40 and yields 0x800, while 0x10040 yields
// 0x10000. Two profiles of one standard, as in 0x6000 or 0x7, cannot be decided and give 0. A bit
// beyond the known kinds, 0x80000, gives 0 too.
TEST(InvoiceKinds, DisambiguationPrefersNewerStandardsButNeverChoosesWithinOne) {
    const struct {
        TInvoice kinds;
        TInvoice kind;
    } cases[] = {
        {0x2100, 0x100},   {0x2000, 0x2000}, {0x10040, 0x10000}, {0x10840, 0x800}, {0x40000, 0x40000},
        {0x21080, 0x1000}, {0x7, 0},         {0x6000, 0},        {0x7FFF8, 0},     {0, 0},
        {0x80000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(disambiguateInvoiceType(c.kinds), c.kind) << std::hex << c.kinds;
}

// Family values come for any value with a bit of the family; level and
// relationship only for single kinds.
TEST(InvoiceKinds, ValuesOfKindsAndFamilies) {
    // The row 0x40008 mixes an XRechnung bit with a ZUGFeRD 2.0 bit. File name, prefix, schema and
    // description then follow ZUGFeRD 2.0, the version follows XRechnung, and level and
    // relationship are null because the kind is not single. For the unknown bit 0x80000 the
    // version is an empty string, while the other functions return null.
    const struct {
        TInvoice kind;
        const char* fileName;
        const char* relationship;
        const char* level;
        const char* prefix;
        const char* schema;
        const char* description;
        const char* version;
    } cases[] = {
        {0x2, "ZUGFeRD-invoice.xml", "Alternative", "COMFORT", "zf",
         "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", "ZUGFeRD 1.0 Rechnung", "1.0"},
        {0x10, "zugferd-invoice.xml", "Data", "BASIC WL", "zf",
         "urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", "ZUGFeRD 2.0 Rechnung", "2p0"},
        {0x800, "factur-x.xml", "Alternative", "EN 16931", "fx",
         "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "Factur-X 1.0 Invoice", "1.0"},
        {0x2000, "factur-x.xml", "Data", "MINIMUM", "fx",
         "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "ZUGFeRD/Factur-X-Rechnung", "1.0"},
        {0x40000, "xrechnung.xml", "Source", "XRECHNUNG", "fx",
         "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "XRechnung Rechnung", "3.0"},
        {0x40008, "zugferd-invoice.xml", "(none)", "(none)", "zf",
         "urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", "ZUGFeRD 2.0 Rechnung", "3.0"},
        {0x80000, "(none)", "(none)", "(none)", "(none)", "(none)", "(none)", ""},
    };
    // Every row gets this same identifier, but only rows with the bit 0x40000 take their version
    // from it, here "3.0" from the end of the text. The others keep the version of their own
    // standard.
    const unsigned short* xrechnung =
        U(u"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
    for (const auto& c : cases) {
        // The relationship is plain char text, so Narrow does not apply and null is replaced by
        // hand to fit the "(none)" in the table.
        const char* relationship = getInvoiceAFRelationship(c.kind);
        EXPECT_EQ(Narrow(getInvoiceFilename(c.kind)), c.fileName) << std::hex << c.kind;
        EXPECT_STREQ(relationship != nullptr ? relationship : "(none)", c.relationship) << std::hex << c.kind;
        EXPECT_EQ(Narrow(getInvoiceLevelString(c.kind)), c.level) << std::hex << c.kind;
        EXPECT_EQ(Narrow(getInvoiceXmpPrefix(c.kind)), c.prefix) << std::hex << c.kind;
        EXPECT_EQ(Narrow(getInvoiceXmpSchemaString(c.kind)), c.schema) << std::hex << c.kind;
        EXPECT_EQ(Narrow(getInvoiceDescription(c.kind)), c.description) << std::hex << c.kind;
        EXPECT_EQ(Narrow(getInvoiceVersion(c.kind, xrechnung)), c.version) << std::hex << c.kind;
    }
}

// profileId is compared in failing cases too: it is empty when no identifier was found, but holds
// the text when one was read and then rejected. A null logged means that the log is not checked,
// not that it must be empty.
struct RecognitionCase {
    std::string xml;
    TInvoice kinds;
    const char* profileId;         // as read
    const char* logged = nullptr;  // a line the recognition logs
};

class InvoiceRecognition : public ::testing::TestWithParam<RecognitionCase> {};

TEST_P(InvoiceRecognition, ReadsTheGuidelineIdentifier) {
    // The capture has to exist before the recognition runs, or the line it should count would be
    // missed.
    Testing::CLogCapture log;
    Testing::CRecordingHandler errors;
    CXMPEnvironment environment(nullptr, nullptr);
    TText profileId;
    // The temporary returned by XmlFile lives until the end of the whole expression, so the raw
    // pointer from Get stays valid during the call.
    EXPECT_EQ(getInvoiceType(XmlFile(GetParam().xml).Get(), &environment, &errors, profileId),
              GetParam().kinds)
        << GetParam().xml;
    EXPECT_EQ(Narrow(profileId), GetParam().profileId);
    if (GetParam().logged != nullptr) EXPECT_EQ(log.Count(GetParam().logged), 1) << GetParam().logged;
}

// Alone this is the complete identifier of the EN 16931 profile. Other profiles append to it, with
// "compliant" for basic and XRechnung and "conformant" for extended.
const std::string kEN = "urn:cen.eu:en16931:2017";

// Factur-X 1.0 and ZUGFeRD 2.1 use the same identifiers, so one text yields two bits: minimum
// gives 0x2100, made of 0x100 and 0x2000. The bare EN 16931 identifier fits ZUGFeRD 2.0 as well
// and yields three, 0x10840. An unknown identifier leaves every kind this XML format can have,
// 0x7FFF8, which is 0x7FFFF without the three ZUGFeRD 1.0 bits. A wrong root element or a missing
// ID gives 0.
INSTANTIATE_TEST_SUITE_P(
    CrossIndustryInvoices, InvoiceRecognition,
    ::testing::Values(
        RecognitionCase{CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"), 0x2100,
                        "urn:factur-x.eu:1p0:minimum"},
        RecognitionCase{CrossIndustryInvoice("urn:zugferd.de:2p0:minimum"), 0x8,
                        "urn:zugferd.de:2p0:minimum"},
        RecognitionCase{CrossIndustryInvoice("urn:factur-x.eu:1p0:basicwl"), 0x4200,
                        "urn:factur-x.eu:1p0:basicwl"},
        RecognitionCase{CrossIndustryInvoice("urn:zugferd.de:2p0:basicwl"), 0x10,
                        "urn:zugferd.de:2p0:basicwl"},
        RecognitionCase{CrossIndustryInvoice(kEN + "#compliant#urn:factur-x.eu:1p0:basic"), 0x8400,
                        "urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic"},
        RecognitionCase{CrossIndustryInvoice(kEN + ":compliant:factur-x.eu:1p0:basic"), 0x8400,
                        "urn:cen.eu:en16931:2017:compliant:factur-x.eu:1p0:basic"},
        RecognitionCase{CrossIndustryInvoice(kEN + ":compliant:urn:factur-x.eu:1p0:basic"), 0x8400,
                        "urn:cen.eu:en16931:2017:compliant:urn:factur-x.eu:1p0:basic"},
        RecognitionCase{CrossIndustryInvoice(kEN + "#compliant#urn:zugferd.de:2p0:basic"), 0x20,
                        "urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic"},
        RecognitionCase{CrossIndustryInvoice(kEN), 0x10840, "urn:cen.eu:en16931:2017"},
        RecognitionCase{CrossIndustryInvoice(kEN + "#conformant#urn:factur-x.eu:1p0:extended"), 0x21000,
                        "urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended"},
        RecognitionCase{CrossIndustryInvoice(kEN + ":conformant:factur-x.eu:1p0:extended"), 0x21000,
                        "urn:cen.eu:en16931:2017:conformant:factur-x.eu:1p0:extended"},
        RecognitionCase{CrossIndustryInvoice(kEN + ":conformant:urn:factur-x.eu:1p0:extended"), 0x21000,
                        "urn:cen.eu:en16931:2017:conformant:urn:factur-x.eu:1p0:extended"},
        RecognitionCase{CrossIndustryInvoice(kEN + "#conformant#urn:zugferd.de:2p0:extended"), 0x80,
                        "urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended"},
        RecognitionCase{CrossIndustryInvoice(kEN + "#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3.1"),
                        0x40000,
                        "urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3.1"},
        RecognitionCase{CrossIndustryInvoice(kEN + "#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"), 0x40000,
                        "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"},
        // Without both numbers an XRechnung identifier is unknown.
        RecognitionCase{CrossIndustryInvoice(kEN + "#compliant#urn:xeinkauf.de:kosit:xrechnung_3"), 0x7FFF8,
                        "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3",
                        "Unknown profile ID"},
        // White space makes an identifier unknown: any kind but ZUGFeRD 1.0.
        RecognitionCase{CrossIndustryInvoice(" " + kEN + "\n"), 0x7FFF8, " urn:cen.eu:en16931:2017\n",
                        "Unknown profile ID \" urn:cen.eu:en16931:2017\n\"."},
        RecognitionCase{"<rsm:Invoice xmlns:rsm='" + std::string(kRsm) + "'/>", 0, "",
                        "Root element must be rsm:CrossIndustryInvoice"},
        RecognitionCase{"<rsm:CrossIndustryInvoice xmlns:rsm='" + std::string(kRsm) +
                            "'><rsm:ExchangedDocumentContext><ID>x</ID></rsm:ExchangedDocumentContext>"
                            "</rsm:CrossIndustryInvoice>",
                        0, "", "ID not found at rsm:CrossIndustryInvoice/"}));

// ZUGFeRD 1.0 has the three bits 0x1, 0x2 and 0x4. An unknown profile after the right start of the
// identifier leaves all three, 0x7, and the caller may still narrow it down. An identifier that
// stops before the profile or names 2p0 gives 0, although its text is still returned. Unlike in
// the suite above, surrounding white space does no harm.
INSTANTIATE_TEST_SUITE_P(
    Zugferd1Invoices, InvoiceRecognition,
    ::testing::Values(
        RecognitionCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0:basic"), 0x1,
                        "urn:ferd:CrossIndustryDocument:invoice:1p0:basic"},
        RecognitionCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0:comfort"), 0x2,
                        "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort"},
        // White space around the identifier is dropped; tokens after the
        // profile are not looked at.
        RecognitionCase{Zugferd1Invoice("\n  urn:ferd:CrossIndustryDocument:invoice:1p0:extended:x \t"), 0x4,
                        "urn:ferd:CrossIndustryDocument:invoice:1p0:extended:x"},
        RecognitionCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0:premium"), 0x7,
                        "urn:ferd:CrossIndustryDocument:invoice:1p0:premium", "Unknown profile ID"},
        RecognitionCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0"), 0,
                        "urn:ferd:CrossIndustryDocument:invoice:1p0", "Unsuported ID"},
        RecognitionCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:2p0:basic"), 0,
                        "urn:ferd:CrossIndustryDocument:invoice:2p0:basic", "Unsuported ID"},
        RecognitionCase{"<rsm:CrossIndustryDocument xmlns:rsm='urn:ferd:CrossIndustryDocument:invoice:1p0'/>",
                        0, "", "ID not found at CrossIndustryDocument/"}));

// What is no invoice, and XML that declares entities: an external entity
// (never fetched) and an internal one that would stand for the identifier.
INSTANTIATE_TEST_SUITE_P(
    Refused, InvoiceRecognition,
    ::testing::Values(RecognitionCase{"<Invoice xmlns='urn:example:invoice:other-1'/>", 0, "",
                                      "Unknown namespace \"urn:example:invoice:other-1\"."},
                      RecognitionCase{"not XML", 0, "", "Unknown namespace \"\"."},
                      RecognitionCase{
                          CrossIndustryInvoice("&id;",
                                               "<!DOCTYPE rsm:CrossIndustryInvoice [<!ENTITY id SYSTEM "
                                               "'http://192.0.2.1/id.txt'>]>\n"),
                          0, "", "The invoice XML declares entities."},
                      RecognitionCase{CrossIndustryInvoice("&id;",
                                                           "<!DOCTYPE rsm:CrossIndustryInvoice [<!ENTITY id "
                                                           "'urn:cen.eu:en16931:2017'>]>\n"),
                                      0, "", "The invoice XML declares entities."}));

// ----------------------------------------------------------------- document

using CInvoiceDocument = Testing::CNewDocument;

// The message of the thread's last error.
std::string Reason() {
    // Only the message of this one code is fetched. Any other code comes back as a decimal number,
    // so "(code 0)" in a failed comparison means that no error was set.
    const TPDFErrorCode code = ZAZ::IError::s_lastError.GetErrorCode();
    if (code != 0x80410812) return "(code " + std::to_string(code) + ")";
    unsigned short message[256];
    // The code compared above is not 0, so an error object is present when the pointer is used
    // here.
    static_cast<ZAZ::IError*>(ZAZ::IError::s_lastError)->FormatMessage(message, 256);
    return Narrow(message);
}

TEST(InvoiceDocument, OnlyPdfA3DocumentsTakeInvoices) {
    for (const TPDFCompliance compliance : {ePDFA2b, ePDF17}) {
        CInvoiceDocument made(compliance);
        ASSERT_TRUE(made.created);
        // The content is not even XML, yet the reason names PDF/A-3. This shows that the
        // compliance is checked before the file is read.
        const auto file = XmlFile("no XML at all");
        EXPECT_FALSE(made.creator.SetInvoiceXml(ParseInvoiceType("fx"), file, nullptr));
        EXPECT_EQ(Reason(), "Failed to add invoice file: XML invoices are only supported with PDF/A-3.");
        EXPECT_EQ(Narrow(file->GetFileName()), "invoice.xml");  // untouched
    }
    CInvoiceDocument made(ePDFA3u);
    // An error is planted first, so that the 0 below proves the call cleared it. A null file makes
    // the call return false without setting an error of its own; callers cannot rely on the last
    // error in that case.
    ZAZ::IError::s_lastError.Replace(new ZAZ::CError(0x80410812));
    EXPECT_FALSE(made.creator.SetInvoiceXml(0x7FFFF, nullptr, nullptr));
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
}

// relationship is the argument given to SetInvoiceXml, where null leaves the choice to the invoice
// kind. afRelationship is what the file must carry afterwards. The requested key limits the kinds
// the caller accepts.
struct AttachCase {
    std::string xml;
    const char* requested;  // a key, or null for every bit
    const char* relationship;
    // On success: the file's name, relationship and description, the XMP
    // prefix, version and level; on failure only reason.
    const char* fileName;
    const char* afRelationship;
    const char* description;
    const char* prefix;
    const char* version;
    const char* level;
    const char* reason = nullptr;
};

// The schema namespace of the invoice XMP properties.
const char16_t* SchemaOf(const std::string& prefix, const std::string& version) {
    // The prefix alone settles the matter for "fx", which also serves XRechnung with versions such
    // as 2.3. ZUGFeRD 1.0 and 2.0 share the prefix "zf", so there the version decides: "2p0"
    // selects the 2.0 schema and anything else the 1.0 schema.
    if (prefix == "fx") return u"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";
    if (version == "2p0") return u"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#";
    return u"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#";
}

class InvoiceAttach : public ::testing::TestWithParam<AttachCase> {};

// The kind is what the caller and the XML agree on; the file and the XMP
// follow it.
TEST_P(InvoiceAttach, TheKindFollowsCallerAndXml) {
    const AttachCase& c = GetParam();
    CInvoiceDocument made(ePDFA3b);
    ASSERT_TRUE(made.created);
    const auto file = XmlFile(c.xml);
    // All 32 bits are set when the case names no key, including bits that stand for no kind. The
    // call must cope with that, since the XML then decides alone.
    const TInvoice requested = c.requested != nullptr ? ParseInvoiceType(c.requested) : 0xFFFFFFFF;
    const bool attached = made.creator.SetInvoiceXml(requested, file, c.relationship);
    if (c.reason != nullptr) {
        EXPECT_FALSE(attached);
        EXPECT_EQ(Reason(), std::string("Failed to add invoice file: ") + c.reason + ".");
        // A refused invoice must not leave a half-attached file behind in the document.
        EXPECT_EQ(made.creator.GetEmbeddedFilesCount(), 0);
        return;
    }
    ASSERT_TRUE(attached) << Reason();
    // Success has to leave the last error at 0 as well, not just return true.
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
    EXPECT_EQ(Narrow(file->GetFileName()), c.fileName);
    EXPECT_STREQ(file->GetAFRelationship(), c.afRelationship);
    EXPECT_EQ(Narrow(file->GetDesc()), c.description);
    EXPECT_STREQ(file->GetMimeType(), "text/xml");
    EXPECT_EQ(file->GetAssociate(), 0);
    // The recognition has already read this stream. The attached bytes must still be complete and
    // identical to the input, not a rewritten form of the XML.
    EXPECT_EQ(Testing::ReadAll(file->GetStream()), c.xml);  // unchanged
    XMP::CMeta* root = made.creator.GetMetadata()->GetXmp(false)->GetMetadata();
    // Properties are looked up by a URI object from the packet's own namespace pool, so the schema
    // text is turned into one first. The prefix is then checked separately, as it is not part of
    // the lookup.
    XML::CUri* ns = root->GetNamespacePool()->UriRefFromString(U(SchemaOf(c.prefix, c.version)));
    EXPECT_EQ(Narrow(root->GetPrefix(ns)), c.prefix);
    const auto property = [&](const char16_t* name) {
        return Narrow(root->GetProperty(ns, U(name))->GetTextContent());
    };
    EXPECT_EQ(property(u"DocumentType"), "INVOICE");
    EXPECT_EQ(property(u"DocumentFileName"), c.fileName);
    EXPECT_EQ(property(u"Version"), c.version);
    EXPECT_EQ(property(u"ConformanceLevel"), c.level);
}

// The requested bits are combined with those the XML allows. For a Factur-X minimum invoice,
// 0x2100, the key "zf" leaves 0x2000 and so the ZUGFeRD/Factur-X description, while "fx" leaves
// 0x100. With no key both remain and disambiguation prefers 0x100. The premium profile allows 0x7:
// "zf1com" reduces it to 0x2, but "zf" keeps all three and fails as undetermined. "zf20bas" (0x20)
// shares no bit with 0x8400, hence the conflict.
INSTANTIATE_TEST_SUITE_P(
    Kinds, InvoiceAttach,
    ::testing::Values(
        AttachCase{CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"), "zf", nullptr, "factur-x.xml", "Data",
                   "ZUGFeRD/Factur-X-Rechnung", "fx", "1.0", "MINIMUM"},
        AttachCase{CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"), "fx", nullptr, "factur-x.xml", "Data",
                   "Factur-X 1.0 Invoice", "fx", "1.0", "MINIMUM"},
        AttachCase{CrossIndustryInvoice("urn:factur-x.eu:1p0:minimum"), nullptr, "Source", "factur-x.xml",
                   "Source", "Factur-X 1.0 Invoice", "fx", "1.0", "MINIMUM"},
        AttachCase{CrossIndustryInvoice(kEN), "zf2en", nullptr, "factur-x.xml", "Alternative",
                   "ZUGFeRD/Factur-X-Rechnung", "fx", "1.0", "EN 16931"},
        AttachCase{CrossIndustryInvoice(kEN), "zf20en", nullptr, "zugferd-invoice.xml", "Alternative",
                   "ZUGFeRD 2.0 Rechnung", "zf", "2p0", "EN 16931"},
        AttachCase{CrossIndustryInvoice(kEN + "#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3.1"), "zf",
                   nullptr, "xrechnung.xml", "Source", "XRechnung Rechnung", "fx", "2.3", "XRECHNUNG"},
        AttachCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0:premium"), "zf1com", nullptr,
                   "ZUGFeRD-invoice.xml", "Alternative", "ZUGFeRD 1.0 Rechnung", "zf", "1.0", "COMFORT"},
        AttachCase{CrossIndustryInvoice(kEN + "#compliant#urn:factur-x.eu:1p0:basic"), "zf20bas", nullptr, "",
                   "", "", "", "", "",
                   "The chosen invoice type and/or profile conflicts with the information in the XML."},
        AttachCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0:premium"), "zf", nullptr, "",
                   "", "", "", "", "", "Unable to determine the XML invoice type and/or profile"},
        AttachCase{"<x/>", "zf", nullptr, "", "", "", "", "", "", "The XML is not a valid invoice"}));

std::filesystem::path TempFile(const std::string& name, const std::string& bytes) {
    // The process id keeps test processes that run side by side from overwriting each other's
    // files.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-invoice-" + std::to_string(getpid()) + "-" + name);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file, so an outside tool started afterwards finds all bytes on disk.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// requested is the key given to the creator; the fields after it are values that must be found in
// the written file, both through CDocument and through the outside tools.
struct WrittenCase {
    std::string xml;
    const char* requested;
    const char* fileName;
    const char* relationship;
    const char* prefix;
    const char* schema;
    const char* level;
};

class InvoiceWritten : public ::testing::TestWithParam<WrittenCase> {};

// The lines of exiftool -s -G1 for one property.
std::string ExifLine(const std::string& group, const std::string& tag, const std::string& value) {
    // Rebuilds the column layout of exiftool: the tag starts at column 16 and the colon at column
    // 48, with at least one space between columns. "[XMP-fx]" has 8 characters and is padded to
    // 16, but "[XMP-pdfaExtension]" has 19 and gets a single space, so its tag starts at 20. The
    // line break at the end makes the search match the whole value and not only its beginning.
    std::string line = "[" + group + "]";
    line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
    line += tag;
    line.resize(std::max<std::size_t>(line.size() + 1, 48), ' ');
    return line + ": " + value + "\n";
}

TEST_P(InvoiceWritten, ReadsBackElsewhere) {
    const WrittenCase& c = GetParam();
    CInvoiceDocument made(ePDFA3b);
    ASSERT_TRUE(made.created);
    const auto file = XmlFile(c.xml);
    ASSERT_TRUE(made.creator.SetInvoiceXml(ParseInvoiceType(c.requested), file, nullptr)) << Reason();
    // The same file object is passed again on purpose. The counts of 1 for embedded files and for
    // the catalog's AF array, checked below, would be 2 if the second call added it anew.
    ASSERT_TRUE(made.creator.SetInvoiceXml(ParseInvoiceType(c.requested), file, nullptr)) << Reason();
    const std::string written = made.Written();

    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(written), CTextString(), false));
    ASSERT_EQ(reread.GetEmbeddedFilesCount(), 1);
    const CObjectPtr catalogFiles = reread.GetCatalog()->GetEntry("AF");
    ASSERT_NE(catalogFiles, nullptr);
    EXPECT_EQ(catalogFiles->GetSize(), 1);
    const CObjectPtr metadata = reread.GetCatalog()->GetEntry("Metadata");
    ASSERT_NE(metadata, nullptr);
    const std::string packet = Testing::ReadAll(metadata->GetDecodedStream());
    std::size_t schemas = 0;
    // The search goes on one character after each hit, so every occurrence of the schema URI in
    // the packet is counted. A second attachment that repeated the schema description would push
    // the number above 2.
    for (std::size_t at = packet.find(c.schema); at != std::string::npos; at = packet.find(c.schema, at + 1))
        ++schemas;
    EXPECT_EQ(schemas, 2u) << packet;  // the prefix declaration and the one schema description
    XMP::CPacket* read = reread.GetMetadata()->GetXmp(false);
    ASSERT_NE(read, nullptr);
    XMP::CValidator validator;
    // PDF/A allows properties outside its predefined schemas only if the packet describes them in
    // an extension schema. This check therefore fails if the description of the invoice properties
    // is missing or does not fit them.
    EXPECT_TRUE(validator.ValidateMetadata(
        *read->GetMetadata(), reread.GetXMPEnvironment()->GetXMPSchemas(CXMPEnvironment::ePDFA_3),
        XMP::CValidator::s_pdfa2Options, true, false));

    const std::filesystem::path pdf = TempFile("invoice.pdf", written);
    if (Testing::Succeeds("command -v exiftool")) {
        // ExifLine relies on these options: -G1 prints the group in brackets and -s the tag names
        // in place of descriptions. -a keeps tags that occur more than once.
        const std::string exif = Testing::Output("exiftool -XMP:all -a -G1 -s '" + pdf.string() + "'");
        const std::string group = std::string("XMP-") + c.prefix;
        for (const std::string& line :
             {ExifLine(group, "DocumentType", "INVOICE"), ExifLine(group, "DocumentFileName", c.fileName),
              ExifLine(group, "ConformanceLevel", c.level),
              ExifLine("XMP-pdfaExtension", "SchemasNamespaceURI", c.schema),
              ExifLine("XMP-pdfaExtension", "SchemasPrefix", c.prefix), ExifLine("XMP-pdfaid", "Part", "3")})
            EXPECT_NE(exif.find(line), std::string::npos) << line << exif;
    }
    if (Testing::Succeeds("command -v qpdf")) {
        // qpdf finds an attachment by its key in the document's table of embedded files, so this
        // also shows that the invoice is entered there under its file name. The output must equal
        // the XML byte for byte.
        EXPECT_EQ(
            Testing::Output("qpdf --show-attachment=" + std::string(c.fileName) + " '" + pdf.string() + "'"),
            c.xml);
        const std::string listed =
            Testing::Output("qpdf --list-attachments --verbose '" + pdf.string() + "'");
        EXPECT_NE(listed.find("text/xml"), std::string::npos) << listed;
    }
    if (Testing::Succeeds("command -v pdfdetach")) {
        // pdfdetach saves under the names stored in the PDF and into the current directory. A
        // folder of its own keeps these files apart from others, and the command changes into it
        // first.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("cvrn-detach-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(
            Testing::Succeeds("cd '" + folder.string() + "' && pdfdetach -saveall '" + pdf.string() + "'"));
        std::ifstream saved(folder / c.fileName, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), c.xml);
        std::filesystem::remove_all(folder);
    }
    if (Testing::HasPython("pikepdf")) {
        // pikepdf prints names with a leading slash and strings without one, so a Factur-X basic
        // invoice gives "/Alternative factur-x.xml /text/xml". Starting from Root.AF proves that
        // the file is reachable through the catalog's associated files and not only through the
        // list of attachments.
        EXPECT_EQ(Testing::RunPython("import pikepdf, sys\n"
                                     "pdf = pikepdf.open(sys.argv[1])\n"
                                     "spec = pdf.Root.AF[0]\n"
                                     "print(spec.AFRelationship, spec.UF, spec.EF.F.Subtype)\n",
                                     "'" + pdf.string() + "'"),
                  "/" + std::string(c.relationship) + " " + c.fileName + " /text/xml\n");
    }
    std::filesystem::remove(pdf);
}

// An invoice attached twice (the second call finds it added) is written once
// with one extension schema; the packet validates as PDF/A-3 with it, and
// outside readers see the file, its relationship and the XMP properties.
INSTANTIATE_TEST_SUITE_P(
    Invoices, InvoiceWritten,
    ::testing::Values(WrittenCase{CrossIndustryInvoice(kEN + "#compliant#urn:factur-x.eu:1p0:basic"), "fx",
                                  "factur-x.xml", "Alternative", "fx",
                                  "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "BASIC"},
                      WrittenCase{CrossIndustryInvoice("urn:zugferd.de:2p0:minimum"), "zf",
                                  "zugferd-invoice.xml", "Data", "zf",
                                  "urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", "MINIMUM"},
                      WrittenCase{Zugferd1Invoice("urn:ferd:CrossIndustryDocument:invoice:1p0:extended"),
                                  "zf", "ZUGFeRD-invoice.xml", "Alternative", "zf",
                                  "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", "EXTENDED"}));

}  // namespace
}  // namespace PDF
