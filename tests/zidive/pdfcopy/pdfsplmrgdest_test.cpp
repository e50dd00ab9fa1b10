// The destinations of a merge: the transform of copied destinations against
// arrays a script derives on its own, the destination manager's waiting,
// finishing and removing, and new destinations on the output's own pages.
#include "zidive/pdfcopy/pdfsplmrgdest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    for (const std::string& word : Split(text, ' ')) numbers.push_back(std::stod(word));
    return numbers;
}

// An input destination from "type e2 e3 ...": "-" for no type, "null" for a
// null element; "none" for no array at all.
CObjectPtr InputDestination(const std::string& text) {
    if (text == "none") return CObjectPtr();
    const CObjectPtr array(new CArrayObject());
    array->Add(CObjectPtr(new CDictionaryObject()));
    const std::vector<std::string> words = Split(text, ' ');
    if (words[0] == "-") return array;
    array->Add(CObjectPtr(new CNameObject(words[0].c_str())));
    for (std::size_t i = 1; i < words.size(); ++i)
        array->Add(words[i] == "null" ? CObjectPtr() : CObjectPtr(new CRealObject(std::stod(words[i]))));
    return array;
}

// Compares result, whose element 0 must be page, with "type e2 e3 ...".
void ExpectDestination(const CObjectPtr& result, const CObjectPtr& page, const std::string& expected,
                       const std::string& label) {
    const std::vector<std::string> words = Split(expected, ' ');
    ASSERT_TRUE(result != nullptr && result->IsArray()) << label;
    ASSERT_EQ(result->GetSize(), static_cast<int>(words.size()) + 1) << label;
    EXPECT_EQ(result->GetAt(0).Get(), page.Get()) << label;
    EXPECT_STREQ(result->GetAt(1)->GetName(), words[0].c_str()) << label;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const CObjectPtr element = result->GetAt(static_cast<int>(i) + 1);
        if (words[i] == "null") {
            EXPECT_EQ(element, nullptr) << label << " element " << i + 1;
            continue;
        }
        ASSERT_TRUE(element != nullptr && element->IsReal()) << label << " element " << i + 1;
        EXPECT_NEAR(element->GetRealValue(), std::stod(words[i]), 1e-9) << label << " element " << i + 1;
    }
}

TEST(SplMrgDestTest, TransformMatchesTheArraysDerivedFromTheViews) {
    if (!Testing::HasPython("math")) GTEST_SKIP() << "no Python";
    const std::string cases =
        Testing::RunPython(Testing::ReadFileBytes(Testing::CopierData("transformdest.py")));
    const std::vector<std::string> lines = Split(cases, '\n');
    ASSERT_GT(lines.size(), 1u);
    const CNamedOutputDest dest(nullptr, 0, CString("n"), CObjectPtr());
    const CObjectPtr page(new CDictionaryObject());
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = Split(line, '|');
        ASSERT_EQ(fields.size(), 6u) << line;
        const std::vector<double> m = Numbers(fields[2]);
        const std::vector<double> crop = Numbers(fields[4]);
        const CObjectPtr input = InputDestination(fields[1]);
        const CObjectPtr result = dest.OnTransformDest(
            dest.OnCopyDest(input), page, CTransformMatrix(m[0], m[1], m[2], m[3], m[4], m[5]),
            std::stoi(fields[3]), CRect(crop[0], crop[1], crop[2], crop[3]));
        ExpectDestination(result, page, fields[5], line);
    }
}

TEST(SplMrgDestTest, CopyHoldsNothingOfTheInput) {
    const CNamedOutputDest dest(nullptr, 0, CString("n"), CObjectPtr());
    const CObjectPtr input = InputDestination("XYZ 1 null 3");
    input->Add(CObjectPtr(new CIntegerObject(7)));
    const CObjectPtr copy = dest.OnCopyDest(input);
    ASSERT_EQ(copy->GetSize(), 6);
    EXPECT_EQ(copy->GetAt(0), nullptr);
    EXPECT_NE(copy->GetAt(1).Get(), input->GetAt(1).Get());
    EXPECT_STREQ(copy->GetAt(1)->GetName(), "XYZ");
    EXPECT_EQ(copy->GetAt(3), nullptr);
    EXPECT_TRUE(copy->GetAt(5)->IsReal());
    EXPECT_EQ(copy->GetAt(5)->GetRealValue(), 7.0);
    EXPECT_EQ(dest.OnCopyDest(CObjectPtr(new CStringObject(CString("name"))))->GetSize(), 0);
}

TEST(SplMrgDestTest, RotationsComeIntoAQuarterTurn) {
    const struct {
        int given, normalized;
    } cases[] = {{0, 0},  {90, 90}, {-90, 270},       {450, 90},        {720, 0},
                 {45, 0}, {-45, 0}, {2147483610, 90}, {-2147483648, 0}, {2147483647, 0}};
    for (const auto& test : cases) EXPECT_EQ(NormalizedRotation(test.given), test.normalized) << test.given;
}

// The copier of the link tests: a GoTo action is copied without its D, which
// the destination manager writes.
class CLinkCopier : public CSplMrgCopier {
public:
    using CSplMrgCopier::CSplMrgCopier;
    CObjectPtr OnDictionaryElement(const char* key, const CObjectPtr& value) override {
        return std::strcmp(key, "D") == 0 ? CObjectPtr() : CSplMrgCopier::OnDictionaryElement(key, value);
    }
};

// Copies page ranges of one input as the page copy does as far as links
// go: every page of a range gets its output page and its page transform
// first, then each link of the range becomes a new output annotation whose
// Dest or A the destination manager places.
class CLinkMerge {
public:
    explicit CLinkMerge(const std::string& bytes, unsigned flags = CSplMrgCopier::kCopyLinks)
        : input(new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr))),
          output(new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr))),
          copier(input.Get(), output.Get(), flags),
          source(Testing::Memory(bytes)) {
        opened = input->Open(source.Get(), nullptr, CTextString(), false, false) &&
                 output->PDF::CDocument::Create(stream.Get(), CTextString(), CTextString(), -1, 128, nullptr,
                                                nullptr, CString(), false) &&
                 copier.Init(input.Get(), output.Get());
    }

    void CopyRange(int first, int last) {
        std::vector<std::pair<CObjectPtr, CObjectPtr>> pages;
        for (int number = first; number <= last; ++number) {
            const CObjectPtr page = input->GetPageTree()->GetPage(number);
            const CObjectPtr copy = output->GetPageTree()->CreatePage(page);
            CRect crop;
            CPage(page).GetCropBox(crop);
            output->GetDestinationManager().SetPageTransform(copier.GetInputFileNo(), page->GetObjNumber(),
                                                             copy->GetObjNumber(), copy,
                                                             CTransformMatrix::Identity, 0, crop);
            pages.emplace_back(page, copy);
        }
        for (const auto& [page, copy] : pages) {
            for (const char* key : {"MediaBox", "CropBox", "Rotate"})
                copy->AddEntry(key, page->GetEntry(key));
            const CObjectPtr annots(new CArrayObject());
            const CObjectPtr links = page->GetEntry("Annots");
            for (int i = 0; links != nullptr && i < links->GetSize(); ++i)
                annots->Add(CopyLink(links->GetAt(i)));
            copy->AddEntry("Annots", annots);
            copy->Unlock();
            output->AddPage(CPage(copy));
        }
    }

    CObjectPtr CopyLink(const CObjectPtr& link) {
        const CObjectPtr copy = output->GetFile()->CreateObject(0, 0, kNoObjectStream);
        for (const char* key : {"Type", "Subtype", "Rect", "Contents"})
            copy->AddEntry(key, link->GetEntry(key));
        if (const CObjectPtr label = link->GetEntry("Contents"))
            copies[std::string(label->GetStringValue().ToStringView())] = copy;
        // Other actions are no destinations and are not copied here.
        if (link->GetEntry("Dest") != nullptr)
            output->GetDestinationManager().CopyItem(link, copy, "Dest", &copier);
        if (NameIs(Entry(link->GetEntry("A"), "S"), "GoTo"))
            output->GetDestinationManager().CopyItem(link, copy, "A", &copier);
        return copy;
    }

    // The input goes and the output runs its clean-up at once.
    void CloseInput() {
        input->Close();
        output->GetCleanupTasks().Execute();
    }
    // The bytes of the closed output.
    const std::string& Close() {
        input->Close();
        output->Close();
        stream->Reset();
        bytes = Testing::ReadAll(stream.Get());
        return bytes;
    }
    // What script says of the closed output, given after arguments.
    std::string CloseAndRead(const char* script = "readlinks.py", const std::string& arguments = "") {
        Close();
        path = std::filesystem::temp_directory_path() / ("cvrn-links-" + std::to_string(getpid()) + ".pdf");
        std::ofstream(path, std::ios::binary) << bytes;
        return Testing::RunPython(Testing::ReadFileBytes(Testing::CopierData(script)),
                                  arguments + " '" + path.string() + "'");
    }
    bool QpdfCheckIsClean() const {
        return std::system(("qpdf --check '" + path.string() + "' >/dev/null 2>&1").c_str()) == 0;
    }
    ~CLinkMerge() {
        if (!path.empty()) std::filesystem::remove(path);
    }

    ZAZ::CObjectPtr<CSplMrgInputDocument> input;
    ZAZ::CObjectPtr<CSplMrgOutputDocument> output;
    CLinkCopier copier;
    CByteStreamPtr source;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream{new ZAZ::CMemoryStream()};
    std::map<std::string, CObjectPtr> copies;
    std::string bytes;
    std::filesystem::path path;
    bool opened = false;
};

std::string LinksFile() {
    return Testing::ReadFileBytes(Testing::CopierData("links.pdf"));
}

TEST(SplMrgDestTest, LinksNameTheOutputPagesOfTheirTargets) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "no pikepdf";
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> ranges;
        const char* expected;
    } cases[] = {
        // The target pages exist before the links are copied.
        {"one range",
         {{1, 3}},
         "1|dest-2|Dest|p2 XYZ 100 700 0\n"
         "1|dest-3|Dest|p3 FitH 500\n"
         "1|dest-4|none|-\n"
         "1|goto-3|A|p3 XYZ null 600 null\n"
         "1|index-2|Dest|p3 Fit\n"
         "1|goto-index-2|A|p3 FitV 30\n"
         "1|string-third|Dest|p3 FitH 400\n"
         "1|name-fourth|none|-\n"
         "1|goto-string-third|A|p3 FitH 400\n"
         "1|string-nowhere|Dest|(nowhere)\n"
         "1|index-max|none|-\n"
         "3|dest-1|Dest|p1 FitR 10 20 30 40\n"},
        // Links into pages 3 and 4 wait for the second range.
        {"two ranges",
         {{1, 2}, {3, 4}},
         "1|dest-2|Dest|p2 XYZ 100 700 0\n"
         "1|dest-3|Dest|p3 FitH 500\n"
         "1|dest-4|Dest|p4 Fit\n"
         "1|goto-3|A|p3 XYZ null 600 null\n"
         "1|index-2|Dest|p3 Fit\n"
         "1|goto-index-2|A|p3 FitV 30\n"
         "1|string-third|Dest|p3 FitH 400\n"
         "1|name-fourth|Dest|p4 Fit\n"
         "1|goto-string-third|A|p3 FitH 400\n"
         "1|string-nowhere|Dest|(nowhere)\n"
         "1|index-max|none|-\n"
         "3|dest-1|Dest|p1 FitR 10 20 30 40\n"},
        // Page 3 never arrives: its links lose Dest, its GoTo actions go.
        {"page 3 never copied",
         {{1, 2}, {4, 4}},
         "1|dest-2|Dest|p2 XYZ 100 700 0\n"
         "1|dest-3|none|-\n"
         "1|dest-4|Dest|p3 Fit\n"
         "1|goto-3|none|-\n"
         "1|index-2|none|-\n"
         "1|goto-index-2|none|-\n"
         "1|string-third|none|-\n"
         "1|name-fourth|Dest|p3 Fit\n"
         "1|goto-string-third|none|-\n"
         "1|string-nowhere|Dest|(nowhere)\n"
         "1|index-max|none|-\n"},
    };
    for (const auto& test : cases) {
        CLinkMerge merge(LinksFile());
        ASSERT_TRUE(merge.opened) << test.name;
        merge.CopyRange(test.ranges[0].first, test.ranges[0].second);
        // Until its page is set up, a link waits without its entry.
        if (test.ranges.size() > 1) {
            EXPECT_EQ(merge.copies["dest-3"]->GetEntry("Dest"), nullptr) << test.name;
            EXPECT_TRUE(merge.copies["dest-3"]->IsLocked()) << test.name;
        }
        for (std::size_t i = 1; i < test.ranges.size(); ++i)
            merge.CopyRange(test.ranges[i].first, test.ranges[i].second);
        // Closing the input finishes every link of it that still waits.
        merge.CloseInput();
        for (const auto& [label, copy] : merge.copies)
            EXPECT_FALSE(copy->IsLocked()) << test.name << " " << label;
        EXPECT_EQ(merge.CloseAndRead(), test.expected) << test.name;
        EXPECT_TRUE(merge.QpdfCheckIsClean()) << test.name;
    }
}

// Destinations made on turned pages have the length their type needs and
// show the view they were made for, as a script and mutool take them back.
TEST(SplMrgDestTest, MadeDestinationsShowTheGivenViewOnTurnedPages) {
    if (!Testing::HasPython("pikepdf") || std::system("mutool -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pikepdf or mutool";
    CLinkMerge merge(Testing::ReadFileBytes(Testing::CopierData("rotated.pdf")));
    ASSERT_TRUE(merge.opened);
    merge.CopyRange(1, 5);
    CSplMrgOutputDocument& output = *merge.output;
    // The arrays reach the file through the Dests tree.
    for (int page = 1; page <= 5; ++page)
        for (int type = 0; type <= 7; ++type) {
            const CObjectPtr destination = output.MakeDestination(page, 50, 60, 300, 400, 1.5, type);
            ASSERT_NE(destination, nullptr) << page << " " << type;
            const std::string name = std::to_string(page) + "-" + std::to_string(type);
            output.GetDestsTree().AddEntry(CString(name.c_str()), destination.Get());
        }
    for (const auto& [page, type] : {std::pair{6, 0}, {0, 1}, {1, 8}, {1, -1}})
        EXPECT_EQ(output.MakeDestination(page, 0, 0, 0, 0, 0, type), nullptr) << page << " " << type;
    ASSERT_TRUE(output.SetOpenAction(2, 50, 60, 300, 400, 0, 2));
    const CObjectPtr openAction = output.GetCatalog()->GetEntry("OpenAction");
    EXPECT_EQ(openAction->GetAt(0).Get(), output.GetPageTree()->GetPage(2).Get());
    EXPECT_EQ(openAction->GetSize(), 3);
    // A page beyond the last leaves the open action as it was.
    EXPECT_FALSE(output.SetOpenAction(6, 50, 60, 300, 400, 0, 2));
    EXPECT_EQ(output.GetCatalog()->GetEntry("OpenAction").Get(), openAction.Get());
    EXPECT_EQ(merge.CloseAndRead("checkviews.py"), "checked 41\n");
    EXPECT_TRUE(merge.QpdfCheckIsClean());
}

// Named destinations enter the Dests tree under the first free variant of
// their name, and references by name of their input follow them there; what
// never gets a name keeps the input's.
TEST(SplMrgDestTest, NamedDestinationsTakeTheFirstFreeVariantOfTheirName) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "no pikepdf";
    CLinkMerge merge(LinksFile(), CSplMrgCopier::kCopyLinks | CSplMrgCopier::kCopyNamedDestinations);
    ASSERT_TRUE(merge.opened);
    merge.CopyRange(1, 4);
    CSplMrgOutputDocument& output = *merge.output;
    CDestinationManger& manager = output.GetDestinationManager();
    // References to names wait as long as no named destination has entered.
    EXPECT_EQ(merge.copies["string-third"]->GetEntry("Dest"), nullptr);
    const CObjectPtr third = merge.copies["string-third"];
    CTransformMatrix matrix;
    int rotation = 0;
    CRect crop;
    const int pageKey = output.GetPageTree()->GetPage(3)->GetObjNumber();
    int untouched = 7;
    EXPECT_EQ(manager.GetPageTransform(pageKey + 1000, matrix, untouched, crop), nullptr);
    EXPECT_EQ(untouched, 7);
    const CObjectPtr page3 = manager.GetPageTransform(pageKey, matrix, rotation, crop);
    ASSERT_NE(page3, nullptr);
    const CObjectPtr fitH = InputDestination("FitH 400");
    // The input's own "third", then the same name from two other inputs.
    const struct {
        int inputFileNo;
        const char* given;
    } names[] = {{merge.copier.GetInputFileNo(), "third"}, {1000, "third.R1"}, {1001, "third.R2"}};
    for (const auto& name : names) {
        const ZAZ::CObjectPtr<COutputDest> named(
            new CNamedOutputDest(&output, name.inputFileNo, "third", fitH));
        named->SetPage(page3, matrix, rotation, crop);
        const CObject* entry = output.GetDestsTree()[CString(name.given)];
        ASSERT_NE(entry, nullptr) << name.given;
        EXPECT_EQ(const_cast<CObject*>(entry)->GetAt(0).Get(), page3.Get()) << name.given;
    }
    EXPECT_FALSE(third->IsLocked());
    // A reference copied now finds the name given for its page at once.
    merge.CopyLink(merge.input->GetPageTree()->GetPage(1)->GetEntry("Annots")->GetAt(6));
    EXPECT_EQ(merge.copies["string-third"]->GetEntry("Dest")->GetStringValue(), CString("third"));
    // Ten thousand inputs defining one name get one variant each.
    for (int i = 0; i < 10000; ++i) {
        const ZAZ::CObjectPtr<COutputDest> named(new CNamedOutputDest(&output, 2000 + i, "N", fitH));
        named->SetPage(page3, matrix, rotation, crop);
    }
    EXPECT_NE(output.GetDestsTree()[CString("N.R9999")], nullptr);
    EXPECT_EQ(output.GetDestsTree().GetCount(), 3 + 10000);
    const std::string links = merge.CloseAndRead();
    for (const char* line : {"1|string-third|Dest|(third)\n", "1|goto-string-third|A|(third)\n",
                             "1|name-fourth|Dest|(fourth)\n", "1|string-nowhere|Dest|(nowhere)\n"})
        EXPECT_NE(links.find(line), std::string::npos) << line << links;
    EXPECT_TRUE(merge.QpdfCheckIsClean());
}

// The manuals of LaTeX, whose links are GoTo actions by name, copied whole
// and in two ranges: every link names the output page of its target.
TEST(SplMrgDestTest, ManualLinksNameTheMappedPages) {
    const std::filesystem::path folder = "/usr/share/doc/texlive-doc/latex/base";
    if (!Testing::HasPython("pikepdf") || !std::filesystem::exists(folder / "clsguide.pdf"))
        GTEST_SKIP() << "no pikepdf or no texlive-latex-base-doc";
    for (const char* manual : {"clsguide.pdf", "fntguide.pdf", "usrguide.pdf", "cfgguide.pdf"})
        for (const bool split : {false, true}) {
            const std::string source = (folder / manual).string();
            CLinkMerge merge(Testing::ReadFileBytes(source));
            ASSERT_TRUE(merge.opened) << manual;
            const int count = merge.input->GetPageCount();
            if (split) {
                merge.CopyRange(1, count / 2);
                merge.CopyRange(count / 2 + 1, count);
            } else {
                merge.CopyRange(1, count);
            }
            const std::string result = merge.CloseAndRead("comparelinks.py", "'" + source + "'");
            EXPECT_EQ(result.rfind("links ", 0), 0u) << manual << " " << split << "\n" << result;
            EXPECT_NE(result, "links 0\n") << manual;
            EXPECT_TRUE(merge.QpdfCheckIsClean()) << manual << " " << split;
        }
}

// Two pages; the first holds count links to the second.
std::string ManyLinks(int count) {
    std::string links;
    for (int i = 0; i < count; ++i) links += "<</Subtype/Link/Rect[0 0 1 1]/Dest[4 0 R/Fit]>>";
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [" + links + "] >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    return pdf.Text();
}

// Destinations without a page are removed: an empty array, a null page, a
// page that is no numbered object.
TEST(SplMrgDestTest, DestinationsWithoutAPageAreRemoved) {
    Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [<< /Subtype /Link /Dest [] >> "
               "<< /Subtype /Link /Dest [null /Fit] >> << /Subtype /Link /Dest [<< >> /Fit] >> "
               "<< /Subtype /Link /A << /S /GoTo /D [] >> >> << /Subtype /Link /Dest 7 >>] >>");
    pdf.XRefTable("/Size 4 /Root 1 0 R");
    CLinkMerge merge(pdf.Text());
    ASSERT_TRUE(merge.opened);
    merge.CopyRange(1, 1);
    const std::string& bytes = merge.Close();
    EXPECT_EQ(bytes.find("/Dest"), std::string::npos);
    EXPECT_EQ(bytes.find("/GoTo"), std::string::npos);
}

// Links that all wait for one page are finished together when it arrives;
// links into a page that never comes are all removed when their input
// closes.
TEST(SplMrgDestTest, ManyWaitingLinksEndTogether) {
    const struct {
        int links;
        bool secondPage;
    } cases[] = {{10000, true}, {100000, false}};
    for (const auto& test : cases) {
        CLinkMerge merge(ManyLinks(test.links));
        ASSERT_TRUE(merge.opened);
        merge.CopyRange(1, 1);
        if (test.secondPage) merge.CopyRange(2, 2);
        const std::string& bytes = merge.Close();
        int dests = 0;
        for (std::size_t at = bytes.find("/Dest"); at != std::string::npos; at = bytes.find("/Dest", at + 1))
            ++dests;
        EXPECT_EQ(dests, test.secondPage ? test.links : 0) << test.links;
        if (!test.secondPage) continue;
        Testing::COpenedCopy copy(bytes);
        ASSERT_TRUE(copy.opened) << test.links;
        const CObjectPtr annots = copy.Page(1)->GetEntry("Annots");
        const CObjectPtr target = copy.Page(2);
        int named = 0;
        for (int i = 0; i < annots->GetSize(); ++i)
            named += Entry(annots->GetAt(i), "Dest").GetProxy()[0].Get() == target.Get();
        EXPECT_EQ(named, test.links);
    }
}

}  // namespace
}  // namespace PDF
