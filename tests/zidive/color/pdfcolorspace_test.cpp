// The colour-space factory: families, sharing within a document, resource
// keys, reports, and definitions that reach themselves.
#include "zidive/color/pdfcolorspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cvrndoc/doccms.h"
#include "document/pdfbtree.h"
#include "hang_bound.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfdevicecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CCollectingContext;
using Testing::Dict;

// The code under which the factory reports a malformed but still usable definition. The tests
// compare exact counts of it, so an extra or a lost report fails them even when the returned space
// is right.
constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

CObjectPtr Int(int value) {
    return new CIntegerObject(value);
}

CObjectPtr Real(double value) {
    return new CRealObject(value);
}

CObjectPtr Bytes(const std::string& bytes) {
    return new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
}

// The numbered objects of the fixture file.
enum : int {
    // The definitions in FixtureFile spell these numbers out inside their text, as in "5 0 R" for
    // kProfile, so renumbering an entry here means changing the strings there too.
    kPages = 2,
    kPage = 3,
    kRGBName = 4,
    kProfile = 5,
    kICC1 = 6,
    kICC2 = 7,
    kSelfIndexed = 8,
    kICCCycleA = 9,
    kICCCycleProfileA = 10,
    kICCCycleB = 11,
    kICCCycleProfileB = 12,
    kSeparationA = 13,
    kSeparationB = 14,
    kTint = 15,
    kSelfPattern = 16,
    kAlternateToItself = 17,
    kNChannel = 18,
    // First number of the ring of Separation spaces. With kChainLength links it takes 100 to 1099,
    // clear of the single objects above.
    kChain = 100,
};
// Must stay well above kMaxColorSpaceNesting, or the ring would close before the nesting bound is
// reached and the depth check would test something else.
constexpr int kChainLength = 1000;

// Builds the text of a one-page PDF whose numbered objects are the definitions under test. The
// page uses none of them; tests fetch them by number. Several refer back to themselves on purpose,
// each by a different route, since a guard that catches one kind of cycle may miss another.
std::string FixtureFile() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(kPages, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(kPage, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
    builder.Object(kRGBName, "/DeviceRGB");
    // The bytes are no ICC profile, so what the tests learn about this space, such as its three
    // components, has to come from N.
    builder.Stream(kProfile, "/N 3", "not a profile");
    builder.Object(kICC1, "[/ICCBased 5 0 R]");
    builder.Object(kICC2, "[/ICCBased 5 0 R]");
    builder.Object(kSelfIndexed, "[/Indexed 8 0 R 0 <00>]");
    // The cycle runs through four objects: array 9, stream 10, array 11, stream 12, and back to
    // array 9 by way of the Alternate entries.
    builder.Object(kICCCycleA, "[/ICCBased 10 0 R]");
    builder.Stream(kICCCycleProfileA, "/N 3 /Alternate 11 0 R", "x");
    builder.Object(kICCCycleB, "[/ICCBased 12 0 R]");
    builder.Stream(kICCCycleProfileB, "/N 3 /Alternate 9 0 R", "x");
    builder.Object(kSeparationA, "[/Separation /A 14 0 R 15 0 R]");
    builder.Object(kSeparationB, "[/Separation /B 13 0 R 15 0 R]");
    // C0 and C1 hold one number each, so the function has one output. That is what lets a
    // Separation space with an unusable alternate fall back to DeviceGray.
    builder.Object(kTint, "<</FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1>>");
    // Here the cycle passes through two families: the pattern's base is a direct Indexed array
    // whose own base is the pattern again.
    builder.Object(kSelfPattern, "[/Pattern [/Indexed 16 0 R 0 <00>]]");
    // The array inside the stream has no object number, so this cycle can be noticed only by the
    // array itself or by the stream it names.
    builder.Stream(kAlternateToItself, "/N 1 /Alternate [/ICCBased 17 0 R]", "x");
    builder.Object(
        kNChannel,
        "[/DeviceN [/Cyan /Spot] /DeviceCMYK 15 0 R <</Subtype /NChannel /Colorants <</Spot 13 0 R>>>>]");
    // Each link names the next as its alternate and the last names the first: object 1099 points
    // back to 100. Every link is a different object, so a guard that looks only for repeats would
    // go a thousand levels deep.
    for (int i = 0; i < kChainLength; ++i) {
        const int next = i + 1 < kChainLength ? kChain + i + 1 : kChain;
        builder.Object(kChain + i,
                       "[/Separation /S" + std::to_string(i) + " " + std::to_string(next) + " 0 R 15 0 R]");
    }
    // Size is one more than the highest object number, here 1100 for object 1099.
    builder.XRefTable("/Size " + std::to_string(kChain + kChainLength) + " /Root 1 0 R");
    return builder.Text();
}

// Opens the fixture file afresh for each test, so spaces kept by one test's document cannot be
// found by another. Members are destroyed in reverse order: the document goes first, while the
// stream it was opened on and the context it was given still exist.
class ColorSpaceTest : public ::testing::Test {
protected:
    ColorSpaceTest() {
        const std::string text = FixtureFile();
        m_memory->Write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        m_memory->Reset();
        // The ASSERT macros return from the function they stand in, which a constructor does not
        // allow. A failed open is therefore recorded here and the test body runs all the same.
        EXPECT_TRUE(m_document.Open(m_memory.Get(), CTextString(), false));
    }

    CObjectPtr Object(int number) { return m_document.GetFile()->GetObject(number, 0); }
    // The result is a plain pointer that the document keeps alive, so tests neither release it nor
    // use it after Close unless they hold a reference of their own. Comparing two results tells
    // whether a space was shared or built again.
    CColorSpace* Create(const CObjectPtr& definition) { return CColorSpace::Create(&m_document, definition); }

    CCollectingContext m_context;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_memory{new ZAZ::CMemoryStream};
    CDocument m_document{&m_context};
};

TEST_F(ColorSpaceTest, DeviceNamesYieldTheDocumentsOneSpace) {
    CColorSpace* rgb = Create(Name("DeviceRGB"));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(Create(Array({Name("DeviceRGB")})), rgb);
    EXPECT_EQ(Create(Name("RGB")), rgb);
    EXPECT_EQ(Create(Object(kRGBName)), rgb);
    EXPECT_EQ(m_document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB), rgb);
    EXPECT_TRUE((*rgb)->NameIs("DeviceRGB"));
    EXPECT_TRUE(m_context.m_codes.empty());
    // CalCMYK is DeviceCMYK; the abbreviations of inline images are known.
    EXPECT_EQ(Create(Array({Name("CalCMYK"), Dict({})})),
              m_document.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK));
    EXPECT_EQ(Create(Name("G")), m_document.CreateColorSpace(DOC::IColorSpace::eDeviceGray));
    // The default gray of content parsing is a space of its own.
    CDeviceGrayColorSpace* gray = m_document.GetDefaultDevGrayColorSpace();
    ASSERT_NE(gray, nullptr);
    EXPECT_NE(static_cast<CColorSpace*>(gray), Create(Name("DeviceGray")));
    EXPECT_EQ(m_document.GetDefaultDevGrayColorSpace(), gray);
    // Device spaces are the ends of the chains that other families build, so walking alternates or
    // bases stops at them with null.
    for (CColorSpace* device : {Create(Name("G")), rgb, Create(Name("CMYK"))}) {
        EXPECT_EQ(device->GetAlternate(), nullptr);
        EXPECT_EQ(device->GetBase(), nullptr);
    }
    // These kinds cannot be had by kind alone; the call returns null and does not fall back to a
    // device space.
    EXPECT_EQ(m_document.CreateColorSpace(DOC::IColorSpace::eCalGray), nullptr);
    EXPECT_EQ(m_document.CreateColorSpace(DOC::IColorSpace::eYCbCr), nullptr);
}

TEST_F(ColorSpaceTest, InvalidDefinitionsAreReportedOrRefused) {
    // The surplus element is tolerated: the document's own RGB space comes back, with one report.
    EXPECT_EQ(Create(Array({Name("DeviceRGB"), Name("X")})), Create(Name("DeviceRGB")));
    EXPECT_EQ(m_context.Count(kInvalidColorSpace), 1);
    // These are refused without a word. The count checked after the loop is still 1, so callers
    // have to test for null and cannot rely on a report.
    for (const CObjectPtr& refused : {Array({Name("Foo")}), Array({}), Array({Int(1)}), CObjectPtr(Int(3)),
                                      Dict({{"N", Int(3)}}), CObjectPtr(), Name("DeviceRGBA")})
        EXPECT_EQ(Create(refused), nullptr);
    EXPECT_EQ(m_context.Count(kInvalidColorSpace), 1);
    // A bare profile stream is taken for [/ICCBased stream], and reported.
    CColorSpace* bare = Create(Object(kProfile));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetType(), DOC::IColorSpace::eICCBased);
    // The bare stream and the proper array end at one space, and asking through the array adds no
    // report, which leaves the total at 2.
    EXPECT_EQ(bare, Create(Object(kICC1)));
    EXPECT_EQ(m_context.Count(kInvalidColorSpace), 2);
}

TEST_F(ColorSpaceTest, EqualDefinitionsShareOneSpace) {
    // A new array on every call, so sharing cannot come from meeting the same object twice. It has
    // to come from the key, here built from the profile's object number.
    const auto icc = [&] { return Array({Name("ICCBased"), Object(kProfile)}); };
    CColorSpace* direct = Create(icc());
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Create(icc()), direct);
    EXPECT_EQ(Create(Object(kICC1)), direct);
    EXPECT_EQ(Create(Object(kICC2)), direct);
    EXPECT_EQ(direct->GetComponentsPerPixel(), 3);

    const auto calRGB = [] {
        return Array({Name("CalRGB"), Dict({{"WhitePoint", Array({Real(0.9505), Int(1), Real(1.089)})}})});
    };
    CColorSpace* calibrated = Create(calRGB());
    EXPECT_EQ(Create(calRGB()), calibrated);
    const auto lab = [] { return Array({Name("Lab"), Dict({})}); };
    // Lab definitions have no key, so two separate arrays give two spaces even though their
    // contents are equal.
    EXPECT_NE(Create(lab()), Create(lab()));

    // [/Pattern] is a space of the array, the name the document's own.
    CColorSpace* pattern = Create(Array({Name("Pattern")}));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetType(), DOC::IColorSpace::ePattern);
    EXPECT_NE(pattern, Create(Name("Pattern")));
    EXPECT_TRUE((*Create(Name("Pattern")))->NameIs("Pattern"));
    EXPECT_EQ(Create(Array({Name("Pattern")})), pattern);

    // Closing lets go of every space, the document's own device spaces too:
    // an equal definition or kind then builds anew, once.
    const ZAZ::CObjectPtr<CColorSpace> kept(calibrated);
    const ZAZ::CObjectPtr<CColorSpace> keptRGB(m_document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    m_document.Close();
    EXPECT_NE(Create(calRGB()), calibrated);
    CColorSpace* rgb = m_document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    ASSERT_NE(rgb, nullptr);
    EXPECT_NE(rgb, keptRGB.Get());
    EXPECT_EQ(m_document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB), rgb);
    EXPECT_EQ(Create(Name("DeviceRGB")), rgb);
}

TEST_F(ColorSpaceTest, NChannelAttributesMakeAnNChannelSpace) {
    CColorSpace* nchannel = Create(Object(kNChannel));
    ASSERT_NE(nchannel, nullptr);
    // GetType answers eDeviceN for both kinds, so the interface is the only way to tell an
    // NChannel space from a plain DeviceN one.
    EXPECT_NE(dynamic_cast<DOC::INChannelColorSpace*>(nchannel), nullptr);
    EXPECT_EQ(nchannel->GetType(), DOC::IColorSpace::eDeviceN);
    EXPECT_EQ(nchannel->GetComponentsPerPixel(), 2);
    EXPECT_EQ(nchannel->GetAlternate(), Create(Name("DeviceCMYK")));
    char key[CColorSpace::kKeySize];
    // The key is taken from the array behind the reference. The numbered object itself would give
    // a key of the form R_18, which says nothing about the family.
    ASSERT_TRUE(CColorSpace::GetHash(Object(kNChannel)->GetValueObject(), key, sizeof key));
    EXPECT_EQ(std::string(key).substr(0, 3), "NC_");
}

TEST(ColorSpaceKeys, KeysFollowTheFamilies) {
    // Numbered stand-ins for the references of definitions.
    class CNumbered : public CDictionaryObject {
    public:
        // Poses as a reference by overriding just the type and the object number, which lets the
        // table below use fixed numbers without opening a file.
        explicit CNumbered(int number) : m_number(number) {}
        TObjectType OnGetType() const override { return eIndirect; }
        int OnGetObjNumber() const override { return m_number; }

    private:
        int m_number;
    };
    const CObjectPtr seven(new CNumbered(7)), nine(new CNumbered(9));
    // Numbers in keys have three decimals and no separator within a group: 0.9511.0000.000 reads
    // 0.951, 1.000, 0.000, from the white point 0.9505, 1 and a missing third value. A missing
    // gamma counts as 1.000, and the CalRGB key ends with nine numbers that default to the
    // identity matrix. Changing the format changes which definitions share a space.
    const struct {
        const char* label;
        // Parts given by reference enter the key as their number, while a palette string enters as
        // its MD5, as with "abc". Names of colorants are hashed with two zero bytes after "A", as
        // noted at that case.
        CObjectPtr definition;
        // No key means no sharing by content. This happens where a part that matters cannot be
        // named briefly, such as a direct tint transform, and where a part is of the wrong kind,
        // such as a number for a base.
        const char* key;  // null: none
    } cases[] = {
        {"name", Name("DeviceRGB"), "/DeviceRGB"},
        {"numbered", seven, "R_7"},
        {"one element", Array({Name("CalGray")}), "/CalGray"},
        {"ICC", Array({Name("ICCBased"), seven}), "icc_7"},
        {"ICC without number", Array({Name("ICCBased"), Dict({})}), nullptr},
        {"CalGray without dictionary", Array({Name("CalGray"), CObjectPtr()}),
         "CG_0.0000.0000.000_0.0000.0000.000_1.000"},
        {"CalGray of a number", Array({Name("CalGray"), Int(5)}), "CG_0.0000.0000.000_0.0000.0000.000_1.000"},
        {"CalGray",
         Array({Name("CalGray"), Dict({{"WhitePoint", Array({Real(0.9505), Int(1)})}, {"Gamma", Int(2)}})}),
         "CG_0.9511.0000.000_0.0000.0000.000_2.000"},
        {"CalRGB", Array({Name("CalRGB"), Dict({{"Gamma", Array({Real(2.2)})}})}),
         "CR_0.0000.0000.000_0.0000.0000.000_2.2001.0001.000_1.0000.0000.0000.0001.0000.0000.0000.0001.000"},
        {"indexed numbered", Array({Name("I"), Name("RGB"), Int(1), seven}), "I_/RGB_1_7"},
        {"indexed string", Array({Name("Indexed"), Name("DeviceGray"), CObjectPtr(), Bytes("abc")}),
         "I_/DeviceGray_0_900150983cd24fb0d6963f7d28e17f72"},
        {"indexed of a number", Array({Name("Indexed"), Name("DeviceGray"), Int(0), Int(3)}), nullptr},
        {"indexed over nothing", Array({Name("Indexed"), Int(1), Int(0), Bytes("a")}), nullptr},
        {"separation", Array({Name("Separation"), Name("Gold"), Name("DeviceCMYK"), nine}),
         "S_Gold_/DeviceCMYK_9"},
        {"separation of a number", Array({Name("Separation"), Int(4), seven, nine}), "S__R_7_9"},
        {"separation with direct tint",
         Array({Name("Separation"), Name("Gold"), Name("DeviceCMYK"), Dict({})}), nullptr},
        {"pattern", Array({Name("Pattern"), Name("DeviceRGB")}), "P_/DeviceRGB"},
        {"pattern of nothing", Array({Name("Pattern"), Int(1)}), nullptr},
        {"DeviceN", Array({Name("DeviceN"), Array({Name("A")}), Name("DeviceRGB"), nine}),
         // MD5 of "A\0\0".
         "DN_/DeviceRGB_9_5ed5295d97d8ce6024cac2363703d10d"},
        {"DeviceN of a number", Array({Name("DeviceN"), Array({Int(1)}), Name("DeviceRGB"), nine}), nullptr},
        {"Lab", Array({Name("Lab"), Dict({})}), nullptr},
        {"device name and more", Array({Name("DeviceRGB"), Name("X")}), nullptr},
        {"nothing", CObjectPtr(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        char key[CColorSpace::kKeySize] = "";
        ASSERT_EQ(CColorSpace::GetHash(c.definition, key, sizeof key), c.key != nullptr);
        // The buffer is compared only after success; what a refused definition leaves in it is not
        // promised.
        if (c.key != nullptr) EXPECT_STREQ(key, c.key);
    }
    // A key must fit with its terminating zero.
    char small[11];
    EXPECT_TRUE(CColorSpace::GetHash(Name("DeviceRGB"), small, sizeof small));
    EXPECT_FALSE(CColorSpace::GetHash(Name("DeviceCMYK"), small, sizeof small));
    const CObjectPtr longName = Name(std::string(300, 'x').c_str());
    char key[CColorSpace::kKeySize];
    EXPECT_FALSE(CColorSpace::GetHash(longName, key, sizeof key));
    // The bound holds for nested parts too: the long name fails inside the pattern's key just as
    // it does alone.
    EXPECT_FALSE(CColorSpace::GetHash(Array({Name("Pattern"), longName}), key, sizeof key));
}

TEST_F(ColorSpaceTest, FamiliesKnowTheirComponentsAndParts) {
    const CObjectPtr icc3 = Object(kProfile);
    const struct {
        const char* label;
        CObjectPtr definition;
        int type;
        // Zero marks a space that was built but whose component count is unusable, as with an ICC
        // space of N 2. Indexed pixels carry one value whatever the base, and a pattern reports
        // the components of its base.
        int components;
    } cases[] = {
        {"CalGray", Array({Name("CalGray"), Dict({})}), DOC::IColorSpace::eCalGray, 1},
        {"CalRGB", Array({Name("CalRGB"), Dict({})}), DOC::IColorSpace::eCalRGB, 3},
        {"Lab", Array({Name("Lab"), Dict({})}), DOC::IColorSpace::eLab, 3},
        {"ICC with N 3", Array({Name("ICCBased"), icc3}), DOC::IColorSpace::eICCBased, 3},
        {"ICC with N 2", Array({Name("ICCBased"), Dict({{"N", Int(2)}})}), DOC::IColorSpace::eICCBased, 0},
        {"indexed", Array({Name("I"), Name("RGB"), Int(1), Bytes("abcdef")}), DOC::IColorSpace::eIndexed, 1},
        {"separation", Array({Name("Separation"), Name("Spot"), Name("DeviceCMYK")}),
         DOC::IColorSpace::eSeparation, 1},
        {"DeviceN", Array({Name("DeviceN"), Array({Name("Cyan"), Name("Spot")}), Name("DeviceCMYK")}),
         DOC::IColorSpace::eDeviceN, 2},
        {"pattern over RGB", Array({Name("Pattern"), Name("DeviceRGB")}), DOC::IColorSpace::ePattern, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CColorSpace* colorSpace = Create(c.definition);
        ASSERT_NE(colorSpace, nullptr);
        EXPECT_EQ(colorSpace->GetType(), c.type);
        EXPECT_EQ(colorSpace->GetComponentsPerPixel(), c.components);
    }
    // DeviceN takes up to 32 colorants.
    const CObjectPtr many(new CArrayObject);
    for (int i = 0; i < 33; ++i) many->Add(Name("Spot"));
    // With 33 names the space is still built, but it reports 0 components rather than a count cut
    // to 32.
    EXPECT_EQ(Create(Array({Name("DeviceN"), many, Name("DeviceGray")}))->GetComponentsPerPixel(), 0);

    CColorSpace* indexed =
        Create(Array({Name("Indexed"), Name("DeviceRGB"), Int(1), Bytes("\x01\x02\x03\x04")}));
    EXPECT_EQ(indexed->GetBase(), Create(Name("DeviceRGB")));
    const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
    // The highest index 1 means two entries of three bytes, so six bytes are expected. The string
    // has four and the rest is filled with zeros, which lets any valid index be looked up without
    // a length check.
    EXPECT_EQ(std::vector<unsigned char>(lookup.begin(), lookup.end()),
              (std::vector<unsigned char>{1, 2, 3, 4, 0, 0}));
    const struct {
        const char* label;
        CObjectPtr definition;
    } noPalette[] = {
        {"over indexed",
         Array({Name("Indexed"), Array({Name("Indexed"), Name("DeviceGray"), Int(0), Bytes("a")}), Int(0),
                Bytes("a")})},
        {"negative hival", Array({Name("Indexed"), Name("DeviceGray"), Int(-1), Bytes("a")})},
        {"without lookup", Array({Name("Indexed"), Name("DeviceGray"), Int(1)})},
    };
    for (const auto& c : noPalette) {
        SCOPED_TRACE(c.label);
        // The space exists in each case; only its palette is empty. Code reading the lookup must
        // check its size before using an index.
        EXPECT_EQ(Create(c.definition)->GetLookup().size(), 0u);
    }
    // A palette beyond 256 entries is cut to 256.
    EXPECT_EQ(Create(Array({Name("Indexed"), Name("DeviceGray"), Int(256), Bytes("a")}))->GetLookup().size(),
              256u);

    auto* separation = dynamic_cast<CSeparationColorSpace*>(
        Create(Array({Name("Separation"), Name("All"), Name("DeviceRGB"), Dict({})})));
    ASSERT_NE(separation, nullptr);
    // The colorant All gets DeviceCMYK as its alternate although the definition names DeviceRGB,
    // so the alternate of a Separation space cannot be read off its array.
    EXPECT_EQ(separation->GetAlternate(), Create(Name("DeviceCMYK")));
    std::string colorant;
    separation->GetName(colorant);
    EXPECT_EQ(colorant, "All");
}

// Definitions that reach themselves end at once with a space whose part is
// missing where the cycle closes; long chains end at the nesting bound.
TEST_F(ColorSpaceTest, SelfReferencesEndQuickly) {
    const auto start = std::chrono::steady_clock::now();
    CColorSpace* indexed = Create(Object(kSelfIndexed));
    ASSERT_NE(indexed, nullptr);
    // The base is the object still being built, so the inner request yields nothing and the outer
    // space is finished without a base.
    EXPECT_EQ(indexed->GetBase(), nullptr);

    CColorSpace* iccA = Create(Object(kICCCycleA));
    ASSERT_NE(iccA, nullptr);
    CColorSpace* iccB = iccA->GetAlternate();
    ASSERT_NE(iccB, nullptr);
    // Where the cycle closes the alternate follows N.
    EXPECT_EQ(iccB->GetAlternate(), Create(Name("DeviceRGB")));
    // The inner space made while building the first one is kept by the document, so asking for it
    // directly finds that same space, with its alternate as chosen then.
    EXPECT_EQ(Create(Object(kICCCycleB)), iccB);

    CColorSpace* separationA = Create(Object(kSeparationA));
    ASSERT_NE(separationA, nullptr);
    // The first space has the second as its alternate; only the second one, whose alternate would
    // be the first again, needs the fallback.
    ASSERT_NE(separationA->GetAlternate(), nullptr);
    // Where the cycle closes the tint transform's one output chooses gray.
    EXPECT_EQ(separationA->GetAlternate()->GetAlternate(), Create(Name("DeviceGray")));

    CColorSpace* pattern = Create(Object(kSelfPattern));
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(pattern->GetBase(), nullptr);
    // The pattern and its Indexed base are both built. Only the innermost step, back to the
    // pattern, is left empty.
    EXPECT_EQ(pattern->GetBase()->GetBase(), nullptr);

    // The same direct array keeps being the alternate of its own stream.
    EXPECT_NE(Create(Object(kAlternateToItself)), nullptr);

    // A ring of a thousand Separation spaces: at most the bound deep, the
    // last link's alternate chosen by its tint transform.
    CColorSpace* chain = Create(Object(kChain));
    int depth = 0;
    // The walk ends at a device space, whose alternate is null. That space is counted as well,
    // hence one more than the nesting bound.
    for (CColorSpace* link = chain; link != nullptr; link = link->GetAlternate()) ++depth;
    EXPECT_EQ(depth, kMaxColorSpaceNesting + 1);
    // Every link serves once as the starting point, so the time limit also covers a thousand
    // requests that each enter the ring at a different place.
    for (int i = 0; i < kChainLength; ++i) ASSERT_NE(Create(Object(kChain + i)), nullptr);
    // A bound far above the time taken, which sanitizers and a busy machine
    // stretch: it fails a runaway, not a slow run.
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

TEST_F(ColorSpaceTest, ProcessColorantsMapATintOntoTheirComponent) {
    // The method is called on the gray space, yet the result follows the process space passed in,
    // as the two cases show.
    CColorSpace* gray = Create(Name("DeviceGray"));
    const struct {
        const char* process;
        int index;
        // C0 is the color at tint 0 and C1 at full tint. CMYK starts from all zeros and raises the
        // one component at the index, while RGB starts from all ones (white) and lowers the other
        // two to 0.
        std::vector<double> c0, c1;
    } cases[] = {
        {"DeviceCMYK", 2, {0, 0, 0, 0}, {0, 0, 1, 0}},
        {"DeviceRGB", 0, {1, 1, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        const CObjectPtr process = Name(c.process);
        const CObjectPtr separation = gray->CreateProcessColorant(CName("Ink"), c.index, process);
        ASSERT_NE(separation, nullptr);
        ASSERT_EQ(separation->GetSize(), 4);
        EXPECT_TRUE(separation->GetAt(0)->NameIs("Separation"));
        EXPECT_TRUE(separation->GetAt(1)->NameIs("Ink"));
        // The same object goes into the array, not a copy, so a numbered process space would stay
        // a reference.
        EXPECT_EQ(separation->GetAt(2).Get(), process.Get());
        const CObjectPtr function = separation->GetAt(3);
        // Direct, so that making a colorant adds nothing to the file.
        ASSERT_EQ(function->GetType(), eDictionary);
        EXPECT_EQ(function->GetEntry("FunctionType")->GetIntegerValue(), 2);
        // An exponent of 1 makes the mapping linear: for index 2 of CMYK, a tint of 0.5 gives 0,
        // 0, 0.5, 0.
        EXPECT_EQ(function->GetEntry("N")->GetIntegerValue(), 1);
        for (const auto& [key, expected] : {std::pair{"C0", c.c0}, std::pair{"C1", c.c1}}) {
            const CObjectPtr values = function->GetEntry(key);
            ASSERT_EQ(values->GetSize(), static_cast<int>(expected.size())) << key;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(values->GetAt(static_cast<int>(i))->GetRealValue(), expected[i]) << key;
        }
        // The made array must also be accepted by the factory, which ties what is written here to
        // what Create reads.
        EXPECT_EQ(Create(separation)->GetType(), DOC::IColorSpace::eSeparation);
    }
}

// A page the page tree has marked is no colour space.
TEST_F(ColorSpaceTest, OtherObjectsOfTheDocumentAreNoColorSpaces) {
    // Looking the page up comes first so that the tree has already dealt with the object when the
    // factory is asked about it.
    ASSERT_NE(m_document.GetPageTree()->GetPage(1), nullptr);
    EXPECT_EQ(Create(Object(kPage)), nullptr);
    EXPECT_EQ(Create(Object(kPages)), nullptr);
}

// Every group colour space, ColorSpace resource and image colour space of a
// file's pages, as definitions (the stored form, numbered or direct).
std::vector<CObjectPtr> PageColorSpaces(CDocument& document) {
    std::vector<CObjectPtr> found;
    // Hands every value of a dictionary to the callback. A missing dictionary counts as empty, so
    // pages without resources need no check at the calls.
    const auto each = [](const CObjectPtr& dictionary, auto take) {
        if (dictionary == nullptr) return;
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
            take(dictionary->GetValue(p));
    };
    // Page positions start at 1, and the limit of 50 keeps long files from dominating the run.
    const int pages = std::min(document.GetPageCount(), 50);
    for (int position = 1; position <= pages; ++position) {
        const CPage page(document.GetPageTree()->GetPage(position));
        if (const CObjectPtr group = page.GetGroup().GetProxy()["CS"]) found.push_back(group);
        const CObjectPtr resources = page.GetResources();
        each(resources.GetProxy()["ColorSpace"], [&](const CObjectPtr& space) { found.push_back(space); });
        // Only the ColorSpace entry of each XObject is taken. Spaces in the resources of a form
        // are not followed.
        each(resources.GetProxy()["XObject"], [&](const CObjectPtr& image) {
            if (const CObjectPtr space = image.GetProxy()["ColorSpace"]) found.push_back(space);
        });
    }
    return found;
}

// The families a definition names, so that a definition of a known family
// must build.
bool NamesAFamily(const CObjectPtr& definition) {
    // An array names its family in the first element and a bare name is its own family. An empty
    // array has none and gives false.
    const CObjectPtr family = definition->IsArray() ? definition->GetAt(0) : definition;
    const char* const families[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB",
                                    "Lab",        "ICCBased",  "Indexed",    "Pattern", "Separation",
                                    "DeviceN",    "G",         "RGB",        "CMYK",    "I"};
    return family != nullptr && std::any_of(std::begin(families), std::end(families),
                                            [&](const char* name) { return family->NameIs(name); });
}

TEST(ColorSpaceFiles, EveryPageColorSpaceOfTheTestFilesBuilds) {
    int built = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CVRN_TEST_DATA_DIR)) {
        if (entry.path().extension() != ".pdf") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        // Files that do not open this way are passed over, since the test is about color spaces
        // and not about opening.
        if (!document.Open(Testing::Memory(text), CTextString(), false)) continue;
        for (const CObjectPtr& definition : PageColorSpaces(document)) {
            CColorSpace* colorSpace = CColorSpace::Create(&document, definition);
            // A space is demanded only where the definition names a known family; anything else
            // may give null.
            if (NamesAFamily(definition)) ASSERT_NE(colorSpace, nullptr);
            // Asking again with the same definition must give the same answer, and a refused one
            // must be refused again.
            EXPECT_EQ(CColorSpace::Create(&document, definition), colorSpace);
            built += colorSpace != nullptr;
        }
    }
    // Without this the test would pass on a directory where no file opened or no page had a color
    // space.
    EXPECT_GT(built, 0);
}

// A page of pikepdf's making names each family in two resource dictionaries
// (the page's and a form's), directly and through numbered objects.
TEST(ColorSpaceFiles, PikepdfDefinitionsShareAcrossResourceDictionaries) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-colorspaces-" + std::to_string(getpid()) + ".pdf");
    // Each call of spaces() makes new arrays, while the profile and the tint transform are
    // numbered objects made once. Page and form thus hold equal but separate definitions that
    // refer to the same numbers, which is just what the keys compare. Bare gets no Ref twin
    // because a stream is a numbered object already.
    const std::string script = R"(
import sys, pikepdf
from pikepdf import Name, Array, Dictionary
pdf = pikepdf.new()
pdf.add_blank_page()
profile = pdf.make_stream(b'not a profile', N=3)
tint = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[1, 0, 0, 0], N=1))
def spaces():
    return {
        '/Gray': Name.G, '/RGB': Array([Name.DeviceRGB]), '/Bad': Array([Name.DeviceRGB, Name.X]),
        '/Cal': Array([Name.CalRGB, Dictionary(WhitePoint=[0.9505, 1, 1.089], Gamma=[2.2, 2.2, 2.2])]),
        '/CalG': Array([Name.CalGray, Dictionary(WhitePoint=[0.9505, 1, 1.089])]),
        '/Lab': Array([Name.Lab, Dictionary(WhitePoint=[0.9505, 1, 1.089])]),
        '/ICC': Array([Name.ICCBased, profile]), '/Bare': profile,
        '/Idx': Array([Name.Indexed, Name.DeviceRGB, 1, pikepdf.String(b'\xff\x00\x00\x00\x00\xff')]),
        '/Pat': Array([Name.Pattern, Name.DeviceRGB]),
        '/Sep': Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK, tint]),
        '/DN': Array([Name.DeviceN, [Name.Cyan, Name('/Gold')], Name.DeviceCMYK, tint]),
        '/NC': Array([Name.DeviceN, [Name.Cyan, Name('/Gold')], Name.DeviceCMYK, tint,
                      Dictionary(Subtype=Name.NChannel)]),
    }
page = pdf.pages[0]
page.Resources = Dictionary(ColorSpace=Dictionary(spaces()))
for key, value in spaces().items():
    if key != '/Bare':
        page.Resources.ColorSpace[key + 'Ref'] = pdf.make_indirect(value)
form = pdf.make_stream(b'', Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 1, 1],
                       Resources=Dictionary(ColorSpace=Dictionary(spaces())))
page.Resources.XObject = Dictionary(Fm0=form)
pdf.save(sys.argv[1])
)";
    Testing::RunPython(script, "'" + path.string() + "'");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The whole file is in memory by now, so it is removed before the first check that could end
    // the test early.
    std::filesystem::remove(path);
    CCollectingContext context;
    CDocument document(&context);
    ASSERT_TRUE(document.Open(Testing::Memory(text), CTextString(), false));
    const CResources page(CPage(document.GetPageTree()->GetPage(1)).GetResources());
    const CResources form(page.GetXObject(&document, "Fm0").GetProxy()["Resources"]);
    // Numbered definitions share only through their value's key when they
    // are ICC-based; direct ones share through their key; Lab has none.
    const struct {
        const char* name;
        int type;
        // The first flag says whether the twin with the Ref suffix gives the page's space, the
        // second whether the form's equal definition does. CalRGB shows the difference: the direct
        // arrays agree in their key, but the numbered one goes by its object number and gets a
        // space of its own.
        bool numberedShared, formShared;
    } cases[] = {
        {"Gray", DOC::IColorSpace::eDeviceGray, true, true},
        {"RGB", DOC::IColorSpace::eDeviceRGB, true, true},
        {"Bad", DOC::IColorSpace::eDeviceRGB, true, true},
        {"Cal", DOC::IColorSpace::eCalRGB, false, true},
        {"CalG", DOC::IColorSpace::eCalGray, false, true},
        {"Lab", DOC::IColorSpace::eLab, false, false},
        {"ICC", DOC::IColorSpace::eICCBased, true, true},
        {"Idx", DOC::IColorSpace::eIndexed, false, true},
        {"Pat", DOC::IColorSpace::ePattern, false, true},
        {"Sep", DOC::IColorSpace::eSeparation, false, true},
        {"DN", DOC::IColorSpace::eDeviceN, false, true},
        {"NC", DOC::IColorSpace::eDeviceN, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CColorSpace* onPage = page.GetColorSpace(&document, c.name);
        ASSERT_NE(onPage, nullptr);
        EXPECT_EQ(onPage->GetType(), c.type);
        CColorSpace* numbered = page.GetColorSpace(&document, (std::string(c.name) + "Ref").c_str());
        ASSERT_NE(numbered, nullptr);
        EXPECT_EQ(numbered == onPage, c.numberedShared);
        EXPECT_EQ(form.GetColorSpace(&document, c.name) == onPage, c.formShared);
    }
    EXPECT_NE(dynamic_cast<DOC::INChannelColorSpace*>(page.GetColorSpace(&document, "NC")), nullptr);
    EXPECT_EQ(page.GetColorSpace(&document, "Bare"), page.GetColorSpace(&document, "ICC"));
    // [/DeviceRGB /X] on the page, numbered and in the form; the bare
    // profile once.
    EXPECT_EQ(context.Count(kInvalidColorSpace), 4);
}

TEST(ResourceColorSpaces, ResourcesComeFirstExceptForDeviceNames) {
    CDocument document(nullptr);
    // The entries contradict their names on purpose, so each lookup shows whether the resources or
    // the built-in meaning won.
    const CObjectPtr dictionary = Dict({{"ColorSpace", Dict({{"DeviceCMYK", Name("DeviceRGB")},
                                                             {"CMYK", Array({Name("CalRGB"), Dict({})})},
                                                             {"Bad", Int(1)}})}});
    CResources resources(dictionary);
    CColorSpace* cmyk = document.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
    EXPECT_EQ(resources.GetColorSpace(&document, "DeviceCMYK"), cmyk);
    // The abbreviation CMYK is looked up in the resources first, unlike the full device name,
    // whose entry is ignored.
    CColorSpace* calibrated = resources.GetColorSpace(&document, "CMYK");
    ASSERT_NE(calibrated, nullptr);
    EXPECT_EQ(calibrated->GetType(), DOC::IColorSpace::eCalRGB);
    EXPECT_EQ(resources.GetColorSpace(&document, "CMYK"), calibrated);
    EXPECT_EQ(resources.GetColorSpace(&document, "Bad"), nullptr);
    EXPECT_EQ(resources.GetColorSpace(&document, "Missing"), nullptr);
    // A lookup without a document gives null even for an entry that exists.
    EXPECT_EQ(resources.GetColorSpace(nullptr, "CMYK"), nullptr);
    resources = Dict({});
    // With no entry of that name, the abbreviation falls back to the document's DeviceCMYK.
    EXPECT_EQ(resources.GetColorSpace(&document, "CMYK"), cmyk);
}

TEST(ColorSpaceWithoutDocument, SpacesOwnTheirParts) {
    // No document keeps this space, so the caller must hold it in an owning pointer. Its base in
    // turn lives as long as the indexed space does.
    ZAZ::CObjectPtr<CColorSpace> indexed(CColorSpace::Create(
        nullptr,
        Array({Name("Indexed"), Array({Name("ICCBased"), Dict({{"N", Int(3)}})}), Int(0), Bytes("abc")})));
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(indexed->GetBase(), nullptr);
    EXPECT_EQ(indexed->GetBase()->GetComponentsPerPixel(), 3);
    // The highest index 0 means one entry, and the base has three components, so the palette is
    // three bytes.
    EXPECT_EQ(indexed->GetLookup().size(), 3u);
    // Device spaces made without document have no engine to convert with.
    ZAZ::CObjectPtr<CColorSpace> rgb(CColorSpace::Create(nullptr, "RGB"));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->GetCMS(), nullptr);
    double gray = 0;
    DOC::CColor color;
    // The count matches RGB, so the conversion below fails for want of an engine and not for a
    // wrong number of components.
    color.m_count = 3;
    EXPECT_FALSE(rgb->ColorToGray(color, gray));
    // Lab needs its dictionary, so the name alone yields nothing.
    EXPECT_EQ(CColorSpace::Create(nullptr, "Lab"), nullptr);
}

TEST(DocumentColorManagement, EnginesAreMadeOnRequestAndKeptWhileInUse) {
    CDocument document(nullptr);
    DOC::CCMS* engine = document.GetCMS(false);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->GetBlackPointCompensation());
    EXPECT_EQ(document.GetCMS(false), engine);
    // Passing true hands the engine over: the caller now deletes it, and the document makes
    // another on the next request. As this one is still alive then, the two addresses are sure to
    // differ.
    const std::unique_ptr<DOC::CCMS> taken(document.GetCMS(true));
    EXPECT_EQ(taken.get(), engine);
    EXPECT_NE(document.GetCMS(false), engine);

    CDocument fresh(nullptr);
    EXPECT_FALSE(fresh.SetCMSEngine("none")->GetBlackPointCompensation());

    // A space keeps converting through the engine it was made with after
    // the document's engine is replaced.
    CDocument converting(nullptr);
    CColorSpace* gray = converting.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    DOC::CCMS* before = converting.GetCMS(false);
    // The replaced engine is still used by the gray space and must not be destroyed here, or the
    // conversion below would go through a dead object.
    EXPECT_NE(converting.SetCMSEngine("lcms"), before);
    // Now the document has given up its replacement too, so the conversion can succeed only
    // through the engine the space holds itself.
    converting.SetCMS(nullptr);
    DOC::CColor color;
    color.m_count = 1;
    color.m_components[0] = 0.5;
    double rgb[3];
    EXPECT_TRUE(gray->ColorToRGB(color, rgb));
    EXPECT_EQ(gray->GetCMS(), before);
}

}  // namespace
}  // namespace PDF
