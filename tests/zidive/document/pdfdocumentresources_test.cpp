// Resources of pages and forms: lookups by category and name, generated
// names, and graphics states made once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "file/pdfindirect.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Dict;

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

CObjectPtr Int(int value) {
    return new CIntegerObject(value);
}

// The entry key of the category, or empty.
CObjectPtr Entry(const CResources& resources, const char* category, const char* key) {
    return resources.GetResource(category, key);
}

// A name is the category's prefix and the document's next number, so the number goes up across
// categories: F0, X1, GS2 and so on. Pattern and Properties share the prefix P, but their numbers
// differ and they live in separate dictionaries.
TEST(ResourceNames, OneSequenceServesEveryCategoryOfADocument) {
    CDocument document(nullptr);
    CResources resources(Dict({}));
    EXPECT_STREQ(resources.AddFont(&document, Dict({})), "F0");
    EXPECT_STREQ(resources.AddXObject(&document, Dict({})), "X1");
    EXPECT_STREQ(resources.AddGraphicsState(&document, Dict({})), "GS2");
    EXPECT_STREQ(resources.AddColorSpace(&document, Name("DeviceRGB")), "CS3");
    EXPECT_STREQ(resources.AddPattern(&document, Dict({})), "P4");
    EXPECT_STREQ(resources.AddShading(&document, Dict({})), "Sh5");
    EXPECT_STREQ(resources.AddProperties(&document, Dict({})), "P6");
    // Another wrapper of the same document goes on with the sequence.
    CResources form(Dict({}));
    // The new dictionary is empty, yet the name is F7 and not F0, because the count belongs to the
    // document and not to the wrapper.
    EXPECT_STREQ(form.AddFont(&document, Dict({})), "F7");
    // Added without category: each category is a new direct dictionary.
    EXPECT_EQ(resources.GetResource("Font", nullptr), nullptr);
    EXPECT_EQ(resources->GetEntry("Properties")->GetType(), eDictionary);
    // Only P4 is in Pattern; P6 went to Properties in spite of the same prefix.
    EXPECT_EQ(resources->GetEntry("Pattern")->GetSize(), 1);
}

TEST(ResourceNames, TakenNamesAreSkipped) {
    // The document's number stands at 3 and the page has F3 already.
    CDocument document(nullptr);
    // Takes the numbers 0, 1 and 2, so 3 is the next one given out.
    for (int i = 0; i < 3; ++i) document.TakeResourceNumber();
    CResources page(Dict({{"Font", Dict({{"F3", Dict({})}})}}));
    EXPECT_STREQ(page.AddFont(&document, Dict({})), "F4");
    // F3 was tried and found taken, which used up 3, and F4 used 4. Skipped numbers are not handed
    // out again.
    EXPECT_EQ(document.TakeResourceNumber(), 5);

    // Without a document numbering starts at the category's size.
    CResources form(Dict({{"Font", Dict({{"F0", Dict({})}, {"F5", Dict({})}})}}));
    // Two fonts make the first try F2, which is free. The higher F5 doesn't matter, as the search
    // doesn't start from the highest name.
    EXPECT_STREQ(form.AddFont(nullptr, Dict({})), "F2");
    CResources crowded(Dict({{"XObject", Dict({{"X2", Dict({})}, {"X3", Dict({})}})}}));
    // The size 2 leads to X2 and then X3, both taken, and so to X4.
    EXPECT_STREQ(crowded.AddXObject(nullptr, Dict({})), "X4");
}

TEST(ResourceNames, TheSameObjectKeepsItsName) {
    CDocument document(nullptr);
    CResources resources(Dict({}));
    const CObjectPtr font = Dict({{"BaseFont", Name("Helvetica")}});
    const char* first = resources.AddFont(&document, font);
    // Compares the pointers and not the text: the repeated call returns the very name it returned
    // before.
    EXPECT_EQ(resources.AddFont(&document, font), first);
    EXPECT_EQ(resources->GetEntry("Font")->GetSize(), 1);
    // An equal but distinct object is another resource.
    EXPECT_STREQ(resources.AddFont(&document, Dict({{"BaseFont", Name("Helvetica")}})), "F1");
    EXPECT_EQ(resources->GetEntry("Font")->GetSize(), 2);
}

// AddResource takes the caller's name as it is and reports nothing back. Im1 keeps its old value
// 1, Im2 joins the existing category, and Shading is created for its first entry.
TEST(ResourceNames, NamesChosenByTheCallerNeverReplaceAnEntry) {
    CResources resources(Dict({{"XObject", Dict({{"Im1", Int(1)}})}}));
    resources.AddResource("XObject", "Im1", Int(2));
    resources.AddResource("XObject", "Im2", Int(3));
    resources.AddResource("Shading", "Sh", Int(4));
    EXPECT_EQ(Entry(resources, "XObject", "Im1")->GetIntegerValue(), 1);
    EXPECT_EQ(Entry(resources, "XObject", "Im2")->GetIntegerValue(), 3);
    EXPECT_EQ(Entry(resources, "Shading", "Sh")->GetIntegerValue(), 4);
}

TEST(ResourceNames, InsertingMarksWhatChanges) {
    Testing::CFakeFile file;
    // Object 8 holds Font inline but refers to object 9 for XObject, which gives one category of
    // each kind under the same resources.
    file.Add(8, 80, [&file] {
        return Dict({{"Font", Dict({{"F0", Int(1)}})}, {"XObject", file.GetObject(9, 0)}});
    });
    file.Add(9, 90, [] { return Dict({{"X0", Int(2)}}); });
    const CObjectPtr numbered = file.GetObject(8, 0);
    CResources resources(numbered);
    // A numbered category changes alone.
    EXPECT_STREQ(resources.AddXObject(nullptr, Dict({})), "X1");
    EXPECT_FALSE(numbered->IsDirty());
    EXPECT_TRUE(file.GetObject(9, 0)->IsDirty());
    // One held inline changes the resources.
    EXPECT_STREQ(resources.AddFont(nullptr, Dict({})), "F1");
    EXPECT_TRUE(numbered->IsDirty());
}

TEST(ResourceNames, NothingIsAddedWithoutDictionary) {
    CDocument document(nullptr);
    // Runs with no value at all and with a value of the wrong type. In both, methods that give a
    // name return null, and adding under a chosen name leaves nothing to find.
    for (const CObjectPtr& value : {CObjectPtr(), Int(3)}) {
        CResources resources(value);
        EXPECT_EQ(resources.AddFont(&document, Dict({})), nullptr);
        EXPECT_EQ(resources.AddOverprintGraphicsState(&document, true, true, 1), nullptr);
        EXPECT_EQ(resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, nullptr, false, nullptr),
                  nullptr);
        resources.AddResource("Font", "F1", Dict({}));
        EXPECT_EQ(resources.GetResource("Font", "F1"), nullptr);
        EXPECT_EQ(resources.GetXObject(&document, "X1"), nullptr);
    }
    // A category that is no dictionary takes nothing either.
    CResources broken(Dict({{"Font", Int(5)}}));
    // Here the resources are a dictionary but Font holds an integer; it is not replaced by a new
    // dictionary.
    EXPECT_EQ(broken.AddFont(&document, Dict({})), nullptr);
}

TEST(ResourceLookup, FindsEntriesAsStored) {
    CFile file(nullptr);
    // The image is a reference whose file has nothing to load, so a lookup that tried to resolve
    // it couldn't return it unchanged.
    const CObjectPtr image = new CIndirectObject(4, 0, &file, 10, kNoObjectStream);
    // The entry under the empty name is there for the lookup with a null name below.
    CResources resources(Dict({{"XObject", Dict({{"Im1", image}, {"", Int(7)}})},
                               {"Pattern", Dict({{"P1", Int(1)}})},
                               {"Shading", Dict({{"Sh1", Int(2)}})},
                               {"ExtGState", Dict({{"GS1", Int(3)}})},
                               {"Properties", Dict({{"MC0", Int(4)}})}}));
    // The same pointer comes back: the caller gets the stored reference, with its number, and not
    // the object it refers to.
    EXPECT_EQ(resources.GetXObject(nullptr, "Im1").Get(), image.Get());
    // A null name is read as the empty name and finds 7, whereas a null category finds nothing.
    EXPECT_EQ(resources.GetResource("XObject", nullptr)->GetIntegerValue(), 7);
    EXPECT_EQ(resources.GetResource(nullptr, "Im1"), nullptr);
    EXPECT_EQ(resources.GetPattern(nullptr, "P1")->GetIntegerValue(), 1);
    EXPECT_EQ(resources.GetShading(nullptr, "Sh1")->GetIntegerValue(), 2);
    EXPECT_EQ(resources.GetGraphicsState(nullptr, "GS1")->GetIntegerValue(), 3);
    EXPECT_EQ(resources.GetProperties(nullptr, "MC0")->GetIntegerValue(), 4);
    // Sh1 exists, but under Shading; a lookup stays within its own category.
    EXPECT_EQ(resources.GetPattern(nullptr, "Sh1"), nullptr);
}

TEST(ResourceLookup, MissingXObjectsAndFontsAreLogged) {
    Testing::CLogCapture log;
    // F1 exists and F9 does not, so a resource that is absent can be told from a font that can't
    // be made.
    CResources resources(Dict({{"Font", Dict({{"F1", Dict({{"Type", Name("Font")}})}})}}));
    EXPECT_EQ(resources.GetXObject(nullptr, "Im9"), nullptr);
    EXPECT_EQ(resources.GetFont(nullptr, "F9"), nullptr);
    // Without a document no font is made, but the resource is there.
    EXPECT_EQ(resources.GetFont(nullptr, "F1"), nullptr);
    EXPECT_EQ(resources.GetColorSpace(nullptr, "DeviceRGB"), nullptr);
    EXPECT_EQ(log.Count("XObject resource not found Im9"), 1);
    EXPECT_EQ(log.Count("Font resource not found F9"), 1);
    // F1 gives null like F9, but the message is kept for names that are absent from the
    // dictionary.
    EXPECT_EQ(log.Count("Font resource not found F1"), 0);
}

TEST(ResourceLookup, DefaultColorSpaceNames) {
    EXPECT_STREQ(CResources::GetDefaultCS("DeviceGray"), "DefaultGray");
    EXPECT_STREQ(CResources::GetDefaultCS("DeviceRGB"), "DefaultRGB");
    EXPECT_STREQ(CResources::GetDefaultCS("DeviceCMYK"), "DefaultCMYK");
    // The short form RGB, which inline images use, is not accepted; callers have to pass the full
    // device name.
    EXPECT_EQ(CResources::GetDefaultCS("RGB"), nullptr);
    EXPECT_EQ(CResources::GetDefaultCS(nullptr), nullptr);
}

TEST(ResourceLookup, UnusableNamesAreReplacedByADigest) {
    // The result says whether a replacement was written. On false the output keeps its old
    // content, so a caller goes on with the original name.
    std::string out = "untouched";
    EXPECT_FALSE(CResources::GetResourceName2(out, "Im1"));
    // Letters outside ASCII are accepted as long as they are valid UTF-8, as the two-byte form of
    // e with acute is here.
    EXPECT_FALSE(CResources::GetResourceName2(out, "\xC3\xA9t\xC3\xA9"));
    // 127 bytes are still accepted, while 200 are replaced below.
    EXPECT_FALSE(CResources::GetResourceName2(out, std::string(127, 'a').c_str()));
    EXPECT_EQ(out, "untouched");
    // SHA-1 of 200 times "a" begins e61cfffe (sha1sum).
    EXPECT_TRUE(CResources::GetResourceName2(out, std::string(200, 'a').c_str()));
    // The replacement is the first four bytes of the digest as eight lower-case hexadecimal
    // digits.
    EXPECT_EQ(out, "e61cfffe");
    // The byte C3 starts a two-byte UTF-8 character, but "(" can't continue one, so this short
    // name is replaced for its encoding.
    EXPECT_TRUE(CResources::GetResourceName2(out, "Im\xC3("));
    EXPECT_EQ(out.size(), 8u);
    EXPECT_EQ(out.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(GraphicsStates, OverprintWritesOnlyWhatDiffers) {
    CDocument document(nullptr);
    CResources resources(Dict({}));
    // The arguments are fill, stroke and mode. With fill equal to stroke, OP alone is enough,
    // since by the PDF rules it also sets op when op is absent. The mode -1 leaves out OPM, so the
    // state has one entry.
    const char* both = resources.AddOverprintGraphicsState(&document, true, true, -1);
    const CObjectPtr state = resources.GetGraphicsState(&document, both);
    EXPECT_EQ(state->GetSize(), 1);
    EXPECT_TRUE(state->GetEntry("OP")->GetBooleanValue());

    // Fill now differs from stroke, so op has to be written as well, and a mode of 1 adds OPM.
    const char* strokeOnly = resources.AddOverprintGraphicsState(&document, false, true, 1);
    const CObjectPtr other = resources.GetGraphicsState(&document, strokeOnly);
    EXPECT_FALSE(other->GetEntry("op")->GetBooleanValue());
    // A missing entry could also read as false, so the type is checked to show that op is really
    // there.
    EXPECT_TRUE(other->GetEntry("op")->IsBoolean());
    EXPECT_TRUE(other->GetEntry("OP")->GetBooleanValue());
    EXPECT_EQ(other->GetEntry("OPM")->GetIntegerValue(), 1);
    EXPECT_EQ(other->GetEntry("Type"), nullptr);

    EXPECT_STREQ(resources.AddOverprintGraphicsState(&document, false, true, 1), strokeOnly);
    // Three calls made two states: the repeated settings found the one from the second call.
    EXPECT_EQ(resources->GetEntry("ExtGState")->GetSize(), 2);
}

TEST(GraphicsStates, TransparencyLeavesOutWhatIsNotGiven) {
    CDocument document(nullptr);
    CResources resources(Dict({}));
    // An alpha of -1 means not given and a null blend mode leaves out BM. AIS and SMask are
    // written regardless, which makes the size 2; the name None turns off a mask set earlier on
    // the page.
    const CObjectPtr state = resources.GetGraphicsState(
        &document, resources.AddTransparencyGraphicsState(&document, -1.0, -1.0, nullptr, false, nullptr));
    EXPECT_EQ(state->GetSize(), 2);
    EXPECT_FALSE(state->GetEntry("AIS")->GetBooleanValue());
    EXPECT_TRUE(state->GetEntry("SMask")->NameIs("None"));

    const CObjectPtr full = resources.GetGraphicsState(
        &document, resources.AddTransparencyGraphicsState(&document, 0.25, 0.75, "Multiply", true, nullptr));
    // The first alpha is the one for filling, ca, and the second the one for stroking, CA.
    EXPECT_DOUBLE_EQ(full->GetEntry("ca")->GetRealValue(), 0.25);
    EXPECT_DOUBLE_EQ(full->GetEntry("CA")->GetRealValue(), 0.75);
    EXPECT_TRUE(full->GetEntry("BM")->NameIs("Multiply"));
    EXPECT_TRUE(full->GetEntry("AIS")->GetBooleanValue());
}

// A mask is recognised by its object number. One held inline has none, so even the same object
// passed twice gives two states, as matching without a number could mix up different masks. The
// mask numbered 12 is found again.
TEST(GraphicsStates, SoftMasksWithoutNumberAreNeverShared) {
    CDocument document(nullptr);
    CFile file(nullptr);
    CResources resources(Dict({}));
    const CObjectPtr inlineMask = Dict({{"S", Name("Luminosity")}});
    const char* first =
        resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, nullptr, false, inlineMask);
    EXPECT_STRNE(resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, nullptr, false, inlineMask),
                 first);
    const CObjectPtr mask = new CIndirectObject(12, 0, &file, 10, kNoObjectStream);
    const char* numbered = resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, nullptr, false, mask);
    EXPECT_STREQ(resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, nullptr, false, mask), numbered);
    // The state refers to the mask object itself and holds no copy of it.
    EXPECT_EQ(resources.GetGraphicsState(&document, numbered)->GetEntry("SMask").Get(), mask.Get());
    // Two states for the inline mask and one for the numbered one.
    EXPECT_EQ(resources->GetEntry("ExtGState")->GetSize(), 3);
}

// Values that are not finite are refused before anything is added, while finite ones out of range
// are moved to the nearest limit. The last pair differs by 0.0000001: settings compared as text
// with six decimals would both read 0.123457 and wrongly share a state.
TEST(GraphicsStates, AlphasAreFiniteAndWithinRange) {
    CDocument document(nullptr);
    CResources resources(Dict({}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(resources.AddTransparencyGraphicsState(&document, nan, 1.0, nullptr, false, nullptr), nullptr);
    EXPECT_EQ(resources.AddTransparencyGraphicsState(&document, 1.0, -infinity, nullptr, false, nullptr),
              nullptr);
    // The refused calls didn't even create the category.
    EXPECT_EQ(resources->GetEntry("ExtGState"), nullptr);

    // 1e300 becomes 1 and -0.5 becomes 0. So -0.5 does write an entry, unlike -1, which stands for
    // no alpha.
    const char* huge =
        resources.AddTransparencyGraphicsState(&document, 1e300, -0.5, nullptr, false, nullptr);
    const CObjectPtr clamped = resources.GetGraphicsState(&document, huge);
    EXPECT_EQ(clamped->GetEntry("ca")->GetRealValue(), 1.0);
    EXPECT_EQ(clamped->GetEntry("CA")->GetRealValue(), 0.0);
    // Settings that come out equal share one state.
    EXPECT_STREQ(resources.AddTransparencyGraphicsState(&document, 1.0, 0.0, nullptr, false, nullptr), huge);
    // Alphas apart by less than a millionth are still two states.
    EXPECT_STRNE(resources.AddTransparencyGraphicsState(&document, 0.1234567, 1.0, nullptr, false, nullptr),
                 resources.AddTransparencyGraphicsState(&document, 0.1234568, 1.0, nullptr, false, nullptr));
}

TEST(GraphicsStates, LongBlendModesAndAbsentOnesAreKeptApart) {
    CDocument document(nullptr);
    CResources resources(Dict({}));
    // The two modes differ only in their 301st character, so settings compared through a text cut
    // to a shorter length would take them for the same.
    const std::string longMode(300, 'M');
    const char* first =
        resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, (longMode + "A").c_str(), false, nullptr);
    EXPECT_STRNE(
        resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, (longMode + "B").c_str(), false, nullptr),
        first);
    EXPECT_STREQ(
        resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, (longMode + "A").c_str(), false, nullptr),
        first);
    // A null mode writes no BM, while an empty string counts as a mode that was given, so the two
    // need separate states.
    const char* none = resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, nullptr, false, nullptr);
    EXPECT_STRNE(resources.AddTransparencyGraphicsState(&document, 0.5, 0.5, "", false, nullptr), none);
    EXPECT_EQ(resources.GetGraphicsState(&document, none)->GetEntry("BM"), nullptr);
}

// The record of states already made belongs to the wrapper. A second wrapper over the same
// dictionary doesn't know of the first one's state and adds another under a new name.
TEST(GraphicsStates, EachWrapperMakesItsOwn) {
    CDocument document(nullptr);
    const CObjectPtr dictionary = Dict({});
    CResources first(dictionary);
    CResources second(dictionary);
    const char* name = first.AddOverprintGraphicsState(&document, true, false, 0);
    EXPECT_STRNE(second.AddOverprintGraphicsState(&document, true, false, 0), name);
    // Another dictionary forgets the states made over the last one.
    first = Dict({});
    first.AddOverprintGraphicsState(&document, true, false, 0);
    EXPECT_EQ(first->GetEntry("ExtGState")->GetSize(), 1);
}

// A page written by the library whose resources pikepdf (python3-pikepdf)
// lists, category by category, with the states' entries.
TEST(ResourceNames, ReadBackByPikepdf) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output = new ZAZ::CMemoryStream();
    CFile file(nullptr);
    ASSERT_TRUE(file.Create(output.Get(), CString(), false));
    // Puts a value into a new numbered object of the file, so that fonts, masks and pages can be
    // referred to from several places.
    const auto numbered = [&file](const CObjectPtr& value) {
        CObjectPtr object = file.CreateObject(0, 0, kNoObjectStream);
        object->SetValueObject(value);
        return object;
    };
    // This document has no file open; it serves as the source of numbers, while the objects belong
    // to the file above.
    CDocument document(nullptr);
    // The page names a font F1 of its own already.
    CResources resources(numbered(Dict({{"Font", Dict({{"F1", Dict({{"Type", Name("Font")}})}})}})));
    const CObjectPtr font =
        numbered(Dict({{"Type", Name("Font")}, {"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}));
    const CObjectPtr mask = numbered(Dict({{"Type", Name("Mask")}, {"S", Name("Luminosity")}}));
    const CObjectPtr xobject = numbered(Dict({{"Type", Name("XObject")}, {"Subtype", Name("PS")}}));
    resources.AddXObject(&document, xobject);                                             // X0
    resources.AddFont(&document, font);                                                   // F1 taken: F2
    resources.AddFont(&document, font);                                                   // F2 again
    resources.AddOverprintGraphicsState(&document, false, true, 1);                       // GS3
    resources.AddOverprintGraphicsState(&document, false, true, 1);                       // GS3 again
    resources.AddTransparencyGraphicsState(&document, 0.5, -1, "Screen", true, mask);     // GS4
    resources.AddTransparencyGraphicsState(&document, 0.5, -1, "Screen", true, mask);     // GS4 again
    // The fill alpha 2 is limited to 1, so the listing shows ca=1.
    resources.AddTransparencyGraphicsState(&document, 2, 0.25, nullptr, false, nullptr);  // GS5
    resources.AddResource("Properties", "MC0", Dict({{"Name", Name("Layer")}}));

    const CObjectPtr page = numbered(Dict({{"Type", Name("Page")},
                                           {"MediaBox", Testing::Array({Int(0), Int(0), Int(10), Int(10)})},
                                           {"Resources", resources}}));
    const CObjectPtr pages =
        numbered(Dict({{"Type", Name("Pages")}, {"Kids", Testing::Array({page})}, {"Count", Int(1)}}));
    // Page and page tree refer to each other, so one of the two links has to be added after both
    // objects exist.
    page->AddEntry("Parent", pages);
    const CObjectPtr catalog = numbered(Dict({{"Type", Name("Catalog")}, {"Pages", pages}}));
    // The catalog leads to all the other objects. It is set as root and stored before Close ends
    // the file, and the stream is reset after that for reading from the start.
    file.SetRoot(catalog);
    ASSERT_TRUE(catalog->Store(true));
    ASSERT_TRUE(file.Close());
    output->Reset();

    // The process number in the name keeps test runs at the same time from overwriting each
    // other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-resources-" + std::to_string(getpid()) + ".pdf");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(path, std::ios::binary) << Testing::ReadAll(output.Get());
    // Prints one line for each resource, sorted so that the order in the file doesn't matter.
    // Entries are listed for graphics states alone, and a mask dictionary is shown by its S entry,
    // hence SMask=/Luminosity. Fonts show their BaseFont.
    const std::string listing = Testing::RunPython(R"(
import sys, pikepdf
def show(value):
    return str(value.get('/S')) if isinstance(value, pikepdf.Dictionary) else str(value)
with pikepdf.open(sys.argv[1]) as pdf:
    resources = pdf.pages[0].Resources
    for category in sorted(resources.keys()):
        for name in sorted(resources[category].keys()):
            value = resources[category][name]
            entries = [k + '=' + show(value[k]) for k in sorted(value.keys())] if category == '/ExtGState' else []
            if category == '/Font':
                entries = [show(value.get('/BaseFont'))]
            print(' '.join([category, name] + entries))
)",
                                                   "'" + path.string() + "'");
    // Removed before the comparison, so a mismatch leaves no file behind.
    std::filesystem::remove(path);
    // GS4 has no CA because its stroke alpha was -1, and the repeated calls left no second
    // entries. F1 prints None because the page's own font has no BaseFont, which shows that it was
    // not replaced by the added one.
    EXPECT_EQ(listing,
              "/ExtGState /GS3 /OP=True /OPM=1 /op=False\n"
              "/ExtGState /GS4 /AIS=True /BM=/Screen /SMask=/Luminosity /ca=0.5\n"
              "/ExtGState /GS5 /AIS=False /CA=0.25 /SMask=/None /ca=1\n"
              "/Font /F1 None\n"
              "/Font /F2 /Helvetica\n"
              "/Properties /MC0\n"
              "/XObject /X0\n");
}

}  // namespace
}  // namespace PDF
