/*
 * These tests drive the traverser over small parsed documents and compare the visiting order,
 * written down as one string, with the expected one. The recorder overrides the visits for
 * elements, attributes and texts and hands on to the base class, whose visits do the descending.
 * What a visit returns steers the walk: 0 goes on, and a positive number gives up that many levels
 * of siblings. The last group runs the namespace normalizer over a document and compares the
 * serialized result.
 */
#include "cvrnxml/xmltraverser.h"

#include <gtest/gtest.h>

#include <string>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlelement.h"
#include "cvrnxml/xmltext.h"
#include "xmltest_support.h"

namespace XML {
namespace {

using Testing::Narrow;
using Testing::ParseText;
using Testing::Serialized;
using Testing::Wide;

// Records the visited elements, attributes and texts; an element named in
// skip answers its level count.
class CRecorder : public CTraverser {
public:
    std::string order;
    std::string skipName;
    int skipLevels = 0;
    bool removeVisitedText = false;

    using CTraverser::Visit;
    // Returning early skips the base visit, so the attributes and children of the named element
    // are not walked; the number returned reaches the loop over its siblings.
    int Visit(CElement& element) override {
        order += Narrow(element.GetName()) + " ";
        if (Narrow(element.GetName()) == skipName) return skipLevels;
        return CTraverser::Visit(element);
    }
    // The base visit goes on to the text inside the attribute, which is why a='1' is recorded as
    // "@a '1'".
    int Visit(CAttr& attribute) override {
        order += "@" + Narrow(attribute.GetName()) + " ";
        return CTraverser::Visit(attribute);
    }
    int Visit(CText& text) override {
        // The name and value are recorded before any replacement, because the text node may be
        // gone afterwards.
        order += "'" + Narrow(text.GetValue()) + "' ";
        // Replacing the parent's content frees the text under the visit.
        if (removeVisitedText) text.GetParent()->SetValue(Wide("new"));
        return 0;
    }
};

TEST(XmlTraverserTest, VisitsAttributesBeforeChildrenInDocumentOrder) {
    const auto document = ParseText("<r a='1'><x b='2'>t<y/></x><z/></r>");
    CRecorder recorder;
    EXPECT_EQ(recorder.Traverse(*document), 0);
    EXPECT_EQ(recorder.order, "r @a '1' x @b '2' 't' y z ");
}

TEST(XmlTraverserTest, LevelCountsLeaveTheRestOfTheSiblings) {
    const auto document = ParseText("<r><p><a/><b/><c/></p><q/></r>");
    // With b answering 1, its sibling c is left out but q, one level up, is still visited. With 2,
    // the siblings of p go as well, so q is missing. With 0 nothing is left out.
    const std::pair<int, const char*> cases[] = {{1, "r p a b q "}, {2, "r p a b "}, {0, "r p a b c q "}};
    for (const auto& [levels, order] : cases) {
        CRecorder recorder;
        recorder.skipName = "b";
        recorder.skipLevels = levels;
        recorder.Traverse(*document);
        EXPECT_EQ(recorder.order, order) << levels;
    }
}

TEST(XmlTraverserTest, AFreedNodeEndsItsSiblingLoop) {
    const auto document = ParseText("<r>one<b/>two</r>");
    CRecorder recorder;
    recorder.removeVisitedText = true;
    // Setting the value of r while 'one' is visited removes its three children. The walk stops
    // there without reaching b, 'two' or the new text, and still reports 0.
    EXPECT_EQ(recorder.Traverse(*document), 0);
    EXPECT_EQ(recorder.order, "r 'one' ");
    EXPECT_EQ(Serialized(*document->GetDocumentElement()), "<r>new</r>");
}

TEST(XmlTraverserTest, WhitespaceTextIsElementContentWhitespace) {
    const auto document = ParseText("<r> \n\t<a/>x </r>");
    // Needs the blanks kept by the parser, the default of ParseText; otherwise the first child
    // would not be this text.
    CNode* first = document->GetDocumentElement()->GetFirstChild();
    EXPECT_TRUE(dynamic_cast<CText*>(first)->IsElementContentWhitespace());
    // The second sibling after the first text is "x ", where one visible character is enough to
    // make the answer false.
    EXPECT_FALSE(
        dynamic_cast<CText*>(first->GetNextSibling()->GetNextSibling())->IsElementContentWhitespace());
}

TEST(XmlNamespaceNormalizerTest, DropsRedeclarationsUnlessAnAttributeNeedsThem) {
    const std::pair<const char*, const char*> cases[] = {
        // The child and its own child move to the outer prefix; b: goes.
        {"<a:r xmlns:a='urn:x'><b:c xmlns:b='urn:x' k='v'><b:f/></b:c></a:r>",
         "<a:r xmlns:a=\"urn:x\">\n  <a:c k=\"v\">\n    <a:f/>\n  </a:c>\n</a:r>"},
        // Attributes move along when the outer declaration has a prefix.
        {"<a:r xmlns:a='urn:x'><b:c xmlns:b='urn:x' b:k='v'/></a:r>",
         "<a:r xmlns:a=\"urn:x\">\n  <a:c a:k=\"v\"/>\n</a:r>"},
        // A default namespace cannot hold the attribute: h: stays.
        {"<r xmlns='urn:y'><h:g xmlns:h='urn:y' h:k='1'/></r>",
         "<r xmlns=\"urn:y\">\n  <g xmlns:h=\"urn:y\" h:k=\"1\"/>\n</r>"},
    };
    for (const auto& [xml, expected] : cases) {
        const auto document = ParseText(xml);
        // Taken before the walk and held by a counted pointer, so it can still be asked afterwards
        // whether the same element object is in a valid state.
        ZAZ::CObjectPtr<CElement> child(document->GetDocumentElement()->GetFirstChildElement());
        CNamespaceNormalizer normalizer;
        EXPECT_EQ(normalizer.Traverse(*document), 0);
        // The expected texts are indented and use double quotes although the input has neither;
        // that comes from serializing, not from normalizing.
        EXPECT_EQ(Serialized(*document->GetDocumentElement()), expected) << xml;
        EXPECT_TRUE(child->IsValid());
    }
}

}  // namespace
}  // namespace XML
