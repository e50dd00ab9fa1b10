// The typed entries of the helper layer: serializers of each kind and the
// kids and bounding-box properties, through references of a parsed file.
#include "zidive/cvrn/cvrnproperty.h"

#include <gtest/gtest.h>

#include "document_support.h"
#include "pdfbuilder.h"
#include "zidive/file/pdffile.h"

namespace cvrn {
namespace {

// A value of another kind must give an empty Option, not a converted value: the real 2.0 is not
// taken as the integer 2, and a name and a string are kept apart even when both spell "N".
TEST(CvrnProperty, SerializersTakeOnlyTheirKind) {
    EXPECT_FALSE(tyd::Serializer<int>::fromObject(RcRawReal(2.0)));
    EXPECT_EQ(tyd::Serializer<int>::fromObject(RcRawInt(-4)), -4);
    EXPECT_FALSE(tyd::Serializer<std::string>::fromObject(RcRawName("N")));
    EXPECT_EQ(tyd::Serializer<std::string>::fromObject(RcRawString("Grüße")), "Grüße");
    EXPECT_FALSE(tyd::Serializer<tyd::Name>::fromObject(RcRawString("N")));
    EXPECT_EQ(tyd::Serializer<tyd::Name>::fromObject(RcRawName("N")), "N");

    using Number = OneOf<int, double>;
    // The integer object 3 must land in the int alternative, index 0, although a double could hold
    // it too. The index is checked so that a switch of alternative shows up even where the values
    // would compare equal.
    const Option<Number> three = tyd::Serializer<Number>::fromObject(RcRawInt(3));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->index(), 0u);
    EXPECT_EQ(std::get<0>(*three), 3);
    const Option<Number> half = tyd::Serializer<Number>::fromObject(RcRawReal(2.5));
    ASSERT_TRUE(half);
    EXPECT_EQ(std::get<1>(*half), 2.5);
    EXPECT_FALSE(tyd::Serializer<Number>::fromObject(RcRawName("N")));
    // Writing follows the alternative held, not the value: 3.0 in the double alternative is
    // written as a real though it is whole. std::in_place_index names the alternative outright, so
    // no conversion can choose it.
    EXPECT_TRUE(tyd::Serializer<Number>::toObject(Number(std::in_place_index<0>, 3)).isInt());
    EXPECT_TRUE(tyd::Serializer<Number>::toObject(Number(std::in_place_index<1>, 3.0)).isReal());

    using IntOrArray = OneOf<int, RcRawArray>;
    const RcRawArray array;
    const Option<IntOrArray> same = tyd::Serializer<IntOrArray>::fromObject(array);
    ASSERT_TRUE(same);
    // Equal pointers show that the array read is the same underlying object, so a change through
    // one handle reaches the other.
    EXPECT_EQ(std::get<1>(*same).ptr(), array.ptr());
    // The real 1 fits neither alternative: it is no array, and its whole value does not make it an
    // integer.
    EXPECT_FALSE(tyd::Serializer<IntOrArray>::fromObject(RcRawReal(1)));
}

// Entries given through references of a parsed file: object 10 is the
// number 7, 11 a four-number box, 12 a dictionary.
class CvrnPropertyFile : public ::testing::Test {
protected:
    // Objects 10 to 12 hang on no other object and are reached by number alone. /Size is one more
    // than the highest number, 12, and has to grow with any object added after it.
    void SetUp() override {
        PDF::Testing::CPdfBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Probe 3 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        pdf.Object(3, "<< >>");
        pdf.Object(10, "7");
        pdf.Object(11, "[0 0 612 792]");
        pdf.Object(12, "<< /S /P >>");
        pdf.XRefTable("/Size 13 /Root 1 0 R");
        document.emplace(pdf.Text());
        ASSERT_TRUE(document->opened);
    }
    // Gives the object as the file hands it out, so a test can place a reference in an array or
    // dictionary where it would otherwise place a direct value.
    RcRawObject Numbered(int number) {
        return RcRawObject(document->document.GetFile()->GetObject(number, 0));
    }

    // Optional because the fixture is constructed before SetUp has built the text that the
    // document is opened from.
    std::optional<PDF::Testing::CUpdatedDocument> document;
};

TEST_F(CvrnPropertyFile, BoundingBoxesReadOnlyFromFourNumbers) {
    using Box = Rectangle<double>;
    // Stores the value under BBox in a fresh dictionary, so no case sees the entry of the case
    // before it.
    const auto read = [](const RcRawObject& value) {
        RcRawDictionary dictionary;
        dictionary.insert(StdKey::BBox, value);
        return BoundingBoxProperty::read(dictionary);
    };
    const auto numbers = [](std::initializer_list<RcRawObject> items) {
        RcRawArray array;
        for (const RcRawObject& item : items) array.push(item);
        return array;
    };
    EXPECT_EQ(read(numbers({RcRawInt(0), RcRawInt(0), RcRawInt(612), RcRawInt(792)})), (Box{0, 0, 612, 792}));
    // Corners stay as given, numbers through references.
    EXPECT_EQ(read(numbers({RcRawReal(5.5), Numbered(10), RcRawInt(1), RcRawInt(0)})), (Box{5.5, 7, 1, 0}));
    EXPECT_EQ(read(Numbered(11)), (Box{0, 0, 612, 792}));
    // Three numbers are not padded and five are not cut: a count other than four gives no box. One
    // name among four items also spoils the whole array.
    EXPECT_FALSE(read(numbers({RcRawInt(0), RcRawInt(0), RcRawInt(612)})));
    EXPECT_FALSE(read(numbers({RcRawInt(0), RcRawInt(0), RcRawInt(612), RcRawInt(792), RcRawInt(1)})));
    EXPECT_FALSE(read(numbers({RcRawInt(0), RcRawInt(0), RcRawInt(612), RcRawName("Foo")})));
    EXPECT_FALSE(read(RcRawName("BBox")));

    RcRawDictionary dictionary;
    using Number = OneOf<int, double>;
    // The numbers are whole, but they are held as doubles and must be stored as reals, which the
    // loop below checks item by item. Reading then has to give the same box back.
    BoundingBoxProperty::write(
        dictionary, {Number(std::in_place_index<1>, 10.0), Number(std::in_place_index<1>, 20.0),
                     Number(std::in_place_index<1>, 110.0), Number(std::in_place_index<1>, 220.0)});
    const RcRawArray written = *dictionary.find(StdKey::BBox)->asArray();
    ASSERT_EQ(written.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(written.at(i)->isReal()) << i;
    EXPECT_EQ(BoundingBoxProperty::read(dictionary), (Box{10, 20, 110, 220}));
}

TEST_F(CvrnPropertyFile, KidsReadAsOneDictionaryOrOnlyDictionaries) {
    // The result has two shapes: index 0 holds a single dictionary, index 1 a vector of them.
    const auto read = [](const RcRawObject& value) {
        RcRawDictionary dictionary;
        dictionary.insert(StdKey::K, value);
        return KidsProperty::read(dictionary);
    };
    const RcRawDictionary first;
    ASSERT_TRUE(read(first));
    EXPECT_EQ(read(first)->index(), 0u);
    // An empty array reads as an empty vector, not as none, so "no kids" stays distinct from kids
    // that cannot be read.
    const auto empty = read(RcRawArray());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(std::get<1>(*empty).empty());

    RcRawArray two;
    two.push(first);
    two.push(Numbered(12));
    const auto both = read(two);
    ASSERT_TRUE(both);
    const std::vector<RcRawDictionary>& kids = std::get<1>(*both);
    ASSERT_EQ(kids.size(), 2u);
    // The direct dictionary comes back as the same object, in the place it was pushed to.
    EXPECT_EQ(kids[0].ptr(), first.ptr());
    // The kid reached through a reference keeps it.
    EXPECT_EQ(kids[1].ptr()->GetObjNumber(), 12);
    EXPECT_TRUE(kids[1].find(StdKey::S)->asName()->is("P"));

    // One item that is no dictionary makes the whole entry unreadable: [dictionary, 4] gives none,
    // not a vector of one.
    RcRawArray mixed;
    mixed.push(first);
    mixed.push(RcRawInt(4));
    EXPECT_FALSE(read(mixed));
    EXPECT_FALSE(read(RcRawInt(4)));

    RcRawDictionary attributes;
    // The array of two dictionaries that is accepted as kids above is refused as attributes, which
    // take a single dictionary. The second insert under the same key replaces the array, so the
    // next read sees only object 12.
    attributes.insert(StdKey::A, two);
    EXPECT_FALSE(AttributesProperty::read(attributes));
    attributes.insert(StdKey::A, Numbered(12));
    EXPECT_TRUE(AttributesProperty::read(attributes));
}

}  // namespace
}  // namespace cvrn
