/*
 * Builds XMP packets and parses packet texts, then checks the written bytes, the property tree and
 * the codes of the reported findings. Most tests follow one path: Packet or a case table supplies
 * the text, Read parses it in strict or tolerant mode into a CRead, and Format or Written shows
 * what was understood. CFindings turns findings into strings, so that a whole error sequence can
 * be compared as one vector in order. The round-trip tests at the end compare the result with what
 * external tools read, and are skipped where those tools are missing.
 */
#include "cvrnxmp/xmppacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "rdftest_support.h"
#include "xmptest_support.h"

namespace XMP {
namespace {

using RDF::Testing::RunTool;
using Testing::Written;
using XML::Testing::Narrow;
using XML::Testing::Wide;

// The begin value is the UTF-8 form of U+FEFF. The closing quote also ends the last hex escape,
// since an escape takes in every hex digit that follows it.
constexpr char kHeader[] = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>";
// An array and not a pointer, because a test below uses sizeof on it. The trailer says 'w' for
// every packet written, also when the packet read was read-only.
constexpr char kTrailer[] = "<?xpacket end='w'?>";
// The input constants use single quotes while the writer puts double quotes around XML attributes,
// so input and output of the same packet are never equal as text.
constexpr char kRdfOpen[] = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
// The default body of Packet. A test that only concerns the instructions can check with Format
// that the content was still reached, which then gives "application/pdf".
constexpr char kBody[] =
    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
    "<dc:format>application/pdf</dc:format></rdf:Description>";

// Each finding as its code in hex followed by its packet properties,
// "0A09C006 packet=header attr=id content=x".
class CFindings : public RDF::Testing::CFindingRecorder {
protected:
    // Called for the properties of a finding to make the text after its code. Properties outside
    // the list below do not show in the expected strings.
    std::string Describe(const ZAZ::CErrorProperties& properties) override {
        std::string text;
        // The order of this list fixes the order in the text, whatever order the properties were
        // added in. A property that is absent adds nothing, while one with an empty value still
        // adds its name, as in "attr=begin content=".
        for (const char* name : {"packet", "attr", "content", "enc", "exp", "ns"})
            if (const ZAZ::CErrorProperty* property = properties.Find(name))
                text += std::string(" ") + name + "=" + Narrow(property->GetString());
        return text;
    }
};

// The outcome of one parse. The tests take a new object for each read, so the findings belong to
// that text and mode alone. The packet and failed are independent: text that is no XML gives no
// packet, but a missing rdf:RDF gives a packet and failed set together.
struct CRead {
    CFindings findings;
    ZAZ::CObjectPtr<CPacket> packet;
    bool failed = false;
};

// Parses bytes and fills all three members of read. With the default encoding the UTF-16 and
// UTF-32 texts further down are recognised without help from the caller; only the test of an
// unknown encoding passes one.
void Read(CRead& read, const std::string& bytes, bool strict, ZAZ::CByteEncoding encoding = {}) {
    // The length is given explicitly because UTF-16 and UTF-32 texts are full of zero bytes, at
    // which a C string would end.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    // The parser lives only inside this function, so its failure state has to be copied out before
    // it goes. The packet is held by read and is used after the parser is gone.
    CXmlParser parser;
    read.packet = parser.ParseXml(stream, encoding, 1, strict, nullptr, nullptr, &read.findings);
    read.failed = parser.HasFailed();
}

// A packet around body, with the given header and trailer contents.
std::string Packet(const std::string& header, const std::string& trailer, const std::string& body = kBody) {
    // The contents are pasted in unchanged after a single blank, so a case can contain malformed
    // attributes, doubled blanks or nothing at all. An empty header gives "<?xpacket ?>", which is
    // still an instruction but has no attributes.
    return "<?xpacket " + header + "?><x:xmpmeta xmlns:x='adobe:ns:meta/'>" + kRdfOpen + body +
           "</rdf:RDF></x:xmpmeta><?xpacket " + trailer + "?>";
}

// The dc:format of the packet read, "(none)" without one.
std::string Format(CPacket& packet) {
    // The packet must have a tree, as the pointer is used unchecked. This holds for packets from a
    // read that the caller has tested for null, even when that read failed.
    CMeta* meta = packet.GetMetadata();
    CNode* node = meta->GetProperty(meta->GetPredefinedSchema(eSchemaDublinCore), Wide("format"));
    // A dynamic_cast of null is null, so a missing property and one that is an array or a
    // structure both end as "(none)".
    auto* literal = dynamic_cast<CLiteral*>(node);
    return literal != nullptr ? Narrow(literal->_GetTextContent()) : "(none)";
}

TEST(XmpPacketTest, EmptyTreeIsWrittenAsHeaderWrapperEmptyRdfAndTrailer) {
    // A packet made without metadata starts with an empty tree of its own and can be written. That
    // differs from a packet whose tree was taken away with SetMetadata(nullptr), which writes
    // nothing.
    const ZAZ::CObjectPtr<CPacket> packet(new CPacket(nullptr, nullptr));
    EXPECT_EQ(Written(*packet), std::string(kHeader) +
                                    "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Calvorin Gantrel XMP "
                                    "Library\">\n  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                    "22-rdf-syntax-ns#\"/>\n</x:xmpmeta>\n" +
                                    kTrailer + "\n");
}

// One tree and its expected text. build is a plain function pointer, so the lambdas in the table
// cannot capture anything and get all they need from meta.
struct ModelCase {
    const char* name;
    void (*build)(CMeta& meta);
    std::string body;  // the lines between the x:xmpmeta start and end tags
};

// Gives the pooled URI for a namespace and registers its prefix. The expected texts depend on
// these prefixes, so each case registers the ones it uses before setting properties.
XML::CUri* Namespace(CMeta& meta, const char* uri, const char* prefix) {
    XML::CUri* ns = meta.GetUriPool()->UriFromString(Wide(uri));
    meta.SetPrefix(ns, Wide(prefix));
    return ns;
}

// Makes a literal in the given tree, without xml:lang when language is null. The converted
// language string is a temporary that lasts until the end of the full expression, so its pointer
// is valid during CreateLiteral but not after.
CLiteral* Text(CMeta& meta, const char* text, const char* language = nullptr) {
    return meta.CreateLiteral(Wide(text), language != nullptr ? Wide(language).c_str() : nullptr);
}

// Written packets: the fixed header and trailer lines around the wrapper,
// and the tree in the XMP layout of RDF/XML.
TEST(XmpPacketTest, ModelsAreWrittenInTheirExactLayout) {
    // Each body starts with the two blanks before rdf:RDF and ends with a line break, so it fits
    // between the start and end texts below without further characters. Blanks and line breaks in
    // the raw strings are part of the comparison.
    const std::vector<ModelCase> cases = {
        {"language alternative and a literal",
         [](CMeta& meta) {
             // Both properties are in one namespace and so share one rdf:Description, in the order
             // in which they were set. The title text contains an ampersand and angle brackets to
             // show the escaping.
             XML::CUri* dc = Namespace(meta, "http://purl.org/dc/elements/1.1/", "dc");
             CAlt* title = meta.CreateAlt();
             title->Add(Text(meta, "Titel & <mehr>", "x-default"));
             title->Add(Text(meta, "Title", "en-GB"));
             meta.SetProperty(dc, Wide("title"), title);
             meta.SetProperty(dc, Wide("format"), Text(meta, "application/pdf"));
         },
         R"(  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/" rdf:about="">
      <dc:title>
        <rdf:Alt>
          <rdf:li xml:lang="x-default">Titel &amp; &lt;mehr&gt;</rdf:li>
          <rdf:li xml:lang="en-GB">Title</rdf:li>
        </rdf:Alt>
      </dc:title>
      <dc:format>application/pdf</dc:format>
    </rdf:Description>
  </rdf:RDF>
)"},
        {"structure in a sequence, second namespace",
         [](CMeta& meta) {
             // Two properties in different namespaces give two rdf:Description elements. The
             // namespace used only inside the structure is declared on the description that
             // contains it, and not on the one for Producer.
             XML::CUri* mm = Namespace(meta, "http://ns.adobe.com/xap/1.0/mm/", "xmpMM");
             XML::CUri* evt = Namespace(meta, "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", "stEvt");
             XML::CUri* pdf = Namespace(meta, "http://ns.adobe.com/pdf/1.3/", "pdf");
             // A structure inside an array is written as an rdf:li with rdf:parseType="Resource"
             // and its fields directly below, without a nested rdf:Description.
             CStructure* event = meta.CreateStructure();
             event->SetProperty(evt, Wide("action"), Text(meta, "saved"));
             event->SetProperty(evt, Wide("when"), Text(meta, "2026-12-17T08:00:00Z"));
             CSeq* history = meta.CreateSeq();
             history->Add(event);
             meta.SetProperty(mm, Wide("History"), history);
             meta.SetProperty(pdf, Wide("Producer"), Text(meta, "P"));
         },
         R"(  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" xmlns:stEvt="http://ns.adobe.com/xap/1.0/sType/ResourceEvent#" rdf:about="">
      <xmpMM:History>
        <rdf:Seq>
          <rdf:li rdf:parseType="Resource">
            <stEvt:action>saved</stEvt:action>
            <stEvt:when>2026-12-17T08:00:00Z</stEvt:when>
          </rdf:li>
        </rdf:Seq>
      </xmpMM:History>
    </rdf:Description>
    <rdf:Description xmlns:pdf="http://ns.adobe.com/pdf/1.3/" rdf:about="">
      <pdf:Producer>P</pdf:Producer>
    </rdf:Description>
  </rdf:RDF>
)"},
        {"nested arrays, one empty",
         [](CMeta& meta) {
             // Arrays within arrays go inside an rdf:li of their own. The row without items must
             // still appear, as an empty rdf:Bag element, because leaving it out would move the
             // literal "c" from third place to second.
             XML::CUri* ex = Namespace(meta, "http://example.invalid/ns/", "ex");
             CBag* row = meta.CreateBag();
             row->Add(Text(meta, "a"));
             CSeq* rows = meta.CreateSeq();
             rows->Add(row);
             rows->Add(meta.CreateBag());
             rows->Add(Text(meta, "c"));
             meta.SetProperty(ex, Wide("Rows"), rows);
         },
         R"(  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description xmlns:ex="http://example.invalid/ns/" rdf:about="">
      <ex:Rows>
        <rdf:Seq>
          <rdf:li>
            <rdf:Bag>
              <rdf:li>a</rdf:li>
            </rdf:Bag>
          </rdf:li>
          <rdf:li>
            <rdf:Bag/>
          </rdf:li>
          <rdf:li>c</rdf:li>
        </rdf:Seq>
      </ex:Rows>
    </rdf:Description>
  </rdf:RDF>
)"},
        {"qualifiers",
         [](CMeta& meta) {
             XML::CUri* xmp = Namespace(meta, "http://ns.adobe.com/xap/1.0/", "xmp");
             XML::CUri* idq = Namespace(meta, "http://ns.adobe.com/xmp/Identifier/qual/1.0/", "xmpidq");
             // A literal with a qualifier can no longer be plain element text. It becomes a
             // resource with the text in rdf:value and the qualifier next to it, and the language
             // goes with rdf:value, not with the rdf:li.
             CLiteral* isbn = Text(meta, "978-3", "de");
             isbn->SetQualifier(idq, Wide("Scheme"), Text(meta, "ISBN"));
             CBag* identifiers = meta.CreateBag();
             identifiers->Add(isbn);
             // Qualifiers of arrays and structures are not written.
             identifiers->SetQualifier(idq, Wide("Scheme"), Text(meta, "lost"));
             meta.SetProperty(xmp, Wide("Identifier"), identifiers);
         },
         R"(  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmlns:xmpidq="http://ns.adobe.com/xmp/Identifier/qual/1.0/" rdf:about="">
      <xmp:Identifier>
        <rdf:Bag>
          <rdf:li rdf:parseType="Resource">
            <rdf:value xml:lang="de">978-3</rdf:value>
            <xmpidq:Scheme>ISBN</xmpidq:Scheme>
          </rdf:li>
        </rdf:Bag>
      </xmp:Identifier>
    </rdf:Description>
  </rdf:RDF>
)"},
    };
    // The parts shared by every case. The comparison covers the whole output, so a stray byte
    // before the header or after the trailer fails as well.
    const std::string start =
        std::string(kHeader) +
        "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Calvorin Gantrel XMP Library\">\n";
    const std::string end = std::string("</x:xmpmeta>\n") + kTrailer + "\n";
    for (const ModelCase& test : cases) {
        SCOPED_TRACE(test.name);
        const ZAZ::CObjectPtr<CPacket> packet(new CPacket(nullptr, nullptr));
        // build works on the tree the packet already has; there is no need to set it again.
        test.build(*packet->GetMetadata());
        const std::string written = Written(*packet);
        EXPECT_EQ(written, start + test.body + end);
        CRead read;
        // The output is read in strict mode, where even slight departures are reported, and must
        // give no finding. Writing it a second time must give the same bytes, which shows that
        // reading lost nothing the writer puts out.
        Read(read, written, true);
        ASSERT_NE(read.packet, nullptr);
        EXPECT_FALSE(read.failed);
        EXPECT_TRUE(read.findings.seen.empty());
        EXPECT_EQ(Written(*read.packet), written);
    }
}

// The packet is the error context of the tree it holds, and of that tree
// only.
// The reader takes text nodes and attributes of up to 10,000,000 bytes of
// UTF-8; a longer value or language is not written.
TEST(XmpPacketTest, ValuesAreWrittenOnlyWhenTheyReadBack) {
    // Two bytes plus 4,999,999 times the two bytes of U+00E9 make exactly 10,000,000 bytes of
    // UTF-8 but only 5,000,001 UTF-16 units. A limit counted in units would let the longer value
    // below pass.
    std::string longest = "aa";
    for (int i = 0; i < 4'999'999; ++i) longest += "\xC3\xA9";
    // Writes a packet with a single dc:format. An empty language means no language at all, so the
    // value and the language can be driven to the limit separately.
    const auto written = [](const std::string& value, const std::string& language) {
        const ZAZ::CObjectPtr<CPacket> packet(new CPacket(nullptr, nullptr));
        CMeta* meta = packet->GetMetadata();
        meta->SetProperty(
            meta->GetPredefinedSchema(eSchemaDublinCore), Wide("format"),
            meta->CreateLiteral(Wide(value), language.empty() ? nullptr : Wide(language).c_str()));
        return Written(*packet);
    };
    // A value exactly at the limit must survive writing and reading unchanged.
    CRead read;
    Read(read, written(longest, ""), false);
    ASSERT_NE(read.packet, nullptr);
    EXPECT_FALSE(read.failed);
    EXPECT_EQ(Format(*read.packet), longest);
    // One more byte, 10,000,001 in all, and the result is an empty string: the whole packet is
    // refused, and the value is neither shortened nor dropped from an otherwise complete packet.
    // The same holds for the language.
    EXPECT_EQ(written(longest + "a", ""), "");
    EXPECT_EQ(written("v", longest + "a"), "");
}

// References to resources that say nothing of their own are URI values,
// written as references again: a read and write keeps the graph.
TEST(XmpPacketTest, UriValuesAreWrittenAsReferences) {
    // A reference occurs in the three places where a value can stand: as a property, as an array
    // item, and as the rdf:value of a qualified property. The bag also has plain text equal to the
    // reference before it, and the two must stay distinct.
    const std::string body =
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:xmpidq='http://ns.adobe.com/xmp/Identifier/qual/1.0/'>"
        "<dc:source rdf:resource='http://example.com/a'/>"
        "<dc:relation><rdf:Bag><rdf:li rdf:resource='urn:b'/><rdf:li>urn:b</rdf:li></rdf:Bag></dc:relation>"
        "<dc:identifier rdf:parseType='Resource'><rdf:value rdf:resource='urn:c'/>"
        "<xmpidq:Scheme>s</xmpidq:Scheme></dc:identifier></rdf:Description>";
    // The same bytes are parsed here and later cut up for the comparison of graphs.
    const std::string original =
        Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'", "end='w'", body);
    CRead read;
    Read(read, original, true);
    ASSERT_NE(read.packet, nullptr);
    EXPECT_FALSE(read.failed);
    CMeta* meta = read.packet->GetMetadata();
    XML::CUri* dc = meta->GetPredefinedSchema(eSchemaDublinCore);
    const auto* source = dynamic_cast<CLiteral*>(meta->GetProperty(dc, Wide("source")));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsUri());
    const auto* relation = dynamic_cast<CArray*>(meta->GetProperty(dc, Wide("relation")));
    ASSERT_NE(relation, nullptr);
    // Index 1 is the second item, the plain text "urn:b". It must not turn into a URI value just
    // because its characters look like one.
    EXPECT_FALSE(static_cast<CLiteral*>((*relation)[1])->IsUri());

    // rdflib reads the rdf:RDF elements alone.
    const auto rdf = [](const std::string& packet) {
        // The 10 is the length of "</rdf:RDF>", so that the end tag is included. Both tags must be
        // present in the packet, which is the case for the two texts used here.
        const std::size_t begin = packet.find("<rdf:RDF"), end = packet.find("</rdf:RDF>");
        return packet.substr(begin, end + 10 - begin);
    };
    const std::string written = Written(*read.packet);
    // Quotes, layout and the form of the descriptions may differ between the two texts, so they
    // are compared as graphs. The last argument gives both the same base, which an empty rdf:about
    // needs to mean the same resource.
    const RDF::Testing::IsomorphismResult same = RDF::Testing::Isomorphic(
        RDF::Testing::WriteTempFile("uri-values.rdf", rdf(original)),
        RDF::Testing::WriteTempFile("uri-values-written.rdf", rdf(written)), "http://example.invalid/packet");
    // Without rdflib there is no verdict, neither equal nor different. The checks of the tree
    // above have already run by then.
    if (same.verdict == RDF::Testing::TIsomorphism::eUnavailable) GTEST_SKIP() << same.report;
    EXPECT_EQ(same.verdict, RDF::Testing::TIsomorphism::eSame) << same.report << written;
}

TEST(XmpPacketTest, SetMetadataMovesTheErrorContext) {
    // Declared before the packet so that it is destroyed after it, since the packet reports to it.
    CFindings findings;
    const ZAZ::CObjectPtr<CPacket> packet(new CPacket(nullptr, &findings));
    // Held here so that the first tree outlives its replacement and can still have an error
    // reported on it below.
    const ZAZ::CObjectPtr<CMeta> old(packet->GetMetadata());
    const ZAZ::CObjectPtr<CMeta> meta(new CMeta(nullptr, nullptr, nullptr));
    EXPECT_EQ(packet->SetMetadata(meta), meta.Get());
    EXPECT_EQ(packet->GetMetadata(), meta.Get());
    // An error on the new tree has to arrive at the packet's findings, while one on the replaced
    // tree must not. The two codes differ so that the list shows which of them came through.
    ZAZ::IErrorContext::ReportError(meta, new ZAZ::CError(0x0A09C401));
    ZAZ::IErrorContext::ReportError(old, new ZAZ::CError(0x0A09C403));
    EXPECT_EQ(findings.seen, std::vector<std::string>{"0A09C401"});
    EXPECT_TRUE(packet->IsValid());
    // Taking the tree away is allowed and returns null. The packet is then invalid and writes an
    // empty string, not a packet without content.
    EXPECT_EQ(packet->SetMetadata(nullptr), nullptr);
    EXPECT_FALSE(packet->IsValid());
    EXPECT_EQ(Written(*packet), "");
}

TEST(XmpPacketTest, ReadOnlyAndOtherAttributesAreKeptButNeverWritten) {
    CRead read;
    // The header has the attribute note twice, once in each kind of quote. The value checked below
    // is "n1", so the first occurrence counts when a text is read.
    Read(read,
         Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d' note=\"n1\" note='n2'",
                "end='r' extra='e'"),
         false);
    ASSERT_NE(read.packet, nullptr);
    EXPECT_FALSE(read.failed);
    EXPECT_TRUE(read.packet->IsReadOnly());
    EXPECT_EQ(Narrow(read.packet->GetHeaderAttribute(Wide("note"))), "n1");
    EXPECT_EQ(Narrow(read.packet->GetTrailerAttribute(Wide("extra"))), "e");
    // begin and end are not offered among the further attributes. What the trailer's end says is
    // available through IsReadOnly instead.
    EXPECT_EQ(read.packet->GetHeaderAttribute(Wide("begin")), nullptr);
    EXPECT_EQ(read.packet->GetTrailerAttribute(Wide("end")), nullptr);
    EXPECT_EQ(Format(*read.packet), "application/pdf");
    const std::string written = Written(*read.packet);
    // sizeof counts the terminating zero, which here stands for the line break: the trailer has 19
    // characters, 20 with the line break, and sizeof is 20 too. The packet was read with end='r',
    // yet the output closes with 'w'.
    EXPECT_EQ(written.rfind(std::string(kTrailer) + "\n"), written.size() - sizeof kTrailer);
    EXPECT_EQ(written.find("note"), std::string::npos);
    EXPECT_EQ(written.find("extra"), std::string::npos);
}

TEST(XmpPacketTest, AttributeSetters) {
    const ZAZ::CObjectPtr<CPacket> packet(new CPacket(nullptr, nullptr));
    EXPECT_TRUE(packet->SetHeaderAttribute(Wide("a"), Wide("1")));
    // Setting a name again replaces its value, unlike a repeat in a parsed text, where the first
    // value stays.
    EXPECT_TRUE(packet->SetHeaderAttribute(Wide("a"), Wide("2")));
    EXPECT_EQ(Narrow(packet->GetHeaderAttribute(Wide("a"))), "2");
    packet->DeleteHeaderAttribute(Wide("a"));
    EXPECT_EQ(packet->GetHeaderAttribute(Wide("a")), nullptr);
    EXPECT_TRUE(packet->SetTrailerAttribute(Wide("b"), Wide("3")));
    // Header and trailer keep separate attributes, so a name set in one is not found in the other.
    EXPECT_EQ(packet->GetHeaderAttribute(Wide("b")), nullptr);
    EXPECT_TRUE(packet->SetIsReadOnly(true));
    EXPECT_TRUE(packet->IsReadOnly());
}

// header and trailer are the bare contents of the two instructions, as Packet takes them.
struct InstructionCase {
    const char* name;
    std::string header;
    std::string trailer;
    std::vector<std::string> strict;  // findings in strict mode
};

// Findings of header and trailer texts; none of them are reported when not
// strict, and none stops the reading.
TEST(XmpPacketTest, HeaderAndTrailerFindings) {
    const std::string begin = "begin='\xEF\xBB\xBF'";
    const std::string id = "id='W5M0MpCehiHzreSzNTczkc9d'";
    // The order matters: begin has to come first and id second for a header without findings.
    const std::string good = begin + " " + id;
    // The findings must match in number and order. In "repeats", the second a gives one repeat,
    // and the second begin gives a repeat and also a finding for its place. In the trailer case, x
    // puts the first end out of place, its value q is wrong, and the second end is both repeated
    // and out of place. For absent attributes id is reported before begin.
    const std::vector<InstructionCase> cases = {
        {"well formed", good, "end='w'", {}},
        {"double quotes", "begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"", "end=\"r\"", {}},
        {"empty begin", ("begin='' " + id), "end='w'", {"0A094006 packet=header attr=begin content="}},
        {"two blanks", (begin + "  " + id), "end='w'", {"0A09C008 attr=header"}},
        {"tab counts as one blank", (begin + "\t" + id), "end='w'", {}},
        {"wrong begin and id",
         "begin='x' id='y'",
         "end='w'",
         {"0A09C006 packet=header attr=begin content=x", "0A09C006 packet=header attr=id content=y"}},
        {"swapped",
         (id + " " + begin),
         "end='w'",
         {"0A09C007 packet=header attr=id", "0A09C007 packet=header attr=begin"}},
        {"repeats",
         (good + " a='1' a='2' " + begin),
         "end='w'",
         {"0A09400A packet=header attr=a", "0A09400A packet=header attr=begin",
          "0A09C007 packet=header attr=begin"}},
        {"missing begin and id",
         "",
         "end='w'",
         {"0A09C005 packet=header attr=id", "0A09C005 packet=header attr=begin"}},
        {"deprecated",
         (good + " encoding='UTF-8' bytes='12'"),
         "end='w'",
         {"0A094009 packet=header attr=bytes", "0A094009 packet=header attr=encoding"}},
        {"trailer value, order, repeat",
         good,
         "x='1' end='q' end='w'",
         {"0A09C007 packet=trailer attr=end", "0A09C006 packet=trailer attr=end content=q",
          "0A09400A packet=trailer attr=end", "0A09C007 packet=trailer attr=end"}},
        {"trailer without end", good, "", {"0A09C005 packet=trailer attr=end"}},
        // The scan of an instruction ends at the first malformed attribute;
        // what came before counts.
        {"equals sign in value", good + " a='x=y' b='1'", "end='w'", {}},
        {"other quote in value",
         "begin=\"\xEF\xBB\xBF'\" id='x'",
         "end='w'",
         {"0A09C005 packet=header attr=id", "0A09C005 packet=header attr=begin"}},
        {"blank before equals",
         ("begin ='' " + id),
         "end='w'",
         {"0A09C005 packet=header attr=id", "0A09C005 packet=header attr=begin"}},
        {"unquoted", good, "end=w", {"0A09C005 packet=trailer attr=end"}},
    };
    for (const InstructionCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string packet = Packet(test.header, test.trailer);
        CRead strict;
        Read(strict, packet, true);
        ASSERT_NE(strict.packet, nullptr);
        EXPECT_EQ(strict.findings.seen, test.strict);
        // Whatever is wrong with the instructions, the content between them must still be read and
        // the read must not count as failed.
        EXPECT_EQ(Format(*strict.packet), "application/pdf");
        EXPECT_FALSE(strict.failed);
        // The same bytes once more in tolerant mode, where none of these findings may appear.
        CRead tolerant;
        Read(tolerant, packet, false);
        EXPECT_TRUE(tolerant.findings.seen.empty());
    }
}

// A header of thousands of repeated attributes draws a finding each in strict
// mode: the first hundred are reported, then one summary.
TEST(XmpPacketTest, FindingsOfOneParseAreCapped) {
    std::string header;
    // The first a is new and the other 19,999 are repeats, so without a cap the list would have
    // 19,999 entries. The header begins with a correct begin and id, so all findings come from the
    // repeats.
    for (int i = 0; i < 20000; ++i) header += " a='1'";
    CRead read;
    Read(read, Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'" + header, "end='w'"), true);
    ASSERT_NE(read.packet, nullptr);
    // A hundred findings and one summary. Index 99 is the hundredth and still an ordinary repeat,
    // and index 100 is the summary, which has a code of its own and no properties.
    ASSERT_EQ(read.findings.seen.size(), 101u);
    EXPECT_EQ(read.findings.seen[99], "0A09400A packet=header attr=a");
    EXPECT_EQ(read.findings.seen[100], "0A09C411");
    // The cap limits only the reporting; the parse goes on to the content.
    EXPECT_EQ(Format(*read.packet), "application/pdf");
}

TEST(XmpPacketTest, AttributesBeforeAMalformedOneAreKept) {
    CRead read;
    // In the header, b has the other kind of quote in its value, so the scan stops there: a is
    // kept, b and c are not, although c is well formed. In the trailer, end='r' comes before the
    // malformed d, and the later end='w' is never reached.
    Read(read, Packet("a='1' b=\"2'3\" c='4'", "end='r' d='x=y' end='w'"), false);
    ASSERT_NE(read.packet, nullptr);
    EXPECT_EQ(Narrow(read.packet->GetHeaderAttribute(Wide("a"))), "1");
    EXPECT_EQ(read.packet->GetHeaderAttribute(Wide("b")), nullptr);
    EXPECT_EQ(read.packet->GetHeaderAttribute(Wide("c")), nullptr);
    EXPECT_TRUE(read.packet->IsReadOnly());
}

// One complete text with its outcome in both modes. The mode changes only which findings are
// reported, so the format and failed have one value each.
struct ContentCase {
    const char* name;
    std::string text;
    std::string format;               // dc:format read, "(none)" for none
    bool failed;                      // in both modes
    std::vector<std::string> strict;  // findings in strict mode
    std::vector<std::string> tolerant;
};

// Which instructions count as header and trailer, and what is read as the
// content element.
TEST(XmpPacketTest, InstructionsWrapperAndRdfElement) {
    // Building blocks for the table: the bare rdf:RDF element, the same in its wrapper, and the
    // codes that several cases share. Here the texts are put together by hand and not with Packet,
    // since the cases vary the outer parts.
    const std::string rdf = std::string(kRdfOpen) + kBody + "</rdf:RDF>";
    const std::string meta = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + rdf + "</x:xmpmeta>";
    const std::string header = std::string("<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>");
    const std::string missing = "0A09C003", noTrailer = "0A09C004", noRdf = "0A09C401";
    // A single instruction is taken as the header even if it looks like a trailer, hence the
    // missing id and begin. With three instructions none is used, and the packet counts as having
    // neither. With header and trailer both present, only what lies between them is read, so an
    // element after the trailer gives "(none)" without a finding or a failure. A wrong root or
    // first element fails the read in both modes.
    const std::vector<ContentCase> cases = {
        {"wrapper alone", meta, "application/pdf", false, {missing, noTrailer}, {}},
        {"rdf:RDF alone", rdf, "application/pdf", false, {missing, noTrailer}, {}},
        {"single instruction read as header",
         "<?xpacket end='w'?>" + meta,
         "application/pdf",
         false,
         {"0A09C005 packet=header attr=id", "0A09C005 packet=header attr=begin", noTrailer},
         {}},
        {"three instructions",
         header + meta + kTrailer + kTrailer,
         "application/pdf",
         false,
         {missing, noTrailer},
         {}},
        {"only a comment between", header + "<!--c-->" + kTrailer + meta, "(none)", false, {}, {}},
        {"both before the element", header + kTrailer + meta, "(none)", false, {}, {}},
        {"deprecated wrapper",
         header + "<x:xapmeta xmlns:x='adobe:ns:meta/'>" + rdf + "</x:xapmeta>" + kTrailer,
         "application/pdf",
         false,
         {"0A094406"},
         {}},
        {"further element in wrapper",
         header + "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + rdf + "<more/></x:xmpmeta>" + kTrailer,
         "application/pdf",
         false,
         {"8A094402"},
         {}},
        {"other element first in wrapper",
         header + "<x:xmpmeta xmlns:x='adobe:ns:meta/'><other/>" + rdf + "</x:xmpmeta>" + kTrailer,
         "(none)",
         true,
         {"8A094402", noRdf},
         {noRdf}},
        {"empty wrapper",
         header + "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>" + kTrailer,
         "(none)",
         true,
         {noRdf},
         {noRdf}},
        {"other element",
         header + "<x:other xmlns:x='adobe:ns:meta/'>" + rdf + "</x:other>" + kTrailer,
         "(none)",
         true,
         {noRdf},
         {noRdf}},
        {"rdf:RDF in another namespace",
         header + "<rdf:RDF xmlns:rdf='http://example.invalid/rdf#'>" +
             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
             "<dc:format>application/pdf</dc:format><dc:subject><rdf:Bag><rdf:li>s</rdf:li></rdf:Bag>"
             "</dc:subject></rdf:Description></rdf:RDF>" +
             kTrailer,
         "application/pdf",
         false,
         {"0A09C40F ns=http://example.invalid/rdf#"},
         {}},
        {"RDF under another prefix and namespace",
         header + "<r:RDF xmlns:r='http://example.invalid/rdf#'/>" + kTrailer,
         "(none)",
         true,
         {noRdf},
         {noRdf}},
    };
    for (const ContentCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Both modes run on the same text with a new CRead, so the findings of one do not mix with
        // those of the other.
        for (const bool strict : {true, false}) {
            CRead read;
            Read(read, test.text, strict);
            ASSERT_NE(read.packet, nullptr);
            // Even a failed read leaves a packet with a tree, here an empty one. That is why
            // Format can be called for every case, and why a caller cannot take a packet as a sign
            // of success.
            EXPECT_TRUE(read.packet->IsValid());
            EXPECT_EQ(Format(*read.packet), test.format);
            EXPECT_EQ(read.failed, test.failed);
            EXPECT_EQ(read.findings.seen, strict ? test.strict : test.tolerant);
        }
    }
}

// Under a foreign namespace the RDF names still make arrays, and the packet
// is written in RDF's own namespace.
TEST(XmpPacketTest, ForeignRdfNamespaceReadsAsRdf) {
    // The namespace is used for the names of the input and searched for in the output, so both
    // must come from the same string.
    const std::string foreign = "http://example.invalid/rdf#";
    CRead read;
    Read(read,
         "<rdf:RDF xmlns:rdf='" + foreign +
             "'><rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
             "<dc:subject><rdf:Bag><rdf:li>s</rdf:li></rdf:Bag></dc:subject></rdf:Description></rdf:RDF>",
         false);
    ASSERT_NE(read.packet, nullptr);
    EXPECT_FALSE(read.failed);
    CMeta* meta = read.packet->GetMetadata();
    auto* subject =
        dynamic_cast<CBag*>(meta->GetProperty(meta->GetPredefinedSchema(eSchemaDublinCore), Wide("subject")));
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->size(), 1u);
    // If the foreign namespace were carried along in the tree, it would show up again somewhere in
    // the written packet.
    EXPECT_EQ(Written(*read.packet).find(foreign), std::string::npos);
}

TEST(XmpPacketTest, RdfErrorMessageNamesTheNamespaceRequired) {
    ZAZ::CError error(0x0A09C40F, "ns", "http://example.invalid/rdf#");
    // The message is made of 16-bit units and has about 130 characters here, so 256 leaves room
    // enough. The buffer has no content until FormatMessage fills it, so the test must stop if
    // that returns zero.
    unsigned short buffer[256];
    ASSERT_GT(error.FormatMessage(buffer, 256), 0u);
    EXPECT_EQ(Narrow(buffer),
              "Invalid namespace 'http://example.invalid/rdf#' for element <rdf:RDF>. Required is "
              "'http://www.w3.org/1999/02/22-rdf-syntax-ns#'.");
}

// In strict mode the XML parser's own findings come first.
TEST(XmpPacketTest, TextThatIsNoXmlGivesNoPacketInEveryMode) {
    for (const bool strict : {true, false}) {
        // An empty text, plain words, and an element that is never closed: nothing at all, no
        // markup, and markup that breaks off.
        for (const std::string text : {"", "not xml", "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"}) {
            CRead read;
            Read(read, text, strict);
            EXPECT_EQ(read.packet, nullptr);
            EXPECT_TRUE(read.failed);
            // back() needs at least one finding, so this check has to stop the test.
            ASSERT_FALSE(read.findings.seen.empty());
            EXPECT_EQ(read.findings.seen.back(), "0341853F");
            // Tolerant mode gives exactly one finding, the final one. Strict mode gives more,
            // since the parser's own come before it.
            EXPECT_EQ(read.findings.seen.size() > 1, strict);
        }
    }
}

TEST(XmpPacketTest, EntityDeclarationsGiveNoPacketInEveryMode) {
    const std::string body =
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:format>a&e;b</dc:format></rdf:Description>";
    const std::string packet = Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'", "end='w'", body);
    // An internal entity, an external one that names a file, and a parameter entity followed by an
    // internal one. The body refers to e, but the declaration alone has to be enough to give no
    // packet, even where the replacement text is harmless.
    const std::string declarations[] = {"<!ENTITY e 'x'>", "<!ENTITY e SYSTEM 'file:///etc/hostname'>",
                                        "<!ENTITY % p ''><!ENTITY e 'x'>"};
    for (const bool strict : {true, false}) {
        for (const std::string& declaration : declarations) {
            SCOPED_TRACE(declaration);
            CRead read;
            // The declarations go into an internal DTD subset in front of the header, the only
            // place where an XML document can declare entities itself.
            Read(read, "<!DOCTYPE x:xmpmeta [" + declaration + "]>" + packet, strict);
            EXPECT_EQ(read.packet, nullptr);
            EXPECT_TRUE(read.failed);
            ASSERT_FALSE(read.findings.seen.empty());
            // Only the last finding is checked; in either mode others may come before it.
            EXPECT_EQ(read.findings.seen.back(), "8A094413");
        }
    }
}

// The text in UTF-16 or UTF-32 code units of the given byte order (the
// test texts stay in the basic plane).
std::string Encoded(const std::string& utf8, int unitBytes, bool bigEndian) {
    std::string bytes;
    // The conversion to UTF-16 units is done first and the byte layout after it. The loop ends at
    // the first zero unit, so a text may not contain U+0000.
    const XML::Testing::WideText wide(utf8);
    for (const unsigned short* unit = wide.c_str(); *unit != 0; ++unit) {
        for (int i = 0; i < unitBytes; ++i) {
            // The shift picks the byte to write next. For U+20AC, two bytes in little-endian order
            // have shifts 0 and 8 and give AC 20; four bytes in big-endian order have shifts 24,
            // 16, 8 and 0 and give 00 00 20 AC.
            const int shift = 8 * (bigEndian ? unitBytes - 1 - i : i);
            // A unit has 16 bits, so the upper two bytes of a UTF-32 unit are zero.
            bytes += static_cast<char>(shift < 16 ? (*unit >> shift) & 0xFF : 0);
        }
    }
    return bytes;
}

// UTF-16 and UTF-32 packets, with and without byte-order mark and with an
// XML declaration that names their encoding, read as their UTF-8 form.
TEST(XmpPacketTest, WideEncodingsReadAsUtf8) {
    // The format has a character of two UTF-8 bytes and one of three. Swapped bytes or a text read
    // as Latin-1 would change them, which plain ASCII might not show as clearly.
    const std::string body =
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:format>caf\xC3\xA9 \xE2\x82\xAC</dc:format></rdf:Description>";
    const std::string packet = Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'", "end='w'", body);
    for (const int unitBytes : {2, 4}) {
        for (const bool bigEndian : {false, true}) {
            // The name in the declaration leaves out the byte order. In the form without a
            // byte-order mark, the order can be found only from the bytes themselves.
            const std::string name = (unitBytes == 2 ? "UTF-16" : "UTF-32");
            // Three openings: mark alone, declaration alone, and mark with declaration. The mark
            // is written here in UTF-8 and becomes FF FE or FE FF in UTF-16 once Encoded has
            // converted the text.
            for (const std::string& text :
                 {"\xEF\xBB\xBF" + packet, "<?xml version='1.0' encoding='" + name + "'?>" + packet,
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"" + name + "\"?>" + packet}) {
                SCOPED_TRACE(name + (bigEndian ? "BE " : "LE ") + text.substr(0, 40));
                CRead read;
                // Strict mode, so that a disagreement between the declared encoding and the one
                // detected would appear as a finding.
                Read(read, Encoded(text, unitBytes, bigEndian), true);
                ASSERT_NE(read.packet, nullptr) << (read.findings.seen.empty() ? "" : read.findings.seen[0]);
                EXPECT_FALSE(read.failed);
                EXPECT_EQ(Format(*read.packet), "caf\xC3\xA9 \xE2\x82\xAC");
                EXPECT_TRUE(read.findings.seen.empty());
            }
        }
    }
}

TEST(XmpPacketTest, UnpairedSurrogatesAreReportedAndFailTheReadInEveryMode) {
    const std::string packet = Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'", "end='w'");
    const std::string utf16 = Encoded("\xEF\xBB\xBF" + packet, 2, false);
    // The length of 6 is needed because the constructor would otherwise stop at the first zero
    // byte. The match is the start of "application/pdf", and its offset is where the letter a gets
    // damaged.
    const std::size_t format = utf16.find(std::string("a\0p\0p\0", 6));
    ASSERT_NE(format, std::string::npos);
    // In little-endian order these are U+D800 and U+DC00, the first high and the first low
    // surrogate. Each stands before an ordinary p, so neither has a partner.
    for (const char* lone : {"\x00\xD8", "\x00\xDC"}) {
        std::string damaged = utf16;
        // Two bytes replace two bytes, so the later units stay aligned. The count is given because
        // each replacement starts with a zero byte.
        damaged.replace(format, 2, lone, 2);
        for (const bool strict : {true, false}) {
            CRead read;
            Read(read, damaged, strict);
            // Unlike text that is no XML, this damage leaves a packet. A caller has to look at
            // failed to learn that a character was lost.
            ASSERT_NE(read.packet, nullptr);
            EXPECT_TRUE(read.failed);
            EXPECT_EQ(read.findings.seen, std::vector<std::string>{"80300042"});
            // Only the damaged unit becomes U+FFFD, which is EF BF BD in UTF-8; the text after it
            // is unchanged.
            EXPECT_EQ(Format(*read.packet), "\xEF\xBF\xBDpplication/pdf");
        }
    }
}

TEST(XmpPacketTest, EncodingOfNoKnownKindIsReportedInStrictModeAndReadAsUtf8) {
    const std::string packet = Packet("begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'", "end='w'");
    CRead strict;
    // The encoding is passed explicitly, which switches off the default that the other tests use.
    // The text itself is ordinary UTF-8 and must still be read to the end.
    Read(strict, packet, true, ZAZ::CByteEncoding(0x0007));
    ASSERT_NE(strict.packet, nullptr);
    EXPECT_EQ(strict.findings.seen,
              std::vector<std::string>{"0A09C001 enc=unkown exp=UTF-8, UTF-16 or UTF-32"});
    EXPECT_EQ(Format(*strict.packet), "application/pdf");
    CRead tolerant;
    Read(tolerant, packet, false, ZAZ::CByteEncoding(0x0007));
    EXPECT_TRUE(tolerant.findings.seen.empty());
}

// ---- round trips through the tools that read XMP: xmllint (Debian package
// libxml2-utils), exempi and exiftool (libimage-exiftool-perl), and
// python3-rdflib for the comparison of graphs.

bool HaveTools() {
    // The tools are asked for together, so a machine lacking one of them skips both round-trip
    // tests. rdflib is not among them, since its absence shows only in the verdict of Isomorphic.
    for (const char* tool : {"/usr/bin/xmllint", "/usr/bin/exempi", "/usr/bin/exiftool", "/usr/bin/iconv"})
        if (!std::filesystem::exists(tool)) return false;
    return true;
}

// The rdf:RDF element of exempi's dump of the packet file. URI values
// (a property element with rdf:resource and nothing else) are read into the
// tree as text, so they are compared as literals holding the URI as written.
std::string ExempiRdf(const std::string& file) {
    int status = 0;
    // Error output is discarded, and success is judged by the status and by the presence of the
    // rdf:RDF element.
    const std::string dump = RunTool("/usr/bin/exempi -X -x '" + file + "' 2>/dev/null", status);
    const std::size_t begin = dump.find("<rdf:RDF");
    const std::size_t end = dump.rfind("</rdf:RDF>");
    // An empty result stands for any failure. The caller asserts that it is not empty, so two
    // failed dumps are never compared as equal.
    if (status != 0 || begin == std::string::npos || end == std::string::npos) return {};
    // The raw string needs the delimiter re because the pattern itself contains a parenthesis
    // followed by a quote. An element with other attributes besides rdf:resource does not match
    // and is left as it is.
    static const std::regex uriValue(R"re(<([\w:.-]+) rdf:resource="([^"]*)"\s*/>)re");
    return std::regex_replace(dump.substr(begin, end + 10 - begin), uriValue, "<$1>$2</$1>");
}

// The values exiftool lists from the packet file, one entry per tag in the
// order of the text, without the file's name, the toolkit texts and the
// namespace declarations: the order of the tags follows the packet's.
std::vector<std::string> ExiftoolValues(const std::string& file) {
    int status = 0;
    const std::string listing = RunTool("/usr/bin/exiftool -X -XMP:All '" + file + "' 2>/dev/null", status);
    std::vector<std::string> values;
    // If the element is not found, the position is npos and the next search finds nothing either,
    // so the check of body covers both cases.
    const std::size_t description = listing.find("<rdf:Description");
    const std::size_t body = listing.find(">\n", description);
    if (status != 0 || body == std::string::npos) return values;
    // Skips the bracket and line break that end the start tag, and with them the file name and the
    // namespace declarations in its attributes.
    std::size_t start = body + 2;
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = listing.substr(start, end - start);
        // The end tag stands at the beginning of a line, so no indented line can end the loop too
        // early.
        if (line.rfind("</rdf:Description>", 0) == 0) break;
        // A new entry is a line with exactly one blank before its start tag. Deeper lines have
        // more blanks and end tags have a slash, so both are added to the entry before them, and a
        // list with its items stays one value.
        const bool tag = line.rfind(" <", 0) == 0 && line.rfind(" </", 0) != 0;
        // Testing for an empty vector makes a first line of another shape start an entry too, as
        // back() needs an element.
        if (tag || values.empty())
            values.push_back(line);
        else
            values.back() += "\n" + line;
    }
    // The writer puts its own toolkit text into every packet, so this entry would differ from the
    // source even if all properties were kept.
    std::erase_if(values,
                  [](const std::string& value) { return value.find("XMPToolkit") != std::string::npos; });
    // Sorting makes the comparison independent of the order of the tags, so only their names and
    // values count.
    std::sort(values.begin(), values.end());
    return values;
}

// The fixtures holding RDF beyond the forms of XMP (exiftool-rich is
// exiftool's copy of source-rich.xmp): xml:base, a language on an array,
// resources described apart from their reference, RDF outside the packet
// wrapper. What the tree cannot hold of them is lost.
bool BeyondXmp(const std::string& name) {
    // Matched by file name. These fixtures may report a failure and are not compared with the
    // tools, but their output must still be well formed and stable. A new fixture of this kind has
    // to be added here.
    return name == "source-rdf.xmp" || name == "source-rich.xmp" || name == "exiftool-rich.xmp";
}

// Each packet the tests have, and those other programs wrote, read and
// written: the output is well-formed and reads back to the same bytes; for
// packets in XMP's forms, exempi and exiftool read from the output what they
// read from the source.
TEST(XmpPacketRoundTripTest, FixturePacketsReadAsTheToolsReadThem) {
    if (!HaveTools()) GTEST_SKIP() << "xmllint, exempi, exiftool or iconv missing";
    for (const RDF::Testing::FixturePacket& fixture : RDF::Testing::FixturePackets()) {
        const std::string name = fixture.file.filename().string();
        SCOPED_TRACE(name);
        CRead read;
        // Tolerant mode, because packets of other programs need not keep to the strict form of the
        // instructions. A failure is accepted only from the fixtures named in BeyondXmp.
        Read(read, RDF::Testing::ReadFile(fixture.file), false);
        ASSERT_NE(read.packet, nullptr);
        EXPECT_TRUE(!read.failed || BeyondXmp(name));
        const std::string written = Written(*read.packet);
        const std::string output = RDF::Testing::WriteTempFile(name + ".out.xmp", written);
        int status = 0;
        // The check for well-formed XML is left to a parser other than the one under test, which
        // could accept its own writer's mistakes.
        RunTool("/usr/bin/xmllint --noout '" + output + "'", status);
        EXPECT_EQ(status, 0);

        CRead again;
        // From here the library's own output is the input, so no failure is excused any more, not
        // even for the fixtures beyond XMP. Equal bytes show that one pass reaches a stable form.
        Read(again, written, false);
        ASSERT_NE(again.packet, nullptr);
        EXPECT_FALSE(again.failed);
        EXPECT_EQ(Written(*again.packet), written);
        if (BeyondXmp(name)) continue;

        // exempi reads the fixture from its original file and the output from the temporary one,
        // so this library takes no part in the reference side.
        const std::string source = ExempiRdf(fixture.file.string()), result = ExempiRdf(output);
        ASSERT_FALSE(source.empty());
        ASSERT_FALSE(result.empty());
        const RDF::Testing::IsomorphismResult same = RDF::Testing::Isomorphic(
            RDF::Testing::WriteTempFile(name + ".exempi-in.rdf", source),
            RDF::Testing::WriteTempFile(name + ".exempi-out.rdf", result), "http://example.invalid/packet");
        // This skip leaves the whole test, not only the current fixture, since rdflib would be
        // missing for the others as well.
        if (same.verdict == RDF::Testing::TIsomorphism::eUnavailable)
            GTEST_SKIP() << "python3-rdflib missing";
        EXPECT_EQ(same.verdict, RDF::Testing::TIsomorphism::eSame) << same.report;

        const std::vector<std::string> values = ExiftoolValues(fixture.file.string());
        // Two empty lists would be equal, so a listing that failed on both sides must not pass as
        // agreement.
        EXPECT_FALSE(values.empty());
        EXPECT_EQ(ExiftoolValues(output), values);
    }
}

// The text with an XML declaration naming encoding in place of its own.
std::string Declared(const std::string& text, const std::string& encoding) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    // The blank after xml keeps other instructions, such as "<?xpacket", from being taken for the
    // declaration. Without a declaration, the new one is put in front on a line of its own.
    if (text.rfind("<?xml ", 0) != 0) return declaration + "\n" + text;
    // Cuts the old declaration off just behind its end. The line break that followed it stays, so
    // none is added here.
    return declaration + text.substr(text.find("?>") + 2);
}

// iconv's UTF-16 and UTF-32 copies of each packet, in either byte order,
// with and without byte-order mark and XML declaration, read to the tree of
// the packet itself.
TEST(XmpPacketRoundTripTest, WideCopiesReadToTheSameTree) {
    if (!HaveTools()) GTEST_SKIP() << "xmllint, exempi, exiftool or iconv missing";
    for (const RDF::Testing::FixturePacket& fixture : RDF::Testing::FixturePackets()) {
        const std::string name = fixture.file.filename().string();
        const std::string text = RDF::Testing::ReadFile(fixture.file);
        // The reading of the fixture itself is the reference, both for the written text and for
        // whether the read failed.
        CRead utf8;
        Read(utf8, text, false);
        ASSERT_NE(utf8.packet, nullptr);
        const std::string expected = Written(*utf8.packet);
        // "UTF-16" and "UTF-32" write a byte-order mark, the others none.
        for (const std::string encoding :
             {"UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"}) {
            for (const bool declared : {false, true}) {
                SCOPED_TRACE(name + " " + encoding + (declared ? " declared" : ""));
                // The file is still UTF-8 although its declaration may name another encoding; the
                // declaration becomes true once iconv has converted it. In the undeclared round
                // the text keeps whatever declaration it came with.
                const std::string source =
                    RDF::Testing::WriteTempFile(name + ".utf8", declared ? Declared(text, encoding) : text);
                int status = 0;
                // The copy comes back through the tool's output and is full of zero bytes, so it
                // is handled as a string with a length throughout.
                const std::string copy =
                    RunTool("/usr/bin/iconv -f UTF-8 -t " + encoding + " '" + source + "'", status);
                ASSERT_EQ(status, 0);
                CRead read;
                Read(read, copy, false);
                ASSERT_NE(read.packet, nullptr);
                // Compared with the reference and not with false, because the fixtures beyond XMP
                // may fail in UTF-8 too. The encoding must not change that result in either
                // direction.
                EXPECT_EQ(read.failed, utf8.failed);
                EXPECT_EQ(Written(*read.packet), expected);
            }
        }
    }
}

}  // namespace
}  // namespace XMP
