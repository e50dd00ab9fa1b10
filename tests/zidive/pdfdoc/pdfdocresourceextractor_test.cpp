// The resource extractor: every resources dictionary of the PDF files of
// tests/data (tests/data/pdfdoc/resources.py makes the fixture that holds
// every category) listed as python3-pikepdf walks it, the cases of the
// categories the model has no resource for, and the owners that hand it out.
#include "pdfdoc/pdfdocresourceextractor.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdfdoc_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocpattern.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CLogCapture;

// Part of the extractor's log text, matched as a fragment. On page 5 below it counts 3, the sum of
// the records for F2, Sh2 and Im2, which are also counted one by one with their full text.
constexpr const char* kPassedOver = "cannot be converted, passed over";

// Gives 0 for a null pointer and for a direct object, so only an indirect reference yields a real
// number. A result such as "image 0" therefore means that the resource holds no reference.
int NumberOf(const PDF::CObjectPtr& object) {
    return object != nullptr && object->GetType() == PDF::eIndirect ? object->GetObjNumber() : 0;
}

// The kind resources.py prints for what the extractor gives.
std::string Describe(DOC::IResource* resource) {
    // Each cast that fails falls through to the next, and a null resource ends at "unknown". The
    // texts have to match the script's kinds letter for letter, since the lists are compared as
    // plain strings.
    if (auto* space = dynamic_cast<PDF::CColorSpace*>(resource)) return std::string("cs ") + space->GetName();
    if (auto* shading = dynamic_cast<CShading*>(resource))
        return "shading " + std::to_string(shading->GetObject()->GetEntry("ShadingType")->GetIntegerValue());
    // Tried before CImage, so that an object which is both types is reported as a mask.
    if (auto* mask = dynamic_cast<CImageMask*>(resource))
        return "mask " + std::to_string(NumberOf(mask->GetObject()));
    if (auto* image = dynamic_cast<CImage*>(resource))
        return "image " + std::to_string(NumberOf(image->GetObject()));
    if (auto* font = dynamic_cast<CFont*>(resource))
        return "font " + std::to_string(NumberOf(*font->GetPdfFont()));
    return "unknown";
}

std::vector<std::string> Walk(DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> >& extractor) {
    std::vector<std::string> kinds;
    // The first null ends the list. An extractor that returned null for a broken entry, instead of
    // moving on to the next one, would lose everything behind it, and the comparison of the lists
    // would show that.
    while (const ZAZ::CObjectPtr<DOC::IResource> resource = extractor.GetNext())
        kinds.push_back(Describe(resource.Get()));
    return kinds;
}

// What resources.py read prints: by file, by owner, the kind of each
// category's key.
using TEntries = std::map<std::pair<std::string, std::string>, std::string>;
using TWalks = std::map<std::string, std::map<std::string, TEntries> >;

// Runs the script once for all files and parses its output line by line. The current file and
// owner carry over from their header lines to the entry lines that follow, so the order of the
// output matters.
TWalks PikepdfWalks() {
    std::string arguments;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath("")))
        if (entry.path().extension() == ".pdf") arguments += " '" + entry.path().string() + "'";
    std::istringstream lines(PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                  DataPath("pdfdoc/resources.py").string() + "' read" +
                                                  arguments + " 2>/dev/null"));
    TWalks walks;
    std::string line, file, owner;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word, category, key, kind;
        words >> word;
        if (word == "file") {
            file = line.substr(5);
        } else if (word == "owner") {
            owner = line.substr(6);
            // Creates the owner even when no entry line follows, so that an empty resources
            // dictionary is tested too, with an empty list expected.
            walks[file][owner];
        } else if (words >> category >> key && std::getline(words, kind)) {
            // The kind is the rest of the line and may hold spaces. After the key is read, the
            // rest is " font 9" with its leading blank, and substr(1) leaves "font 9". A line with
            // nothing after its key fails the getline and is ignored.
            walks[file][owner][{category, key}] = kind.substr(1);
        }
    }
    return walks;
}

// The resources dictionary of the owner resources.py names.
PDF::CObjectPtr ResourcesOf(CDocument& document, const std::string& owner) {
    // For "page 3" the number is a page number and the generation stays 0. With any other first
    // word, the two numbers name an indirect object of the file, whose Resources entry is
    // returned, or null when there is no such object.
    std::istringstream words(owner);
    std::string kind;
    int number = 0, generation = 0;
    words >> kind >> number >> generation;
    if (kind == "page") return *document.GetPage(number)->GetResources(false);
    const PDF::CObjectPtr object = document.GetFile()->GetObject(number, generation);
    return object != nullptr ? object->GetEntry("Resources") : nullptr;
}

// pikepdf's kinds in the order of our dictionaries, with the count of the
// entries to be logged as passed over.
std::vector<std::string> Expected(const PDF::CObjectPtr& resources, const TEntries& entries, int& passed) {
    // The entries from the script are sorted by category and key, while the extractor follows the
    // order of the dictionary. Walking our own dictionary and looking each key up puts the
    // expected kinds in the order that Walk returns.
    std::vector<std::string> kinds;
    passed = 0;
    for (int p = resources->GetBegin(); p != resources->GetEnd(); p = resources->GetNext(p)) {
        const std::string category = resources->GetKey(p);
        const PDF::CObjectPtr keys = resources->GetValue(p);
        // The dictionary check keeps a category with another kind of value, such as the ProcSet
        // array, from giving any entries.
        for (int q = keys->GetBegin(); keys->IsDictionary() && q != keys->GetEnd(); q = keys->GetNext(q)) {
            const auto found = entries.find({category, keys->GetKey(q)});
            // A key that the script did not print, or marked "skip", is expected neither in the
            // list nor in the log.
            if (found == entries.end() || found->second == "skip") continue;
            if (found->second != "passed")
                kinds.push_back(found->second);
            else
                passed += category != "ColorSpace";
        }
    }
    return kinds;
}

TEST(AdapterResourceExtractor, ListsWhatPikepdfFindsInEveryResourcesDictionary) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    const TWalks walks = PikepdfWalks();
    // If the script printed nothing, the loops below would have nothing to compare, so the fixture
    // has to appear in its output first.
    ASSERT_TRUE(walks.count(DataPath("pdfdoc/resources.pdf").string()));
    int dictionaries = 0;
    for (const auto& [file, owners] : walks) {
        ZAZ::CObjectPtr<CDocument> document;
        try {
            document = OpenBytes(FileBytes(file));
        } catch (const PDF::CError&) {
            // Files that our reader rejects are left out; the minimum count at the end keeps the
            // test from passing when too few dictionaries were compared.
            continue;
        }
        for (const auto& [owner, entries] : owners) {
            const PDF::CObjectPtr resources = ResourcesOf(*document, owner);
            ASSERT_NE(resources, nullptr) << file << " " << owner;
            int passed = 0;
            const std::vector<std::string> expected = Expected(resources, entries, passed);
            // Set up before the extractor so that records from its construction count as well. The
            // count is read before Reset, because the second walk may log again.
            CLogCapture log;
            CResourceExtractor extractor(document.Get(), document.Get(), resources, nullptr);
            EXPECT_EQ(Walk(extractor), expected) << file << " " << owner;
            EXPECT_EQ(log.Count(kPassedOver), passed) << file << " " << owner;
            extractor.Reset();
            EXPECT_EQ(Walk(extractor), expected) << file << " " << owner << " after Reset";
            ++dictionaries;
        }
    }
    EXPECT_GT(dictionaries, 10);
}

// The pages of resources.pdf, one case each.
TEST(AdapterResourceExtractor, PassesOverWhatTheModelHasNoResourceFor) {
    struct Case {
        int page;
        std::vector<std::string> kinds;
        std::vector<std::pair<std::string, int> > records;
    };
    // The kinds are in the order of the walk. A record with count 0 asserts that no such text was
    // logged, as for "Skipped" on page 1.
    const Case cases[] = {
        // The Type 3 font, the form and ProcSet give nothing; the Pattern
        // space gives its base.
        {1, {"cs DeviceRGB", "font 9", "image 12", "mask 13"}, {{"Skipped", 0}, {kPassedOver, 0}}},
        {2,
         {},
         {{"TODO: Resource extractor: Transfer function", 1},
          {"TODO: Resource extractor: Halftone", 1},
          {"TODO: Resource extractor: Black generation", 1},
          {"TODO: Resource extractor: Undercolor removal", 1},
          {"TODO: Resource extractor: Font", 1}}},
        {3, {}, {{"Resource extractor: Skipped Foo", 3}}},
        {4, {}, {{"Resource extractor", 0}}},
        // The broken font, shading and image in the middle of their
        // categories are passed over with one record each; what follows them
        // is still listed.
        {5,
         {"cs CalGray", "cs DeviceCMYK", "font 19", "font 20", "shading 2", "image 22", "mask 24"},
         {{"Resource extractor: Font F2 " + std::string(kPassedOver), 1},
          {"Resource extractor: Shading Sh2 " + std::string(kPassedOver), 1},
          {"Resource extractor: XObject Im2 " + std::string(kPassedOver), 1},
          {kPassedOver, 3},
          {"TODO: Resource extractor: Pattern", 1},
          {"TODO: Resource extractor: Properties", 1},
          {"TODO: Resource extractor: PostScript XObjects", 1},
          {"Skipped", 0}}},
    };
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/resources.pdf"));
    for (const Case& c : cases) {
        CLogCapture log;
        const ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > extractor =
            document->GetPage(c.page)->GetResourceExtractor(nullptr);
        ASSERT_NE(extractor, nullptr);
        EXPECT_EQ(Walk(*extractor), c.kinds) << c.page;
        // Once exhausted, the extractor has to keep returning null until Reset.
        EXPECT_EQ(extractor->GetNext(), nullptr) << c.page;
        for (const auto& [text, count] : c.records)
            EXPECT_EQ(log.Count(text), count) << c.page << " " << text;
        extractor->Reset();
        EXPECT_EQ(Walk(*extractor), c.kinds) << c.page << " after Reset";
    }
    // A null resources dictionary has to act as an empty one.
    CResourceExtractor none(document.Get(), document.Get(), PDF::CObjectPtr(), nullptr);
    EXPECT_EQ(none.GetNext(), nullptr);
}

// Forms, tiling patterns and glyph procedures list their own resources.
TEST(AdapterResourceExtractor, ContentOwnersListTheirOwnResources) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile("pdfdoc/resources.pdf"));
    const CGraphicsState state(document.Get());
    const ZAZ::CObjectPtr<CForm> form = document->CreateForm(document->GetFile()->GetObject(11, 0),
                                                             document.Get(), nullptr, state, false, nullptr);
    ASSERT_NE(form, nullptr);
    // Font 28 does not occur in the expected lists of the pages above, so the form cannot be
    // listing a page's resources here.
    EXPECT_EQ(Walk(*form->GetResourceExtractor(nullptr)), std::vector<std::string>{"font 28"});

    // The Type 3 font is fetched by name through CResources, because the extractor does not hand
    // it out, as the case for page 1 shows. Only its first glyph procedure is checked.
    PDF::CResources page(*document->GetPage(1)->GetResources(false));
    auto* font = dynamic_cast<PDF::CType3Font*>(page.GetFont(document.Get(), "F2"));
    ASSERT_NE(font, nullptr);
    const ZAZ::CObjectPtr<CType3Font> type3 =
        document->CreateType3Font(font, document.Get(), state, false, nullptr);
    const ZAZ::CObjectPtr<DOC::ICharProc> glyph = type3->GetCharProcExtractor(nullptr)->GetNext();
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(Walk(*glyph->GetResourceExtractor(nullptr)), std::vector<std::string>{"cs DeviceRGB"});

    const ZAZ::CObjectPtr<CDocument> patterns = OpenBytes(DataFile("pdfdoc/patterns.pdf"));
    int tilings = 0;
    for (int number = 1; number <= patterns->GetPageCount(); ++number) {
        const PDF::CObjectPtr listed =
            PDF::CObjectPtr(*patterns->GetPage(number)->GetResources(false))->GetEntry("Pattern");
        // Only the first pattern of a page is tried; a page without a Pattern category leaves the
        // object null and is skipped below.
        const PDF::CObjectPtr object = listed != nullptr ? listed->GetValue(listed->GetBegin()) : nullptr;
        const ZAZ::CObjectPtr<DOC::IPattern> pattern =
            object != nullptr
                ? patterns->CreatePattern(object, patterns.Get(), CGraphicsState(patterns.Get()), nullptr)
                : nullptr;
        auto* tiling = dynamic_cast<CTilingPattern*>(pattern.Get());
        if (tiling == nullptr) continue;
        const PDF::CObjectPtr own = object->GetEntry("Resources");
        std::vector<std::string> expected;
        // The expected list comes from an extractor built directly on the pattern's resources, so
        // this checks that the pattern passes on the right dictionary, not which kinds are in it.
        CResourceExtractor direct(patterns.Get(), patterns.Get(), *tiling->GetResources(false), nullptr);
        expected = Walk(direct);
        EXPECT_EQ(Walk(*tiling->GetResourceExtractor(nullptr)), expected) << number;
        // Counts only tiling patterns with a Resources entry of their own, so that the final check
        // proves at least one such pattern was compared.
        tilings += own != nullptr;
    }
    EXPECT_GT(tilings, 0);
}

}  // namespace
}  // namespace PDFDOC
