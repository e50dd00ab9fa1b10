/*
 * Exercises the nodes of parsed documents: the paths that error reports carry, edits to the tree,
 * typed reading of text and XInclude processing. Edits are checked through what the calls return,
 * through wrappers held across them, which show whether a node is still valid, and through the
 * exact serialized text. The path tests report an error at a node and read the path back from the
 * handler that the document was parsed with.
 */
#include "cvrnxml/xmlnode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmlcdata.h"
#include "cvrnxml/xmlcomment.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmldocumentfragment.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmlnamespace.h"
#include "cvrnxml/xmlparsedata.h"
#include "cvrnxml/xmltext.h"
#include "radeze/bsedate.h"
#include "radeze/bsememorystream.h"
#include "xmltest_support.h"

namespace XML {
namespace {

using Testing::CCollectingHandler;
using Testing::Narrow;
using Testing::ParseText;
using Testing::Serialized;
using Testing::Wide;

// Clears the handler so that only this report is counted. The handler has to be the one given to
// the parse, and anything but exactly one report gives the placeholder.
std::string PathOf(CNode* node, CCollectingHandler& handler) {
    handler.errors.clear();
    ZAZ::IErrorContext::ReportError(node, new ZAZ::CError(0x8A080000));
    return handler.errors.size() == 1 ? handler.errors[0].path : "(not reported)";
}

TEST(XmlNodePathTest, ErrorsCarryTheNodePath) {
    CCollectingHandler handler;
    const std::string longName(70, 'n');
    const auto document = ParseText("<ul id='u'><li/><li id='x'/><li/><p:li xmlns:p='urn:p'/><only/><" +
                                        longName + "/><" + longName + "/></ul>",
                                    &handler);
    CElement* root = document->GetDocumentElement();
    CElement* second = root->GetFirstChildElement()->GetNextSiblingElement();
    // A position is given only where siblings share the name. There are three li, so this one is
    // li[2], while p:li is a name of its own and gets no number, nor does it count among the li.
    EXPECT_EQ(PathOf(second, handler), "/ul/li[2]");
    EXPECT_EQ(PathOf(second->GetAttribute(Wide("id")), handler), "/ul/li[2]/@id");
    EXPECT_EQ(PathOf(root->GetAttribute(Wide("id")), handler), "/ul/@id");
    EXPECT_EQ(PathOf(root, handler), "/ul");
    CElement* prefixed = second->GetNextSiblingElement()->GetNextSiblingElement();
    EXPECT_EQ(PathOf(prefixed, handler), "/ul/p:li");
    EXPECT_EQ(PathOf(prefixed->GetNextSiblingElement(), handler), "/ul/only");
    // A long name is cut; its position is kept whole.
    CElement* longOne = prefixed->GetNextSiblingElement()->GetNextSiblingElement()->GetNextSiblingElement();
    // The name has 70 characters and is cut to 63, with the position added after the cut.
    EXPECT_EQ(PathOf(longOne, handler), "/ul/" + longName.substr(0, 63) + "[2]");
    // Text nodes add no segment of their own.
    ZAZ::CObjectPtr<CElement> detached(document->CreateElement(Wide("free")));
    // An element that was created but not inserted has no place in the tree, and its error does
    // not arrive as a report at the handler.
    EXPECT_EQ(PathOf(detached, handler), "(not reported)");
}

// A suppressor that still sees what reaches it.
class CPathWatcher : public ZAZ::CErrorSuppressor {
public:
    using ZAZ::CErrorSuppressor::CErrorSuppressor;
    // Of the errors that arrive, seen counts all and withPath those that carry an XPath property.
    int withPath = 0, seen = 0;
    void ErrorCallback(ZAZ::CContextError* error) override {
        ++seen;
        if (error->GetProperties().Find("XPath") != nullptr) ++withPath;
        // Passing the error on keeps the suppression itself as it is; the watcher only counts
        // before it.
        ZAZ::CErrorSuppressor::ErrorCallback(error);
    }
};

// Each path segment counts same-named siblings: a suppressed finding, which
// is dropped anyway, builds no path.
TEST(XmlNodePathTest, SuppressedFindingsBuildNoPath) {
    CCollectingHandler handler;
    const auto document = ParseText("<r><a/><a x='1'/><a/></r>", &handler);
    CElement* second = document->GetDocumentElement()->GetFirstChildElement()->GetNextSiblingElement();
    {
        // The watcher works on the same handler and ends with this block. The report made after it
        // gets its path again, which shows that the missing one was due to the suppression.
        CPathWatcher watcher(&handler);
        ZAZ::IErrorContext::ReportError(second, new ZAZ::CError(0x8A080000));
        ZAZ::IErrorContext::ReportError(second->GetAttribute(Wide("x")), new ZAZ::CError(0x8A080000));
        EXPECT_EQ(watcher.seen, 2);
        EXPECT_EQ(watcher.withPath, 0);
    }
    EXPECT_EQ(PathOf(second, handler), "/r/a[2]");
}

TEST(XmlNodeEditTest, AppendedTextMergesIntoItsNeighbour) {
    const auto document = ParseText("<a>one</a>");
    CElement* root = document->GetDocumentElement();
    ZAZ::CObjectPtr<CText> text(document->CreateTextNode(Wide(" two")));
    // The text goes into the text node already at the end, so the answer is that older node and
    // not the one passed in. The wrapper passed in becomes invalid although it is still held, so
    // callers have to go on with the result.
    CNode* result = root->AppendChild(text);
    EXPECT_EQ(result, root->GetFirstChild());
    EXPECT_FALSE(text->IsValid());
    EXPECT_EQ(Narrow(root->GetTextContent()), "one two");
    EXPECT_EQ(root->AppendChild(document->CreateTextNode(Wide("!"))), result);  // held by nobody
    EXPECT_EQ(Narrow(result->GetValue()), "one two!");
}

TEST(XmlNodeEditTest, FragmentsMoveTheirChildrenInOrder) {
    const auto document = ParseText("<a><z/></a>");
    CElement* root = document->GetDocumentElement();
    ZAZ::CObjectPtr<CDocumentFragment> fragment(document->CreateDocumentFragment());
    fragment->AppendChild(document->CreateElement(Wide("x")));
    fragment->AppendChild(document->CreateComment(Wide("c")));
    fragment->AppendChild(document->CreateCDataNode(Wide("<y>")));
    // Inserting a fragment moves its children and leaves it empty. The answer is null, since there
    // is no single inserted node to name.
    EXPECT_EQ(root->PrependChild(fragment), nullptr);
    EXPECT_FALSE(fragment->HasChildNodes());
    EXPECT_EQ(Serialized(*root), "<a><x/><!--c--><![CDATA[<y>]]><z/></a>");
}

TEST(XmlNodeEditTest, RemovedAndReplacedNodesAreOwnedByTheirHolder) {
    auto document = ParseText("<a xmlns:p='urn:p'><p:b k='v'><c/></p:b><d/></a>");
    CElement* root = document->GetDocumentElement();
    // A removed node belongs to whoever holds it, so the result is put in a CObjectPtr at once. It
    // stays valid without a parent.
    ZAZ::CObjectPtr<CNode> removed = root->RemoveChild(root->GetFirstChild());
    ASSERT_TRUE(removed->IsValid());
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(root->AppendChild(root->GetFirstChild()), nullptr) << "a node with a parent is refused";
    // Taken while the node is detached, so the copy is a tree of its own that the replacement
    // below does not touch.
    ZAZ::CObjectPtr<CNode> copy = removed->Duplicate(nullptr);
    // The removed node has no parent now and may be inserted again. The answer is the node it
    // displaced, here d, which passes to the holder in turn.
    ZAZ::CObjectPtr<CNode> replaced = root->ReplaceChild(removed, root->GetFirstChild());
    EXPECT_EQ(Narrow(replaced->GetName()), "d");
    // The removed subtree declared what it used when it left; it keeps that.
    EXPECT_EQ(Serialized(*root),
              "<a xmlns:p=\"urn:p\">\n  <p:b xmlns:p=\"urn:p\" k=\"v\">\n    <c/>\n  </p:b>\n</a>");
    // The copy declares what it uses and survives the document's other edits.
    document->GetDocumentElement()->RemoveChild(document->GetDocumentElement()->GetFirstChild());
    // Points into the copy without holding it, which the end of the test relies on.
    ZAZ::CObjectPtr<CElement> child(dynamic_cast<CElement*>(copy->GetFirstChild()));
    document = nullptr;
    EXPECT_TRUE(copy->IsValid());
    EXPECT_EQ(Serialized(*copy), "<p:b xmlns:p=\"urn:p\" k=\"v\">\n  <c/>\n</p:b>");
    EXPECT_EQ(Narrow(dynamic_cast<CElement*>(copy.Get())->GetNamespace()->GetString()), "urn:p");
    // Releasing the top of a detached tree ends the whole tree. The wrapper of its child is still
    // held and only turns invalid, just as with the wrappers of a document.
    copy = nullptr;
    EXPECT_FALSE(child->IsValid());
    EXPECT_EQ(replaced->GetParent(), nullptr);
}

TEST(XmlNodeEditTest, AttributesAndNamespacesAreEditedInPlace) {
    const auto document = ParseText("<a x='1' xmlns:q='urn:q' q:y='2'/>");
    CElement* root = document->GetDocumentElement();
    CUri* q = document->UriFromString(Wide("urn:q"));
    ZAZ::CObjectPtr<CAttr> y(root->GetAttribute(q, Wide("y")));
    // Without a namespace argument the local name alone finds q:y. With an explicit null only
    // attributes in no namespace match, so y is not found there and x is.
    EXPECT_EQ(Narrow(root->GetAttributeText(Wide("y"))), "2");
    EXPECT_EQ(root->GetAttributeText(nullptr, Wide("y")), nullptr);
    EXPECT_EQ(Narrow(root->GetAttributeText(nullptr, Wide("x"))), "1");
    EXPECT_TRUE(root->RemoveAttribute(q, Wide("y")));
    // The wrapper is still held, but its attribute is gone from the tree.
    EXPECT_FALSE(y->IsValid());
    CNamespaceDecl* r = root->_DeclareNamespace(document->UriFromString(Wide("urn:r")), Wide("r"));
    ASSERT_NE(r, nullptr);
    // The prefix r is already bound to another URI on this element, and the second declaration is
    // refused with null instead of replacing the first.
    EXPECT_EQ(root->_DeclareNamespace(document->UriFromString(Wide("urn:other")), Wide("r")), nullptr);
    // The value is given as plain text; escaping happens in the writer, as the serialization at
    // the end shows.
    root->SetAttributeText(r, Wide("z"), Wide("a<b&\"c\""));
    CElement* child = root->_AppendNewChildElementNS(r, Wide("k"));
    // A null declaration puts the element in no namespace even below a parent that has one, while
    // the SameNS call takes over the parent's namespace and prefix.
    CElement* plain = child->_AppendNewChildElementNS(nullptr, Wide("plain"));
    CElement* same = child->_AppendNewChildElementSameNS(Wide("same"));
    EXPECT_EQ(plain->GetNamespace(), nullptr);
    EXPECT_EQ(same->GetNamespace(), r->GetNamespace());
    EXPECT_EQ(Narrow(same->GetName()), "r:same");
    EXPECT_EQ(child->GetFirstChildElement(r->GetNamespace(), Wide("same")), same);
    EXPECT_EQ(child->GetFirstChildElement(nullptr, Wide("plain")), plain);
    EXPECT_EQ(child->GetFirstChildElement(nullptr, Wide("same")), nullptr);
    ZAZ::CPtrArray<const CUri*> known;
    known.Add(r->GetNamespace());
    // The attribute r:z is in the listed namespace and x is in none, so neither counts. Adding s:w
    // in urn:q below makes the answer true.
    EXPECT_FALSE(root->_HasAttributesExceptAllNS(known));
    // The URI urn:q already has the prefix q here. Declaring it again under s is accepted, and
    // both declarations are written out.
    root->SetAttributeText(root->_DeclareNamespace(q, Wide("s")), Wide("w"), Wide("1"));
    EXPECT_TRUE(root->_HasAttributesExceptAllNS(known));
    EXPECT_EQ(
        Serialized(*root),
        "<a xmlns:q=\"urn:q\" xmlns:r=\"urn:r\" xmlns:s=\"urn:q\" x=\"1\" r:z=\"a&lt;b&amp;&quot;c&quot;\" "
        "s:w=\"1\">\n  <r:k>\n    <plain/>\n    <r:same/>\n  </r:k>\n</a>");
}

TEST(XmlNodeValueTest, TypedContentReadsTheText) {
    const auto document =
        ParseText("<v><i> -42x</i><h>1fZ</h><b>Yes</b><l>1  2 3</l><d>2024-03-05</d><e/></v>");
    CElement* i = document->GetDocumentElement()->GetFirstChildElement();
    int integer = 0;
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // -42x" gives -42. The hex text 1fZ gives 0x1F in the same way.
    EXPECT_TRUE(i->GetIntContent(&integer));
    EXPECT_EQ(integer, -42);
    unsigned hex = 0;
    EXPECT_TRUE(i->GetNextSiblingElement()->GetHexContent(&hex));
    EXPECT_EQ(hex, 0x1Fu);
    CElement* b = i->GetNextSiblingElement()->GetNextSiblingElement();
    // The default passed is the opposite of the expected answer, so true can only come from the
    // text.
    EXPECT_TRUE(b->GetBoolContent(false));
    int list[5] = {0, 0, 0, 0, 0};
    // Two blanks in a row separate values like one, giving three values and not four.
    EXPECT_EQ(b->GetNextSiblingElement()->_GetIntArrayContent(list, 5), 3u);
    EXPECT_EQ(list[2], 3);
    ZAZ::CDate date;
    EXPECT_TRUE(b->GetNextSiblingElement()->GetNextSiblingElement()->GetDateContent(&date));
    CElement* empty = document->GetDocumentElement()->_GetLastChildElement();
    // A failed read leaves the caller's variable as it was, which the 7 shows. The boolean reader
    // has no failure result and answers the default it was given.
    integer = 7;
    EXPECT_FALSE(empty->GetIntContent(&integer));
    EXPECT_EQ(integer, 7);
    EXPECT_TRUE(empty->GetBoolContent(true));
}

TEST(XmlNodeValueTest, ValueParsersFollowTheirRules) {
    // The expected -1 stands for text that does not parse. Case is ignored and a matching start is
    // enough, as truest shows, but unlike with integers a leading blank is not skipped.
    const std::pair<const char*, int> booleans[] = {{"TRUE", 1},   {"Yes", 1},    {"1", 1},
                                                    {"truest", 1}, {"No", 0},     {"0", 0},
                                                    {"FALSE", 0},  {" true", -1}, {"", -1}};
    for (const auto& [text, expected] : booleans) {
        bool value = false;
        const bool parsed = ParseBoolean(Wide(text), &value);
        EXPECT_EQ(parsed ? int(value) : -1, expected) << text;
    }
    int values[5] = {9, 9, 9, 9, 9};
    // The capacity of 2 ends the reading, so the third value is not stored.
    EXPECT_EQ(ParseIntegerArray(Wide("1  2 3"), values, 2), 2u);
    // Empty text still counts as one value, and values[0] is 1 as the call before left it.
    EXPECT_EQ(ParseIntegerArray(Wide(""), values, 5), 1u);
    EXPECT_EQ(values[0], 1);
    // The strings are kept in variables because the array holds only pointers to them, which both
    // calls below use.
    const auto one = Wide("one"), two = Wide("two");
    const unsigned short* names[] = {one, two};
    int chosen = -1;
    EXPECT_TRUE(ParseEnum(Wide("two"), &chosen, names, 2, nullptr));
    // The result is the position in the array, so "two" gives 1. An unknown name gives false and
    // leaves chosen alone.
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(ParseEnum(Wide("three"), &chosen, names, 2, nullptr));
    EXPECT_EQ(chosen, 1);
}

// ------------------------------------------------------------ inclusion

constexpr char kXInclude[] = "xmlns:xi='http://www.w3.org/2001/XInclude'";

// Gives the document a base URI, against which relative references are resolved. The path is one
// that is not expected to exist.
ZAZ::CObjectPtr<CDocument> ParseWithBase(const std::string& xml) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
        new ZAZ::CMemoryStream(xml.data(), static_cast<unsigned long>(xml.size())));
    const ZAZ::CObjectPtr<CUri> base(new CUri(Wide("file:///nonexistent/x.xml")));
    return ZAZ::CObjectPtr<CDocument>(new CDocument(stream, base, true, nullptr, nullptr));
}

TEST(XmlIncludeTest, IncludesComeFromTheDocumentItselfOnly) {
    const std::filesystem::path secret = std::filesystem::temp_directory_path() / "cvrnxml-include.xml";
    std::ofstream(secret) << "<s>SECRET</s>";
    // Tries both ways of including, as markup and as plain text, since either could bring in the
    // file's content.
    for (const char* parse : {"xml", "text"}) {
        SCOPED_TRACE(parse);
        const auto document = ParseWithBase(std::string("<x ") + kXInclude + "><xi:include href='" +
                                            secret.string() + "' parse='" + parse + "'/></x>");
        EXPECT_FALSE(document->GetDocumentElement()->ProcessAllIncludes());
        EXPECT_EQ(Serialized(*document).find("SECRET"), std::string::npos);
    }
    std::filesystem::remove(secret);

    const auto local =
        ParseWithBase(std::string("<x ") + kXInclude + "><a xml:id='a'>A</a><xi:include xpointer='a'/></x>");
    // The reference has no href and points to the element with the id a in the same document. Its
    // A is copied, which makes the text AA.
    EXPECT_TRUE(local->GetDocumentElement()->ProcessAllIncludes());
    EXPECT_EQ(Narrow(local->GetDocumentElement()->GetTextContent()), "AA");
}

TEST(XmlIncludeTest, IncludesBringingInEachOtherStopGrowing) {
    // Each pass doubles the tree: a includes b, which includes a again.
    const auto document = ParseWithBase(
        std::string("<x ") + kXInclude +
        "><a xml:id='a'>A<xi:include xpointer='b'/></a><b xml:id='b'>B<xi:include xpointer='a'/></b></x>");
    // One pass resolves the two includes present at its start. The copies it brings in contain
    // includes again, so repeating until none is left would not end.
    EXPECT_EQ(document->GetDocumentElement()->ProcessIncludes(), 2);
    // False tells that processing was given up with includes left over, and the size check below
    // shows that it stopped early.
    EXPECT_FALSE(document->GetDocumentElement()->ProcessAllIncludes());
    EXPECT_LT(Serialized(*document).size(), 1u << 20);
}

}  // namespace
}  // namespace XML
