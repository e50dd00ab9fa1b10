// The document's XMP environment and metadata: reading and writing the
// Metadata stream, the information entries in Info and XMP, harmonising the
// two, and finishing and repairing the metadata before a document is written.
#include "zidive/document/pdfxmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "cvrnxmp/xmpschemaconstant.h"
#include "cvrnxmp/xmpvalidator.h"
#include "document/pdfbtree.h"
#include "hang_bound.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bselibrary.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;

// The callers pass literals, which last for the whole run, or strings they keep themselves; the
// pointer is just reinterpreted and nothing is copied.
const unsigned short* U(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// A null pointer becomes "(none)", so that a missing value and an empty one stay apart in a
// comparison and in the failure message.
std::u16string Str(const unsigned short* text) {
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
}

// A packet around the properties of one description, the usual namespaces
// declared.
std::string Packet(const std::string& properties) {
    // The properties are pasted in without escaping and may use just the prefixes declared here; a
    // test with a new prefix has to declare it in this list, or the XML is not well formed. The
    // entity test cuts off the xpacket header by its length, so a change to the header must be
    // made there too.
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
           " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
           " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'"
           " xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'"
           " xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
           " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
           " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'"
           " xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#' "
           "xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#'"
           " xmlns:c='http://ns.calvorin.com/ns/pdfa/schema/custom#' xmlns:ex='http://example.com/ns/ex/'"
           " xmlns:pt='http://example.com/ns/pt/'>" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

std::string Title(const std::string& text, const std::string& language = "x-default") {
    return "<dc:title><rdf:Alt><rdf:li xml:lang='" + language + "'>" + text +
           "</rdf:li></rdf:Alt></dc:title>";
}

// A file with an Info dictionary of the given entries (none without) and a
// Metadata stream of the given bytes (none without).
std::string File(const std::string& version, const std::string& info, const std::string& metadata,
                 const std::string& metadataEntries = "") {
    // Object numbers are fixed: 1 catalog, 2 page tree, 3 Info, 4 Metadata. An object not wanted
    // is written as null, so /Size 5 is right in each combination, and the catalog or trailer then
    // has no reference to it. The four bytes above 127 in the header's second line mark the file
    // as binary.
    CPdfBuilder builder("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
    builder.Object(1, std::string("<</Type /Catalog /Pages 2 0 R") +
                          (metadata.empty() ? "" : " /Metadata 4 0 R") + ">>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    builder.Object(3, info.empty() ? "null" : "<<" + info + ">>");
    // Empty metadata means no stream at all, so "-" is the way to ask for a stream that exists but
    // has no bytes.
    if (!metadata.empty())
        builder.Stream(4, "/Type /Metadata /Subtype /XML" + metadataEntries, metadata == "-" ? "" : metadata);
    else
        builder.Object(4, "null");
    builder.XRefTable(std::string("/Size 5 /Root 1 0 R") + (info.empty() ? "" : " /Info 3 0 R"));
    return builder.Text();
}

// A document opened for update; compliance, when given, is set after the
// open.
struct COpened {
    // The stream is rewound after writing, so that Open reads from the start. The result of Open
    // is kept in a member, because a constructor cannot use the ASSERT macros; tests that depend
    // on it assert it themselves. Compliance is set after the open, so it takes the place of what
    // the file claims.
    COpened(const std::string& text, TPDFCompliance compliance = ePDFUnknown) {
        memory->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        memory->Reset();
        opened = document.Open(memory.Get(), CTextString(), true);
        if (compliance != ePDFUnknown) document.SetCompliance(compliance);
    }
    CMetadata& Metadata() { return *document.GetMetadata(); }
    XMP::CMeta* Root() {
        // Asks with false, so looking at the packet does not make one; a test can therefore use
        // this to prove that there is no packet.
        XMP::CPacket* packet = Metadata().GetXmp(false);
        return packet != nullptr ? packet->GetMetadata() : nullptr;
    }
    CObjectPtr Info(const char* key) {
        // As with the packet, the dictionary is asked for without being created, and an Info that
        // does not exist looks the same to the caller as a missing key.
        const CObjectPtr info = Metadata().GetInfo(false);
        return info != nullptr ? info->GetEntry(key) : CObjectPtr();
    }
    std::u16string InfoText(const char* key) {
        const CObjectPtr value = Info(key);
        if (value == nullptr) return u"(none)";
        CTextString text;
        text = value->GetStringValue();
        return Str(text);
    }
    // The text of a property: a literal's, an array's first item's.
    std::u16string Xmp(XMP::TPredefinedSchema schema, const char16_t* name) {
        XMP::CMeta* root = Root();
        // A missing packet, a missing property and a node without text all end as "(none)",
        // because dynamic_cast passes null on. For a language alternative this is the first item,
        // whatever its language; a test that needs the x-default item must ask the CAlt for it.
        XMP::CNode* node =
            root != nullptr ? root->GetProperty(root->GetPredefinedSchema(schema), U(name)) : nullptr;
        if (auto* array = dynamic_cast<XMP::CArray*>(node)) node = (*array)[0];
        return node != nullptr ? Str(node->GetTextContent()) : u"(none)";
    }
    std::string Written() {
        memory->Reset();
        return Testing::ReadAll(memory.Get());
    }

    // The order of these members matters: the handler and the stream come before the document that
    // uses them, so the document is destroyed first.
    Testing::CRecordingHandler handler;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory{new ZAZ::CMemoryStream};
    CDocument document{&handler};
    bool opened = false;
};

using Getter = std::size_t (CMetadata::*)(unsigned short*, std::size_t) const;

// The getters are called twice: without a buffer they return the size needed, terminator included,
// and with one they fill it. Size 0 means no value and becomes "(none)", while size 1 is an empty
// text and becomes "". For "T" the size is 2, and the resize takes the terminator off again.
std::u16string Get(CMetadata& metadata, Getter getter) {
    const std::size_t size = (metadata.*getter)(nullptr, 0);
    if (size == 0) return u"(none)";
    std::u16string text(size, u'?');
    EXPECT_EQ((metadata.*getter)(reinterpret_cast<unsigned short*>(text.data()), size), size);
    text.resize(size - 1);
    return text;
}

// ------------------------------------------------------------- environment

TEST(XMPEnvironment, PoolsAreBuiltOnceOverTheirParents) {
    const ZAZ::CObjectPtr<CXMPEnvironment> environment(new CXMPEnvironment(nullptr, nullptr));
    // An index outside the known pools gives null instead of a pool. A valid one builds its pool
    // on the first request, and the second request below must return the same pointer.
    EXPECT_EQ(environment->GetXMPSchemas(12), nullptr);
    EXPECT_EQ(environment->GetXMPSchemas(-1), nullptr);
    XMP::CSchemaDescriptionPool* pdfa3 = environment->GetXMPSchemas(CXMPEnvironment::ePDFA_3);
    ASSERT_NE(pdfa3, nullptr);
    EXPECT_EQ(environment->GetXMPSchemas(CXMPEnvironment::ePDFA_3), pdfa3);
    // The XMP 2005-06 pool built for it is the one handed out, and its
    // namespaces are those of the environment's pool.
    XMP::CSchemaDescriptionPool* xmp = environment->GetXMPSchemas(CXMPEnvironment::eXMP_2005_06);
    // Schemas are looked up by CUri object, not by text. A CUri from the environment's pool is
    // found in both schema pools only because they were built over that same URI pool.
    XML::CUri* dc = environment->GetUriPool()->UriFromString(U(u"http://purl.org/dc/elements/1.1/"));
    EXPECT_TRUE(xmp->SchemaExists(dc));
    EXPECT_NE(pdfa3->GetSchemaDescription(dc), nullptr);
    EXPECT_EQ(pdfa3->GetUriPool(), environment->GetUriPool());

    // An environment given a URI pool uses it instead of making its own, so CUri objects can be
    // exchanged between the two environments.
    const ZAZ::CObjectPtr<CXMPEnvironment> sharing(new CXMPEnvironment(environment->GetUriPool(), nullptr));
    EXPECT_EQ(sharing->GetUriPool(), environment->GetUriPool());
}

TEST(XMPEnvironment, StrictContextForbidsDeprecatedAttributesAndTracksValidity) {
    Testing::CRecordingHandler handler;
    CXMPErrorContext context(&handler, false);
    // Reports one error with the properties the context is to see. The same code is sent twice:
    // first it passes as information and leaves the context valid; in strict mode it reaches the
    // handler as kForbiddenAttribute and makes the context invalid.
    auto report = [&](TPDFErrorCode code) {
        auto* error = new ZAZ::CError(code);
        error->GetProperties().Add("packet", "header");
        error->GetProperties().Add("attr", "bytes");
        ZAZ::IErrorContext::ReportError(&context, error);
    };
    report(CXMPErrorContext::kDeprecatedAttribute);
    EXPECT_TRUE(context.IsValid());  // information
    context.SetStrict(true);
    report(CXMPErrorContext::kDeprecatedAttribute);
    EXPECT_FALSE(context.IsValid());
    EXPECT_EQ(handler.m_codes, (std::vector<TPDFErrorCode>{CXMPErrorContext::kDeprecatedAttribute,
                                                           CXMPErrorContext::kForbiddenAttribute}));
}

// ----------------------------------------------------------- metadata object

TEST(Metadata, StreamsWithoutPacketAreKeptAsRead) {
    // An empty stream: no packet, nothing reported, the metadata changed.
    COpened empty(File("1.7", "", "-"));
    // An empty stream and one that is not XML both give no packet, but they differ in the loss
    // flag. With no bytes there was nothing to lose; with "no XML" there was content that could
    // not be read as XMP, so HadInformationLoss is true.
    ASSERT_TRUE(empty.opened);
    EXPECT_EQ(empty.Metadata().GetXmp(false), nullptr);
    EXPECT_EQ(empty.Metadata().StoreXmp(false), nullptr);
    EXPECT_FALSE(empty.Metadata().HadInformationLoss());

    // No XMP: the bytes as read, and the object itself, untouched.
    COpened other(File("1.7", "", "no XML"));
    ASSERT_TRUE(other.opened);
    EXPECT_EQ(other.Metadata().GetXmp(false), nullptr);
    ZAZ::IBasicStream<unsigned char>* bytes = other.Metadata().GetXmpStream(false);
    ASSERT_NE(bytes, nullptr);
    // The stream is rewound before it is read, so the comparison covers the bytes from their
    // start.
    bytes->Reset();
    EXPECT_EQ(Testing::ReadAll(bytes), "no XML");
    const CObjectPtr stored = other.document.GetCatalog()->GetEntry("Metadata");
    EXPECT_EQ(other.Metadata().StoreXmp(false).Get(), stored.Get());
    EXPECT_TRUE(other.Metadata().HadInformationLoss());
}

TEST(Metadata, ChangedPacketIsStoredPlainIntoTheSameObjectOnce) {
    COpened plain(File("1.7", "", Packet(Title("Old"))));
    // Root makes the metadata read its packet now, while the stream has no Filter. The FlateDecode
    // name added next does not fit the plain bytes, and is there to show that storing removes it;
    // reading the packet after adding it would try to inflate plain text.
    ASSERT_NE(plain.Root(), nullptr);
    const CObjectPtr stored = plain.document.GetCatalog()->GetEntry("Metadata");
    stored->AddEntry("Filter", new CNameObject("FlateDecode"));
    // The change to the title is what makes StoreXmp write a new stream body. It goes into the
    // object the catalog already refers to, so no reference has to change, and a second call
    // returns that object again.
    plain.Metadata().SetTitle(U(u"New"), CMetadata::eSetDefault);
    const CObjectPtr written = plain.Metadata().StoreXmp(false);
    EXPECT_EQ(written.Get(), stored.Get());
    EXPECT_EQ(written->GetEntry("Filter"), nullptr);
    EXPECT_TRUE(written->GetEntry("Type")->NameIs("Metadata"));
    EXPECT_TRUE(written->GetEntry("Subtype")->NameIs("XML"));
    const std::string bytes = Testing::ReadAll(written->GetDecodedStream());
    EXPECT_NE(bytes.find(">New<"), std::string::npos) << bytes;
    EXPECT_EQ(plain.Metadata().StoreXmp(false).Get(), written.Get());
}

TEST(Metadata, InfoAndPacketAreMadeOnlyWhenAsked) {
    COpened file(File("1.7", "", ""));
    ASSERT_TRUE(file.opened);
    CMetadata& metadata = file.Metadata();
    EXPECT_EQ(metadata.StoreXmp(false), nullptr);
    EXPECT_EQ(metadata.GetInfo(false), nullptr);
    // Asked with true, GetInfo creates the dictionary as an indirect object that is kept out of
    // object streams. The same call with false returned null just before.
    const CObjectPtr info = metadata.GetInfo(true);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsReference());
    EXPECT_EQ(info->GetObjStmCategory(), kNoObjectStream);
    // The title is put into Info before the packet exists. StoreXmp with true then makes the
    // packet and takes the title over from Info, which the last check reads back.
    info->AddEntry("Title", new CStringObject(CTextString(U(u"From Info"))));
    const CObjectPtr stream = metadata.StoreXmp(true);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file.Xmp(XMP::eSchemaDublinCore, u"title"), u"From Info");
}

// Entity declarations would let a small stream expand without bound; the
// packet is refused at once and the document has no XMP.
TEST(Metadata, PacketDeclaringEntitiesIsRefusedAtOnce) {
    // Each entity holds the one before it twice, so the text doubles at each level: l29 would
    // expand to 2^29 times "ha", about a billion characters, from a file of a few kilobytes.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE x:xmpmeta [<!ENTITY l0 'ha'>";
    for (int i = 1; i < 30; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " '&l" + std::to_string(i - 1) + ";&l" +
                  std::to_string(i - 1) + ";'>";
    // The header of the packet is cut off, so that the document type declaration stands directly
    // before the root element it names. The literal here must stay as long as the header written
    // by Packet.
    laughs += "]>" + Packet("<dc:format>&l29;</dc:format>")
                         .substr(std::string("<?xpacket begin='' "
                                             "id='W5M0MpCehiHzreSzNTczkc9d'?>")
                                     .size());
    // The clock starts before the document is opened, so time spent on the packet during the open
    // counts as well as time spent when the metadata is asked for.
    const auto start = std::chrono::steady_clock::now();
    COpened file(File("1.7", "", laughs));
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.document.GetClaimedCompliance(), ePDF17);
    EXPECT_EQ(file.Root(), nullptr);
    EXPECT_TRUE(file.Metadata().HadInformationLoss());
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

// ------------------------------------------------------------------ entries

TEST(MetadataEntries, GettersReadXmpFirstThenInfo) {
    // An empty xmp field means a file without a Metadata stream, not an empty packet. In the
    // expected titles u"" stands for a value that is present but empty, and u"(none)" for no
    // value, a difference that Get takes from the returned size.
    const struct {
        const char* version;
        TPDFCompliance compliance;
        std::string info;
        std::string xmp;
        std::u16string title;
    } cases[] = {
        {"1.7", ePDFUnknown, "/Title (Info)", "", u"Info"},
        {"1.7", ePDFUnknown, "/Title (Info)", Title("Xmp"), u"Xmp"},
        // A Lang Alt without a default item gives its first item, as pikepdf
        // reads it; one without items leaves Info to answer.
        {"1.7", ePDFUnknown, "/Title (Info)", Title("English", "en-US"), u"English"},
        {"1.7", ePDFUnknown, "/Title (Info)",
         "<dc:title><rdf:Alt><rdf:li xml:lang='de'>Deutsch</rdf:li><rdf:li xml:lang='fr'>Fran</rdf:li>"
         "</rdf:Alt></dc:title>",
         u"Deutsch"},
        {"1.7", ePDFUnknown, "/Title (Info)", "<dc:title><rdf:Alt></rdf:Alt></dc:title>", u"Info"},
        // An empty literal answers its terminator, an empty Info entry nothing.
        {"1.7", ePDFUnknown, "", "<dc:title></dc:title>", u""},
        {"1.7", ePDFUnknown, "/Title ()", "<dc:format>x</dc:format>", u"(none)"},
        // PDF/A-2 takes the XMP alone; PDF/A-1 still reads Info.
        {"1.7", ePDFA2b, "/Title (Info)", "<dc:format>x</dc:format>", u"(none)"},
        {"1.4", ePDFA1b, "/Title (Info)", "<dc:format>x</dc:format>", u"Info"},
        // Older properties count outside PDF/A only.
        {"1.7", ePDFUnknown, "/Title (Info)", "<xmp:Title>Old</xmp:Title>", u"Old"},
        {"1.7", ePDFA2b, "/Title (Info)", "<xmp:Title>Old</xmp:Title>", u"(none)"},
    };
    for (const auto& c : cases) {
        COpened file(File(c.version, c.info, c.xmp.empty() ? "" : Packet(c.xmp)), c.compliance);
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(Get(file.Metadata(), &CMetadata::GetTitle), c.title) << c.info << c.xmp;
    }
}

TEST(MetadataEntries, GetterBufferConvention) {
    COpened file(File("1.7", "/Author (Ann)", ""));
    CMetadata& metadata = file.Metadata();
    // Four is three letters and the terminator. A buffer of three is too small: the call returns 0
    // and the first element keeps its 9, so a caller can tell failure from a cut text.
    // GetInfoEntry counts in the same way and gives 0 for a key that does not exist.
    ASSERT_EQ(metadata.GetAuthor(nullptr, 0), 4u);
    unsigned short buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(metadata.GetAuthor(buffer, 3), 0u);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(metadata.GetAuthor(buffer, 4), 4u);
    EXPECT_EQ(Str(buffer), u"Ann");
    EXPECT_EQ(metadata.GetInfoEntry(U(u"Author"), nullptr, 0), 4u);
    EXPECT_EQ(metadata.GetInfoEntry(U(u"Missing"), nullptr, 0), 0u);
}

TEST(MetadataEntries, SettersWriteWhatVersionAndConformanceAllow) {
    // PDF 2.0: Author leaves Info even when Info is asked for, Title not.
    COpened pdf2(File("2.0", "/Producer (P)", ""));
    // The file is given a Producer so that an Info dictionary already exists. Even with
    // eCreateInfo the author is written to the XMP alone, while the title goes to both places, so
    // the version is applied entry by entry.
    pdf2.Metadata().SetAuthor(U(u"Ann"), CMetadata::eCreateInfo);
    pdf2.Metadata().SetTitle(U(u"T"), CMetadata::eCreateInfo);
    EXPECT_EQ(pdf2.Xmp(XMP::eSchemaDublinCore, u"creator"), u"Ann");
    EXPECT_EQ(pdf2.Info("Author"), nullptr);
    EXPECT_EQ(pdf2.InfoText("Title"), u"T");
    EXPECT_EQ(pdf2.Xmp(XMP::eSchemaDublinCore, u"title"), u"T");

    // Plain PDF 1.7 without a packet: Info only.
    COpened plain(File("1.7", "", ""));
    // With eSetDefault, version, conformance and an existing packet decide the target. A plain 1.7
    // file without a packet gets none just because a title is set.
    plain.Metadata().SetTitle(U(u"T"), CMetadata::eSetDefault);
    EXPECT_EQ(plain.Root(), nullptr);
    EXPECT_EQ(plain.InfoText("Title"), u"T");

    // PDF/A-2b: the packet is made, filled from Info first.
    COpened pdfa(File("1.7", "/Author (Ann)", ""), ePDFA2b);
    // Setting the title has to create the packet here. The author stood only in Info, and its
    // appearance as creator shows that a new packet takes over the old entries and not just the
    // value being set.
    pdfa.Metadata().SetTitle(U(u"T"), CMetadata::eSetDefault);
    EXPECT_EQ(pdfa.Xmp(XMP::eSchemaDublinCore, u"title"), u"T");
    EXPECT_EQ(pdfa.Xmp(XMP::eSchemaDublinCore, u"creator"), u"Ann");
    EXPECT_EQ(pdfa.InfoText("Title"), u"T");

    // PDF/A-1b keeps Trapped out of the XMP.
    COpened pdfa1(File("1.4", "", ""), ePDFA1b);
    const bool yes = true;
    pdfa1.Metadata().SetTrapped(&yes, CMetadata::eSetDefault);
    EXPECT_EQ(pdfa1.Root(), nullptr);
    EXPECT_TRUE(pdfa1.Info("Trapped")->NameIs("True"));
    // A packet that already holds Trapped must lose it: leaving False there would contradict the
    // True that goes to Info. So under PDF/A-1b the setter deletes the property instead of
    // skipping it.
    COpened pdfa1Packet(File("1.4", "", Packet("<pdf:Trapped>False</pdf:Trapped>")), ePDFA1b);
    pdfa1Packet.Metadata().SetTrapped(&yes, CMetadata::eSetDefault);
    EXPECT_EQ(pdfa1Packet.Xmp(XMP::eSchemaPDF, u"Trapped"), u"(none)");
}

TEST(MetadataEntries, KeywordsFillTheSubjectBag) {
    COpened file(File("2.0", "", ""));
    // The text is kept unchanged as Keywords and is also split at the comma and the semicolon into
    // three subject items. Passing null later clears the subject as well, so no stale list stays
    // behind.
    file.Metadata().SetKeywords(U(u"alpha, beta;gamma"), CMetadata::eSetDefault);
    EXPECT_EQ(file.Xmp(XMP::eSchemaPDF, u"Keywords"), u"alpha, beta;gamma");
    auto* subject = dynamic_cast<XMP::CBag*>(
        file.Root()->GetProperty(file.Root()->GetPredefinedSchema(XMP::eSchemaDublinCore), U(u"subject")));
    ASSERT_NE(subject, nullptr);
    ASSERT_EQ(subject->size(), 3);
    EXPECT_EQ(Str((*subject)[2]->GetTextContent()), u"gamma");
    file.Metadata().SetKeywords(nullptr, CMetadata::eSetDefault);
    EXPECT_EQ(file.Xmp(XMP::eSchemaDublinCore, u"subject"), u"(none)");
}

TEST(MetadataEntries, ParseKeywordsSplitsAtSeparatorsAndDoubleBlanks) {
    // A single blank belongs to the keyword, as in "new york", while two blanks or a tab end it. A
    // quote at the start of a keyword protects separators up to the closing quote, or to the end
    // of the text if there is none; a quote inside a word is an ordinary character. Empty pieces
    // are dropped, so ",,;" gives nothing.
    const struct {
        std::u16string text;
        std::vector<std::u16string> keywords;
    } cases[] = {
        {u"\"a, b\" c", {u"a, b", u"c"}},
        {u"one  two", {u"one", u"two"}},
        {u" x ", {u"x"}},
        {u",,;", {}},
        {u"new york\tparis", {u"new york", u"paris"}},
        {u"\"open", {u"open"}},
        {u"a\"b", {u"a\"b"}},
    };
    // The meta object serves to create the bags. It is declared outside the loop and so outlives
    // each of them.
    const ZAZ::CObjectPtr<XMP::CMeta> root(new XMP::CMeta(nullptr, nullptr, nullptr));
    for (const auto& c : cases) {
        const ZAZ::CObjectPtr<XMP::CBag> bag(root->CreateBag());
        EXPECT_TRUE(CXMPHelper::ParseKeywords(U(c.text.c_str()), *bag));
        std::vector<std::u16string> keywords;
        for (int i = 0; i < bag->size(); ++i) keywords.push_back(Str((*bag)[i]->GetTextContent()));
        EXPECT_EQ(keywords, c.keywords) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(MetadataEntries, InfoEntriesByKey) {
    COpened file(File("1.7", "", Packet("<pdf:Trapped>True</pdf:Trapped>")));
    CMetadata& metadata = file.Metadata();
    // Trapped takes names from a fixed set, so "Maybe" is refused. "Unknown" is accepted but has
    // no counterpart in the packet: the True that was there is removed.
    EXPECT_FALSE(metadata.SetInfoEntry(U(u"Trapped"), U(u"Maybe")));
    EXPECT_TRUE(metadata.SetInfoEntry(U(u"Trapped"), U(u"Unknown")));
    EXPECT_EQ(file.Xmp(XMP::eSchemaPDF, u"Trapped"), u"(none)");
    EXPECT_FALSE(metadata.SetInfoEntry(U(u"CreationDate"), U(u"yesterday")));
    EXPECT_TRUE(metadata.SetInfoEntry(U(u"CreationDate"), U(u"D:20240102030405+01'00'")));
    // The closing apostrophe of the time zone is gone: the date was parsed and written anew, not
    // copied as text. The same moment stands in the XMP in ISO form, and the offset of +01'00 is
    // read back as 60 minutes.
    EXPECT_EQ(file.InfoText("CreationDate"), u"D:20240102030405+01'00");
    EXPECT_EQ(file.Xmp(XMP::eSchemaXMPBasic, u"CreateDate"), u"2024-01-02T03:04:05+01:00");
    EXPECT_TRUE(metadata.SetInfoEntry(U(u"Company"), U(u"ACME")));
    EXPECT_EQ(file.InfoText("Company"), u"ACME");
    CDate date;
    EXPECT_TRUE(metadata.GetCreationDate(date));
    EXPECT_EQ(date.GetUTCOffset(), 60);
}

TEST(MetadataEntries, AccessibleReadsPdfUaPartOne) {
    // Only the number 1 counts as accessible; another part, a word or a missing property gives
    // false.
    const struct {
        std::string xmp;
        bool accessible;
    } cases[] = {{"<pdfuaid:part>1</pdfuaid:part>", true},
                 {"<pdfuaid:part>2</pdfuaid:part>", false},
                 {"<pdfuaid:part>one</pdfuaid:part>", false},
                 {"<dc:format>x</dc:format>", false}};
    for (const auto& c : cases) {
        COpened file(File("1.7", "", Packet(c.xmp)));
        EXPECT_EQ(file.Metadata().GetAccessible(), c.accessible) << c.xmp;
    }
    // A packet without properties gives the setter a place to write to, and the getter must then
    // read back what was set.
    COpened file(File("1.7", "", Packet("")));
    file.Metadata().SetAccessible(true, CMetadata::eSetDefault);
    EXPECT_TRUE(file.Metadata().GetAccessible());
}

// ---------------------------------------------------------------- harmonising

TEST(MetadataHarmonize, InfoIsCopiedIntoXmpAndRewrittenFromIt) {
    // Each case gives the title expected in both places. Where both hold one, the XMP wins and
    // Info is rewritten: Old becomes New. PDF 2.0 moves the title out of Info, and under PDF/A-2u
    // it ends up in neither place, unlike under PDF/A-2b. In the last case the hex string holds A,
    // FFFF, a lone surrogate and a control character, which become A, two replacement characters
    // and a blank.
    const struct {
        const char* version;
        TPDFCompliance compliance;
        std::string info;
        std::string xmp;
        std::u16string xmpTitle;
        std::u16string infoTitle;
    } cases[] = {
        {"1.7", ePDFUnknown, "/Title (Report)", "", u"Report", u"Report"},
        {"1.7", ePDFUnknown, "/Title (Old)", Title("New"), u"New", u"New"},
        {"2.0", ePDFUnknown, "/Title (Report)", "", u"Report", u"(none)"},
        {"1.7", ePDFA2u, "/Title (Report)", "", u"(none)", u"(none)"},
        {"1.7", ePDFA2b, "/Title (Report)", "", u"Report", u"Report"},
        // The default item is made from the first one.
        {"1.7", ePDFUnknown, "/Producer (P)", Title("Hello", "en"), u"Hello", u"Hello"},
        // Characters XML cannot carry do not reach the packet.
        {"1.7", ePDFUnknown, "/Title <FEFF0041FFFFD8000007>", "", u"A\uFFFD\uFFFD ", u"A\uFFFD\uFFFD "},
    };
    for (const auto& c : cases) {
        COpened file(File(c.version, c.info, c.xmp.empty() ? "" : Packet(c.xmp)), c.compliance);
        ASSERT_TRUE(file.opened);
        // Asked with true, a file without a packet gets one made and filled from Info, harmonising
        // included. A packet that was already there is harmonised by the explicit call on the next
        // line.
        file.Metadata().GetXmp(true);
        if (!c.xmp.empty()) file.Metadata().Harmonize();
        XMP::CMeta* root = file.Root();
        // The x-default item is read here instead of the first item, because the case with the
        // title in "en" has to show that a default item was added.
        auto* title = dynamic_cast<XMP::CAlt*>(
            root->GetProperty(root->GetPredefinedSchema(XMP::eSchemaDublinCore), U(u"title")));
        EXPECT_EQ(title != nullptr ? Str(title->GetTextForLang(U(u"x-default"))) : u"(none)", c.xmpTitle)
            << c.version << c.info << c.xmp;
        EXPECT_EQ(file.InfoText("Title"), c.infoTitle) << c.version << c.info << c.xmp;
    }
}

TEST(MetadataHarmonize, DatesAndEmptyValues) {
    COpened pdf2(File("2.0", "/CreationDate (D:20240102030405Z) /Keywords ()", ""));
    // Making the packet also tidies Info. The date stays, as PDF 2.0 allows, and is converted to
    // ISO form for the XMP; the empty Keywords string counts as no value and is removed from both
    // sides.
    pdf2.Metadata().GetXmp(true);
    EXPECT_EQ(pdf2.InfoText("CreationDate"), u"D:20240102030405Z");
    EXPECT_EQ(pdf2.Xmp(XMP::eSchemaXMPBasic, u"CreateDate"), u"2024-01-02T03:04:05Z");
    EXPECT_EQ(pdf2.Info("Keywords"), nullptr);
    EXPECT_EQ(pdf2.Xmp(XMP::eSchemaPDF, u"Keywords"), u"(none)");

    // A date that cannot be parsed is dropped from Info without a report, as the empty list of
    // codes shows. The control character in the author becomes a blank in the packet, and Info is
    // rewritten to match.
    COpened garbage(File("1.7", "/CreationDate (garbage) /Author <FEFF004100070042>", ""));
    garbage.Metadata().GetXmp(true);
    EXPECT_EQ(garbage.Info("CreationDate"), nullptr);
    EXPECT_EQ(garbage.Xmp(XMP::eSchemaXMPBasic, u"CreateDate"), u"(none)");
    EXPECT_EQ(garbage.Xmp(XMP::eSchemaDublinCore, u"creator"), u"A B");
    EXPECT_EQ(garbage.InfoText("Author"), u"A B");
    EXPECT_TRUE(garbage.handler.m_codes.empty());

    // Here the bad date is in the XMP, which has priority, so Info's own date does not replace it:
    // both are removed. Unlike the case above, this counts as information loss and is reported
    // once as kRemovedValue.
    COpened invalid(File("1.7", "/ModDate (D:2024)", Packet("<xmp:ModifyDate>garbage</xmp:ModifyDate>")));
    invalid.Metadata().Harmonize();
    EXPECT_EQ(invalid.Xmp(XMP::eSchemaXMPBasic, u"ModifyDate"), u"(none)");
    EXPECT_EQ(invalid.Info("ModDate"), nullptr);
    EXPECT_TRUE(invalid.Metadata().HadInformationLoss());
    EXPECT_EQ(invalid.handler.m_codes, std::vector<TPDFErrorCode>{CMetadata::kRemovedValue});

    // Harmonize on its own does not create a packet. With none present it does nothing, and
    // StoreXmp has nothing to return.
    COpened noPacket(File("1.7", "/Title (T)", ""));
    noPacket.Metadata().Harmonize();
    EXPECT_EQ(noPacket.Metadata().StoreXmp(false), nullptr);  // nothing changed, nothing to write
}

TEST(MetadataHarmonize, HelperChecks) {
    Testing::CRecordingHandler handler;
    CXMPHelper helper(&handler);
    const ZAZ::CObjectPtr<XMP::CMeta> meta(new XMP::CMeta(nullptr, nullptr, nullptr));
    XML::CUri* xmp = meta->GetPredefinedSchema(XMP::eSchemaXMPBasic);
    meta->SetPropertyLiteral(xmp, U(u"ModifyDate"), U(u"2024-01-02T03:04:05Z"));
    const CObjectPtr info = new CDictionaryObject();
    info->AddEntry("ModDate", new CStringObject(CString("D:20240102030405Z")));
    // The dates have to agree in their time zone as well: "Z" on both sides matches, but the same
    // digits without a zone do not. The third comparison asks for a CreateDate the packet does not
    // hold and fails too.
    EXPECT_TRUE(helper.CompareToInfo(info.Get(), "ModDate", meta, xmp, U(u"ModifyDate"), CXMPHelper::eDate,
                                     false, true, true));
    info->AddEntry("ModDate", new CStringObject(CString("D:20240102030405")));
    EXPECT_FALSE(helper.CompareToInfo(info.Get(), "ModDate", meta, xmp, U(u"ModifyDate"), CXMPHelper::eDate,
                                      false, true, true));
    EXPECT_FALSE(helper.CompareToInfo(info.Get(), "ModDate", meta, xmp, U(u"CreateDate"), CXMPHelper::eDate,
                                      false, false, true));
    // The list of allowed values ends with a null pointer, which the check needs to find its end.
    const unsigned short* allowed[] = {U(u"A"), U(u"B"), nullptr};
    EXPECT_TRUE(helper.CheckConformance(U(u"B"), allowed));
    EXPECT_FALSE(helper.CheckConformance(U(u"x"), allowed));
    // A missing part is an error, since a part is required, while a missing corrigendum is
    // accepted. Five calls in this test answer false, and the list at the end expects five codes.
    EXPECT_FALSE(helper.CheckPart(nullptr, U(u"2")));
    EXPECT_FALSE(helper.CheckAmendment(U(u"2005")));
    EXPECT_TRUE(helper.CheckCorrigendum(nullptr));
    EXPECT_EQ(handler.m_codes,
              (std::vector<TPDFErrorCode>{0x8341053E, 0x0341053D, 0x8341052E, 0x8341052B, 0x8342052E}));
}

// ----------------------------------------------------------------- finishing

TEST(MetadataFinish, PlainDocumentGetsInfoOnly) {
    COpened file(File("1.7", "", ""));
    CMetadata& metadata = file.Metadata();
    // The properties are updated before Finalize, the same order as in the tests of PDF/A files
    // below. Under plain 1.7 neither step creates a packet; the date and the producer go to Info.
    metadata.UpdatePdfProperties();
    metadata.Finalize();
    EXPECT_EQ(metadata.GetXmp(false), nullptr);
    EXPECT_NE(file.Info("ModDate"), nullptr);
    const std::u16string producer = Str(ZAZ::CLibrary::GetInstance()->GetProducer());
    EXPECT_NE(file.Info("Producer"), nullptr);
    // The producer comes from the library instance and may be empty in a test run. The entry
    // exists even then, and InfoText is expected to give "(none)" for it.
    EXPECT_EQ(file.InfoText("Producer"), producer.empty() ? u"(none)" : producer);
}

TEST(MetadataFinish, PdfPropertiesFollowTheConformance) {
    // The packet starts with identification values that fit no case: part 9, an amendment and a
    // corrigendum. Part and conformance must be replaced by those of the compliance set, and the
    // other two removed. PDF 2.0 is no PDF/A level, so there the part disappears as well.
    const struct {
        const char* version;
        TPDFCompliance compliance;
        std::u16string pdfVersion, part, conformance;
    } cases[] = {
        {"1.7", ePDFA2b, u"1.7", u"2", u"B"},
        {"1.4", ePDFA1a, u"1.4", u"1", u"A"},
        {"1.7", ePDFA3u, u"1.7", u"3", u"U"},
        {"2.0", ePDF20, u"2.0", u"(none)", u"(none)"},
    };
    for (const auto& c : cases) {
        COpened file(
            File(
                c.version, "",
                Packet(
                    "<pdfaid:part>9</pdfaid:part><pdfaid:amd>2005</pdfaid:amd><pdfaid:corr>1</pdfaid:corr>")),
            c.compliance);
        file.Metadata().UpdatePdfProperties();
        EXPECT_EQ(file.Xmp(XMP::eSchemaDublinCore, u"format"), u"application/pdf");
        EXPECT_EQ(file.Xmp(XMP::eSchemaPDF, u"PDFVersion"), c.pdfVersion);
        EXPECT_EQ(file.Xmp(XMP::eSchemaPDFAid, u"part"), c.part);
        EXPECT_EQ(file.Xmp(XMP::eSchemaPDFAid, u"conformance"), c.conformance);
        EXPECT_EQ(file.Xmp(XMP::eSchemaPDFAid, u"amd"), u"(none)");
        EXPECT_EQ(file.Xmp(XMP::eSchemaPDFAid, u"corr"), u"(none)");
    }
}

TEST(MetadataFinish, HistoryEventsAreRecordedWithTheModificationDate) {
    COpened file(
        File("1.7", "",
             Packet(
                 "<xmp:ModifyDate>2024-01-02T03:04:05Z</xmp:ModifyDate><pdf:Producer>Maker</pdf:Producer>")),
        ePDFA2b);
    CMetadata& metadata = file.Metadata();
    // The post event is added first but must come out last, behind the two ordinary events, so it
    // is held back until the metadata is finished. A null parameter is replaced by a fixed
    // sentence.
    metadata.AddHistoryPostEvent(U(u"Post"), nullptr);
    metadata.AddHistoryEvent(U(u"First"), U(u"p1"));
    metadata.AddHistoryEvent(U(u"Second"), nullptr);
    metadata.UpdatePdfProperties();
    metadata.Finalize();
    // The modification date already in the packet is kept by both steps and also becomes the
    // MetadataDate and the time of each event. The Producer likewise serves as each event's
    // software agent.
    EXPECT_EQ(file.Xmp(XMP::eSchemaXMPBasic, u"MetadataDate"), u"2024-01-02T03:04:05Z");
    XMP::CMeta* root = file.Root();
    XML::CUri* mm = root->GetPredefinedSchema(XMP::eSchemaXMPMediaManagement);
    XML::CUri* evt = root->GetPredefinedSchema(XMP::eFSchemaResourceEvent);
    auto* history = dynamic_cast<XMP::CSeq*>(root->GetProperty(mm, U(u"History")));
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->size(), 3);
    // The instance ID is new in each run, so its prefix is checked and its value kept. Only the
    // last event of the three carries that ID; the two before it have none.
    const std::u16string id = Str(root->GetProperty(mm, U(u"InstanceID"))->GetTextContent());
    EXPECT_EQ(id.substr(0, 9), u"urn:uuid:");
    const char16_t* actions[] = {u"First", u"Second", u"Post"};
    const char16_t* parameters[] = {u"p1", u"No additional information provided",
                                    u"No additional information provided"};
    for (int i = 0; i < 3; ++i) {
        auto* event = dynamic_cast<XMP::CStructure*>((*history)[i]);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(Str(event->GetProperty(evt, U(u"action"))->GetTextContent()), actions[i]);
        EXPECT_EQ(Str(event->GetProperty(evt, U(u"parameters"))->GetTextContent()), parameters[i]);
        EXPECT_EQ(Str(event->GetProperty(evt, U(u"softwareAgent"))->GetTextContent()), u"Maker");
        EXPECT_EQ(Str(event->GetProperty(evt, U(u"when"))->GetTextContent()), u"2024-01-02T03:04:05Z");
        XMP::CNode* instance = event->GetProperty(evt, U(u"instanceID"));
        EXPECT_EQ(instance != nullptr ? Str(instance->GetTextContent()) : u"(none)", i == 2 ? id : u"(none)");
    }
}

// Having a packet is not enough to get an InstanceID: the PDF 2.0 file has one and stays without.
// The PDF/A-2b file starts with no packet, gets one from Finalize, and the ID with it.
TEST(MetadataFinish, InstanceIdOnlyWhereTheModeAsks) {
    COpened pdf2(File("2.0", "", Packet("")));
    pdf2.Metadata().Finalize();
    EXPECT_EQ(pdf2.Xmp(XMP::eSchemaXMPMediaManagement, u"InstanceID"), u"(none)");
    COpened pdfa(File("1.7", "", ""), ePDFA2b);
    pdfa.Metadata().Finalize();
    EXPECT_EQ(pdfa.Xmp(XMP::eSchemaXMPMediaManagement, u"InstanceID").substr(0, 9), u"urn:uuid:");
}

// ------------------------------------------------------------------- repair

TEST(MetadataRepair, PdfUaGetsItsExtensionSchemaAndCreatorsAreJoined) {
    COpened file(File("1.7", "/Producer (P)",
                      Packet("<pdfuaid:part>1</pdfuaid:part><dc:creator><rdf:Seq><rdf:li>Ann</rdf:li>"
                             "<rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>")),
                 ePDFA2b);
    // Two creators become one item, "Ann, Bob". Since Xmp returns the first item of a sequence,
    // the check would see just "Ann" if they were still apart. Info has a single Author string,
    // which receives the same joined text.
    ASSERT_TRUE(file.Metadata().Repair());
    ASSERT_NE(file.Root(), nullptr);
    EXPECT_EQ(file.Xmp(XMP::eSchemaPDFUAid, u"part"), u"1");
    EXPECT_EQ(file.Xmp(XMP::eSchemaDublinCore, u"creator"), u"Ann, Bob");
    EXPECT_EQ(file.InfoText("Author"), u"Ann, Bob");
    // PDF/A requires a description of schemas it does not predefine, and that for PDF/UA is one of
    // them. Repair has to add the extension schema, or the pdfuaid part could not stay in a
    // conforming packet.
    XMP::CNode* schemas = file.Root()->GetProperty(
        file.Root()->GetUriPool()->UriFromString(U(u"http://www.aiim.org/pdfa/ns/extension/")),
        U(u"schemas"));
    EXPECT_NE(schemas, nullptr);
}

// An extension schema of one property of a structure type whose two fields
// are required only under strict checking.
constexpr char kSpotSchema[] =
    "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    "<pdfaSchema:schema>Example</pdfaSchema:schema>"
    "<pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>"
    "<pdfaSchema:prefix>ex</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>spot</pdfaProperty:name>"
    "<pdfaProperty:valueType>Spot</pdfaProperty:valueType>"
    "<pdfaProperty:category>external</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li></rdf:Seq></pdfaSchema:property>"
    "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'>"
    "<pdfaType:type>Spot</pdfaType:type>"
    "<pdfaType:namespaceURI>http://example.com/ns/pt/</pdfaType:namespaceURI>"
    "<pdfaType:prefix>pt</pdfaType:prefix><pdfaType:description>d</pdfaType:description>"
    "<pdfaType:field><rdf:Seq>"
    "<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pdfaField:name>x</pdfaField:name>"
    "<pdfaField:valueType>Real</pdfaField:valueType><pdfaField:description>d</pdfaField:description>"
    "</rdf:value><c:required>True</c:required></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'>"
    "<pdfaField:name>tags</pdfaField:name><pdfaField:valueType>bag Text</pdfaField:valueType>"
    "<pdfaField:description>d</pdfaField:description></rdf:value><c:required>True</c:required></rdf:li>"
    "</rdf:Seq></pdfaType:field></rdf:li></rdf:Seq></pdfaSchema:valueType>"
    "</rdf:li></rdf:Bag></pdfaExtension:schemas>";

// A warning the validator counts harmless (a field required only under
// strict checking is missing) keeps the packet.
TEST(MetadataRepair, ValidatorsAnswerDecidesOverThePacket) {
    // The spot value has the field tags but lacks x, which the schema marks as required. That is
    // the harmless warning: the packet and its spot property must survive Repair, and no
    // information loss may be recorded.
    COpened harmless(File("1.7", "",
                          Packet(kSpotSchema + std::string("<ex:spot rdf:parseType='Resource'><pt:tags>"
                                                           "<rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></pt:tags>"
                                                           "</ex:spot>"))),
                     ePDFA2b);
    harmless.Metadata().Repair();
    ASSERT_NE(harmless.Root(), nullptr);
    EXPECT_EQ(harmless.Xmp(XMP::eSchemaPDFAid, u"part"), u"(none)");  // repaired only, not finished
    EXPECT_FALSE(harmless.Metadata().HadInformationLoss());
    XMP::CMeta* root = harmless.Root();
    EXPECT_NE(
        root->GetProperty(root->GetUriPool()->UriFromString(U(u"http://example.com/ns/ex/")), U(u"spot")),
        nullptr);

    // The warning passed the environment's context, whose flag alone would
    // have dropped the packet.
    EXPECT_FALSE(harmless.document.GetXMPEnvironment()->GetContext()->IsValid());

    // Without a packet Repair has nothing to do. It succeeds, does not create one, and leaves the
    // title in Info.
    COpened none(File("1.7", "/Title (T)", ""), ePDFA2b);
    EXPECT_TRUE(none.Metadata().Repair());
    EXPECT_EQ(none.Root(), nullptr);
    EXPECT_EQ(none.InfoText("Title"), u"T");
}

// ----------------------------------------------------------------- document

TEST(DocumentMetadata, KeptUntilDeletedOrReplaced) {
    COpened file(File("1.7", "/Title (T)", ""));
    CMetadata* first = file.document.GetMetadata();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(file.document.GetMetadata(), first);
    EXPECT_NE(file.document.GetXMPEnvironment(), nullptr);
    EXPECT_EQ(file.document.GetXMPEnvironment(), file.document.GetXMPEnvironment());
    // This reference keeps the first object alive after the document lets go of it. Otherwise the
    // new metadata could be allocated at the same address, and comparing the pointers would prove
    // nothing.
    const ZAZ::CObjectPtr<CMetadata> held(first);
    EXPECT_TRUE(file.document.DeleteMetadata());
    EXPECT_NE(file.document.GetMetadata(), first);
    // Setting null does not leave the document without metadata: the next request builds it again
    // from the file, so the title from Info is still found.
    EXPECT_TRUE(file.document.SetMetadata(nullptr));
    CMetadata* rebuilt = file.document.GetMetadata();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(Get(*rebuilt, &CMetadata::GetTitle), u"T");
}

// A document written and opened again.
struct CWritten {
    // Runs a document through its whole life: compliance, creation, one page, the test's own
    // changes, Close. The bytes are taken after Close, because the metadata is finished and stored
    // there, and are then opened as an independent document with its own copy. That way the tests
    // see what was written and not what was left in memory.
    CWritten(TPDFCompliance compliance, bool update, const std::function<void(CMetadata&)>& fill) {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        document.SetCompliance(compliance);
        EXPECT_TRUE(
            document.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
        document.SetUpdateMetadata(update);
        // A page, so that every reader takes the file for a document.
        CObjectPtr page = document.GetPageTree()->CreatePage();
        document.GetPageTree()->AddPage(page, -1);
        fill(*document.GetMetadata());
        EXPECT_TRUE(document.Close());
        output->Reset();
        bytes = Testing::ReadAll(output.Get());
        reread = std::make_unique<COpened>(bytes);
    }
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output{new ZAZ::CMemoryStream};
    std::string bytes;
    std::unique_ptr<COpened> reread;
};

TEST(DocumentMetadata, EndOfDocumentFinishesAndStoresTheMetadata) {
    // The control character in the title is there to be replaced by a blank on the way out. The
    // compliance is claimed by the packet itself, so reading back ePDFA2b proves that the
    // identification was written.
    CWritten pdfa(ePDFA2b, true, [](CMetadata& metadata) {
        metadata.SetTitle(U(u"Title\u0001"), CMetadata::eSetDefault);
        metadata.AddHistoryEvent(U(u"Created"), nullptr);
    });
    COpened& reread = *pdfa.reread;
    EXPECT_EQ(reread.document.GetClaimedCompliance(), ePDFA2b);
    EXPECT_EQ(reread.Xmp(XMP::eSchemaDublinCore, u"title"), u"Title ");
    EXPECT_EQ(reread.Xmp(XMP::eSchemaXMPMediaManagement, u"InstanceID").substr(0, 9), u"urn:uuid:");
    EXPECT_EQ(reread.Xmp(XMP::eSchemaXMPMediaManagement, u"History"), u"(none)");  // a structure, no text
    // The packet has to be stored without a filter, so that tools which scan a file for XMP can
    // find it as plain text.
    const CObjectPtr stream = reread.document.GetCatalog()->GetEntry("Metadata");
    EXPECT_EQ(stream->GetEntry("Filter"), nullptr);
    EXPECT_FALSE(reread.Metadata().HadInformationLoss());

    // PDF 2.0 keeps only the dates in Info.
    CWritten pdf2(ePDF20, true,
                  [](CMetadata& metadata) { metadata.SetTitle(U(u"T"), CMetadata::eSetDefault); });
    EXPECT_EQ(pdf2.reread->Xmp(XMP::eSchemaDublinCore, u"title"), u"T");
    const CObjectPtr info = pdf2.reread->document.GetFile()->GetInfo();
    // The dictionary must still exist in PDF 2.0, because the modification date is written to it;
    // title and producer are left to the XMP.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetEntry("Title"), nullptr);
    EXPECT_EQ(info->GetEntry("Producer"), nullptr);
    EXPECT_NE(info->GetEntry("ModDate"), nullptr);

    // Not finished: a document without a packet gets none.
    CWritten kept(ePDFA2b, false, [](CMetadata& metadata) { metadata.SetInfoEntry(U(u"Company"), U(u"C")); });
    EXPECT_EQ(kept.reread->document.GetCatalog()->GetEntry("Metadata"), nullptr);
    EXPECT_EQ(kept.reread->InfoText("Company"), u"C");
    EXPECT_EQ(kept.reread->Info("ModDate"), nullptr);

    // Plain PDF 1.7 gets no packet.
    CWritten plain(ePDF17, true, [](CMetadata&) {});
    EXPECT_EQ(plain.reread->document.GetCatalog()->GetEntry("Metadata"), nullptr);
    EXPECT_NE(plain.reread->Info("Producer"), nullptr);
}

// ------------------------------------------------------------------ oracles

// Reads the Info dictionary and the XMP of a file with pikepdf: the Metadata
// stream's form, then each entry of pikepdf's own Info-to-XMP mapping that
// either side holds, as "name: info | xmp", the XMP converted as pikepdf
// converts it for Info.
constexpr char kPikepdfScript[] = R"(
import sys, pikepdf
from pikepdf.models.metadata import PdfMetadata, decode_pdf_date
pdf = pikepdf.open(sys.argv[1])
stream = pdf.Root.Metadata
print('stream', stream.Type, stream.Subtype, '/Filter' in stream)
meta = pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False)
for uri, element, name, converter in PdfMetadata.DOCINFO_MAPPING:
    key = '{%s}%s' % (uri, element)
    xmp = meta.get(key)
    info = pdf.docinfo.get(name)
    if xmp is None and info is None:
        continue
    if converter is not None and xmp is not None:
        xmp = converter.docinfo_from_xmp(xmp)
    if info is not None and xmp is not None and name in ('/CreationDate', '/ModDate'):
        info = decode_pdf_date(str(info)).isoformat()
        xmp = decode_pdf_date(xmp).isoformat()
    print('%s: %s | %s' % (name, info, xmp))
)";

std::filesystem::path TempFile(const std::string& name, const std::string& bytes) {
    // The process ID in the name keeps test runs going on at the same time from overwriting each
    // other's files. The caller removes the file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(MetadataOracles, WrittenInfoAndXmpAgreeInTheTools) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("command -v exiftool pdfinfo qpdf exempi"))
        GTEST_SKIP() << "pikepdf, exiftool, pdfinfo, qpdf or exempi missing";
    CWritten written(ePDF17, true, [](CMetadata& metadata) {
        // Both flags are needed: a plain 1.7 document would otherwise keep its entries in Info
        // alone, and there would be nothing to compare.
        const int both = CMetadata::eCreateXmp | CMetadata::eCreateInfo;
        metadata.SetTitle(U(u"Quarterly report \u00E9t\u00E9"), both);
        metadata.SetAuthor(U(u"Ann Author"), both);
        metadata.SetSubject(U(u"Figures"), both);
        metadata.SetKeywords(U(u"alpha, beta"), both);
        CDate date;
        date.Set(2024, 1, 2, 3, 4, 5, -1, 60);
        metadata.SetCreationDate(&date, both);
        const bool trapped = false;
        metadata.SetTrapped(&trapped, both);
    });
    const std::filesystem::path file = TempFile("oracle.pdf", written.bytes);
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + file.string() + "'"));
    const std::string info = Testing::Output("pdfinfo '" + file.string() + "'");
    // pdfinfo prints UTF-8, so each é of the title, given as U+00E9 above, is expected as the two
    // bytes C3 A9.
    EXPECT_NE(info.find("Title:           Quarterly report \xC3\xA9t\xC3\xA9\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Ann Author\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Keywords:        alpha, beta\n"), std::string::npos) << info;
    const std::string pikepdf = Testing::RunPython(kPikepdfScript, "'" + file.string() + "'");
    EXPECT_NE(pikepdf.find("stream /Metadata /XML False\n"), std::string::npos) << pikepdf;
    std::size_t entries = 0;
    // The search begins at the first line break, which skips the line about the stream; the second
    // condition stops at the break that ends the output. In each line the text between ": " and "
    // | " is Info's value and the rest is the XMP's, and the two must be equal.
    for (std::size_t at = pikepdf.find('\n'); at != std::string::npos && at + 1 < pikepdf.size();
         at = pikepdf.find('\n', at + 1)) {
        const std::string line = pikepdf.substr(at + 1, pikepdf.find('\n', at + 1) - at - 1);
        const std::size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        EXPECT_EQ(line.substr(line.find(": ") + 2, bar - line.find(": ") - 2), line.substr(bar + 3)) << line;
        ++entries;
    }
    // The loop would also pass on an empty report, so a minimum number of compared entries is
    // required.
    EXPECT_GE(entries, 6u) << pikepdf;  // Title, Author, Subject, Keywords, dates, Producer
    // With -a exiftool lists duplicate tags and with -G1 it names their group, so the title from
    // Info and the one from the XMP show up as separate lines.
    const std::string exif = Testing::Output("exiftool -a -G1 -s '" + file.string() + "'");
    EXPECT_NE(exif.find("[PDF]           Title                           : Quarterly report"),
              std::string::npos)
        << exif;
    EXPECT_NE(exif.find("[XMP-dc]        Title                           : Quarterly report"),
              std::string::npos)
        << exif;
    EXPECT_NE(exif.find("[XMP-pdf]       Trapped                         : False"), std::string::npos)
        << exif;
    std::filesystem::remove(file);
}

TEST(MetadataOracles, PdfA2bPacketReadsInExempi) {
    if (!Testing::Succeeds("command -v exempi")) GTEST_SKIP() << "exempi missing";
    CWritten written(ePDFA2b, true,
                     [](CMetadata& metadata) { metadata.AddHistoryEvent(U(u"Created"), nullptr); });
    XMP::CPacket* packet = written.reread->Metadata().GetXmp(false);
    ASSERT_NE(packet, nullptr);
    const CObjectPtr stream = written.reread->document.GetCatalog()->GetEntry("Metadata");
    // exempi is given the bare packet, so the decoded stream is saved without the PDF around it.
    const std::filesystem::path file = TempFile("packet.xmp", Testing::ReadAll(stream->GetDecodedStream()));
    auto property = [&](const char* name) {
        return Testing::Output("exempi -X -g " + std::string(name) + " '" + file.string() + "'");
    };
    EXPECT_EQ(property("pdfaid:part"), "2\n");
    EXPECT_EQ(property("pdfaid:conformance"), "B\n");
    EXPECT_EQ(property("xmpMM:InstanceID").substr(0, 9), "urn:uuid:");
    // XMP arrays count from 1, so History[1] is the first event, and here the only one. As the
    // last event recorded it carries the InstanceID of the packet; the history test shows that
    // earlier events do not.
    EXPECT_EQ(property("xmpMM:History[1]/stEvt:instanceID"), property("xmpMM:InstanceID"));
    EXPECT_EQ(property("xmpMM:History[1]/stEvt:action"), "Created\n");
    // The written packet validates against the PDF/A-2 schemas.
    CXMPEnvironment* environment = written.reread->document.GetXMPEnvironment();
    XMP::CValidator validator;
    // The tools above confirm single values; this checks the packet as a whole against the PDF/A-2
    // schemas, with the pool of the reopened document's own environment, whose URI pool its packet
    // shares.
    EXPECT_TRUE(validator.ValidateMetadata(*packet->GetMetadata(),
                                           environment->GetXMPSchemas(CXMPEnvironment::ePDFA_2),
                                           XMP::CValidator::s_pdfa2Options, true, false));
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace PDF
