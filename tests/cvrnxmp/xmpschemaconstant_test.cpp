/*
 * Checks the predefined schema sets against expected counts, selected types and texts, and an
 * external table of value forms. The fixture builds a set on first use and keeps it, creating the
 * parent set first where one is needed. Lookups through a set also reach its parent, while the
 * counts and the table comparison read a set's own schema map. A set is chosen by its index, which
 * links the builder table, the parent rule and the expected sizes.
 */
#include "cvrnxmp/xmpschemaconstant.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../cvrnxml/xmltest_support.h"

namespace XMP {
namespace {

using XML::Testing::Narrow;
using XML::Testing::Wide;
using ZAZ::CObjectPtr;

using TBuilder = CSchemaDescriptionPool* (*)(XML::CUriPool*, CSchemaDescriptionPool*, bool);

// The position is the selector used throughout the tests. Reordering entries means changing the
// parent rule in Set, the size of m_sets, the expected sizes and the selector numbers in the
// tests.
constexpr TBuilder kBuilders[] = {
    CreateSchemas_XMP_2004_01, CreateSchemas_XMP_2005_06, CreateSchemas_PDFA_1,
    CreateSchemas_PDFA_2,      CreateSchemas_PDFA_3,      CreateSchemas_ZUGFeRD_RC,
    CreateSchemas_ZUGFeRD_1p0, CreateSchemas_ZUGFeRD_2p0, CreateSchemas_FacturX_1p0,
    CreateSchemas_OCR_1,       CreateSchemas_PDFUA_1,     CreateSchemas_PRN_1,
};

// Every set built as a document's environment builds it: the PDF/A sets over
// their XMP set with the override flag.
class PredefinedSets : public ::testing::Test {
protected:
    // Builds on demand and returns a pointer that m_sets keeps alive for the rest of the test.
    // Repeated calls give the same pool, which the pointer comparisons between sets depend on.
    CSchemaDescriptionPool* Set(int selector) {
        if (!m_sets[selector]) {
            // Selector 2 sits on set 0, selectors 3 and 4 on set 1, and the others have no parent.
            // Set(3) therefore first builds set 1 through the recursive call, then passes it on
            // with the override flag set.
            const int parent = selector == 2 ? 0 : (selector == 3 || selector == 4) ? 1 : -1;
            m_sets[selector] = kBuilders[selector](m_uris, parent >= 0 ? Set(parent) : nullptr, parent >= 0);
        }
        return m_sets[selector];
    }
    XML::CUri* Uri(const char* text) { return m_uris->UriFromString(Wide(text)); }
    CObjectPtr<IPropertyDescription> Property(int selector, const char* uri, const char* name) {
        CObjectPtr<ISchemaDescription> schema = Set(selector)->GetSchemaDescription(Uri(uri));
        // A namespace or property that is not found gives a null pointer, so callers can test one
        // result for both cases.
        return schema ? schema->GetProperty(Wide(name)) : nullptr;
    }
    std::string PropertyType(int selector, const char* uri, const char* name) {
        CObjectPtr<IPropertyDescription> property = Property(selector, uri, name);
        // "(none)" covers a missing schema as well as a missing property, which lets tests compare
        // absence as plain text.
        if (!property) return "(none)";
        TString text;
        property->GetValueType()->GetFullName(text);
        return Narrow(text);
    }

    CObjectPtr<XML::CUriPool> m_uris = new XML::CUriPool;
    CObjectPtr<CSchemaDescriptionPool> m_sets[12];
};

constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kXmpMM = "http://ns.adobe.com/xap/1.0/mm/";

struct SSizes {
    int schemas, properties, structures, fields, builtins, simples;
    bool operator==(const SSizes&) const = default;
};

// gtest finds this operator when it prints a failed comparison, so a mismatch shows readable
// counts in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const SSizes& s) {
    return out << s.schemas << " schemas, " << s.properties << " properties, " << s.structures
               << " structures (" << s.fields << " fields), " << s.builtins << " builtins, " << s.simples
               << " simple types";
}

SSizes SizesOf(const CSchemaDescriptionPool& pool) {
    SSizes sizes{};
    // Reads the pool's own map, without its parent. That is why selector 2 counts 3 schemas
    // although it is chained over a set of 10.
    const CSchemaMap& map = pool.GetCurrentSchemaMap();
    for (int i = map.GetBegin(); i != map.GetEnd(); i = map.GetNext(i)) {
        const CSchemaDescription* schema = map.GetValue(i);
        ++sizes.schemas;
        for (int p = schema->GetPropertyBegin(); p != schema->GetPropertyEnd();
             p = schema->GetPropertyNext(p))
            ++sizes.properties;
        for (int t = schema->GetValueTypeBegin(); t != schema->GetValueTypeEnd();
             t = schema->GetValueTypeNext(t)) {
            const CTypeDescription* type = schema->GetValueTypeValue(t);
            if (auto* structure = dynamic_cast<const CStructTypeDescription*>(type)) {
                ++sizes.structures;
                for (int f = structure->GetFieldBegin(); f != structure->GetFieldEnd();
                     f = structure->GetFieldNext(f))
                    ++sizes.fields;
            } else if (dynamic_cast<const CBuiltinTypeDescription*>(type)) {
                ++sizes.builtins;
            } else {
                // Whatever is neither a structure nor a built-in counts as simple, so a new kind
                // of type would end up in this number.
                ++sizes.simples;
            }
        }
    }
    return sizes;
}

TEST_F(PredefinedSets, SizesOfEverySet) {
    // Rows follow the selector order. The fields are schemas, properties, structures, fields,
    // built-ins and simple types: the first row means 10 schemas with 182 properties and 10
    // structures with 44 fields among them.
    const SSizes expected[] = {
        {10, 182, 10, 44, 12, 3}, {13, 287, 20, 91, 13, 3}, {3, 5, 4, 17, 0, 0}, {2, 5, 4, 17, 0, 0},
        {2, 5, 4, 17, 0, 0},      {1, 4, 0, 0, 0, 0},       {1, 4, 0, 0, 0, 0},  {1, 4, 0, 0, 0, 0},
        {1, 4, 0, 0, 0, 0},       {1, 1, 2, 8, 0, 0},       {1, 3, 0, 0, 0, 0},  {1, 1, 1, 2, 0, 0},
    };
    for (int selector = 0; selector < 12; ++selector)
        EXPECT_EQ(SizesOf(*Set(selector)), expected[selector]) << "selector " << selector;
}

TEST_F(PredefinedSets, PdfA1ChainsOverThe2004Set) {
    CSchemaDescriptionPool* pdfa1 = Set(2);
    // Comparing pointers shows that the type is the parent's object and not a second definition
    // made for this set.
    EXPECT_EQ(pdfa1->GetValueType(Wide("Text")), Set(0)->GetValueType(Wide("Text")));
    EXPECT_NE(pdfa1->GetValueType(Wide("Text")), nullptr);
    EXPECT_EQ(pdfa1->GetValueType(Wide("Point")), nullptr);
    // The same namespace is asked through both sets: the parent lacks InstanceID, and the set
    // above it adds the property.
    EXPECT_EQ(PropertyType(0, kXmpMM, "InstanceID"), "(none)");
    EXPECT_EQ(PropertyType(2, kXmpMM, "InstanceID"), "Text");
    EXPECT_EQ(PropertyType(2, kXmpMM, "History"), "seq ResourceEvent");
    CObjectPtr<ISchemaDescription> mediaManagement = pdfa1->GetSchemaDescription(Uri(kXmpMM));
    EXPECT_EQ(Narrow(mediaManagement->GetName()), "XMP Media Management Schema");
    EXPECT_NE(mediaManagement->GetValueType(Wide("ResourceRef")), nullptr);
    EXPECT_EQ(PropertyType(2, "http://www.aiim.org/pdfa/ns/id/", "corr"), "(none)");
    EXPECT_EQ(PropertyType(3, "http://www.aiim.org/pdfa/ns/id/", "corr"), "open choice of Text");
    // The sets of their own resolve no XMP types.
    for (int selector = 5; selector < 12; ++selector)
        EXPECT_EQ(Set(selector)->GetValueType(Wide("Text")), nullptr);
}

TEST_F(PredefinedSets, RequiredFieldsOfTheExtensionSchemaTypes) {
    struct Case {
        const char *type, *field;
        // These hold more than yes and no: the expected values include 0, 1 and 2, so they are
        // compared as numbers.
        TBool pdfa1, pdfa2;
    };
    const Case cases[] = {{"Schema", "schema", 0, 1},
                          {"Schema", "property", 2, 1},
                          {"Schema", "valueType", 2, 2},
                          {"ValueType", "field", 0, 2},
                          {"Field", "valueType", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.field);
        auto* pdfa1 = dynamic_cast<CStructTypeDescription*>(Set(2)->GetValueType(Wide(c.type)));
        // The pdfa2 column is compared with selector 4, the set built by CreateSchemas_PDFA_3.
        auto* pdfa3 = dynamic_cast<CStructTypeDescription*>(Set(4)->GetValueType(Wide(c.type)));
        ASSERT_TRUE(pdfa1 && pdfa3);
        EXPECT_EQ(pdfa1->GetField(Wide(c.field))->IsRequired(), c.pdfa1);
        EXPECT_EQ(pdfa3->GetField(Wide(c.field))->IsRequired(), c.pdfa2);
        EXPECT_TRUE(pdfa1->GetPrefixIsRequired());
    }
}

TEST_F(PredefinedSets, EditionDifferencesAndReplacements) {
    EXPECT_EQ(PropertyType(1, kXmp, "Description"), "alt Text");
    EXPECT_EQ(PropertyType(1, kDc, "description"), "lang alt");
    EXPECT_EQ(PropertyType(0, "http://ns.adobe.com/photoshop/1.0/", "SupplementalCategories"), "Text");
    EXPECT_EQ(PropertyType(1, "http://ns.adobe.com/photoshop/1.0/", "SupplementalCategories"), "bag Text");
    EXPECT_EQ(PropertyType(0, "http://ns.adobe.com/exif/1.0/", "MakerNote"), "Text");
    EXPECT_EQ(PropertyType(1, "http://ns.adobe.com/exif/1.0/", "MakerNote"), "(none)");
    EXPECT_EQ(PropertyType(1, "http://ns.adobe.com/tiff/1.0/", "YCbCrSubSampling"),
              "closed choice of seq Integer");
    // The slash belongs to the type's name. The text must stay one reference, and a value type
    // with exactly that name must exist for it to resolve.
    EXPECT_EQ(PropertyType(1, "http://ns.adobe.com/exif/1.0/", "OECF"), "OECF/SFR");
    EXPECT_NE(Set(1)->GetValueType(Wide("OECF/SFR")), nullptr);
    EXPECT_NE(Set(1)->GetValueType(Wide("Point")), nullptr);
    EXPECT_EQ(Set(0)->GetValueType(Wide("Point")), nullptr);

    struct Case {
        const char *uri, *name, *replacementUri, *replacement;
        bool required;
    };
    const Case cases[] = {
        {"http://ns.adobe.com/tiff/1.0/", "Artist", kDc, "creator", false},
        {"http://ns.adobe.com/tiff/1.0/", "Software", kXmp, "CreatorTool", false},
        {"http://ns.adobe.com/pdf/1.3/", "ModDate", kXmp, "ModifyDate", true},
        {"http://ns.adobe.com/xap/1.0/rights/", "Copyright", kDc, "rights", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjectPtr<IPropertyDescription> property = Property(1, c.uri, c.name);
        ASSERT_TRUE(property);
        // Works as a pointer comparison because the sets and the test take their URIs from the
        // same pool.
        EXPECT_EQ(property->GetUseInsteadSchema(), Uri(c.replacementUri));
        EXPECT_EQ(Narrow(property->GetUseInsteadName()), c.replacement);
        EXPECT_EQ(property->GetUseInsteadRequired(), c.required);
    }
    // A property without a replacement reports an empty name, which tells it apart from the cases
    // above.
    EXPECT_TRUE(Property(1, kDc, "creator")->GetUseInsteadName().empty());
}

TEST_F(PredefinedSets, OwnAndInvoiceSchemasKeepTheirTexts) {
    CObjectPtr<ISchemaDescription> zugferd =
        Set(7)->GetSchemaDescription(Uri("urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#"));
    ASSERT_TRUE(zugferd);
    // The two escapes are the UTF-8 bytes of the letter ä. The second one ends at the "l", which
    // is no hex digit, so the literal needs no split there. The line break in the next text is
    // part of the expected value.
    EXPECT_EQ(Narrow(zugferd->GetProperty(Wide("DocumentType"))->GetDescription()),
              "Der Dokumententyp, enth\xC3\xA4lt bei ZUGFeRD-Rechnungen immer INVOICE");
    EXPECT_EQ(Narrow(zugferd->GetProperty(Wide("ConformanceLevel"))->GetDescription()),
              "Das Profil der XML-Rechnungsdaten entsprechend den Vorgaben von ZUGFeRD\n"
              "(erlaubte Werte: MINIMUM, BASIC WL, BASIC, EN 16931, EXTENDED)");
    const CSchemaMap& ocr = Set(9)->GetCurrentSchemaMap();
    // The first entry is enough because this set holds a single schema, as its row in the size
    // table states.
    const CSchemaDescription* schema = ocr.GetValue(ocr.GetBegin());
    EXPECT_EQ(schema->GetNamespaceUri(), m_uris->UriFromString(sz_OcrNamespace));
    auto* barcode = dynamic_cast<const CStructTypeDescription*>(schema->GetValueType(Wide("Barcode")));
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(Narrow(barcode->GetPreferredPrefix()), "bc");
    EXPECT_EQ(Narrow(barcode->GetField(Wide("size"))->GetValueType()->GetName()), "Dimensions");
}

TEST_F(PredefinedSets, EachCallBuildsNewDescriptionsOverTheSameUris) {
    CObjectPtr<CSchemaDescriptionPool> first = CreateSchemas_XMP_2005_06(m_uris, nullptr, false);
    CObjectPtr<CSchemaDescriptionPool> second = CreateSchemas_XMP_2005_06(m_uris, nullptr, false);
    // The builder hands over an object without keeping a reference, so the pointer here is the
    // sole owner. A higher count would mean a pool that is not freed when the test ends.
    EXPECT_EQ(first->OnGetRefCount(), 1);
    for (int i = first->GetBegin(); i != first->GetEnd(); i = first->GetNext(i)) {
        // One index serves both pools because both calls insert their schemas in the same order.
        // Keys are equal as shared URI objects, while the descriptions differ, so changing one set
        // leaves the other alone.
        EXPECT_EQ(first->GetKey(i), second->GetKey(i));
        EXPECT_NE(first->GetValue(i), second->GetValue(i));
    }
}

// The value form of a type as a packet spells it: an array kind, the
// language alternative, or a simple value; a choice takes its element's.
std::string FormOf(const CAdHocType* type) {
    while (auto* choice = dynamic_cast<const CChoiceType*>(type)) type = choice->GetElementType();
    auto* array = dynamic_cast<const CArrayType*>(type);
    return array != nullptr ? Narrow(array->GetName()) : "simple";
}

// "prefix name" to the value form in exiftool's tag tables.
std::map<std::string, std::string> ExiftoolForms() {
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cvrnxmp/exiftool_xmp_forms.txt");
    std::map<std::string, std::string> forms;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string prefix, name, form;
        fields >> prefix >> name;
        // Takes the rest of the line after skipping blanks, because a form such as "lang alt"
        // contains a space that reading with >> would cut at.
        std::getline(fields >> std::ws, form);
        forms[prefix + " " + name] = form;
    }
    return forms;
}

TEST_F(PredefinedSets, Xmp2005AgreesWithExiftoolTagTables) {
    // Where the two differ, and why.
    const std::string alt = "deprecated; the 2005-06 schema spells it alt Text, exiftool writes a lang alt";
    const std::string dropped = "deprecated in favour of its replacement, which exiftool alone knows";
    const std::map<std::string, std::string> differences = {
        {"xmp Description", alt},         {"xmp Title", alt},
        {"xmpRights Copyright", dropped}, {"pdf BaseURL", dropped},
        {"photoshop Author", dropped},    {"photoshop Copyright", dropped},
        {"photoshop Title", dropped},
    };
    const std::map<std::string, std::string> forms = ExiftoolForms();
    // A data file that cannot be opened gives an empty map, and stopping here avoids reporting
    // each property as missing.
    ASSERT_FALSE(forms.empty());
    std::set<std::string> found;
    const CSchemaMap& map = Set(1)->GetCurrentSchemaMap();
    for (int i = map.GetBegin(); i != map.GetEnd(); i = map.GetNext(i)) {
        const CSchemaDescription* schema = map.GetValue(i);
        for (int p = schema->GetPropertyBegin(); p != schema->GetPropertyEnd();
             p = schema->GetPropertyNext(p)) {
            // The table is looked up by preferred prefix and not by URI, so its lines must use the
            // prefixes of this set.
            const std::string key =
                Narrow(schema->GetPreferredPrefix()) + " " + Narrow(schema->GetPropertyKey(p));
            const auto known = forms.find(key);
            const std::string ours = FormOf(schema->GetPropertyValue(p)->GetValueType());
            // The loop runs over this set's properties, so a tag that appears in the table alone
            // is not reported.
            const std::string theirs = known != forms.end() ? known->second : "(missing)";
            if (ours == theirs) continue;
            found.insert(key);
            // A difference that is not listed fails here with both forms in the message.
            EXPECT_TRUE(differences.contains(key)) << key << ": ours " << ours << ", exiftool " << theirs;
        }
    }
    // The check in the other direction: a listed difference that has gone away fails too, which
    // keeps the list from going stale.
    for (const auto& [key, reason] : differences) EXPECT_TRUE(found.contains(key)) << key << " agrees now";
}

}  // namespace
}  // namespace XMP
