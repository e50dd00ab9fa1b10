#include "cvrnxmp/xmpmeta.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"

namespace XMP {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Wide;

constexpr TPDFErrorCode kFinding = 0x0A09CC02;

// The "XmpPath" of every error that reaches it ("-" without one), and
// whether the child an error came through ("ChildPtr", "ChildKey",
// "ChildPosition") came along out of the tree.
class CPathHandler : public ZAZ::CErrorHandler {
public:
    CPathHandler() { SetReportThreshold(kReportAll); }
    std::vector<std::string> paths;
    // Set once and not cleared again, so one check at the end of a test covers every error before
    // it.
    bool childPtrSeen = false;

    // Static and public because CWatchingSuppressor uses it too, for errors that do not get as far
    // as this handler.
    static std::string PathOf(const ZAZ::CContextError& error) {
        const ZAZ::CErrorProperty* path = error.GetProperties().Find("XmpPath");
        return path != nullptr ? Narrow(path->GetString()) : "-";
    }

protected:
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        paths.push_back(PathOf(*error));
        for (const char* name : {"ChildPtr", "ChildKey", "ChildPosition"})
            childPtrSeen = childPtrSeen || error->GetProperties().Find(name) != nullptr;
        keep = false;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
};

class XmpModelTest : public testing::Test {
protected:
    // The order of these members matters: meta is built from uris and handler, and the schema
    // pointers from meta. Destruction runs backwards, so the root is released while the handler it
    // reports to still exists.
    CPathHandler handler;
    ZAZ::CObjectPtr<XML::CUriPool> uris{new XML::CUriPool};
    ZAZ::CObjectPtr<CMeta> meta{new CMeta(nullptr, uris, &handler)};
    XML::CUri* dc = meta->GetPredefinedSchema(eSchemaDublinCore);
    XML::CUri* xmp = meta->GetPredefinedSchema(eSchemaXMPBasic);
    XML::CUri* pdf = meta->GetPredefinedSchema(eSchemaPDF);

    // The path an error reported on node arrives with.
    std::string PathAt(CNode* node) {
        // The result is the last path recorded, not necessarily that of this error: if the report
        // is held back, an earlier path comes back, or "(nothing)" when there is none.
        ZAZ::IErrorContext::ReportError(node, new ZAZ::CError(kFinding));
        return handler.paths.empty() ? "(nothing)" : handler.paths.back();
    }
    // Names come in iteration order, so comparing the list checks the order of the fields as well
    // as which ones exist.
    std::vector<std::string> Names(const CStructure& structure) {
        std::vector<std::string> names;
        for (int i = structure.GetPropertyBegin(); i != structure.GetPropertyEnd();
             i = structure.GetPropertyNext(i))
            names.push_back(Narrow(structure.GetName(i)));
        return names;
    }
};

TEST_F(XmpModelTest, FieldsKeepTheirPlaceWhenReplacedAndReleaseTheOldNode) {
    // Create calls return a raw node; the smart pointer takes the first reference, and storing the
    // node in the tree adds the second.
    ZAZ::CObjectPtr<CLiteral> old(meta->CreateLiteral(Wide("old"), nullptr));
    meta->SetProperty(dc, Wide("title"), old);
    meta->SetPropertyLiteral(dc, Wide("creator"), Wide("someone"));
    EXPECT_EQ(old->OnGetRefCount(), 2);
    meta->SetPropertyLiteral(dc, Wide("title"), Wide("new"));
    // Only the local pointer is left. The new title takes over the old slot, so it still comes
    // before creator.
    EXPECT_EQ(old->OnGetRefCount(), 1);
    EXPECT_EQ(Names(*meta), (std::vector<std::string>{"title", "creator"}));
    EXPECT_EQ(Narrow(meta->GetProperty(dc, Wide("title"))->GetTextContent()), "new");
    // Setting the node it already holds keeps it alive.
    CNode* same = meta->GetProperty(dc, Wide("title"));
    // The tree is the only owner here. Releasing the old value before taking the new one would
    // free the very node being stored.
    meta->SetProperty(dc, Wide("title"), same);
    EXPECT_EQ(Narrow(same->GetTextContent()), "new");

    // Ownership passes to the returned pointer, so the node outlives its removal with a count of
    // 1.
    ZAZ::CObjectPtr<CNode> removed = meta->RemoveProperty(dc, Wide("title"));
    ASSERT_NE(removed.Get(), nullptr);
    EXPECT_EQ(removed->OnGetRefCount(), 1);
    EXPECT_EQ(meta->GetProperty(dc, Wide("title")), nullptr);
    // Removing a field that is not there gives null and leaves the other fields alone.
    EXPECT_EQ(meta->RemoveProperty(dc, Wide("title")).Get(), nullptr);
    EXPECT_EQ(Names(*meta), (std::vector<std::string>{"creator"}));
}

TEST_F(XmpModelTest, CommonNamespaceFollowsTheFields) {
    ZAZ::CObjectPtr<CStructure> structure(meta->CreateStructure());
    // An empty structure has no common namespace; it gets one while all its fields share the same
    // schema.
    EXPECT_EQ(structure->GetNamespace(), nullptr);
    structure->SetPropertyLiteral(dc, Wide("a"), Wide("1"));
    structure->SetPropertyLiteral(dc, Wide("b"), Wide("2"));
    EXPECT_EQ(structure->GetNamespace(), dc);
    structure->SetPropertyLiteral(xmp, Wide("c"), Wide("3"));
    EXPECT_EQ(structure->GetNamespace(), nullptr);
    // One more dc field does not bring the common namespace back, since c is still in xmp.
    structure->SetPropertyLiteral(dc, Wide("d"), Wide("4"));
    EXPECT_EQ(structure->GetNamespace(), nullptr);

    structure->SetNamespace(xmp);
    EXPECT_EQ(structure->GetNamespace(), xmp);
    // The fields were a, b, c, d, with only c in xmp. It stays and the dc fields are moved behind
    // it in their old order, giving c, a, b, d.
    EXPECT_EQ(Names(*structure), (std::vector<std::string>{"c", "a", "b", "d"}));
    for (int i = structure->GetPropertyBegin(); i != structure->GetPropertyEnd();
         i = structure->GetPropertyNext(i))
        EXPECT_EQ(structure->GetSchema(i), xmp);
    EXPECT_EQ(Narrow(structure->GetProperty(xmp, Wide("a"))->GetTextContent()), "1");
    // The move changes the key itself, so the old schema no longer finds the field.
    EXPECT_EQ(structure->GetProperty(dc, Wide("a")), nullptr);
    CNode* b = structure->GetProperty(xmp, Wide("b"));
    EXPECT_EQ(structure->GetPropertyValue(structure->Find(b)), b);
    // The root is not a field of this structure, and a node that is not found gives -1.
    EXPECT_EQ(structure->Find(meta), -1);
    // Positions beyond either end give null, so a stale index can be asked about without a prior
    // range check.
    EXPECT_EQ(structure->GetSchema(99), nullptr);
    EXPECT_EQ(structure->GetName(-1), nullptr);
}

TEST_F(XmpModelTest, ConvenienceSettersBuildOneItemArrays) {
    EXPECT_TRUE(meta->SetPropertySeq(dc, Wide("creator"), Wide("A")));
    EXPECT_TRUE(meta->SetPropertyBag(dc, Wide("subject"), Wide("B")));
    EXPECT_TRUE(meta->SetPropertyAlt(dc, Wide("type"), Wide("C")));
    EXPECT_TRUE(meta->SetPropertyAltLang(dc, Wide("title"), Wide("D")));
    EXPECT_NE(dynamic_cast<CSeq*>(meta->GetProperty(dc, Wide("creator"))), nullptr);
    EXPECT_NE(dynamic_cast<CBag*>(meta->GetProperty(dc, Wide("subject"))), nullptr);
    auto* type = dynamic_cast<CAlt*>(meta->GetProperty(dc, Wide("type")));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Narrow(type->GetTextForLang(Wide(""))), "C");
    auto* title = dynamic_cast<CAlt*>(meta->GetProperty(dc, Wide("title")));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->size(), 1);
    // The AltLang setter tags its single item with x-default.
    EXPECT_EQ(Narrow(title->GetTextForLang(Wide("x-default"))), "D");

    // A text already split otherwise gives no key: nothing is stored and the
    // new node is freed (the sanitizer build sees a leak otherwise).
    XML::CUri* a = uris->UriFromString(Wide("urn:a:"));
    // Split differently, both pairs join to the same text: "urn:a:" + "b" and "urn:a" + ":b" are
    // each "urn:a:b". The first split claims it, so the second is refused.
    XML::CUri* ab = uris->UriFromString(Wide("urn:a"));
    EXPECT_TRUE(meta->SetPropertyLiteral(a, Wide("b"), Wide("1")));
    EXPECT_FALSE(meta->SetPropertyLiteral(ab, Wide(":b"), Wide("2")));
    // Here the refused value is an array with an item in it, and both have to be freed.
    EXPECT_FALSE(meta->SetPropertyBag(ab, Wide(":b"), Wide("2")));
    // No node: nothing is stored or changed.
    EXPECT_EQ(meta->SetProperty(dc, Wide("title"), nullptr), nullptr);
    // The title stored earlier in this test survives the call with null.
    EXPECT_NE(meta->GetProperty(dc, Wide("title")), nullptr);
    title->Add(nullptr);
    title->SetAt(0, nullptr);
    EXPECT_EQ(title->size(), 1);
    EXPECT_NE((*title)[0], nullptr);
}

TEST_F(XmpModelTest, QualifiersComeAndGo) {
    XML::CUri* idq = meta->GetPredefinedSchema(eQSchemaXMPIdentifier);
    ZAZ::CObjectPtr<CLiteral> literal(meta->CreateLiteral(Wide("id"), nullptr));
    EXPECT_FALSE(literal->IsQualified());
    // Without qualifiers begin and end are both -1, so a loop from one to the other does not run.
    EXPECT_EQ(literal->GetQualifierBegin(), -1);
    EXPECT_EQ(literal->GetQualifierValue(0), nullptr);
    CLiteral* scheme = meta->CreateLiteral(Wide("isbn"), nullptr);
    // The setter hands back the node it stored, and the literal becomes its owner.
    EXPECT_EQ(literal->SetQualifier(idq, Wide("Scheme"), scheme), scheme);
    EXPECT_TRUE(literal->IsQualified());
    const int first = literal->GetQualifierBegin();
    EXPECT_EQ(literal->GetQualifierValue(first), scheme);
    EXPECT_EQ(literal->GetQualifierSchema(first), idq);
    EXPECT_EQ(Narrow(literal->GetQualifierName(first)), "Scheme");
    EXPECT_EQ(literal->GetQualifierNext(first), literal->GetQualifierEnd());
    EXPECT_EQ(literal->GetQualifier(idq, Wide("Scheme")), scheme);

    // The returned pointer is a temporary and the last owner, so scheme dangles once this
    // statement ends and must not be used below.
    EXPECT_EQ(literal->RemoveQualifier(idq, Wide("Scheme")).Get(), scheme);
    EXPECT_FALSE(literal->IsQualified());
    EXPECT_EQ(literal->GetQualifierBegin(), -1);
    EXPECT_EQ(literal->GetQualifierEnd(), -1);
    EXPECT_EQ(literal->RemoveQualifier(idq, Wide("Scheme")).Get(), nullptr);
}

TEST_F(XmpModelTest, LanguageLookupIsExact) {
    struct Case {
        std::vector<std::string> languages;
        std::string asked;
        // Counted within languages, not within the array, which has one more item in front.
        int found;  // item position, -1 none
    };
    // Case matters: "en" skips "EN" and finds position 1. Of two equal languages the first wins,
    // and asking for x-default does not fall back to another language.
    const Case cases[] = {
        {{"en"}, "x-default", -1}, {{"EN", "en"}, "en", 1}, {{"x-default", "de"}, "de", 1},
        {{"de", "de"}, "de", 0},   {{}, "en", -1},
    };
    for (const Case& c : cases) {
        ZAZ::CObjectPtr<CAlt> alt(meta->CreateAlt());
        alt->Add(meta->CreateStructure());  // not a literal: skipped
        for (const std::string& language : c.languages)
            alt->Add(meta->CreateLiteral(Wide(language), Wide(language)));
        CLiteral* found = alt->GetValueForLang(Wide(c.asked));
        // The structure added first takes index 0, so language n sits at n + 1: position 1 in the
        // table is item 2 of the array.
        EXPECT_EQ(found, c.found < 0 ? nullptr : (*alt)[c.found + 1]) << c.asked;
    }
}

TEST_F(XmpModelTest, LiteralTextForms) {
    // The last argument is an offset in minutes: 120 is written as +02:00.
    ZAZ::CDate date(2023, 4, 5, 10, 20, 30, -1, 120);
    // The pairs hold owning pointers, so each new literal is freed with the table. The cast on the
    // null text picks the overload that takes a string.
    const std::pair<ZAZ::CObjectPtr<CLiteral>, std::string> cases[] = {
        {meta->CreateLiteral(-5), "-5"},
        {meta->CreateLiteral(0), "0"},
        {meta->CreateLiteral(true), "True"},
        {meta->CreateLiteral(false), "False"},
        {meta->CreateLiteral(1.5), "1.5"},
        {meta->CreateLiteral(-0.25), "-0.25"},
        {meta->CreateLiteral(&date), "2023-04-05T10:20:30+02:00"},
        {meta->CreateLiteral(static_cast<const unsigned short*>(nullptr), nullptr), ""},
    };
    for (const auto& [literal, text] : cases) {
        EXPECT_EQ(Narrow(literal->GetTextContent()), text);
        EXPECT_EQ(Narrow(literal->GetLanguage()), "");
    }

    // A year on its own is enough to be read as a date, while a word such as "soon" makes
    // GetDateContent return false.
    ZAZ::CObjectPtr<CLiteral> year(meta->CreateLiteral(Wide("2023"), Wide("en")));
    ZAZ::CDate parsed;
    ASSERT_TRUE(year->GetDateContent(&parsed));
    EXPECT_EQ(parsed.GetYear(), 2023);
    EXPECT_FALSE(
        ZAZ::CObjectPtr<CLiteral>(meta->CreateLiteral(Wide("soon"), nullptr))->GetDateContent(&parsed));
    // The text is looked up in the root's pool, so equal text gives the same pointer.
    EXPECT_EQ(year->GetUriContent(), uris->UriFromString(Wide("2023")));
    year->SetLanguage(nullptr);
    EXPECT_EQ(Narrow(year->GetLanguage()), "");
    // An array has no text of its own and gives null, unlike the literal made from a null text
    // above.
    EXPECT_EQ(ZAZ::CObjectPtr<CSeq>(meta->CreateSeq())->GetTextContent(), nullptr);
}

TEST_F(XmpModelTest, ErrorsCarryTheNodePath) {
    meta->SetPrefix(dc, Wide("dc"));
    meta->SetPrefix(xmp, Wide("xmp"));
    XML::CUri* idq = meta->GetPredefinedSchema(eQSchemaXMPIdentifier);
    meta->SetPrefix(idq, Wide("xmpidq"));

    meta->SetPropertyAltLang(dc, Wide("title"), Wide("T"));
    auto* title = static_cast<CArray*>(meta->GetProperty(dc, Wide("title")));
    // A step into an array is written *[n], counting from 0.
    EXPECT_EQ(PathAt((*title)[0]), "dc:title/*[0]");

    CBag* identifiers = meta->CreateBag();
    meta->SetProperty(xmp, Wide("Identifier"), identifiers);
    identifiers->Add(meta->CreateLiteral(Wide("a"), nullptr));
    identifiers->Add(meta->CreateLiteral(Wide("b"), nullptr));
    CNode* scheme =
        (*identifiers)[1]->SetQualifier(idq, Wide("Scheme"), meta->CreateLiteral(Wide("s"), nullptr));
    // A qualifier adds a step marked with @ below the node it belongs to, here the second item.
    EXPECT_EQ(PathAt(scheme), "xmp:Identifier/*[1]/@xmpidq:Scheme");

    // A qualifier of the array itself, and an item put in place.
    CNode* arrayQualifier =
        identifiers->SetQualifier(idq, Wide("Scheme"), meta->CreateLiteral(Wide("t"), nullptr));
    EXPECT_EQ(PathAt(arrayQualifier), "xmp:Identifier/@xmpidq:Scheme");
    CLiteral* replaced = meta->CreateLiteral(Wide("c"), nullptr);
    identifiers->SetAt(0, replaced);
    EXPECT_EQ(PathAt(replaced), "xmp:Identifier/*[0]");

    CSeq* producers = meta->CreateSeq();
    meta->SetProperty(pdf, Wide("Producer"), producers);
    producers->Add(meta->CreateLiteral(Wide("x"), nullptr));
    producers->Add(meta->CreateLiteral(Wide("y"), nullptr));
    // No prefix is set for pdf yet, so the step is the bare name; once one is set, the same node
    // reports with it.
    EXPECT_EQ(PathAt((*producers)[1]), "Producer/*[1]");
    meta->SetPrefix(pdf, Wide("pdf"));
    EXPECT_EQ(PathAt((*producers)[1]), "pdf:Producer/*[1]");
    // An item moved since it was stored is searched for.
    producers->Add(meta->CreateLiteral(Wide("z"), nullptr));
    // From x, y, z only y and z remain. z was stored at position 2 but must report *[1], and y
    // moves from 1 to 0.
    producers->Delete(0);
    EXPECT_EQ(PathAt((*producers)[1]), "pdf:Producer/*[1]");
    EXPECT_EQ(PathAt((*producers)[0]), "pdf:Producer/*[0]");

    // Nested structures, a long name cut to 63 units, the root itself, and
    // a removed node, which reports to the root without a path.
    CStructure* outer = meta->CreateStructure();
    meta->SetProperty(xmp, Wide("Outer"), outer);
    // The prefix counts towards the 63 units: "xmp:" takes 4, which leaves 59 of the 100 letters.
    const std::string longName(100, 'n');
    CStructure* inner = meta->CreateStructure();
    outer->SetProperty(xmp, Wide(longName), inner);
    inner->SetPropertyLiteral(dc, Wide("leaf"), Wide("v"));
    EXPECT_EQ(PathAt(inner->GetProperty(dc, Wide("leaf"))),
              "xmp:Outer/xmp:" + longName.substr(0, 59) + "/dc:leaf");
    EXPECT_EQ(PathAt(meta), "-");
    ZAZ::CObjectPtr<CNode> removed = meta->RemoveProperty(pdf, Wide("Producer"));
    EXPECT_EQ(PathAt(removed), "-");
    // The path of an item in a removed array begins at that array, so only its own step is left.
    // The pointer removed keeps the array alive for this check.
    EXPECT_EQ(PathAt((*static_cast<CArray*>(removed.Get()))[0]), "*[0]");
    EXPECT_FALSE(handler.childPtrSeen);
}

// A suppressor that sees what would have been printed.
class CWatchingSuppressor : public ZAZ::CErrorSuppressor {
public:
    using ZAZ::CErrorSuppressor::CErrorSuppressor;
    std::vector<std::string> paths;
    // Notes the path first and then lets the base class do its normal work, so watching does not
    // change the suppression.
    void ErrorCallback(ZAZ::CContextError* error) override {
        paths.push_back(CPathHandler::PathOf(*error));
        ZAZ::CErrorSuppressor::ErrorCallback(error);
    }
};

TEST_F(XmpModelTest, SuppressedErrorsBuildNoPath) {
    meta->SetPrefix(dc, Wide("dc"));
    CBag* subjects = meta->CreateBag();
    meta->SetProperty(dc, Wide("subject"), subjects);
    for (int i = 0; i < 3; ++i) subjects->Add(meta->CreateLiteral(i));
    {
        // The suppressor acts on the root until the closing brace, so the order of scope and
        // checks matters.
        CWatchingSuppressor suppressor(meta);
        for (int i = 0; i < 3; ++i) PathAt((*subjects)[i]);
        // Three entries show that the errors did arrive here, and "-" that no path was attached to
        // them.
        EXPECT_EQ(suppressor.paths, (std::vector<std::string>{"-", "-", "-"}));
    }
    // The handler still learns the code of a suppressed error, although DoReportError has not run.
    EXPECT_EQ(handler.GetLastCode(), kFinding);
    EXPECT_TRUE(handler.paths.empty());
    // With the suppressor gone, the same node reports its full path again.
    EXPECT_EQ(PathAt((*subjects)[2]), "dc:subject/*[2]");
}

TEST_F(XmpModelTest, RootKnowsItsNamespacesAndUri) {
    XML::CUri* mm = meta->GetPredefinedSchema(eSchemaXMPMediaManagement);
    EXPECT_EQ(Narrow(mm->GetString()), "http://ns.adobe.com/xap/1.0/mm/");
    EXPECT_EQ(meta->GetPredefinedSchema(eSchemaXMPMediaManagement), mm);
    // The root takes its schemas from the pool it was given, so looking up the same text there
    // yields the same pointer.
    EXPECT_EQ(mm, uris->UriFromString(Wide("http://ns.adobe.com/xap/1.0/mm/")));
    EXPECT_EQ(Narrow(meta->GetPredefinedSchema(eQSchemaXMPIdentifier)->GetString()),
              "http://ns.adobe.com/xmp/Identifier/qual/1.0/");
    EXPECT_EQ(meta->GetPredefinedSchema(eSchemaNone), nullptr);
    // A value outside the known schemas gives null, just as eSchemaNone does.
    EXPECT_EQ(meta->GetPredefinedSchema(static_cast<TPredefinedSchema>(19)), nullptr);

    EXPECT_TRUE(meta->IsValid());
    EXPECT_EQ(Narrow(meta->GetUri()->GetString()), "");
    EXPECT_EQ(meta->GetMetaObject(), meta.Get());
    EXPECT_EQ(meta->GetUriPool(), uris.Get());
    ZAZ::CObjectPtr<XML::CUriPool> other(new XML::CUriPool);
    // The URI comes from a foreign pool. The root stores and returns its own pool's entry for the
    // same text, which keeps comparison by address valid.
    XML::CUri* about = meta->SetUri(other->UriFromString(Wide("urn:doc")));
    EXPECT_EQ(about, uris->UriFromString(Wide("urn:doc")));
    EXPECT_EQ(meta->GetUri(), about);
    EXPECT_EQ(Narrow(meta->SetUri(nullptr)->GetString()), "");

    meta->SetPrefix(dc, Wide("dc"));
    // A null prefix is ignored and does not clear the one already set.
    meta->SetPrefix(dc, nullptr);
    EXPECT_EQ(Narrow(meta->GetPrefix(dc)), "dc");
    // Prefixes are found by the address of the URI, so equal text from another pool has none.
    EXPECT_EQ(meta->GetPrefix(other->UriFromString(dc->GetString())), nullptr);

    // Without a pool the root makes its own, and it is valid without a handler too.
    ZAZ::CObjectPtr<CMeta> own(new CMeta(nullptr, nullptr, nullptr));
    EXPECT_TRUE(own->IsValid());
    EXPECT_NE(own->GetUriPool(), uris.Get());
}

TEST_F(XmpModelTest, DeleteSchemaDropsTopLevelPropertiesOnly) {
    meta->SetPropertyAltLang(dc, Wide("title"), Wide("T"));
    meta->SetPropertySeq(dc, Wide("creator"), Wide("C"));
    meta->SetPropertyLiteral(xmp, Wide("CreateDate"), Wide("2023"));
    CStructure* structure = meta->CreateStructure();
    meta->SetProperty(xmp, Wide("Thing"), structure);
    structure->SetPropertyLiteral(dc, Wide("format"), Wide("f"));
    EXPECT_TRUE(meta->DeleteSchema(dc));
    // There are no pdf properties, and deleting none of them still counts as success.
    EXPECT_TRUE(meta->DeleteSchema(pdf));
    EXPECT_EQ(Names(*meta), (std::vector<std::string>{"CreateDate", "Thing"}));
    // This dc field lies inside an xmp structure, and deletion looks only at the root's own
    // fields.
    EXPECT_NE(structure->GetProperty(dc, Wide("format")), nullptr);
}

// The visitor reaches the slot of each node's own class.
TEST_F(XmpModelTest, AcceptCallsTheVisitOfTheOwnClass) {
    // A CMeta is also a CStructure, so if Accept were not overridden for the root it would show up
    // here as "structure".
    struct CNames : IVisitor {
        std::string seen;
        void Visit(CMeta&) override { seen += "meta "; }
        void Visit(CStructure&) override { seen += "structure "; }
        void Visit(CSeq&) override { seen += "seq "; }
        void Visit(CBag&) override { seen += "bag "; }
        void Visit(CAlt&) override { seen += "alt "; }
        void Visit(CLiteral&) override { seen += "literal "; }
    } names;
    // Owning pointers free the nodes, which are not attached to any parent.
    const ZAZ::CObjectPtr<CNode> nodes[] = {meta,
                                            meta->CreateStructure(),
                                            meta->CreateSeq(),
                                            meta->CreateBag(),
                                            meta->CreateAlt(),
                                            meta->CreateLiteral(1)};
    for (const auto& node : nodes) node->Accept(names);
    EXPECT_EQ(names.seen, "meta structure seq bag alt literal ");
}

}  // namespace
}  // namespace XMP
