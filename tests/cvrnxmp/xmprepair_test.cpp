/*
 * Checks that copying an XMP tree and repairing it against schema descriptions give the expected
 * tree, the expected findings and the right verdict on loss. Packets are read through a
 * CSchemaFixture, which supplies the URI pool and the PDF/A description pools; the tree then goes
 * through CCopier or CRepair and is compared as text made by the mutually recursive Dump, Value
 * and Fields. Tables of cases pair input and flags with the result. Later tests also write the
 * repaired tree out and put it before the validator, a second repair or external readers. Recorded
 * findings accumulate, so seen is cleared between a repair and the validation after it.
 */
#include "cvrnxmp/xmprepair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cvrnxmp/xmpvalidator.h"
#include "xmptest_support.h"

namespace XMP {
namespace {

using Testing::CSchemaFixture;
using Testing::PacketAround;
using XML::Testing::Narrow;
using XML::Testing::Wide;

// Findings of the repair with the properties its codes carry.
class CRepairFindings : public RDF::Testing::CFindingRecorder {
protected:
    // Prints the properties in the order of this list, not in the order they were set, so expected
    // strings have to follow the list. A property that is absent leaves no trace, while one that
    // is present but empty prints its bare name: a rename into a namespace without prefix gives
    // "prefix= name=title".
    std::string Describe(const ZAZ::CErrorProperties& properties) override {
        std::string text;
        for (const char* name :
             {"XmpPath", "cause", "prefix", "name", "schema", "oldprefix", "newprefix", "used", "oldns",
              "newns", "oldarr", "newarr", "arrtype", "oldvalue", "newvalue"})
            if (const ZAZ::CErrorProperty* property = properties.Find(name))
                text += std::string(" ") + name + "=" + Narrow(property->GetString());
        return text;
    }
};

// A node in short: 'text'@lang, {field=value, ...}, seq[...], bag[...] or
// alt[...], followed by its qualifiers in parentheses; names as prefix:name,
// "?" for a namespace without prefix.
std::string Dump(const CNode* node);

// The prefix is looked up in the tree given as root, not taken from the URI, so one namespace can
// print differently for two trees, or before and after a repair that sets prefixes.
std::string Name(const CMeta& root, XML::CUri* ns, const unsigned short* name) {
    const unsigned short* prefix = root.GetPrefix(ns);
    return (prefix != nullptr ? Narrow(prefix) : "?") + ":" + Narrow(name);
}

// Fields come out in the order the structure iterates them, so a comparison of two dumps also
// compares the order of properties.
std::string Fields(const CStructure& structure) {
    std::string text;
    for (int i = structure.GetPropertyBegin(); i != structure.GetPropertyEnd();
         i = structure.GetPropertyNext(i))
        text += (text.empty() ? "" : ", ") +
                Name(*structure.GetMetaObject(), structure.GetSchema(i), structure.GetName(i)) + "=" +
                Dump(structure.GetPropertyValue(i));
    return text;
}

// Tells the node kinds apart by dynamic_cast. A null node fails each cast and ends as "(none)",
// which the simple value tests use to recognize a dropped property; a literal of that very text
// would be told apart by its quotes.
std::string Value(const CNode* node) {
    if (const auto* literal = dynamic_cast<const CLiteral*>(node)) {
        const std::string text = "'" + Narrow(literal->GetTextContent()) + "'";
        // The language is appended when it is not empty, so 'T'@x-default and 'T' count as
        // different values in the expectations.
        return *literal->GetLanguage() != 0 ? text + "@" + Narrow(literal->GetLanguage()) : text;
    }
    if (const auto* array = dynamic_cast<const CArray*>(node)) {
        // Seq and Bag are asked for by type and what remains is taken for an Alt, so a new kind of
        // array would print as "alt[" until it is added here.
        std::string text = dynamic_cast<const CSeq*>(node)   ? "seq["
                           : dynamic_cast<const CBag*>(node) ? "bag["
                                                             : "alt[";
        for (int i = 0; i < array->size(); ++i) text += (i > 0 ? ", " : "") + Dump((*array)[i]);
        return text + "]";
    }
    if (const auto* structure = dynamic_cast<const CStructure*>(node)) return "{" + Fields(*structure) + "}";
    return "(none)";
}

// Collects the qualifiers first and then appends them to the value, so a plain node prints without
// parentheses. The language is not among them, Value prints it: 'v'@de(pt:q='s') has one qualifier
// and a language. For a whole tree the result is its top-level fields in braces.
std::string Dump(const CNode* node) {
    std::string qualifiers;
    // The null test stands in the condition before the end is asked for, so a null node runs the
    // loop zero times and goes on to Value, which prints "(none)".
    for (int i = node != nullptr ? node->GetQualifierBegin() : -1;
         node != nullptr && i != node->GetQualifierEnd(); i = node->GetQualifierNext(i))
        qualifiers += (qualifiers.empty() ? "" : ", ") +
                      Name(*node->GetMetaObject(), node->GetQualifierSchema(i), node->GetQualifierName(i)) +
                      "=" + Dump(node->GetQualifierValue(i));
    return qualifiers.empty() ? Value(node) : Value(node) + "(" + qualifiers + ")";
}

// The top-level properties but the extension schemas and the PDF/A
// identification, which every packet of these tests carries.
std::string DumpProperties(const CMeta& meta) {
    // Top-level properties are joined by "; " while Fields joins with ", ", so an expected string
    // shows which level a separator belongs to. An empty result means that nothing but the left
    // out properties survived.
    std::string text;
    for (int i = meta.GetPropertyBegin(); i != meta.GetPropertyEnd(); i = meta.GetPropertyNext(i)) {
        const std::string name = Name(meta, meta.GetSchema(i), meta.GetName(i));
        // rfind with position 0 matches at the start of the name alone. The filter goes by prefix,
        // not by namespace: an identification read with the prefix id is hidden once the repair
        // has given it the prefix pdfaid, and would be listed before.
        if (name.rfind("pdfaExtension:", 0) == 0 || name.rfind("pdfaid:", 0) == 0) continue;
        text += (text.empty() ? "" : "; ") + name + "=" + Dump(meta.GetPropertyValue(i));
    }
    return text;
}

// The tree written as a packet on the fixture's pool.
std::string WrittenTree(CSchemaFixture& fixture, CMeta& meta) {
    // Callers pass the fixture whose URI pool the tree was built on, target for a copy and source
    // for its original. An empty string comes back for a tree that cannot be written, which
    // callers test before they use the text.
    const ZAZ::CObjectPtr<CPacket> packet(new CPacket(fixture.GetUris(), nullptr));
    packet->SetMetadata(&meta);
    return Testing::Written(*packet);
}

// The leading space lets the declaration follow an element name directly, as the title of the
// rename cases does.
constexpr char kPdfNs[] = " xmlns:pdf='http://ns.adobe.com/pdf/1.3/'";

// An extension schema of ex with an Integer, a Bag of Text, a structure of
// type Spot (namespace pt, preferred prefix pt: x Real required, tags a
// required Bag of Text) and a Text property.
constexpr char kExtension[] =
    "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'>"
    "<pdfaSchema:schema>Example</pdfaSchema:schema>"
    "<pdfaSchema:namespaceURI>http://example.com/ns/ex/</pdfaSchema:namespaceURI>"
    "<pdfaSchema:prefix>ex</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>count</pdfaProperty:name>"
    "<pdfaProperty:valueType>Integer</pdfaProperty:valueType>"
    "<pdfaProperty:category>external</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>tags</pdfaProperty:name>"
    "<pdfaProperty:valueType>bag Text</pdfaProperty:valueType>"
    "<pdfaProperty:category>external</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>spot</pdfaProperty:name>"
    "<pdfaProperty:valueType>Spot</pdfaProperty:valueType>"
    "<pdfaProperty:category>external</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"
    "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>note</pdfaProperty:name>"
    "<pdfaProperty:valueType>Text</pdfaProperty:valueType>"
    "<pdfaProperty:category>external</pdfaProperty:category>"
    "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"
    "</rdf:Seq></pdfaSchema:property>"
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

// Part 2 agrees with PdfaPool(2) and Validates(2), which the packets built from this are repaired
// and validated with.
constexpr char kIdentification[] = "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";

// Passing an empty extension leaves the ex namespace without a description, so its properties
// count as undescribed instead of undefined.
std::string Pdfa2Packet(const std::string& properties, const std::string& extension = kExtension) {
    return PacketAround(extension + kIdentification + properties);
}

// ------------------------------------------------------------------ copying

// The rdf:RDF element of a packet, which rdflib reads.
std::string RdfOf(const std::string& packet) {
    // Takes the first start tag and the last end tag, so everything between them is kept whatever
    // surrounds it. The 10 added to the end position is the length of the end tag itself; if
    // either tag is not found the result is empty.
    const std::size_t begin = packet.find("<rdf:RDF");
    const std::size_t end = packet.rfind("</rdf:RDF>");
    return begin != std::string::npos && end != std::string::npos ? packet.substr(begin, end + 10 - begin)
                                                                  : "";
}

// The fixtures whose tree says less than their file: RDF beyond XMP's forms,
// or URI values, which the tree holds as text.
bool TreeSaysLess(const std::string& name) {
    // For these names the reference graph is made from the written source tree instead of the
    // file. The comparison then shows that the copy kept what the reader kept, not that the tree
    // holds all the file says.
    return name == "source-rdf.xmp" || name == "source-rich.xmp" || name == "exiftool-rich.xmp" ||
           name == "exempi-rich.xmp";
}

// Each packet of the PDF/A producers and of the RDF fixtures, copied onto a
// new URI pool: the copy's namespaces are that pool's, its prefixes the
// source's; it is written as the source tree is, and to the graph of the
// source file where the tree can say all of it.
TEST(XmpCopierTest, CopyOntoANewPoolIsIsomorphicToItsSource) {
    // Both sets of packets go through one list, so the graph comparison covers trees as PDF/A
    // producers write them as well as the RDF fixtures.
    std::vector<std::filesystem::path> files;
    for (const Testing::ProducerPacket& packet : Testing::ProducerPackets()) files.push_back(packet.file);
    for (const auto& fixture : RDF::Testing::FixturePackets()) files.push_back(fixture.file);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Source and target are separate fixtures and thus have separate URI pools. A namespace
        // carried over from the source by pointer would not be found in the target's pool and
        // would show up below.
        CSchemaFixture source;
        CMeta* meta = source.ReadFile(file);
        ASSERT_NE(meta, nullptr);
        CSchemaFixture target;
        CCopier copier;
        const ZAZ::CObjectPtr<CMeta> copy = copier.Copy(*meta, &target.findings, target.GetUris());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetUriPool(), target.GetUris());
        for (int i = copy->GetPropertyBegin(); i != copy->GetPropertyEnd(); i = copy->GetPropertyNext(i)) {
            XML::CUri* ns = copy->GetSchema(i);
            // URIs are compared by identity: looking ns up in the target's pool has to give back
            // the same object, not just an equal string.
            EXPECT_EQ(target.GetUris()->Get(ns), ns);
            // ns belongs to the target's pool and cannot be used to ask the source tree, so its
            // text is turned into the source pool's own URI before the two prefixes are compared.
            EXPECT_EQ(Narrow(copy->GetPrefix(ns)),
                      Narrow(meta->GetPrefix(source.GetUris()->UriFromString(ns->_GetString()))));
        }
        EXPECT_EQ(Dump(copy), Dump(meta));
        const std::string written = WrittenTree(target, *copy);
        ASSERT_FALSE(written.empty());
        const std::string name = file.filename().string();
        // The written packets have to agree character by character, which is stricter than the
        // graph comparison below and also catches a changed order or prefix.
        EXPECT_EQ(written, WrittenTree(source, *meta));
        const std::string original =
            TreeSaysLess(name) ? WrittenTree(source, *meta) : RDF::Testing::ReadFile(file);
        // The two temporary files get different names, .rdf for the original and .copy.rdf for the
        // copy, so that neither overwrites the other before they are compared.
        const auto same = RDF::Testing::Isomorphic(
            RDF::Testing::WriteTempFile(name + ".rdf", RdfOf(original)),
            RDF::Testing::WriteTempFile(name + ".copy.rdf", RdfOf(written)), "http://example.invalid/packet");
        // GTEST_SKIP returns from the test, so without rdflib the loop ends at the first file that
        // gets here. The checks made on that file up to this point have already counted.
        if (same.verdict == RDF::Testing::TIsomorphism::eUnavailable)
            GTEST_SKIP() << "python3-rdflib missing";
        EXPECT_EQ(same.verdict, RDF::Testing::TIsomorphism::eSame) << same.report;
        // Copying is expected to be silent: the handler given to Copy is this recorder, so a note
        // about a file would fail it here.
        EXPECT_TRUE(target.findings.seen.empty());
    }
}

// Qualifiers travel with every node; an empty array keeps its kind and the
// gaps of an array are closed; a copy without pool shares the source's
// interned namespaces, yet no node.
TEST(XmpCopierTest, QualifiersTravelAndTheSourcePoolIsTheDefault) {
    CSchemaFixture fixture;
    // Covers a qualified literal, a qualified structure and a qualified array, then an empty Alt
    // and a Seq whose first position is missing because its one member is numbered 2.
    CMeta* meta = fixture.Read(PacketAround(
        "<ex:a><rdf:Bag><rdf:li xml:lang='de' rdf:parseType='Resource'><rdf:value>v</rdf:value>"
        "<pt:q>1</pt:q></rdf:li></rdf:Bag></ex:a>"
        "<ex:b rdf:parseType='Resource'><rdf:value rdf:parseType='Resource'><pt:x>1</pt:x></rdf:value>"
        "<pt:q>s</pt:q></ex:b>"
        "<ex:c rdf:parseType='Resource'><rdf:value><rdf:Seq><rdf:li>i</rdf:li></rdf:Seq></rdf:value>"
        "<pt:q>a</pt:q></ex:c>"
        "<ex:d><rdf:Alt/></ex:d><ex:e><rdf:Seq><rdf:_2>x</rdf:_2></rdf:Seq></ex:e>"));
    ASSERT_NE(meta, nullptr);
    // The qualifier of the literal reads '1'@de, not '1', because xml:lang on the list item holds
    // for what lies within it. The last property is left out here, as it is the one where tree and
    // copy differ.
    const std::string kept =
        "{ex:a=bag['v'@de(pt:q='1'@de)], ex:b={pt:x='1'}(pt:q='s'), ex:c=seq['i'](pt:q='a'), ex:d=alt[], ";
    // Makes sure that the gap exists in the source tree before the copy is judged. Without it the
    // check that gaps are closed would pass for a tree that had none.
    ASSERT_EQ(Dump(meta), kept + "ex:e=seq[(none), 'x']}") << "the reader's tree changed";
    CCopier copier;
    // Null stands for no handler and for no pool of its own; the copy then takes over the pool of
    // the source tree.
    const ZAZ::CObjectPtr<CMeta> copy = copier.Copy(*meta, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Dump(copy), kept + "ex:e=seq['x']}");
    EXPECT_EQ(copy->GetUriPool(), fixture.GetUris());
    // With a shared pool the schema is the same object in both trees, while the value nodes
    // compared next must be different objects, so that changing one tree leaves the other alone.
    EXPECT_EQ(copy->GetSchema(copy->GetPropertyBegin()), meta->GetSchema(meta->GetPropertyBegin()));
    EXPECT_NE(copy->GetPropertyValue(copy->GetPropertyBegin()),
              meta->GetPropertyValue(meta->GetPropertyBegin()));
}

// ------------------------------------------------------------------- repair

struct RepairCase {
    // Shown by SCOPED_TRACE when an expectation fails, and so the way to find the case in its
    // table.
    const char* name;
    std::string properties;
    unsigned int flags;
    std::string repaired;  // DumpProperties of the result
    std::vector<std::string> findings;
    // In these tables loss goes together with a finding 0A09C8C1. The same removal reported as
    // 0A0948C1 loses nothing, since the dropped value is still present elsewhere in the tree.
    bool loss;
};

// The packet repaired against the PDF/A-2 set with its extension schemas.
void CheckRepair(const RepairCase& test) {
    SCOPED_TRACE(test.name);
    CSchemaFixture fixture;
    CMeta* meta = fixture.Read(Pdfa2Packet(test.properties));
    ASSERT_NE(meta, nullptr);
    // The packet has to be read without a finding, so that a mistake in the case's own markup is
    // not taken for a result of the repair.
    ASSERT_TRUE(fixture.findings.seen.empty()) << fixture.findings.seen[0];
    const std::string before = Dump(meta);
    CRepairFindings findings;
    // RepairMetadata takes no handler; its findings go to the context of the tree. Setting it
    // after reading separates the repair's findings from those of the reader, which went to the
    // fixture.
    meta->SetParentContext(&findings);
    CRepair repair;
    // The last argument makes the repair use the extension schemas in the packet itself, which is
    // how ex:count, ex:tags, ex:spot and ex:note get their types. Tests that build their
    // descriptions by hand pass false.
    const ZAZ::CObjectPtr<CMeta> repaired =
        repair.RepairMetadata(*meta, fixture.PdfaPool(2), test.flags, true);
    ASSERT_NE(repaired, nullptr);
    EXPECT_EQ(DumpProperties(*repaired), test.repaired);
    // Compares the findings as a sequence, so the order in which the repair reports its steps is
    // part of what the cases fix.
    EXPECT_EQ(findings.seen, test.findings);
    EXPECT_EQ(repair.HadInformationLoss(), test.loss);
    // The repair builds a new tree and must not touch the one it was given, which is why the dump
    // was taken beforehand.
    EXPECT_EQ(Dump(meta), before) << "the source changed";
}

// No flags does not mean no changes: the cases still expect the default entry moved to the front,
// required array fields added and simple values put into canonical form.
constexpr unsigned int kNoFlags = 0;

// Renames, duplicates, undescribed and undefined properties and prefixes at the top level. A
// rename needs kRename, and reshaping the value needs kWrap besides: pdf:Title='T' becomes
// alt['T'@x-default] with both, but stays the literal 'T' under dc:title with kRename and
// kPreferredPrefix.
TEST(XmpRepairTest, TopLevelPropertiesAreRenamedKeptOrDropped) {
    using R = CRepair;
    const std::string title = std::string("<pdf:Title") + kPdfNs + ">T</pdf:Title>";
    // Finding paths name the source property even after a rename. In the first case dc has no
    // prefix in the tree and none is set, hence "?:title" and an empty prefix in the finding. With
    // kPreferredPrefix the prefix dc is set first, so the rename is reported with prefix=dc. When
    // dc:title is there already, pdf:Title is dropped either way, and whether the texts agree
    // decides between a note and a loss.
    const std::vector<RepairCase> cases = {
        {"deprecated property renamed and wrapped into its replacement's form",
         title,
         R::kRename | R::kWrap,
         "?:title=alt['T'@x-default]",
         {"0A0948C7 XmpPath=pdf:Title", "0A0948C6 XmpPath=pdf:Title arrtype=alt",
          "0A0948C2 XmpPath=pdf:Title prefix= name=title"},
         false},
        {"no rename without its flag", title, R::kWrap, "pdf:Title='T'", {}, false},
        {"replacement present with the same text",
         "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>" + title,
         R::iPdfaOptions,
         "dc:title=alt['T'@x-default]",
         {"0A0948C1 XmpPath=pdf:Title cause=because another property with the same meaning is already "
          "present"},
         false},
        {"replacement present with another text",
         "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>U</rdf:li></rdf:Alt></dc:title>" + title,
         R::iPdfaOptions,
         "dc:title=alt['U'@x-default]",
         {"0A09C8C1 XmpPath=pdf:Title cause=because another property with the same meaning is already "
          "present"},
         true},
        {"undescribed namespace kept as a plain copy",
         "<u:any xmlns:u='http://example.com/u/' rdf:parseType='Resource'><u:f>1</u:f></u:any>",
         R::iPdfOptions,
         "u:any={u:f='1'}",
         {},
         false},
        {"undescribed namespace dropped",
         "<u:any xmlns:u='http://example.com/u/'>1</u:any>",
         R::kDropUndescribed,
         "",
         {"0A09C8C1 XmpPath=u:any cause=because the schema description is missing"},
         true},
        {"undefined property kept, then dropped",
         "<ex:other>1</ex:other>",
         R::iPdfOptions,
         "ex:other='1'",
         {},
         false},
        {"undefined property dropped",
         "<ex:other>1</ex:other>",
         R::kDropUndefined,
         "",
         {"0A09C8C1 XmpPath=ex:other cause=because it is not defined in the schema description"},
         true},
        {"preferred prefix set, which loses nothing",
         "<r:Marked xmlns:r='http://ns.adobe.com/xap/1.0/rights/'>True</r:Marked>" + title,
         R::kRename | R::kPreferredPrefix,
         "xmpRights:Marked='True'; dc:title='T'",
         {"0A0948C3 schema=http://ns.adobe.com/xap/1.0/rights/ oldprefix=r newprefix=xmpRights",
          "0A0948C3 schema=http://purl.org/dc/elements/1.1/ oldprefix= newprefix=dc",
          "0A0948C2 XmpPath=pdf:Title prefix=dc name=title"},
         false},
        {"a demanded prefix only under its own flag",
         "<r:Marked xmlns:r='http://ns.adobe.com/xap/1.0/rights/'>True</r:Marked>",
         R::kRequiredPrefix,
         "r:Marked='True'",
         {},
         false},
    };
    // CheckRepair makes its own fixture, so cases share no state. A fatal failure in it leaves
    // that one case and the loop goes on with the next.
    for (const RepairCase& test : cases) CheckRepair(test);
}

// Entries of a language alternative need a language, and the x-default entry belongs in front.
// Moving it keeps the order of the rest: D, F, E becomes E, D, F.
TEST(XmpRepairTest, ArraysGetTheirKindDefaultEntryAndLanguages) {
    using R = CRepair;
    // Indexes in the paths count from 0 and refer to the source array. For T, D, T with D in
    // German, entry 0 becomes the default and entry 2, which repeats its text, goes without loss;
    // in the case after it, entry 1 holds U where the default is T, so dropping it is a loss.
    const std::vector<RepairCase> cases = {
        {"Bag for Seq changed",
         "<dc:creator><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:creator>",
         R::kArrayKind,
         "dc:creator=seq['A']",
         {"0A0948C5 XmpPath=dc:creator oldarr=bag newarr=seq"},
         false},
        {"Bag for Seq kept without the flag",
         "<dc:creator><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:creator>",
         kNoFlags,
         "dc:creator=bag['A']",
         {},
         false},
        {"default entry moved to the front, even without flags",
         "<dc:title><rdf:Alt><rdf:li xml:lang='de'>D</rdf:li><rdf:li xml:lang='fr'>F</rdf:li>"
         "<rdf:li xml:lang='x-default'>E</rdf:li></rdf:Alt></dc:title>",
         kNoFlags,
         "dc:title=alt['E'@x-default, 'D'@de, 'F'@fr]",
         {"0A0948C9 XmpPath=dc:title"},
         false},
        {"first entry becomes the default; a later one without language repeats it",
         "<dc:title><rdf:Alt><rdf:li>T</rdf:li><rdf:li xml:lang='de'>D</rdf:li><rdf:li>T</rdf:li>"
         "</rdf:Alt></dc:title>",
         R::kDefaultLanguage | R::kDropMisfits,
         "dc:title=alt['T'@x-default, 'D'@de]",
         {"0A0948C7 XmpPath=dc:title/*[0]",
          "0A0948C1 XmpPath=dc:title/*[2] cause=because the language (xml:lang) is missing"},
         false},
        {"an entry without language and another text is lost",
         "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li><rdf:li>U</rdf:li></rdf:Alt></dc:title>",
         R::kDefaultLanguage | R::kDropMisfits,
         "dc:title=alt['T'@x-default]",
         {"0A09C8C1 XmpPath=dc:title/*[1] cause=because the language is missing"},
         true},
        {"entries without language kept without the flags",
         "<dc:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title>",
         kNoFlags,
         "dc:title=alt['T']",
         {},
         false},
        {"single value wrapped",
         "<ex:tags>a</ex:tags>",
         R::kWrap,
         "ex:tags=bag['a']",
         {"0A0948C6 XmpPath=ex:tags arrtype=bag"},
         false},
        {"array where a simple value is expected",
         "<ex:note><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></ex:note>",
         R::kDropMisfits,
         "",
         {"0A09C8C1 XmpPath=ex:note cause=because it cannot be repaired"},
         true},
    };
    for (const RepairCase& test : cases) CheckRepair(test);
}

// Covers structures against the type Spot, whose fields x and tags are required. A missing tags is
// filled with an empty bag and no finding of its own, since an empty array claims nothing about
// the content.
TEST(XmpRepairTest, StructuresGetTheirFieldsNamespaceAndRequiredArrays) {
    using R = CRepair;
    // Moving fields changes their namespace but not the prefix: with kFieldNamespace alone, q ends
    // up bound to the type's namespace and the result prints q:x and q:tags. kPreferredPrefix then
    // turns q into pt. If pt:x='1' stands before q:x='2', both land on one name and the 2 is lost.
    // In the last case the value wrapped into a bag would still be a structure where Text is
    // expected, so the whole property goes and no wrapping is reported.
    const std::vector<RepairCase> cases = {
        {"required array field added silently",
         "<ex:spot rdf:parseType='Resource'><pt:x>1.0</pt:x></ex:spot>",
         kNoFlags,
         "ex:spot={pt:x='1', pt:tags=bag[]}",
         {"0A0948C8 XmpPath=ex:spot/pt:x oldvalue=1.0 newvalue=1"},
         false},
        {"required array field in a namespace new to the tree, with the type's prefix",
         "<ex:spot rdf:parseType='Resource'><q:x xmlns:q='http://example.com/q/'>1</q:x></ex:spot>",
         R::kPreferredPrefix,
         "ex:spot={q:x='1', pt:tags=bag[]}",
         {"0A0948C3 XmpPath=ex:spot schema=http://example.com/ns/pt/ oldprefix= newprefix=pt"},
         false},
        {"fields moved into the type's namespace",
         "<ex:spot rdf:parseType='Resource'><q:x xmlns:q='http://example.com/q/'>1</q:x></ex:spot>",
         R::kFieldNamespace,
         "ex:spot={q:x='1', q:tags=bag[]}",
         {"0A0948C4 XmpPath=ex:spot oldns=http://example.com/q/ newns=http://example.com/ns/pt/"},
         false},
        {"fields moved into the type's namespace, with its prefix",
         "<ex:spot rdf:parseType='Resource'><q:x xmlns:q='http://example.com/q/'>1</q:x></ex:spot>",
         R::kFieldNamespace | R::kPreferredPrefix,
         "ex:spot={pt:x='1', pt:tags=bag[]}",
         {"0A0948C4 XmpPath=ex:spot oldns=http://example.com/q/ newns=http://example.com/ns/pt/",
          "0A0948C3 XmpPath=ex:spot schema=http://example.com/ns/pt/ oldprefix=q newprefix=pt"},
         false},
        {"two fields moved onto one name: the first stays",
         "<ex:spot rdf:parseType='Resource'><pt:x>1</pt:x><q:x xmlns:q='http://example.com/q/'>2</q:x>"
         "</ex:spot>",
         R::kFieldNamespace,
         "ex:spot={pt:x='1', pt:tags=bag[]}",
         {"0A0948C4 XmpPath=ex:spot oldns=http://example.com/q/ newns=http://example.com/ns/pt/",
          "0A09C8C1 XmpPath=ex:spot/q:x cause=because another property with the same meaning is already "
          "present"},
         true},
        {"undefined field dropped",
         "<ex:spot rdf:parseType='Resource'><pt:x>1</pt:x><pt:z>2</pt:z></ex:spot>",
         R::kDropUndefinedField,
         "ex:spot={pt:x='1', pt:tags=bag[]}",
         {"0A09C8C1 XmpPath=ex:spot/pt:z cause=because it cannot be repaired"},
         true},
        {"structure where Text is expected, dropped",
         "<ex:note rdf:parseType='Resource'><pt:x>1</pt:x></ex:note>",
         R::kDropMisfits,
         "",
         {"0A09C8C1 XmpPath=ex:note cause=because it cannot be repaired"},
         true},
        {"structure where Text is expected, copied",
         "<ex:note rdf:parseType='Resource'><pt:x>1</pt:x></ex:note>",
         kNoFlags,
         "ex:note={pt:x='1'}",
         {},
         false},
        {"structure wrapped where an array is expected",
         "<ex:tags rdf:parseType='Resource'><pt:x>1</pt:x></ex:tags>",
         R::kWrap | R::kDropMisfits,
         "",
         {"0A09C8C1 XmpPath=ex:tags cause=because it cannot be repaired"},
         true},
    };
    for (const RepairCase& test : cases) CheckRepair(test);
}

// ------------------------------------------------------------ simple values

// A tree of one property ex:v whose description gives it the value type
// type, repaired with flags; the findings go to a handler of the given
// threshold.
struct CValueRun {
    // Everything happens in the constructor: describe ex:v, build a tree holding it, repair the
    // tree. A case then reads result, findings and repair from the finished object.
    CValueRun(const char* type, const char* text, unsigned int flags,
              std::uint32_t threshold = ZAZ::CErrorHandler::kReportAll) {
        // Has to come before the repair, because the threshold decides which findings the handler
        // takes in as they arrive.
        findings.SetReportThreshold(threshold);
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> pdfa = fixture.PdfaPool(2);
        // The new pool is built on the PDF/A-2 pool, so the description of ex is added here and
        // the standard set stays as it was.
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> pool(new CSchemaDescriptionPool(pdfa, false));
        XML::CUri* ex = fixture.GetUris()->UriFromString(Wide("http://example.com/ns/ex/"));
        const ZAZ::CObjectPtr<CSchemaDescription> schema(
            new CSchemaDescription(Wide("Example"), ex, Wide("ex"), false));
        // The type is given as text in the form an extension schema uses, so the cases can also
        // ask for composed types such as "open choice of Text" and for names that no type has.
        schema->CreateProperty(Wide("v"), schema->CreateAdHocType(Wide(type)),
                               IPropertyDescription::eExternal, Wide("d"), 0, nullptr, nullptr, false);
        pool->AddDescription(ex, schema);
        const ZAZ::CObjectPtr<CMeta> meta(new CMeta(nullptr, fixture.GetUris(), &findings));
        meta->SetPrefix(ex, Wide("ex"));
        meta->SetProperty(ex, Wide("v"), meta->CreateLiteral(Wide(text), nullptr));
        // The last argument is false because the tree carries no extension schemas; the
        // description comes from the pool built above.
        const ZAZ::CObjectPtr<CMeta> repaired = repair.RepairMetadata(*meta, pool, flags, false);
        // The value is kept as text because the repaired tree is released when the constructor
        // ends. A dropped property is not found, and Dump then gives "(none)".
        result = Dump(repaired->GetProperty(ex, Wide("v")));
    }

    // The fixture is the first member and so is destroyed last, after the findings and the repair
    // that were used with its URI pool.
    CSchemaFixture fixture;
    CRepairFindings findings;
    CRepair repair;
    std::string result;
};

struct ValueCase {
    // The value type as a schema description would spell it, handed to CreateAdHocType.
    const char* type;
    const char* text;
    unsigned int flags;
    const char* expected;  // the repaired value; "(none)" when dropped
};

// Runs each pair of type and text through a CValueRun and derives the finding to expect from the
// outcome, so the table needs no column for findings.
TEST(XmpRepairTest, SimpleValuesAreWrittenInTheirCanonicalForm) {
    // Short for the flag that decides about values that cannot be brought into form: the same text
    // "yes" for a Boolean is kept without it and dropped with it.
    constexpr unsigned int kDrop = CRepair::kDropMisfits;
    // The capital A in the fourth group shows that the prefix urn:uuid: is put in front without
    // changing the case of the digits.
    constexpr char kUuid[] = "0f8fad5b-d9cb-469f-A165-70867728950e";
    // A fraction of zeros goes, so "2.0" gives '2' and "-3.000" an Integer '-3', but "2.50" stays
    // as it is. A lone "3" becomes the Rational '3/1'. Some Locales are dropped even without
    // flags: the empty one, "1en", which starts with a digit, and "abcdefghi", whose nine letters
    // exceed the eight a language tag allows. "en_US" is dropped with the flag only. 2023-02-29
    // has the form of a date but names no day, as 2023 is no leap year.
    const std::vector<ValueCase> cases = {
        {"Boolean", "True", kDrop, "'True'"},
        {"Boolean", "true", kDrop, "'True'"},
        {"Boolean", " FALSE ", kDrop, "'False'"},
        {"Boolean", "true story", kDrop, "'True'"},
        {"Boolean", "yes", kNoFlags, "'yes'"},
        {"Boolean", "yes", kDrop, "(none)"},
        {"Integer", "+42", kDrop, "'42'"},
        {"Integer", " 7 ", kDrop, "'7'"},
        {"Integer", "-3.000", kDrop, "'-3'"},
        {"Integer", "3.5", kNoFlags, "'3.5'"},
        {"Integer", "3.5", kDrop, "(none)"},
        {"Integer", "", kDrop, "(none)"},
        {"Integer", "4 5", kDrop, "(none)"},
        {"Real", "2.50", kDrop, "'2.50'"},
        {"Real", "2.0", kDrop, "'2'"},
        {"Real", "2.", kDrop, "'2'"},
        {"Real", "-0.25", kDrop, "'-0.25'"},
        {"Real", "+.5", kDrop, "(none)"},
        {"Locale", " en-US\t", kDrop, "'en-US'"},
        {"Locale", "1en", kNoFlags, "(none)"},
        {"Locale", "", kNoFlags, "(none)"},
        {"Locale", "abcdefghi", kNoFlags, "(none)"},
        {"Locale", "en_US", kNoFlags, "'en_US'"},
        {"Locale", "en_US", kDrop, "(none)"},
        {"Locale", "en-", kDrop, "(none)"},
        {"Locale", "en-abcdefghi", kDrop, "(none)"},
        {"URL", "www.example.com/a", kDrop, "'http://www.example.com/a'"},
        {"URL", "ftp.example.com", kDrop, "'ftp://ftp.example.com'"},
        {"URL", "https://example.com/", kDrop, "'https://example.com/'"},
        {"URL", "Www.example.com", kNoFlags, "'Www.example.com'"},
        {"URL", "Www.example.com", kDrop, "(none)"},
        {"URI", kUuid, CRepair::kUuidUri, "'urn:uuid:0f8fad5b-d9cb-469f-A165-70867728950e'"},
        {"URI", kUuid, kDrop, "'0f8fad5b-d9cb-469f-A165-70867728950e'"},
        {"URI", "foo", CRepair::kUuidUri | kDrop, "'foo'"},
        {"Rational", "3", kDrop, "'3/1'"},
        {"Rational", " 3 / 4 ", kDrop, "'3/4'"},
        {"Rational", "72/1", kDrop, "'72/1'"},
        {"Rational", "3/", kDrop, "(none)"},
        {"Point", "(10,20)", kDrop, "'10, 20'"},
        {"Point", "10, 20", kDrop, "'10, 20'"},
        {"Point", "10;20", kDrop, "(none)"},
        {"Point", "10,", kDrop, "(none)"},
        {"Date", "2023-04-05T10:20:30+02:00", kDrop, "'2023-04-05T10:20:30+02:00'"},
        {"Date", "20230405", kDrop, "'2023-04-05'"},
        {"Date", "D:20230405102030+02'00'", kDrop, "'2023-04-05T10:20:30+02:00'"},
        {"Date", "yesterday", kDrop, "(none)"},
        {"Date", "2023-02-29", kNoFlags, "'2023-02-29'"},
        {"Date", "2023-02-29", kDrop, "(none)"},
        {"open choice of Text", " anything ", kDrop, "' anything '"},
        {"closed choice of Integer", "+3", kDrop, "'3'"},
        {"MIMEType", " text/plain ", kDrop, "' text/plain '"},
        {"Thumbnail", "text", kNoFlags, "'text'"},
        {"Thumbnail", "text", kDrop, "(none)"},
        {"Unknown", "text", kDrop, "(none)"},
    };
    for (const ValueCase& test : cases) {
        // Type, text and flags together identify a case here, since the table has no names and the
        // same text occurs with different flags.
        SCOPED_TRACE(std::string(test.type) + " '" + test.text + "' flags " + std::to_string(test.flags));
        CValueRun run(test.type, test.text, test.flags);
        EXPECT_EQ(run.result, test.expected);
        const bool dropped = std::string(test.expected) == "(none)";
        // The text in quotes is what an unchanged literal dumps as, so a difference means a
        // rewrite. For "+42" that is '+42' against '42', which expects a finding; for "True" both
        // sides are equal and none is expected.
        const bool rewritten = !dropped && "'" + std::string(test.text) + "'" != test.expected;
        // One finding at most: the loss of the property, the note with old and new value, or
        // nothing. The substr takes the quotes off the expected dump, so '42' of length 4 gives
        // the 2 characters from position 1.
        const std::vector<std::string> findings =
            dropped ? std::vector<std::string>{"0A09C8C1 XmpPath=ex:v cause=because it cannot be repaired"}
            : rewritten
                ? std::vector<std::string>{"0A0948C8 XmpPath=ex:v oldvalue=" + std::string(test.text) +
                                           " newvalue=" +
                                           std::string(test.expected)
                                               .substr(1, std::string(test.expected).size() - 2)}
                : std::vector<std::string>{};
        EXPECT_EQ(run.findings.seen, findings);
        // A rewrite to canonical form does not count as loss of information, even if characters
        // disappear as in "true story", which becomes 'True'.
        EXPECT_EQ(run.repair.HadInformationLoss(), dropped);
    }
}

// Rewrites are made whether or not anyone hears of them.
TEST(XmpRepairTest, RewritesAreAnnouncedOnlyToHandlersThatWantNotes) {
    // No flags are needed for this rewrite. The handler's threshold lets warnings through, and the
    // rewrite is reported as a note, below that level.
    CValueRun quiet("Integer", "+42", 0, ZAZ::CErrorHandler::kReportWarnings);
    EXPECT_EQ(quiet.result, "'42'");
    // The note must leave no mark in the accumulated codes either, which a look at the list of
    // recorded findings alone would not show.
    EXPECT_EQ(quiet.findings.GetAccumulatedCodes(), 0u);
}

// ------------------------------------------- hostile descriptions and packets

bool HaveTools() {
    // Both tools must be present at these paths. Where one is missing, callers leave out the
    // external check and the test goes on, unlike the copy test, which skips without rdflib.
    return std::filesystem::exists("/usr/bin/xmllint") && std::filesystem::exists("/usr/bin/exempi");
}

// The namespace and name of each top-level property, sorted.
std::vector<std::string> PropertyKeys(const CMeta& meta) {
    // Uses the namespace's URI instead of its prefix, so that two trees with different prefixes
    // for one namespace still compare equal.
    std::vector<std::string> keys;
    for (int i = meta.GetPropertyBegin(); i != meta.GetPropertyEnd(); i = meta.GetPropertyNext(i))
        keys.push_back(Narrow(meta.GetSchema(i)->_GetString()) + " " + Narrow(meta.GetName(i)));
    // Sorted because a tool that writes the packet anew need not keep the order of the properties.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The packet is well-formed for xmllint, and exempi reads every property of
// the tree from it (its dump, read again, has the same properties; exempi
// leaves out empty arrays, so the values are not compared).
void CheckReadable(const std::string& name, const std::string& packet, const CMeta& tree) {
    const std::string file = RDF::Testing::WriteTempFile(name + ".xmp", packet);
    int status = 0;
    // The path is quoted because callers build the file name from case names, which contain
    // spaces. The exit status is the result; the output is not looked at.
    RDF::Testing::RunTool("/usr/bin/xmllint --noout '" + file + "' 2>&1", status);
    EXPECT_EQ(status, 0) << packet;
    // Messages of exempi are discarded here, not merged as for xmllint, because the output is
    // parsed as a packet afterwards.
    const std::string dump = RDF::Testing::RunTool("/usr/bin/exempi -x '" + file + "' 2>/dev/null", status);
    ASSERT_EQ(status, 0);
    // The dump is read into a fixture of its own, so its namespaces come from another pool; this
    // is one more reason to compare keys as text.
    CSchemaFixture exempi;
    const CMeta* read = exempi.Read("<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + RdfOf(dump) + "</x:xmpmeta>");
    ASSERT_NE(read, nullptr) << dump;
    EXPECT_EQ(PropertyKeys(*read), PropertyKeys(tree)) << dump;
}

// Descriptions made by a program may hold prefixes and names that no packet
// may be written with: the rename keeps the property's own name, the prefix
// stays the tree's (or the writer chooses one), and each is reported.
TEST(XmpRepairTest, PrefixesAndNamesThatCannotBeWrittenAreNotTaken) {
    struct Case {
        const char* name;
        const char* prefix;        // the description's preferred prefix
        const char* replacement;   // the name the old property is to be renamed to
        const char* sourcePrefix;  // the tree's prefix, none for nullptr
        std::string repaired;
        std::vector<std::string> findings;
    };
    // Written unchanged as a prefix, this text would close its tag and start an element named
    // evil. That makes the word evil something to search for in the written packet.
    constexpr char kEvil[] = "p x=\"1\"><evil/><q";
    // A refused prefix leaves the rename in force and the finding names the prefix used instead,
    // empty if the tree has none. A refused name leaves the prefix in force: h:old keeps its name
    // and still becomes good:old. The prefix xmlns is well formed as a name but reserved by the
    // XML namespaces standard, so it is refused like the markup.
    const std::vector<Case> cases = {
        {"markup as prefix, the tree's prefix stays",
         kEvil,
         "fresh",
         "h",
         "h:fresh='1'",
         {std::string("0A09C849 prefix=") + kEvil + " schema=http://example.com/ns/h/ used=h",
          "0A0948C2 XmpPath=h:old prefix=h name=fresh"}},
        {"markup as prefix, no prefix in the tree",
         kEvil,
         "fresh",
         nullptr,
         "?:fresh='1'",
         {std::string("0A09C849 prefix=") + kEvil + " schema=http://example.com/ns/h/ used=",
          "0A0948C2 XmpPath=old prefix= name=fresh"}},
        {"reserved prefix",
         "xmlns",
         "fresh",
         "h",
         "h:fresh='1'",
         {"0A09C849 prefix=xmlns schema=http://example.com/ns/h/ used=h",
          "0A0948C2 XmpPath=h:old prefix=h name=fresh"}},
        {"markup as replacement name",
         "good",
         "a><evil/><b",
         "h",
         "good:old='1'",
         {"8A094848 XmpPath=h:old name=a><evil/><b schema=http://example.com/ns/h/",
          "0A0948C3 schema=http://example.com/ns/h/ oldprefix=h newprefix=good"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CSchemaFixture fixture;
        XML::CUri* ns = fixture.GetUris()->UriFromString(Wide("http://example.com/ns/h/"));
        const ZAZ::CObjectPtr<CSchemaDescriptionPool> pool(
            new CSchemaDescriptionPool(fixture.PdfaPool(2), false));
        const ZAZ::CObjectPtr<CSchemaDescription> schema(
            new CSchemaDescription(Wide("Hostile"), ns, Wide(test.prefix), true));
        CAdHocType* text = schema->CreateAdHocType(Wide("Text"));
        // The namespace and name at the end say where the old property is to move; here that is
        // another name in the same schema.
        schema->CreateProperty(Wide("old"), text, IPropertyDescription::eExternal, Wide("d"), 0, ns,
                               Wide(test.replacement), true);
        // The new name is described as well, because iPdfaOptions drops a property that its
        // schema's description does not define.
        schema->CreateProperty(Wide(test.replacement), text, IPropertyDescription::eExternal, Wide("d"), 0,
                               nullptr, nullptr, false);
        pool->AddDescription(ns, schema);
        CRepairFindings findings;
        const ZAZ::CObjectPtr<CMeta> meta(new CMeta(nullptr, fixture.GetUris(), &findings));
        // Without this call the namespace has no prefix in the tree, which is the case that leaves
        // the choice to the writer.
        if (test.sourcePrefix != nullptr) meta->SetPrefix(ns, Wide(test.sourcePrefix));
        meta->SetProperty(ns, Wide("old"), meta->CreateLiteral(Wide("1"), nullptr));
        CRepair repair;
        const ZAZ::CObjectPtr<CMeta> repaired =
            repair.RepairMetadata(*meta, pool, CRepair::iPdfaOptions, false);
        ASSERT_NE(repaired, nullptr);
        EXPECT_EQ(DumpProperties(*repaired), test.repaired);
        EXPECT_EQ(findings.seen, test.findings);
        // The value survives under the old name or the new one in each case, so refusing a prefix
        // or a name is reported but is no loss.
        EXPECT_FALSE(repair.HadInformationLoss());
        const std::string written = WrittenTree(fixture, *repaired);
        ASSERT_FALSE(written.empty());
        // The earlier checks look at the tree; this one looks at the text that would be stored,
        // where the markup would do its damage.
        EXPECT_EQ(written.find("evil"), std::string::npos) << written;
        // The file name is the same for each case, which works because the file is read before the
        // next case overwrites it.
        if (HaveTools()) CheckReadable("hostile", written, *repaired);
    }
}

// A packet repaired for PDF/A of its part with its own extension schemas.
struct CPdfaRepair {
    CPdfaRepair(CSchemaFixture& fixture, CMeta& meta, int part) : pool(fixture.PdfaPool(part)) {
        // The handler has to be in place before the repair starts. The tree keeps pointing at the
        // member findings afterwards, so this object has to live as long as the tree may still
        // report something.
        meta.SetParentContext(&findings);
        repaired = repair.RepairMetadata(meta, pool, CRepair::iPdfaOptions, true);
    }

    // Whether the repaired tree validates against the set of its part.
    bool Validates(int part) {
        // The part chooses the options and must be the one given to the constructor, which chose
        // the pool; values other than 1 take the PDF/A-2 options. The validator's findings are
        // added to the same recorder as the repair's, so callers clear seen first.
        CValidator validator;
        return validator.ValidateMetadata(*repaired, pool,
                                          part == 1 ? CValidator::s_pdfa1Options : CValidator::s_pdfa2Options,
                                          true, false);
    }

    // Kept after the repair so that validation, and a second repair, work with the same
    // descriptions as the first one.
    ZAZ::CObjectPtr<CSchemaDescriptionPool> pool;
    CRepairFindings findings;
    CRepair repair;
    ZAZ::CObjectPtr<CMeta> repaired;
};

// The packets of ghostscript, LibreOffice and pdfx repaired for their part:
// nothing is lost, the result validates without even a note (ghostscript's
// xapMM prefix becomes xmpMM), is well-formed and reads in exempi.
TEST(XmpRepairTest, ProducerPacketsRepairWithoutLossAndValidate) {
    for (const Testing::ProducerPacket& packet : Testing::ProducerPackets()) {
        SCOPED_TRACE(packet.name);
        CSchemaFixture fixture;
        CMeta* meta = fixture.ReadFile(packet.file);
        ASSERT_NE(meta, nullptr);
        CPdfaRepair run(fixture, *meta, packet.part);
        ASSERT_NE(run.repaired, nullptr);
        EXPECT_FALSE(run.repair.HadInformationLoss());
        // Codes that begin with 0A0948 are the notes about changes. A finding with another
        // beginning, such as a warning 0A09C8C1, fails the test and is printed.
        for (const std::string& finding : run.findings.seen)
            EXPECT_EQ(finding.rfind("0A0948", 0), 0u) << finding;
        run.findings.seen.clear();
        EXPECT_TRUE(run.Validates(packet.part));
        // Compared with an empty vector instead of calling empty(), so that a failure prints the
        // findings themselves.
        EXPECT_EQ(run.findings.seen, std::vector<std::string>{});
        if (HaveTools()) CheckReadable(packet.name, WrittenTree(fixture, *run.repaired), *run.repaired);
    }
}

// Every packet of the test data, of the packet fuzz target's corpus and of
// the inputs it failed on (whose first byte is the target's option byte),
// repaired for PDF/A-2 with its own extension schemas: a second repair of
// the result loses nothing and changes nothing.
TEST(XmpRepairTest, SecondRepairChangesNothing) {
    namespace fs = std::filesystem;
    const fs::path data(CVRN_TEST_DATA_DIR);
    std::vector<std::pair<fs::path, bool>> packets;  // with the option byte
    // Takes in the packets at any depth below the data folder, by their extension. These are plain
    // packets, so nothing is cut off them.
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.path().extension() == ".xmp") packets.emplace_back(entry.path(), false);
    // Both folders have to exist, since directory_iterator throws for a missing one. Their files
    // are taken whatever their extension is.
    for (const fs::path& folder :
         {data / "fuzz" / "xmppacket", data / ".." / ".." / "fuzz" / "corpus" / "xmppacket"})
        for (const auto& entry : fs::directory_iterator(folder)) packets.emplace_back(entry.path(), true);
    int repaired = 0;
    for (const auto& [path, optionByte] : packets) {
        SCOPED_TRACE(path.string());
        std::string bytes = RDF::Testing::ReadFile(path);
        if (optionByte && !bytes.empty()) bytes.erase(0, 1);
        CSchemaFixture fixture;
        CMeta* meta = fixture.Read(bytes);
        // Inputs that give no tree are passed over and not counted, as many of the fuzz inputs
        // need not be packets at all.
        if (meta == nullptr) continue;
        CPdfaRepair first(fixture, *meta, 2);
        ASSERT_NE(first.repaired, nullptr);
        const std::string once = WrittenTree(fixture, *first.repaired);
        // A tree nested deeper than XML documents may be is not written.
        if (once.empty()) continue;
        CRepair second;
        // The result of the first repair is the input here, with the same pool and the same
        // options, so a difference can come from the repair alone.
        const ZAZ::CObjectPtr<CMeta> twice =
            second.RepairMetadata(*first.repaired, first.pool, CRepair::iPdfaOptions, true);
        ASSERT_NE(twice, nullptr);
        EXPECT_FALSE(second.HadInformationLoss());
        // Compares the written packets, not dumps, so a changed prefix or order counts as a change
        // as well.
        EXPECT_EQ(WrittenTree(fixture, *twice), once);
        ++repaired;
    }
    // Two conditions above skip a file without failing. The lower bound keeps the test from
    // passing when nearly all files were skipped and little or nothing was compared.
    EXPECT_GE(repaired, 50);
}

// Hand-made faults of a PDF/A-2 packet: the repair mends what it can, drops
// and reports the rest; each result validates, is well-formed and reads in
// exempi.
TEST(XmpRepairTest, HandMadeVariantsRepairToValidPackets) {
    struct Case {
        const char* name;
        std::string packet;
        std::string repaired;
        std::vector<std::string> losses;  // the warnings among the findings
    };
    // An empty extension leaves ex undescribed, so ex:count goes. " 3 " for an Integer is
    // rewritten to '3', a note and therefore not among the losses. Month 13 makes the first date
    // unusable, while 20261217 is read as 2026-12-17. In the last case "two" is no number and
    // id:part is dropped; the conformance stays but is left out by DumpProperties, hence the empty
    // result.
    const std::vector<Case> cases = {
        {"missing extension schema",
         Pdfa2Packet("<ex:count>3</ex:count><dc:format>application/pdf</dc:format>", ""),
         "dc:format='application/pdf'",
         {"0A09C8C1 XmpPath=ex:count cause=because the schema description is missing"}},
        {"wrong value forms",
         Pdfa2Packet("<ex:tags>a</ex:tags><dc:title>t</dc:title><dc:creator><rdf:Bag><rdf:li>A</rdf:li>"
                     "</rdf:Bag></dc:creator>"),
         "ex:tags=bag['a']; dc:title=alt['t'@x-default]; dc:creator=seq['A']",
         {}},
        {"undefined property",
         Pdfa2Packet("<ex:other>3</ex:other><ex:count> 3 </ex:count>"),
         "ex:count='3'",
         {"0A09C8C1 XmpPath=ex:other cause=because it is not defined in the schema description"}},
        {"bad date",
         Pdfa2Packet("<xmp:CreateDate>2026-13-45T10:00Z</xmp:CreateDate>"
                     "<xmp:ModifyDate>20261217</xmp:ModifyDate>"),
         "xmp:ModifyDate='2026-12-17'",
         {"0A09C8C1 XmpPath=xmp:CreateDate cause=because it cannot be repaired"}},
        {"wrong pdfaid",
         PacketAround(std::string(kExtension) +
                      "<id:part xmlns:id='http://www.aiim.org/pdfa/ns/id/'>two</id:part>"
                      "<id:conformance xmlns:id='http://www.aiim.org/pdfa/ns/id/'>B</id:conformance>"),
         "",
         {"0A09C8C1 XmpPath=id:part cause=because it cannot be repaired"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CSchemaFixture fixture;
        CMeta* meta = fixture.Read(test.packet);
        ASSERT_NE(meta, nullptr);
        CPdfaRepair run(fixture, *meta, 2);
        ASSERT_NE(run.repaired, nullptr);
        EXPECT_EQ(DumpProperties(*run.repaired), test.repaired);
        std::vector<std::string> losses;
        // Notes of successful changes are left out, so a case lists just what was dropped and does
        // not depend on the many small rewrites.
        for (const std::string& finding : run.findings.seen)
            if (finding.rfind("0A0948", 0) != 0) losses.push_back(finding);
        EXPECT_EQ(losses, test.losses);
        // The verdict on loss has to agree with the findings: it is set exactly when the case
        // expects a warning.
        EXPECT_EQ(run.repair.HadInformationLoss(), !test.losses.empty());
        run.findings.seen.clear();
        // The first recorded finding is printed as the likely reason; the test for empty keeps the
        // index from being used on an empty vector.
        EXPECT_TRUE(run.Validates(2)) << (run.findings.seen.empty() ? "" : run.findings.seen[0]);
        if (HaveTools()) CheckReadable(test.name, WrittenTree(fixture, *run.repaired), *run.repaired);
    }
}

// Whether repaired metadata is kept is decided by the validation's result:
// a warning the validator counts harmless (a required field that is not an
// array, which the repair cannot make up) reaches the handler, yet the
// packet validates and keeps its values.
TEST(XmpRepairTest, HarmlessWarningsOfTheValidationLeaveTheResultValid) {
    CSchemaFixture fixture;
    CMeta* meta =
        fixture.Read(Pdfa2Packet("<ex:spot rdf:parseType='Resource'><pt:tags><rdf:Bag><rdf:li>a</rdf:li>"
                                 "</rdf:Bag></pt:tags></ex:spot><ex:count>3</ex:count>"));
    ASSERT_NE(meta, nullptr);
    CPdfaRepair run(fixture, *meta, 2);
    ASSERT_NE(run.repaired, nullptr);
    EXPECT_FALSE(run.repair.HadInformationLoss());
    // Leaves just the validator's findings for the comparison below.
    run.findings.seen.clear();
    EXPECT_TRUE(run.Validates(2));
    EXPECT_EQ(run.findings.seen, std::vector<std::string>{"0A09C889 XmpPath=ex:spot"});
    // The accumulated codes do contain a warning although Validates returned true. Code that
    // judged the packet by these codes instead of the return value would throw away a valid
    // result.
    EXPECT_NE(run.findings.GetAccumulatedCodes() & ZAZ::CErrorHandler::kReportWarnings, 0u);
    EXPECT_EQ(DumpProperties(*run.repaired), "ex:spot={pt:tags=bag['a']}; ex:count='3'");
}

}  // namespace
}  // namespace XMP
