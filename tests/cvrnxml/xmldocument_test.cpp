/*
 * Parses XML text into CDocument trees and checks the nodes, the error reports and the
 * serialization that come out. Most tests hand a CCollectingHandler to the parse and then read its
 * errors, which the tree dump also uses to learn the path of a node. The fixture tests compare
 * that dump with stored lxml output line by line, then compare canonical forms of input and
 * output. The hostile tests bound entity expansion, nesting depth and outside access. The last
 * test changes libxml2's global hooks and puts them back before it ends.
 */
#include "cvrnxml/xmldocument.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmlprocessinginstruction.h"
#include "xmltest_support.h"

namespace XML {
namespace {

using Testing::CCollectingHandler;
using Testing::Narrow;
using Testing::ParseText;
using Testing::Serialized;
using Testing::Wide;

// Binary mode keeps line ends and bytes as they are on disk. A file that cannot be opened gives an
// empty string, so a missing fixture shows up later as a failed parse or as extra lines.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(XmlDocumentTest, ReportsFatalErrorsWithLineAndColumn) {
    const std::pair<const char*, int> cases[] = {{"", 1}, {"<a>\n  <b></a>", 2}, {"<a x='1' x='2'/>", 1}};
    for (const auto& [xml, line] : cases) {
        CCollectingHandler handler;
        const auto document = ParseText(xml, &handler);
        EXPECT_FALSE(document->IsValid()) << xml;
        EXPECT_EQ(document->GetDocumentElement(), nullptr);
        ASSERT_FALSE(handler.errors.empty()) << xml;
        // Only the last report is examined, so a parse may report several errors before it.
        EXPECT_EQ(handler.errors.back().code, 0x8A080000u);
        EXPECT_EQ(handler.errors.back().line, line) << xml;
        EXPECT_FALSE(handler.errors.back().message.empty());
        // libxml2 ends its messages with a line break, which must be gone by the time the handler
        // gets them.
        EXPECT_NE(handler.errors.back().message.back(), '\n');
        EXPECT_TRUE(handler.errors.back().path.empty());
    }
    const auto unreported = ParseText("<a>");  // no context: logged and dropped
    EXPECT_FALSE(unreported->IsValid());
}

TEST(XmlDocumentTest, KeepsOrDropsBlanksAndTellsTheEncoding) {
    const std::string xml = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<a>\n  <b>\xE4</b>\n</a>";
    // The last argument decides about blanks: with true the first child of a is the text of line
    // break and indent, with false it is the element b itself.
    const auto kept = ParseText(xml, nullptr, true), dropped = ParseText(xml, nullptr, false);
    EXPECT_EQ(kept->GetDocumentElement()->GetFirstChild()->GetType(), eTextNode);
    CNode* first = dropped->GetDocumentElement()->GetFirstChild();
    EXPECT_EQ(first->GetType(), eElementNode);
    // The single byte E4 is U+00E4 in ISO-8859-1 and comes back as the two UTF-8 bytes C3 A4, so
    // the declared encoding was used for reading.
    EXPECT_EQ(Narrow(first->GetTextContent()), "\xC3\xA4");
    EXPECT_EQ(Narrow(kept->_GetEncoding()), "ISO-8859-1");
    EXPECT_TRUE(kept->_HasEncoding(Wide("ISO-8859-1")));
    // The name is compared with case, and exactly as the document declared it.
    EXPECT_FALSE(kept->_HasEncoding(Wide("iso-8859-1")));
    const auto plain = ParseText("<a/>");
    // Without a declaration the encoding is null, and asking for null then counts as a match.
    EXPECT_EQ(plain->_GetEncoding(), nullptr);
    EXPECT_TRUE(plain->_HasEncoding(nullptr));
    EXPECT_EQ(Serialized(*plain), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>\n");
    // The blanks were dropped in parsing, so these line breaks and indents come from the writer.
    // An element alone gets neither the declaration nor the final line break that a whole document
    // gets.
    EXPECT_EQ(Serialized(*dropped->GetDocumentElement()), "<a>\n  <b>\xC3\xA4</b>\n</a>");
}

// Text transcoded before parsing keeps the declaration of its old encoding.
TEST(XmlDocumentTest, ReadsUtf8WhateverTheDeclarationNamesWhenTold) {
    // Runs once without and once with the UTF-8 byte order mark; neither the mark nor the UTF-16
    // declaration may change how the bytes are read.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        const std::string xml = bom + "<?xml version='1.0' encoding='UTF-16'?><a>caf\xC3\xA9</a>";
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
            new ZAZ::CMemoryStream(xml.data(), static_cast<unsigned long>(xml.size())));
        // The final true is what tells the document to read UTF-8 regardless of the declaration.
        const ZAZ::CObjectPtr<CDocument> document(
            new CDocument(stream, nullptr, true, nullptr, nullptr, true));
        ASSERT_TRUE(document->IsValid());
        EXPECT_EQ(Narrow(document->GetDocumentElement()->GetTextContent()), "caf\xC3\xA9");
    }
    // Read as ISO-8859-1 these two bytes would be two characters and come back as four bytes.
    // Getting the same two back shows that they were taken as one UTF-8 character.
    const std::string latin = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA9</a>";
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(latin.data(), static_cast<unsigned long>(latin.size())));
    const ZAZ::CObjectPtr<CDocument> document(new CDocument(stream, nullptr, true, nullptr, nullptr, true));
    EXPECT_EQ(Narrow(document->GetDocumentElement()->GetTextContent()), "\xC3\xA9");
}

// An attached wrapper that is held does not hold its document, while a created element that was
// not inserted does. The order of the releases below is what tells the two cases apart.
TEST(XmlDocumentTest, ElementWrappersOutliveTheirDocument) {
    ZAZ::CObjectPtr<CElement> root, created;
    ZAZ::CObjectPtr<CAttr> attribute;
    {
        auto document = ParseText("<a x='1'><b/></a>");
        root = document->GetDocumentElement();
        attribute = root->GetFirstAttribute();
        created = document->CreateElement(Wide("c"));
        document = nullptr;  // the created element keeps the document alive
        EXPECT_TRUE(root->IsValid());
        // Drops the last thing that held the document. The tree goes, and the held wrappers stay
        // behind as objects that know they are invalid.
        created = nullptr;
    }
    EXPECT_FALSE(root->IsValid());
    EXPECT_FALSE(attribute->IsValid());
    // An invalid wrapper answers null instead of reaching into the tree that is gone.
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    EXPECT_EQ(attribute->GetValue(), nullptr);
}

// ------------------------------------------------- agreement with lxml

// The tree in the form make_tree_dumps.py writes it from lxml: text and tail
// of each element as the concatenated text of its leading and trailing text
// and CDATA nodes.
class CTreeDump {
public:
    // The handler must be the one the document was parsed with, because PathOf reads its reports
    // from there. It is kept by reference and has to outlive the dump.
    explicit CTreeDump(CCollectingHandler& handler) : m_handler(handler) {}

    // DumpItem answers the node after the tail, so the loop has no step of its own. Output gathers
    // in m_out, which is not cleared, so one object serves one document.
    std::string Dump(CDocument& document) {
        // lxml shows no document type (libxml2's DTD node, type 0 here) among
        // the top-level nodes.
        for (CNode* node = document.GetFirstChild(); node != nullptr;)
            node = node->GetType() == 0 ? node->GetNextSibling() : DumpItem(*node, 0);
        return m_out.str();
    }

private:
    static std::string Escape(const unsigned short* text, bool present = true) {
        if (!present) return "-";
        std::string escaped;
        // A null value is written as an empty one. Line breaks and tabs are escaped because the
        // dumps are compared line by line, and the backslash is doubled so that a literal
        // backslash and n in the text stays distinct from an escaped line break.
        for (char c : Narrow(text != nullptr ? text : reinterpret_cast<const unsigned short*>(u""))) {
            const char* replacement = c == '\\'   ? "\\\\"
                                      : c == '\n' ? "\\n"
                                      : c == '\r' ? "\\r"
                                      : c == '\t' ? "\\t"
                                                  : nullptr;
            replacement != nullptr ? escaped.append(replacement) : escaped.append(1, c);
        }
        return escaped;
    }
    static bool IsText(const CNode* node) {
        return node != nullptr && (node->GetType() == eTextNode || node->GetType() == eCDataSectionNode);
    }
    // The text of node and its following text siblings; node moves past them.
    static std::string CollectText(CNode*& node) {
        // A dash stands for no text node at all, while text nodes without content give an empty
        // string. lxml makes the same difference between None and "".
        if (!IsText(node)) return "-";
        std::string text;
        // Text and CDATA nodes in a row are joined, so a<![CDATA[b]]> gives ab, and node ends at
        // the first sibling that is neither, or at null.
        for (; IsText(node); node = node->GetNextSibling()) text += Escape(node->GetValue());
        return text;
    }
    // Writes the name as {uri}local. A node without a namespace gives empty braces, such as {}b.
    static std::string Clark(const CNSNode& node) {
        const CUri* uri = node.GetNamespace();
        return "{" + (uri != nullptr ? Narrow(uri->GetString()) : std::string()) + "}" +
               Narrow(node.GetLocalName());
    }
    // The path an error reported at node carries.
    std::string PathOf(CNode& node) {
        // Clearing first means that the count below sees this report alone. It also discards
        // earlier parse errors, so a caller has to check those before dumping.
        m_handler.errors.clear();
        ZAZ::IErrorContext::ReportError(&node, new ZAZ::CError(0x8A080000));
        // No report and more than one both give the placeholder, which then differs from the
        // expected path and fails the comparison.
        return m_handler.errors.size() == 1 ? m_handler.errors[0].path : "(not reported)";
    }

    // Writes node and its tail; answers the node after the tail.
    CNode* DumpItem(CNode& node, int depth) {
        const std::string pad(2 * depth, ' ');
        switch (node.GetType()) {
            case eCommentNode:
                m_out << pad << "C " << Escape(node.GetValue()) << "\n";
                break;
            case eProcessingInstructionNode:
                m_out << pad << "P " << Narrow(node.GetName()) << " " << Escape(node.GetValue()) << "\n";
                break;
            default:
                // Text nodes are consumed by CollectText before they get here. Another node that
                // is not a CElement makes the reference cast throw std::bad_cast, which fails the
                // test.
                DumpElement(dynamic_cast<CElement&>(node), pad, depth);
        }
        // CollectText moves next past the tail, so the answer is the next node that needs an item
        // of its own, or null at the end of the siblings.
        CNode* next = node.GetNextSibling();
        m_out << pad << "tail " << CollectText(next) << "\n";
        return next;
    }

    // The path goes last on the line because the comparison with the fixture splits each element
    // line at its last space.
    void DumpElement(CElement& element, const std::string& pad, int depth) {
        const unsigned short* prefix = element.GetPrefix();
        m_out << pad << "E " << (prefix != nullptr ? Narrow(prefix) : "-") << " " << Clark(element) << " ";
        const std::string path = PathOf(element);
        m_out << path << "\n";
        for (CAttr* attribute = element.GetFirstAttribute(); attribute != nullptr;
             attribute = attribute->GetNextAttribute()) {
            m_out << pad << "  A " << Clark(*attribute) << "=" << Escape(attribute->GetValue()) << "\n";
            // Attribute paths are not part of the dump text. They are kept aside with the path of
            // their element and checked by the test afterwards.
            m_attributePaths.push_back({path, PathOf(*attribute), Narrow(attribute->GetName())});
        }
        // Takes the text before the first child item and leaves child on that item, so the loop
        // below starts at a node that is not text.
        CNode* child = element.GetFirstChild();
        m_out << pad << "  text " << CollectText(child) << "\n";
        while (child != nullptr) child = DumpItem(*child, depth + 1);
    }

public:
    // Holds the path of the element, the path of the attribute and the attribute's qualified name.
    // The second must equal the first followed by "/@" and the name.
    struct AttributePath {
        std::string element, attribute, name;
    };
    std::vector<AttributePath> m_attributePaths;

private:
    CCollectingHandler& m_handler;
    std::ostringstream m_out;
};

// libxml2 writes "*" for elements in a default namespace, which a path of
// qualified names cannot express; error paths name them.
std::string WithDefaultNamespaceNames(std::string lxml, const std::string& ours) {
    // A path with a star is replaced by our own and so compares equal; the rest of the line is
    // still compared with lxml's.
    return lxml.find('*') != std::string::npos ? ours : lxml;
}

// Reduces XML to canonical form, so that quotes, attribute order and the spelling of empty
// elements do not count: <a y='2' x='1'/> becomes <a x="1" y="2"></a>. Comments are kept, which
// the 1 before the last argument asks for.
std::string Canonical(const std::string& xml) {
    xmlDocPtr document =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (document == nullptr) return "(not well-formed)";
    xmlChar* text = nullptr;
    // A negative size signals failure and gives an empty string below.
    const int size = xmlC14NDocDumpMemory(document, nullptr, XML_C14N_1_0, nullptr, 1, &text);
    std::string canonical(reinterpret_cast<const char*>(text), size > 0 ? size : 0);
    xmlFree(text);
    xmlFreeDoc(document);
    return canonical;
}

// The parameter is a file name in the tree folder; the expected dump lies beside it under the same
// name with .lxml.txt added.
class XmlTreeFixtureTest : public testing::TestWithParam<std::string> {};

TEST_P(XmlTreeFixtureTest, TreePathsAndSerializationAgreeWithLxml) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "xml" / "tree";
    const std::string input = ReadFile(folder / GetParam());
    CCollectingHandler handler;
    const auto document = ParseText(input, &handler);
    ASSERT_TRUE(document->IsValid());
    // Has to be checked before the dump, which clears the handler for each path it asks for.
    ASSERT_TRUE(handler.errors.empty());

    CTreeDump dump(handler);
    std::string ours = dump.Dump(*document);
    // Element paths: ours replaces lxml's where lxml writes "*".
    std::istringstream expectedLines(ReadFile(folder / (GetParam() + ".lxml.txt"))), ourLines(ours);
    std::string expectedLine, ourLine;
    while (std::getline(expectedLines, expectedLine)) {
        ASSERT_TRUE(std::getline(ourLines, ourLine)) << "missing: " << expectedLine;
        const auto pathStart = expectedLine.rfind(' ');
        // Picks out element lines: in "  E - {}b /a/b" the first character that is not a space and
        // the first "E " are both at 2. In a text line holding "E " further on, the positions
        // differ. An empty line finds neither, and the check of pathStart keeps it out.
        if (expectedLine.find_first_not_of(' ') == expectedLine.find("E ") && pathStart != std::string::npos)
            expectedLine =
                expectedLine.substr(0, pathStart + 1) +
                WithDefaultNamespaceNames(expectedLine.substr(pathStart + 1), ourLine.substr(pathStart + 1));
        EXPECT_EQ(ourLine, expectedLine);
    }
    // The loop ends with the expected lines, so lines that only our dump has are caught here.
    EXPECT_FALSE(std::getline(ourLines, ourLine)) << "extra: " << ourLine;
    for (const auto& path : dump.m_attributePaths) EXPECT_EQ(path.attribute, path.element + "/@" + path.name);

    EXPECT_EQ(Canonical(Serialized(*document)), Canonical(input));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XmlTreeFixtureTest,
                         testing::Values("gs-pdfa2.xmp", "hand-written.xmp", "debian-catalog.xml",
                                         "debian-xml-core.xml"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so gs-pdfa2.xmp becomes gs_pdfa2_xmp.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// ------------------------------------------------------------ hostile input

// Each parse must fail cleanly within this time, under the sanitizers. The
// parses take well under a second; the bound only has to tell a cut-off
// expansion from an unbounded one, on a machine busy with other tests.
constexpr auto kHostileTimeLimit = std::chrono::seconds(30);

// Accepts either outcome, a small tree or a reported fatal error, as long as it comes in time. A
// failed ASSERT leaves only this function, not the test that called it.
void ExpectCleanFailure(const std::string& xml) {
    CCollectingHandler handler;
    const auto start = std::chrono::steady_clock::now();
    const auto document = ParseText(xml, &handler);
    if (document->IsValid()) {
        // Whatever was accepted must stay small and walkable.
        const unsigned short* text = document->GetDocumentElement()->GetTextContent();
        // The bound is 1,048,576 characters, just above the million bytes that entity references
        // may expand to.
        EXPECT_LT(zaz_wcslen(text), 1u << 20);
    } else {
        ASSERT_FALSE(handler.errors.empty());
        EXPECT_EQ(handler.errors.back().code, 0x8A080000u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHostileTimeLimit);
}

TEST(XmlHostileInputTest, NestedEntitiesDoNotExpand) {
    // Each entity names the one below it ten times: 10^12 copies of "ha".
    std::string xml = "<!DOCTYPE x [<!ENTITY e0 \"ha\">";
    // The source stays under a kilobyte, since each level adds only ten short references while the
    // expansion grows tenfold.
    for (int i = 1; i <= 12; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    xml += "]><x>&e12;</x>";
    ExpectCleanFailure(xml);
}

// An entity of 9,999 bytes referenced count times, in text or in an
// attribute value, or through a second entity naming it ten times. Each
// reference costs a byte more.
std::string EntityReferences(int count, bool inAttribute, bool nested) {
    // The entity is 9,999 bytes long so that, with the extra byte per reference, each one costs a
    // round 10,000.
    std::string xml = "<!DOCTYPE x [<!ENTITY e '" + std::string(9999, 'a') + "'>";
    if (nested) {
        xml += "<!ENTITY ten '";
        for (int i = 0; i < 10; ++i) xml += "&e;";
        xml += "'>";
    }
    xml += "]>";
    std::string references;
    for (int i = 0; i < count; ++i) references += nested ? "&ten;" : "&e;";
    return xml + (inAttribute ? "<x a='" + references + "'/>" : "<x>" + references + "</x>");
}

TEST(XmlHostileInputTest, EntityReferencesExpandAtMostAMillionBytesInAll) {
    // One hundred references cost 100 × 10,000 = 1,000,000 and just pass, leaving 999,900
    // characters of text; one more is refused. A nested reference costs 10 × 10,000 + 1 = 100,001,
    // so nine cost 900,009 and pass, while ten cost 1,000,010 and are refused.
    struct Case {
        int references;
        bool inAttribute, nested;
        std::size_t length;  // 0: refused
    } const cases[] = {
        {100, false, false, 999'900}, {101, false, false, 0}, {101, true, false, 0},
        {9, false, true, 899'910},    {10, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.references << (c.inAttribute ? " in an attribute" : "")
                                        << (c.nested ? " nested" : ""));
        CCollectingHandler handler;
        const auto document = ParseText(EntityReferences(c.references, c.inAttribute, c.nested), &handler);
        ASSERT_EQ(document->IsValid(), c.length != 0);
        if (c.length != 0) {
            EXPECT_EQ(zaz_wcslen(document->GetDocumentElement()->GetTextContent()), c.length);
            continue;
        }
        ASSERT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(handler.errors[0].code, 0x8A080000u);
        EXPECT_EQ(handler.errors[0].message, "Entity references expand to more than 1000000 bytes");
        EXPECT_EQ(handler.errors[0].line, 1);
    }
}

TEST(XmlHostileInputTest, ReferencesToExternalEntitiesAreReported) {
    CCollectingHandler handler;
    const auto document =
        ParseText("<!DOCTYPE x [<!ENTITY e SYSTEM 'file:///etc/hostname'>]>\n<x>a&e;b</x>", &handler);
    ASSERT_TRUE(document->IsValid());
    EXPECT_TRUE(document->DeclaresEntities());
    EXPECT_EQ(Narrow(document->GetDocumentElement()->GetTextContent()), "ab");
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(handler.errors[0].code, 0x0A088000u);
    EXPECT_EQ(handler.errors[0].message, "External entity 'e' was not read");
    EXPECT_EQ(handler.errors[0].line, 2);

    // A document type alone does not count as declaring entities, while a parameter entity does,
    // even when nothing refers to it.
    EXPECT_FALSE(ParseText("<!DOCTYPE x><x/>")->DeclaresEntities());
    EXPECT_TRUE(ParseText("<!DOCTYPE x [<!ENTITY % p 'v'>]><x/>")->DeclaresEntities());
}

TEST(XmlHostileInputTest, DeepNestingFailsAtTheCap) {
    // These elements are not closed either, so the point here is that the parse ends in time with
    // a fatal error.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    ExpectCleanFailure(deep);

    std::string atCap, beyond;
    // Exactly kMaxElementDepth levels must be accepted. Wrapping the same text in one more element
    // goes a single level over and must be refused.
    for (int i = 0; i < kMaxElementDepth; ++i) atCap += "<a>";
    for (int i = 0; i < kMaxElementDepth; ++i) atCap += "</a>";
    EXPECT_TRUE(ParseText(atCap)->IsValid());
    beyond = "<b>" + atCap + "</b>";
    CCollectingHandler handler;
    EXPECT_FALSE(ParseText(beyond, &handler)->IsValid());
    ASSERT_FALSE(handler.errors.empty());
    // The first report is the one that gives the reason, so the wording is looked for there and
    // not in the last.
    EXPECT_NE(handler.errors[0].message.find("nested"), std::string::npos);
}

TEST(XmlHostileInputTest, ExternalFilesAndAddressesAreNeverRead) {
    const std::filesystem::path secret = std::filesystem::temp_directory_path() / "cvrnxml-external.ent";
    // Holds both a declaration and plain text, so a read would show whether the file was taken as
    // a DTD or as content. The temporary stream closes the file at the end of the statement,
    // before any parse.
    std::ofstream(secret) << "<!ENTITY leak 'SECRET'>SECRET";
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0, so the system picks a free one, and getsockname tells which it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string http = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.dtd";

    const std::string file = "file://" + secret.string();
    // Tries the external DTD subset, a general entity and a parameter entity, each with a file and
    // with a web address.
    const std::string documents[] = {
        "<!DOCTYPE x SYSTEM '" + file + "'><x>&leak;</x>",
        "<!DOCTYPE x SYSTEM '" + http + "'><x>&leak;</x>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM '" + file + "'>]><x>&e;</x>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM '" + http + "'>]><x>&e;</x>",
        "<!DOCTYPE x [<!ENTITY % p SYSTEM '" + file + "'> %p;]><x>&leak;</x>",
        "<!DOCTYPE x [<!ENTITY % p SYSTEM '" + http + "'> %p;]><x>&leak;</x>",
    };
    for (const std::string& xml : documents) {
        SCOPED_TRACE(xml);
        const auto document = ParseText(xml);
        // A document may be refused or accepted here; what counts is that the file's text shows up
        // neither in the content nor in the serialization.
        if (document->IsValid()) {
            EXPECT_EQ(Narrow(document->GetDocumentElement()->GetTextContent()).find("SECRET"),
                      std::string::npos);
        }
        EXPECT_EQ(Serialized(*document).find("SECRET"), std::string::npos);
    }
    // The system completes connections to a listening socket before accept is called, so one made
    // during the parses would be waiting here. Without O_NONBLOCK the expected case, no
    // connection, would block for good.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a connection was made";
    close(listener);
    std::filesystem::remove(secret);
}

// ---------------------------------------------------- a host using libxml2

struct HostState {
    int freedWithMark = 0;
    int errors = 0;
};
HostState g_host;
// Only the address matters, as a mark that tells the host's nodes from all others; the value is
// not used.
int g_hostMark;  // host nodes point their private pointer here

// libxml2 calls this for nodes of any document as they are freed, so the mark is checked to leave
// out those that the library under test frees.
void HostDeregister(xmlNodePtr node) {
    if (node->_private == &g_hostMark) ++g_host.freedWithMark;
}
void HostErrors(void*, xmlErrorPtr) {
    ++g_host.errors;
}

TEST(XmlHostTest, HostHooksKeepWorkingAroundParses) {
    // Comes before the hooks are set, so that they go in after the module's own start-up, as with
    // a host that is already running.
    ParseText("<warm-up/>");  // the module is started
    xmlDeregisterNodeFunc previousHook = xmlDeregisterNodeDefault(HostDeregister);
    xmlSetStructuredErrorFunc(nullptr, HostErrors);
    const int previousBlanks = xmlKeepBlanksDefault(0);
    g_host = {};

    xmlDocPtr host = xmlReadMemory("<h><i/></h>", 11, nullptr, nullptr, 0);
    // Following the first child from the root marks h and then i, which are the two nodes counted
    // when the document is freed.
    for (xmlNodePtr node = xmlDocGetRootElement(host); node != nullptr; node = node->children)
        node->_private = &g_hostMark;
    {
        CCollectingHandler handler;
        // The error must reach only the handler given to the parse; the host's own count is
        // checked to be 0 below.
        EXPECT_FALSE(ParseText("<broken>", &handler)->IsValid());
        EXPECT_EQ(handler.errors.size(), 1u);
        // Asks to keep blanks although the host's global default was just set to drop them, so the
        // argument has to win without changing that default.
        const auto kept = ParseText("<a>\n <b/>\n</a>", nullptr, true);
        EXPECT_EQ(kept->GetDocumentElement()->GetFirstChild()->GetType(), eTextNode);
        kept->GetDocumentElement()->RemoveChild(kept->GetDocumentElement()->GetFirstChild());
    }
    EXPECT_EQ(g_host.errors, 0);
    EXPECT_EQ(xmlStructuredError, HostErrors);
    EXPECT_EQ(xmlKeepBlanksDefaultValue, 0);
    EXPECT_EQ(xmlDocGetRootElement(host)->_private, &g_hostMark);
    xmlFreeDoc(host);
    EXPECT_EQ(g_host.freedWithMark, 2);  // the library chained to the host's hook
    // After the parses, errors of the host's own calls must still arrive at its function. The
    // parse fails and gives null, so there is nothing to free.
    xmlReadMemory("<", 1, nullptr, nullptr, 0);
    EXPECT_EQ(g_host.errors, 1);

    // These settings outlast the test and would affect others in the process. The checks above are
    // all EXPECT, because a failed ASSERT would return before the settings are restored.
    xmlKeepBlanksDefault(previousBlanks);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlDeregisterNodeDefault(previousHook);
}

}  // namespace
}  // namespace XML
