/*
 * Builds two metadata trees over one URI pool, compares them with CCompare and matches the
 * reported differences exactly and in order. Both trees are created with the same recorder, which
 * turns each error into a short string. For single values the fixture stores them under dc:x in
 * the left and right root, compares them and returns the strings, so paths start at dc:x. The last
 * test compares the roots themselves, with exclusions and URIs.
 */
#include "cvrnxmp/xmpcompare.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"

namespace XMP {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Wide;

// Each difference as "CC02 path a,b": the last byte of its code, its path
// and the values of its properties.
class CDifferences : public ZAZ::CErrorHandler {
public:
    CDifferences() { SetReportThreshold(kReportAll); }
    std::vector<std::string> seen;

protected:
    // An error ending in 03 at dc:x with the values en and EN becomes "CC03 dc:x en,EN". The
    // values follow in the order the error holds them.
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        // "CC", two digits and the closing zero take five characters. The mask with 0xFF keeps the
        // number at two digits, so the buffer is large enough.
        char code[8];
        std::snprintf(code, sizeof code, "CC%02X", static_cast<unsigned int>(error->GetErrorCode() & 0xFF));
        const ZAZ::CErrorProperties& properties = error->GetProperties();
        std::string text = code;
        if (const ZAZ::CErrorProperty* path = properties.Find("XmpPath"))
            text += " " + Narrow(path->GetString());
        std::string values;
        // Switched to a comma after the first value, not once the text is no longer empty, so
        // empty values keep their place: the languages de and none give "de,", and an empty URI
        // against urn:other gives ",urn:other".
        const char* separator = "";
        for (int i = properties.GetBegin(); i != properties.GetEnd(); i = properties.GetNext(i)) {
            if (std::string(properties.GetName(i)) == "XmpPath") continue;
            values += separator + Narrow(properties.GetProperty(i)->GetString());
            separator = ",";
        }
        seen.push_back(text + " " + values);
        // Only the text is stored, so nothing here refers to the error after the call.
        keep = false;
    }
    void OnReport(TPDFErrorCode, va_list) override {}
};

class XmpCompareTest : public testing::Test {
protected:
    // Stands before the roots because they are given its address, and so it also outlives them.
    CDifferences differences;
    ZAZ::CObjectPtr<XML::CUriPool> uris{new XML::CUriPool};
    ZAZ::CObjectPtr<CMeta> left{new CMeta(nullptr, uris, &differences)};
    ZAZ::CObjectPtr<CMeta> right{new CMeta(nullptr, uris, &differences)};
    // Both namespaces are taken from the left root but used with the right one too. That works
    // because the two roots share one pool.
    XML::CUri* dc = left->GetPredefinedSchema(eSchemaDublinCore);
    XML::CUri* xmp = left->GetPredefinedSchema(eSchemaXMPBasic);
    CCompare compare{uris};

    void SetUp() override {
        // Paths and values show prefixes, so both roots get the same ones. The tests set others
        // where a difference in prefix is wanted.
        for (CMeta* meta : {left.Get(), right.Get()}) {
            meta->SetPrefix(dc, Wide("dc"));
            meta->SetPrefix(xmp, Wide("xmp"));
        }
    }
    CLiteral* Lit(CMeta& meta, const char* text, const char* language = "") {
        return meta.CreateLiteral(Wide(text), Wide(language));
    }
    // Returns the array in its own type, so a filled array can be written in place as an argument.
    template <class TArray>
    TArray* Items(TArray* array, CMeta& meta, std::initializer_list<const char*> texts) {
        for (const char* text : texts) array->Add(Lit(meta, text));
        return array;
    }
    // The differences of comparing the two values under dc:x in the roots.
    std::vector<std::string> Differences(CNode* first, CNode* second, bool equal = false) {
        // When a test passes its two arrays again in swapped order, storing the second on the left
        // lets go of the first, which the next line still needs for the right.
        const ZAZ::CObjectPtr<CNode> held1(first), held2(second);  // either may be replaced below
        left->SetProperty(dc, Wide("x"), first);
        right->SetProperty(dc, Wide("x"), second);
        // Cleared after both values are stored, so only what Compare reports is returned.
        differences.seen.clear();
        EXPECT_EQ(compare.Compare(*first, *second), equal);
        return differences.seen;
    }
    using TSeen = std::vector<std::string>;
};

TEST_F(XmpCompareTest, LiteralsAndArrays) {
    EXPECT_EQ(Differences(Lit(*left, "a", "en"), Lit(*right, "a", "EN")), (TSeen{"CC03 dc:x en,EN"}));
    EXPECT_EQ(Differences(Lit(*left, "a"), Lit(*right, "a"), true), TSeen{});
    // The text is compared before the language, and a difference in one doesn't end the
    // comparison.
    EXPECT_EQ(Differences(Lit(*left, "a", "de"), Lit(*right, "b")),
              (TSeen{"CC02 dc:x a,b", "CC03 dc:x de,"}));
    // Bags are compared position by position like the other arrays, so the same items in another
    // order give two differences.
    EXPECT_EQ(Differences(Items(left->CreateBag(), *left, {"a", "b"}),
                          Items(right->CreateBag(), *right, {"b", "a"})),
              (TSeen{"CC02 dc:x/*[0] a,b", "CC02 dc:x/*[1] b,a"}));
    // The lengths 2 and 3 are reported first, then the positions both arrays have. The surplus
    // item d gets no report of its own.
    EXPECT_EQ(Differences(Items(left->CreateSeq(), *left, {"a", "b"}),
                          Items(right->CreateSeq(), *right, {"a", "c", "d"})),
              (TSeen{"CC04 dc:x 2,3", "CC02 dc:x/*[1] b,c"}));
    EXPECT_EQ(Differences(Items(left->CreateSeq(), *left, {"a"}), Items(right->CreateBag(), *right, {"b"})),
              (TSeen{"CC01 dc:x seq,bag", "CC02 dc:x/*[0] a,b"}));
    EXPECT_EQ(
        Differences(Items(left->CreateAlt(), *left, {"a"}), Items(right->CreateAlt(), *right, {"a"}), true),
        TSeen{});
}

TEST_F(XmpCompareTest, DifferentKindsCompareOnlyQualifiers) {
    XML::CUri* idq = left->GetPredefinedSchema(eQSchemaXMPIdentifier);
    CLiteral* literal = Lit(*left, "a");
    literal->SetQualifier(idq, Wide("Scheme"), Lit(*left, "s"));
    CStructure* structure = right->CreateStructure();
    structure->SetPropertyLiteral(dc, Wide("a"), Wide("a"));
    // The field inside the structure isn't mentioned, only the qualifier. The closing number tells
    // which side lacks it: 2 here, and 1 further down where only the second node has it. No prefix
    // is set for its namespace yet, hence "(null)".
    EXPECT_EQ(Differences(literal, structure),
              (TSeen{"CC01 dc:x literal,structure", "CC05 dc:x (null),Scheme,2"}));

    // A qualifier only on the second node is reported through it, with the
    // prefix of the second root.
    right->SetPrefix(idq, Wide("xmpidq"));
    CLiteral* plain = Lit(*left, "a");
    CLiteral* qualified = Lit(*right, "a");
    qualified->SetQualifier(idq, Wide("Scheme"), Lit(*right, "s"));
    EXPECT_EQ(Differences(plain, qualified), (TSeen{"CC05 dc:x xmpidq,Scheme,1"}));
    // Both qualified, with different prefixes and values.
    left->SetPrefix(idq, Wide("q"));
    plain->SetQualifier(idq, Wide("Scheme"), Lit(*left, "t"));
    // The difference in prefix comes first, then the values, under a path written with the prefix
    // of the left root.
    EXPECT_EQ(Differences(plain, qualified), (TSeen{"CC07 dc:x q,xmpidq", "CC02 dc:x/@q:Scheme t,s"}));
}

// Arrays with empty positions: two empty positions are equal, an empty
// position against an item differs in type.
TEST_F(XmpCompareTest, EmptyArrayPositions) {
    CSeq* first = Items(left->CreateSeq(), *left, {"a", "b", "c"});
    CSeq* second = Items(right->CreateSeq(), *right, {"a", "b", "c"});
    first->Delete(1);
    // Insert gives access to the new position. Delete and Insert together leave the length at 3
    // with a hole at index 1.
    first->Insert(1) = nullptr;
    second->Delete(1);
    second->Insert(1) = nullptr;
    EXPECT_EQ(Differences(first, second, true), TSeen{});
    first->Delete(2);
    first->Insert(2) = nullptr;
    EXPECT_EQ(Differences(first, second), (TSeen{"CC01 dc:x empty,literal"}));
    EXPECT_EQ(Differences(second, first), (TSeen{"CC01 dc:x/*[2] literal,empty"}));
}

TEST_F(XmpCompareTest, StructureFields) {
    CStructure* first = left->CreateStructure();
    first->SetPropertyLiteral(dc, Wide("a"), Wide("1"));
    first->SetPropertyLiteral(dc, Wide("only"), Wide("2"));
    CStructure* second = right->CreateStructure();
    second->SetPropertyLiteral(dc, Wide("a"), Wide("1"));
    second->SetPropertyLiteral(dc, Wide("extra"), Wide("3"));
    EXPECT_EQ(Differences(first, second), (TSeen{"CC09 dc:x dc,only,2", "CC09 dc:x dc,extra,1"}));

    // Two common namespaces: reported once, then fields match by name.
    CStructure* named = right->CreateStructure();
    named->SetPropertyLiteral(xmp, Wide("a"), Wide("1"));
    named->SetPropertyLiteral(xmp, Wide("only"), Wide("9"));
    // Field a has equal values and shows only its prefix difference, while field only differs in
    // both prefix and value, 2 against 9.
    EXPECT_EQ(Differences(first, named),
              (TSeen{"CC0A dc:x http://purl.org/dc/elements/1.1/,http://ns.adobe.com/xap/1.0/",
                     "CC07 dc:x/dc:a dc,xmp", "CC07 dc:x/dc:only dc,xmp", "CC02 dc:x/dc:only 2,9"}));
}

TEST_F(XmpCompareTest, RootsExclusionsAndUris) {
    left->SetPropertyLiteral(xmp, Wide("MetadataDate"), Wide("2023"));
    right->SetPropertyLiteral(xmp, Wide("MetadataDate"), Wide("2024"));
    left->SetPropertyLiteral(dc, Wide("format"), Wide("a"));
    right->SetPropertyLiteral(dc, Wide("source"), Wide("b"));
    differences.seen.clear();
    EXPECT_FALSE(compare.Compare(*left, *right));
    // Entries for a property found in one root only have no path, and their number again names the
    // root that lacks it.
    EXPECT_EQ(differences.seen,
              (TSeen{"CC02 xmp:MetadataDate 2023,2024", "CC06 dc,format,2", "CC06 dc,source,1"}));

    compare.AddExcludedProperty(*xmp, Wide("MetadataDate"));
    compare.AddExcludedProperty(*dc, Wide("format"));
    differences.seen.clear();
    EXPECT_FALSE(compare.Compare(*left, *right));
    // An exclusion drops the comparison of values, so the date is gone. It doesn't cover absence:
    // dc:format is excluded too and still reported as missing on the right.
    EXPECT_EQ(differences.seen, (TSeen{"CC06 dc,format,2", "CC06 dc,source,1"}));

    left->RemoveProperty(dc, Wide("format"));
    right->RemoveProperty(dc, Wide("source"));
    right->SetUri(uris->UriFromString(Wide("urn:other")));
    differences.seen.clear();
    EXPECT_FALSE(compare.Compare(*left, *right));
    EXPECT_EQ(differences.seen, (TSeen{"CC08 ,urn:other"}));
    compare.SetCompareMetaUri(false);
    // The dates still differ but are excluded, so with the URIs left out too the roots count as
    // equal.
    EXPECT_TRUE(compare.Compare(*left, *right));

    // A root against a structure.
    ZAZ::CObjectPtr<CStructure> structure(right->CreateStructure());
    differences.seen.clear();
    EXPECT_FALSE(compare.Compare(*left, *structure));
    EXPECT_EQ(differences.seen.front(), "CC01 meta,structure");
}

}  // namespace
}  // namespace XMP
