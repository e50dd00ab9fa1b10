/*
 * Exercises the schema model from single type objects up to stacked pools, checking the text,
 * identity and order of what comes back. A schema turns type texts into shared type objects and
 * holds properties and named value types; a pool maps namespace URIs to schemas and may sit on a
 * parent pool. A lookup starts in the nearest pool and goes on to its parent, through a chain
 * object where both describe the namespace. Pools and schemas of one test must share the fixture's
 * URI pool, because namespaces are matched as interned pointers. The pool tests also capture the
 * log.
 */
#include "cvrnxmp/xmpschema.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"
#include "radeze/bselog.h"

namespace XMP {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Wide;
using ZAZ::CObjectPtr;

// GetFullName appends to the string it is given, so this starts from a new one; a reused string
// would join two names.
std::string FullName(const CAdHocType& type) {
    TString text;
    type.GetFullName(text);
    return Narrow(text);
}

std::string Name(const CType& type) {
    return Narrow(type.GetName());
}

class SchemaFixture : public ::testing::Test {
protected:
    // Within this pool equal texts give the same CUri pointer, so tests may call Uri again with
    // the same text instead of keeping the pointer, and may compare namespaces with EXPECT_EQ.
    XML::CUri* Uri(const char* text) { return m_uris->UriFromString(Wide(text)); }
    CObjectPtr<CSchemaDescription> NewSchema(const char* uri, const char* prefix) {
        return new CSchemaDescription(Wide("Test Schema"), Uri(uri), Wide(prefix), false);
    }
    // The type text is parsed by the schema that receives the property, so "bag Text" creates an
    // array over a reference inside that same schema. The returned pointer holds no reference of
    // its own; a test that needs a property after taking it out of the schema keeps the CObjectPtr
    // from RemoveProperty.
    CPropertyDescription* AddProperty(CSchemaDescription& schema, const char* name, const char* type,
                                      const char* description = "", TBool required = 0) {
        return schema.CreateProperty(Wide(name), schema.CreateAdHocType(Wide(type)),
                                     IPropertyDescription::eExternal, Wide(description), required, nullptr,
                                     nullptr, true);
    }
    // The indices are to be treated as opaque. A removed property leaves a hole, so stepping with
    // i + 1 in place of GetPropertyNext could land on an emptied slot.
    static std::vector<std::string> PropertyNames(const CSchemaDescription& schema) {
        std::vector<std::string> names;
        for (int i = schema.GetPropertyBegin(); i != schema.GetPropertyEnd(); i = schema.GetPropertyNext(i))
            names.push_back(Narrow(schema.GetPropertyKey(i)));
        return names;
    }

    // gtest constructs a new fixture for each test, so interned URIs do not carry over from one
    // test to the next.
    CObjectPtr<XML::CUriPool> m_uris = new XML::CUriPool;
};

// ------------------------------------------------------------------ types

TEST(XmpTypeTest, NamesAndFullNames) {
    CObjectPtr<CTypeReference> text = new CTypeReference(Wide("Text"));
    // The language flag changes the spelling of an alt but not of a seq: this type has the flag
    // set and still prints "seq Text". The alt built over it prints "lang alt" and drops its
    // element type from the full name.
    CObjectPtr<CArrayType> seqWithLang = new CArrayType(CArrayType::eSeq, *text, true);
    CObjectPtr<CArrayType> langAlt = new CArrayType(CArrayType::eAlt, *seqWithLang, true);
    CObjectPtr<CArrayType> bag = new CArrayType(CArrayType::eBag, *text, false);
    CObjectPtr<CChoiceType> closed = new CChoiceType(false, *bag);
    CObjectPtr<CChoiceType> open = new CChoiceType(true, *text);
    CObjectPtr<CArrayType> alt = new CArrayType(CArrayType::eAlt, *text, false);
    EXPECT_EQ(Name(*seqWithLang), "seq");
    EXPECT_EQ(FullName(*seqWithLang), "seq Text");
    EXPECT_EQ(Name(*langAlt), "lang alt");
    EXPECT_EQ(FullName(*langAlt), "lang alt");
    EXPECT_EQ(FullName(*closed), "closed choice of bag Text");
    EXPECT_EQ(FullName(*open), "open choice of Text");
    EXPECT_EQ(FullName(*alt), "alt Text");
    // Pins down the appending behaviour. Nested types can write their parts one after another into
    // one string, and a second call on the same string adds the whole name again without a
    // separator.
    TString twice;
    closed->GetFullName(twice);
    closed->GetFullName(twice);
    EXPECT_EQ(Narrow(twice), "closed choice of bag Textclosed choice of bag Text");
}

TEST(XmpTypeTest, BuiltinNamesAndEmptyDescriptions) {
    // Pairs a numeric type value with its expected name. 11 and 14 lie next to named values and
    // 1000 far beyond them; they must give an empty name and not fail.
    const std::pair<int, const char*> cases[] = {{0, "Boolean"},   {7, "Text"},   {10, "XPath"}, {11, ""},
                                                 {12, "Rational"}, {13, "Point"}, {14, ""},      {1000, ""}};
    for (const auto& [type, name] : cases) {
        CObjectPtr<CBuiltinTypeDescription> builtin =
            new CBuiltinTypeDescription(static_cast<CBuiltinTypeDescription::TType>(type));
        EXPECT_EQ(Name(*builtin), name) << type;
        EXPECT_TRUE(builtin->GetDescription().empty());
    }
}

TEST_F(SchemaFixture, StructureFieldsReplaceInPlaceAndMatchExactly) {
    CObjectPtr<CStructTypeDescription> empty =
        new CStructTypeDescription(Wide("S"), nullptr, nullptr, Wide(""), false);
    EXPECT_EQ(empty->GetPreferredPrefix(), nullptr);

    CObjectPtr<CSchemaDescription> schema = NewSchema("urn:s#", "s");
    CStructTypeDescription* structure =
        schema->CreateStructType(Wide("S"), nullptr, Uri("urn:s#"), Wide("s"), false);
    CAdHocType* text = schema->CreateAdHocType(Wide("Text"));
    structure->CreateField(Wide("a"), text, nullptr, 0);
    structure->CreateField(Wide("b"), text, nullptr, 0);
    // Adding "a" a second time puts a new field object into the old position. The order therefore
    // stays a, b and not b, a, and the lookup returns the new object. Pointers to the first "a"
    // must not be used after this call.
    CFieldDescription* second = structure->CreateField(Wide("a"), text, Wide("again"), 1);
    std::vector<std::string> names;
    for (int i = structure->GetFieldBegin(); i != structure->GetFieldEnd(); i = structure->GetFieldNext(i))
        names.push_back(Narrow(structure->GetFieldValue(i)->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(structure->GetField(Wide("a")), second);
    // Field names match by exact case, unlike the keywords in type texts. Indices outside the
    // range, here -1 and the end value, give null, so a caller may probe without a range check.
    EXPECT_EQ(structure->GetField(Wide("A")), nullptr);
    EXPECT_EQ(structure->GetFieldValue(-1), nullptr);
    EXPECT_EQ(structure->GetFieldValue(structure->GetFieldEnd()), nullptr);
}

// ---------------------------------------------------------------- schemas

TEST_F(SchemaFixture, ReferencesAndContainersAreInterned) {
    CObjectPtr<CSchemaDescription> schema = NewSchema("urn:s#", "s");
    // Asking twice for the same reference gives the same object, so types can be compared by
    // pointer. The name is matched exactly: "text" is a different reference from "Text".
    CTypeReference* text = schema->CreateTypeReference(Wide("Text"));
    EXPECT_EQ(schema->CreateTypeReference(Wide("Text")), text);
    EXPECT_NE(schema->CreateTypeReference(Wide("text")), text);
    CArrayType* bag = schema->CreateArrayType(CArrayType::eBag, false, *text);
    EXPECT_EQ(schema->CreateArrayType(CArrayType::eBag, false, *text), bag);
    CArrayType* langAlt = schema->CreateArrayType(CArrayType::eAlt, true, *text);
    // A language alternative is shared whatever its element type: the request over Real returns
    // the object made over Text. This fits its full name, "lang alt", which mentions no element.
    EXPECT_EQ(schema->CreateArrayType(CArrayType::eAlt, true, *schema->CreateTypeReference(Wide("Real"))),
              langAlt);
    CChoiceType* choice = schema->CreateChoiceType(false, *text);
    EXPECT_EQ(schema->CreateChoiceType(false, *text), choice);
    // The open flag is part of a choice's identity, so an open and a closed choice over the same
    // element must stay two objects.
    EXPECT_NE(static_cast<CAdHocType*>(schema->CreateChoiceType(true, *text)), choice);
    // A type that is only referenced is no value type of the schema.
    EXPECT_EQ(schema->GetValueType(Wide("Text")), nullptr);
    schema->CreateBuiltinType(CBuiltinTypeDescription::eText);
    EXPECT_NE(schema->GetValueType(Wide("Text")), nullptr);
}

TEST_F(SchemaFixture, ValueTypeTextsParse) {
    struct Case {
        const char* text;
        const char* fullName;
    };
    // Keywords match in either case, "of" may be left out, and whitespace between words may be
    // mixed. A keyword needs something after it to act as one: "seq" alone is a plain type name,
    // while "bag " is a bag whose element has no name. Text left after the last keyword becomes
    // the name as it stands, trailing blanks included, and "choice of Text" stays a name because
    // neither open nor closed precedes it.
    const Case cases[] = {
        {"Text", "Text"},
        {" \t\n alt  \r of \v\f Real", "alt Real"},
        {"seq", "seq"},
        {"bag ", "bag "},
        {"lang alt of Integer", "lang alt"},
        {"LANG ALT", "lang alt"},
        {"closed Choice of bag Integer", "closed choice of bag Integer"},
        {"Bag Of seq of Text", "bag seq Text"},
        {"open choice Text", "open choice of Text"},
        {"bag closed choice of Text  ", "bag closed choice of Text  "},
        {"choice of Text", "choice of Text"},
    };
    CObjectPtr<CSchemaDescription> schema = NewSchema("urn:s#", "s");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FullName(*schema->CreateAdHocType(Wide(c.text))), c.fullName);
    }
    // Both spellings must lead to one object, so sharing works on the parsed type and not on the
    // source text.
    EXPECT_EQ(schema->CreateAdHocType(Wide("seq of Text")), schema->CreateAdHocType(Wide("seq Text")));
    // With no element given, a language alternative gets Text as its element type. The ASSERT ends
    // the test before a failed cast could be dereferenced.
    auto* langAlt = dynamic_cast<CArrayType*>(schema->CreateAdHocType(Wide("lang alt")));
    ASSERT_NE(langAlt, nullptr);
    EXPECT_TRUE(langAlt->GetElementsNeedLangQualifier());
    EXPECT_EQ(Name(*langAlt->GetElementType()), "Text");
}

TEST_F(SchemaFixture, DeeplyNestedTypeTextStopsAtTheNestingCap) {
    CObjectPtr<CSchemaDescription> schema = NewSchema("urn:s#", "s");
    std::string text;
    // Nesting exactly as deep as the cap must still parse completely, which the full name shows by
    // repeating the input.
    for (int i = 0; i < kMaxTypeNesting; ++i) text += "seq ";
    EXPECT_EQ(FullName(*schema->CreateAdHocType(Wide(text + "Text"))), text + "Text");

    // Far more levels than the cap allows. Without a limit, recursion over such a text could
    // exhaust the stack, both while parsing and while walking the result.
    std::string hostile;
    for (int i = 0; i < 200000; ++i) hostile += "bag ";
    CAdHocType* type = schema->CreateAdHocType(Wide(hostile + "Text"));
    int depth = 0;
    // Walks inwards by element type and counts containers. The loop ends at the first type that is
    // no container, which must be a reference.
    while (auto* container = dynamic_cast<CContainerType*>(type)) {
        type = container->GetElementType();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxTypeNesting);
    ASSERT_NE(dynamic_cast<CTypeReference*>(type), nullptr);
    // Parsing stops at the cap and keeps the rest as one long name. Each parsed level used up the
    // four characters of "bag ", and the last 4 adds the length of "Text". Were the cap 10, the
    // name would have 800000 - 40 + 4 = 799964 characters.
    EXPECT_EQ(Name(*type).size(), hostile.size() - 4 * kMaxTypeNesting + 4);
}

TEST_F(SchemaFixture, PropertiesReplaceInPlaceAndRemovalLeavesAHole) {
    CObjectPtr<CSchemaDescription> schema = NewSchema("urn:s#", "s");
    AddProperty(*schema, "a", "Text");
    AddProperty(*schema, "b", "Text");
    AddProperty(*schema, "c", "Text");
    // The replacement keeps the first position, so the order stays a, b, c although this object
    // was made last.
    CPropertyDescription* second = AddProperty(*schema, "a", "Integer");
    EXPECT_EQ(PropertyNames(*schema), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(schema->GetProperty(Wide("a")).Get(), static_cast<IPropertyDescription*>(second));

    EXPECT_FALSE(schema->RemoveProperty(Wide("x")));
    // Removal hands the property to the caller. The CObjectPtr keeps it alive outside the schema,
    // and its value type must stay readable as well. An unknown name gives a null pointer and
    // changes nothing.
    CObjectPtr<CPropertyDescription> removed = schema->RemoveProperty(Wide("b"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(Name(*removed->GetValueType()), "Text");
    EXPECT_EQ(PropertyNames(*schema), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(schema->GetProperty(Wide("b")));

    // Value types are keyed by name, so two built-in types with the same name share one entry. The
    // entry after the first is already the end, and the lookup finds the later object.
    schema->CreateBuiltinType(static_cast<CBuiltinTypeDescription::TType>(11));
    CBuiltinTypeDescription* last =
        schema->CreateBuiltinType(static_cast<CBuiltinTypeDescription::TType>(20));
    EXPECT_EQ(schema->GetValueTypeNext(schema->GetValueTypeBegin()), schema->GetValueTypeEnd());
    EXPECT_EQ(schema->GetValueType(Wide("")), last);
}

// ------------------------------------------------------------- traversers

class CRecorder : public CSchemaConstTraverser {
public:
    // The base class does the descending: an override that calls it records the node before its
    // children, and one that leaves the call out cuts the walk off there.
    void Visit(const CSchemaDescription* schema) override {
        m_steps.push_back("schema");
        CSchemaConstTraverser::Visit(schema);
    }
    void Visit(const CPropertyDescription* property) override {
        m_steps.push_back("property " + Narrow(property->GetName()));
        // Switching this off skips the property's value type but not the named types, which the
        // schema visits separately.
        if (m_descendProperties) CSchemaConstTraverser::Visit(property);
    }
    void Visit(const CArrayType* type) override {
        m_steps.push_back("array");
        CSchemaConstTraverser::Visit(type);
    }
    void Visit(const CStructTypeDescription* type) override {
        m_steps.push_back("struct " + Narrow(type->GetName()));
        CSchemaConstTraverser::Visit(type);
    }
    // Treated as a leaf: the walk records the name and does not follow it to a type definition.
    void Visit(const CTypeReference* type) override {
        m_steps.push_back("reference " + Narrow(type->GetName()));
    }
    void Visit(const CFieldDescription* field) override {
        m_steps.push_back("field " + Narrow(field->GetName()));
        CSchemaConstTraverser::Visit(field);
    }

    bool m_descendProperties = true;
    std::vector<std::string> m_steps;
};

TEST_F(SchemaFixture, TraverserWalksPropertiesThenNamedTypes) {
    CObjectPtr<CSchemaDescription> schema = NewSchema("urn:s#", "s");
    // Steps accumulate in a recorder, so each walk gets a new one.
    CRecorder bare;
    schema->Accept(&bare);
    EXPECT_EQ(bare.m_steps, (std::vector<std::string>{"schema"}));

    AddProperty(*schema, "a", "bag Text");
    CStructTypeDescription* structure = schema->CreateStructType(Wide("S"), nullptr, nullptr, nullptr, false);
    structure->CreateField(Wide("f"), schema->CreateAdHocType(Wide("Integer")), nullptr, 0);
    CRecorder full;
    schema->Accept(&full);
    // Properties come first, followed by the named value types with their fields. The array and
    // the reference to Text appear because property "a" leads to them.
    EXPECT_EQ(full.m_steps, (std::vector<std::string>{"schema", "property a", "array", "reference Text",
                                                      "struct S", "field f", "reference Integer"}));
    CRecorder shallow;
    shallow.m_descendProperties = false;
    schema->Accept(&shallow);
    // With properties cut off, the array and the reference to Text disappear. Types that the
    // schema merely shares are thus not walked on their own.
    EXPECT_EQ(shallow.m_steps,
              (std::vector<std::string>{"schema", "property a", "struct S", "field f", "reference Integer"}));
}

// ------------------------------------------------------------------ pools

// Captures the records of the "libxmp" logger for one test.
class PoolFixture : public SchemaFixture {
protected:
    void SetUp() override {
        using namespace ZAZ::Logging;
        // The callback captures the fixture, so it must be replaced before the fixture is
        // destroyed; TearDown does that. The lock allows for records delivered on another thread.
        CLogger::InitializeCallback([this](const LogMessage& message) {
            std::lock_guard lock(m_mutex);
            m_records.emplace_back(message.message);
        });
        CLogger::GetInstance().SetLogLevel(sz_Libxmp, Level::Error);
    }
    void TearDown() override { ZAZ::Logging::CLogger::InitializeFromEnv(); }

    std::vector<std::string> Records() {
        // Flush has to come before the lock. The callback takes the same mutex, so flushing while
        // holding it could deadlock, and reading without a flush could miss pending records. The
        // result is a copy, usable after the lock is released.
        ZAZ::Logging::CLogger::GetInstance().Flush();
        std::lock_guard lock(m_mutex);
        return m_records;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_records;
};

TEST_F(PoolFixture, SecondDescriptionOfANamespaceIsRefused) {
    CObjectPtr<CSchemaDescriptionPool> pool = new CSchemaDescriptionPool(m_uris, true);
    CObjectPtr<CSchemaDescription> first = NewSchema("urn:s#", "s");
    AddProperty(*first, "a", "Text");
    CObjectPtr<CSchemaDescription> second = NewSchema("urn:s#", "s");
    EXPECT_TRUE(pool->AddDescription(Uri("urn:s#"), first));
    // The first description of a namespace wins within one pool. The refused call must leave both
    // the stored schema and its properties as they were.
    EXPECT_FALSE(pool->AddDescription(Uri("urn:s#"), second));
    EXPECT_EQ(pool->GetSchemaDescription(Uri("urn:s#")).Get(), static_cast<ISchemaDescription*>(first.Get()));
    EXPECT_EQ(PropertyNames(*first), (std::vector<std::string>{"a"}));
    // A pool does not seal what it holds itself; sealing comes from a parent, and this pool has
    // none.
    EXPECT_FALSE(pool->SchemaIsSealed(Uri("urn:s#")));
    EXPECT_FALSE(pool->GetSchemaDescription(Uri("urn:other#")));
}

TEST_F(PoolFixture, OverridingChildChainsOverItsParent) {
    CObjectPtr<CSchemaDescriptionPool> root = new CSchemaDescriptionPool(m_uris, false);
    CObjectPtr<CSchemaDescription> base =
        new CSchemaDescription(Wide("Base"), Uri("urn:s#"), Wide("b"), true);
    AddProperty(*base, "p", "Text", "from the parent", 1);
    AddProperty(*base, "q", "Text");
    root->AddDescription(Uri("urn:s#"), base);
    // The override flag lets this pool redefine properties its parent already has. "p" therefore
    // stays in the extension and nothing is logged, whereas a pool without the flag strips such a
    // property.
    CObjectPtr<CSchemaDescriptionPool> child = new CSchemaDescriptionPool(root, true);
    CObjectPtr<CSchemaDescription> extension = new CSchemaDescription(nullptr, Uri("urn:s#"), nullptr, false);
    AddProperty(*extension, "p", "Integer", "", 0);
    AddProperty(*extension, "r", "Text");
    EXPECT_TRUE(child->AddDescription(Uri("urn:s#"), extension));
    EXPECT_EQ(PropertyNames(*extension), (std::vector<std::string>{"p", "r"}));
    EXPECT_TRUE(Records().empty());

    // Both pools describe the namespace, so the result is a chain and not the extension itself.
    // The name and prefix were passed as null in the extension and come from the base.
    CObjectPtr<ISchemaDescription> chain = child->GetSchemaDescription(Uri("urn:s#"));
    ASSERT_TRUE(chain);
    EXPECT_EQ(Narrow(chain->GetName()), "Base");
    EXPECT_EQ(Narrow(chain->GetPreferredPrefix()), "b");
    EXPECT_TRUE(chain->GetPrefixIsRequired());
    CObjectPtr<IPropertyDescription> p = chain->GetProperty(Wide("p"));
    ASSERT_TRUE(p);
    // The chain merges "p" part by part: the type comes from the extension and the description
    // from the parent. The required value is not merged, so the extension's 0 stands against the
    // parent's 1.
    EXPECT_EQ(Name(*p->GetValueType()), "Integer");
    EXPECT_EQ(Narrow(p->GetDescription()), "from the parent");
    EXPECT_EQ(p->IsRequired(), 0);
    EXPECT_TRUE(chain->GetProperty(Wide("q")));
    EXPECT_TRUE(chain->GetProperty(Wide("r")));
    EXPECT_FALSE(chain->GetProperty(Wide("x")));
}

TEST_F(PoolFixture, SealedPropertiesAreStrippedAndLogged) {
    CObjectPtr<CSchemaDescriptionPool> root = new CSchemaDescriptionPool(m_uris, false);
    CObjectPtr<CSchemaDescription> predefined = NewSchema("urn:ua#", "pdfuaid");
    AddProperty(*predefined, "part", "Integer");
    root->AddDescription(Uri("urn:ua#"), predefined);
    // Without the override flag, namespaces known to the parent are sealed here.
    CObjectPtr<CSchemaDescriptionPool> document = new CSchemaDescriptionPool(root, false);
    EXPECT_TRUE(document->SchemaIsSealed(Uri("urn:ua#")));
    CObjectPtr<CSchemaDescription> declared = NewSchema("urn:ua#", "pdfuaid");
    AddProperty(*declared, "part", "Text");
    AddProperty(*declared, "amd", "Text");
    // Adding succeeds even though a property is dropped. The passed schema itself is changed:
    // "part" is deleted and logged, while "amd", unknown to the parent, stays.
    EXPECT_TRUE(document->AddDescription(Uri("urn:ua#"), declared));
    EXPECT_EQ(PropertyNames(*declared), (std::vector<std::string>{"amd"}));
    EXPECT_EQ(Records(),
              (std::vector<std::string>{"Property pdfuaid:part already defined and sealed, deleting."}));
    CObjectPtr<IPropertyDescription> part =
        document->GetSchemaDescription(Uri("urn:ua#"))->GetProperty(Wide("part"));
    ASSERT_TRUE(part);
    EXPECT_EQ(Name(*part->GetValueType()), "Integer");

    // An overriding pool stays sealed where its parent is.
    CObjectPtr<CSchemaDescriptionPool> grandchild = new CSchemaDescriptionPool(document, true);
    EXPECT_TRUE(grandchild->SchemaIsSealed(Uri("urn:ua#")));
    EXPECT_FALSE(grandchild->SchemaIsSealed(Uri("urn:other#")));
}

TEST_F(PoolFixture, NamedTypesResolveNearestFirstAndDuplicatesAreLogged) {
    CObjectPtr<CSchemaDescriptionPool> root = new CSchemaDescriptionPool(m_uris, false);
    CObjectPtr<CSchemaDescription> base = NewSchema("urn:a#", "a");
    CSimpleTypeDescription* inherited = base->CreateSimpleType(Wide("Flash"), nullptr);
    base->CreateBuiltinType(CBuiltinTypeDescription::eText);
    root->AddDescription(Uri("urn:a#"), base);
    CObjectPtr<CSchemaDescriptionPool> child = new CSchemaDescriptionPool(root, true);
    CObjectPtr<CSchemaDescription> b = NewSchema("urn:b#", "b");
    b->CreateSimpleType(Wide("Flash"), nullptr);
    CObjectPtr<CSchemaDescription> c = NewSchema("urn:c#", "c");
    CSimpleTypeDescription* last = c->CreateSimpleType(Wide("Flash"), nullptr);
    // "Flash" also exists in the root, but hiding a parent's type is no duplicate and logs
    // nothing. The second "Flash" inside the same pool is logged, and the later one wins.
    child->AddDescription(Uri("urn:b#"), b);
    EXPECT_TRUE(Records().empty());
    child->AddDescription(Uri("urn:c#"), c);
    EXPECT_EQ(Records(), (std::vector<std::string>{"Value Type already defined"}));
    EXPECT_EQ(child->GetValueType(Wide("Flash")), last);
    EXPECT_EQ(root->GetValueType(Wide("Flash")), inherited);
    EXPECT_NE(child->GetValueType(Wide("Text")), nullptr);
    EXPECT_EQ(child->GetValueType(Wide("Point")), nullptr);
}

TEST_F(PoolFixture, LookupsAcrossThreeLevels) {
    CObjectPtr<CSchemaDescriptionPool> root = new CSchemaDescriptionPool(m_uris, false);
    CObjectPtr<CSchemaDescription> onlyRoot = NewSchema("urn:r#", "r");
    root->AddDescription(Uri("urn:r#"), onlyRoot);
    CObjectPtr<CSchemaDescriptionPool> middle = new CSchemaDescriptionPool(root, true);
    CObjectPtr<CSchemaDescriptionPool> leaf = new CSchemaDescriptionPool(middle, true);
    // One description along the path needs no chain, so the root's own object comes back through
    // two pools.
    EXPECT_EQ(leaf->GetSchemaDescription(Uri("urn:r#")).Get(),
              static_cast<ISchemaDescription*>(onlyRoot.Get()));

    CObjectPtr<CSchemaDescription> top = NewSchema("urn:s#", "s");
    AddProperty(*top, "p", "Text", "root");
    root->AddDescription(Uri("urn:s#"), top);
    CObjectPtr<CSchemaDescription> mid = NewSchema("urn:s#", "");
    AddProperty(*mid, "p", "Text", "");
    middle->AddDescription(Uri("urn:s#"), mid);
    CObjectPtr<CSchemaDescription> low = NewSchema("urn:s#", "");
    AddProperty(*low, "p", "Text", "");
    leaf->AddDescription(Uri("urn:s#"), low);
    CObjectPtr<ISchemaDescription> chain = leaf->GetSchemaDescription(Uri("urn:s#"));
    // The expected prefix and description occur in the root's schema alone, so both lookups have
    // to pass through two chain levels.
    EXPECT_EQ(Narrow(chain->GetPreferredPrefix()), "s");
    EXPECT_EQ(Narrow(chain->GetProperty(Wide("p"))->GetDescription()), "root");
}

TEST_F(SchemaFixture, ChainsWithoutParentFallBackToTheirDefaults) {
    CObjectPtr<CSchemaDescription> schema = new CSchemaDescription(nullptr, Uri("urn:s#"), nullptr, true);
    CObjectPtr<CSchemaDescriptionChain> chain = new CSchemaDescriptionChain(*schema, nullptr);
    // The schema was built with true, yet the chain answers false: with a null prefix and no
    // parent, the flag falls to its default.
    EXPECT_FALSE(chain->GetPrefixIsRequired());
    EXPECT_EQ(chain->GetNamespaceUri(), Uri("urn:s#"));
    CPropertyDescription* property = schema->CreateProperty(
        Wide("p"), nullptr, IPropertyDescription::eInternal, nullptr, 2, nullptr, nullptr, false);
    CObjectPtr<CPropertyDescriptionChain> propertyChain = new CPropertyDescriptionChain(*property, nullptr);
    // The default here is the opposite one: no replacement is named, and the chain answers true
    // although false was passed. The required value 2 is the property's own and passes through
    // unchanged.
    EXPECT_TRUE(propertyChain->GetUseInsteadRequired());
    EXPECT_EQ(propertyChain->IsRequired(), 2);
    EXPECT_EQ(propertyChain->GetValueType(), nullptr);
}

TEST_F(PoolFixture, IterationShowsEachNamespaceOnceFromTheNearestPool) {
    CObjectPtr<CSchemaDescriptionPool> root = new CSchemaDescriptionPool(m_uris, false);
    for (const char* uri : {"urn:a#", "urn:b#", "urn:c#"})
        root->AddDescription(Uri(uri), NewSchema(uri, "x"));
    // An empty pool in the middle checks that iteration passes through a level without entries,
    // both from below and when it starts there.
    CObjectPtr<CSchemaDescriptionPool> empty = new CSchemaDescriptionPool(root, true);
    CObjectPtr<CSchemaDescriptionPool> child = new CSchemaDescriptionPool(empty, true);
    CObjectPtr<CSchemaDescription> redefined = NewSchema("urn:b#", "y");
    child->AddDescription(Uri("urn:b#"), redefined);
    std::vector<std::string> seen;
    // The nearest pool's entries come first, then those of its ancestors that are not hidden.
    // "urn:b#" thus leads with prefix y, and the root's entry with prefix x is skipped.
    for (int i = child->GetBegin(); i != child->GetEnd(); i = child->GetNext(i))
        seen.push_back(Narrow(child->GetKey(i)->GetString()) +
                       Narrow(child->GetValue(i)->GetPreferredPrefix()));
    EXPECT_EQ(seen, (std::vector<std::string>{"urn:b#y", "urn:a#x", "urn:c#x"}));
    std::vector<std::string> throughEmpty;
    for (int i = empty->GetBegin(); i != empty->GetEnd(); i = empty->GetNext(i))
        throughEmpty.push_back(Narrow(empty->GetKey(i)->GetString()));
    EXPECT_EQ(throughEmpty, (std::vector<std::string>{"urn:a#", "urn:b#", "urn:c#"}));
    EXPECT_EQ(child->GetKey(-1), nullptr);
    EXPECT_EQ(child->GetValue(child->GetEnd()), nullptr);
}

}  // namespace
}  // namespace XMP
