// Stamps as Debian's tools see them: the predefined stamps' appearances on
// pages of a plain and a PDF/A-2 document drawn alike by mutool and
// pdftoppm, their texts found by pdftotext, their font listed by pdffonts
// and their sharing seen by pikepdf; the stamps of a pikepdf fixture
// (tests/data/annotation/stamps.py) read, changed and written back with
// exactly the changed entries; and the stamp operations the C interface and
// the Java binding hand over, through a save and a reopening.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "python_support.h"
#include "render_support.h"
#include "stamp_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Form;
using Testing::TStamp;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "stamps.py";

fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / ("cvrn-stamp-" + std::to_string(getpid()) + "-" + name);
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Squeezed(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string Ascii(const unsigned short* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

std::vector<std::vector<std::string>> Rows(const std::string& listing) {
    std::istringstream lines(listing);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> row{std::istream_iterator<std::string>(fields), {}};
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// stamps.py forms: page, index, name, normal appearance, wrapper CA (or
// "-"), inner form, its kind, Matrix (numbers joined by commas).
struct TFormRow {
    int page = 0, index = 0;
    std::string name;
    int normal = 0;
    std::string opacity;
    int inner = 0;
    std::string innerKind;
    std::string matrix;
};

std::vector<TFormRow> FormRows(const fs::path& pdf) {
    std::vector<TFormRow> rows;
    for (const auto& fields : Rows(Testing::RunPython(ReadFile(kScript), "forms " + Quoted(pdf)))) {
        if (fields.size() < 5) continue;
        TFormRow row;
        row.page = std::stoi(fields[0]);
        row.index = std::stoi(fields[1]);
        row.name = fields[2];
        row.normal = std::stoi(fields[3]);
        row.opacity = fields[4];
        if (row.opacity != "-" && fields.size() >= 7) {
            row.inner = std::stoi(fields[5]);
            row.innerKind = fields[6];
        }
        row.matrix = fields.back();
        rows.push_back(row);
    }
    return rows;
}

// Stamps drawn at the size of their form, on half points and whole lengths,
// put their frame lines (one point wide, three points in) on whole pixels
// at 72 dpi, which both renderers draw alike; lines across pixel borders
// they antialias differently.
constexpr double kStampHeight = 50;
constexpr double kStampStep = kStampHeight + 4;
// Each page: the eighteen stamps, then a second Approved.
constexpr int kStampsPerPage = CStampAnnotation::kPredefinedStamps + 1;

// A page of every predefined stamp at one rotation and opacity, laid out in
// two columns (upright) or one row (on their side).
void AddStampPage(CCreator& creator, int rotate, double opacity) {
    const bool upright = rotate % 180 == 0;
    CPage page = creator.CreatePage();
    page.SetMediaBox(upright ? CRect(0, 0, 900, 10 * kStampStep + 20) : CRect(0, 0, 20 * kStampStep, 460));
    creator.AddPage(page);
    CPage_new* companion = creator.GetPageNew(page);
    for (int index = 0; index < kStampsPerPage; ++index) {
        const auto name =
            static_cast<CStampAnnotation::TPredefinedName>(index % CStampAnnotation::kPredefinedStamps);
        const double length = std::round(
            CStampAnnotation::GetAspectRatio(&creator, CStampAnnotation::m_aPredefinedStampTextsEn[name]) *
            kStampHeight);
        const double x = upright ? 10.5 + 445 * (index % 2) : 10.5 + kStampStep * index;
        const double y = upright ? 10.5 + kStampStep * (index / 2) : 10.5;
        const CRect rect =
            upright ? CRect(x, y, x + length, y + kStampHeight) : CRect(x, y, x + kStampHeight, y + length);
        const TStamp stamp = Testing::AddStamp(*companion, name, rect, opacity, rotate);
        EXPECT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false)) << index;
        stamp->Store(nullptr);
    }
}

// The pages in order: rotations 0 to 270, each opaque and at half opacity.
std::string StampPages(std::optional<TPDFCompliance> compliance) {
    Testing::CNewDocument document(compliance);
    EXPECT_TRUE(document.created);
    for (int rotate = 0; rotate < 360; rotate += 90)
        for (const double opacity : {1.0, 0.5}) AddStampPage(document.creator, rotate, opacity);
    document.creator.SetModified(true);
    return document.Written();
}

// The share of pixels of a that no pixel of b within one pixel of the same
// place matches within 64 levels in every channel: placements rounded to
// neighbouring pixels and antialiased edges are no difference.
double UnmatchedShare(const Testing::CRaster& a, const Testing::CRaster& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1.0;
    auto near = [](const unsigned char* p, const unsigned char* q) {
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(p[channel] - q[channel]) > 64) return false;
        return true;
    };
    int unmatched = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int u = x + dx, v = y + dy;
                    matched = u >= 0 && v >= 0 && u < b.width && v < b.height && near(a.At(x, y), b.At(u, v));
                }
            unmatched += !matched;
        }
    return static_cast<double>(unmatched) / (static_cast<double>(a.width) * a.height);
}

// Pixels darker than near-white.
int Ink(const Testing::CRaster& raster) {
    int ink = 0;
    for (std::size_t i = 0; i + 2 < raster.rgb.size(); i += 3)
        ink += std::min({raster.rgb[i], raster.rgb[i + 1], raster.rgb[i + 2]}) < 230;
    return ink;
}

TEST(StampAnnotationPeer, PredefinedStampsOnPlainAndPdfA2Pages) {
    if (!Testing::HasRenderer(Testing::TRenderer::eMutool) ||
        !Testing::HasRenderer(Testing::TRenderer::ePoppler) || !Testing::Succeeds("pdftotext -v") ||
        !Testing::Succeeds("pdffonts -v") || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "mutool, poppler-utils or pikepdf is missing";
    for (const bool pdfa : {false, true}) {
        const char* kind = pdfa ? "PDF/A-2" : "plain";
        const std::string bytes = StampPages(pdfa ? std::optional<TPDFCompliance>(ePDFA2b) : std::nullopt);
        ASSERT_TRUE(Testing::QpdfAccepts(bytes)) << kind;
        const fs::path pdf = TempFile("pages.pdf");
        std::ofstream(pdf, std::ios::binary) << bytes;
        for (int page = 1; page <= 8; ++page) {
            const auto mutool = Testing::Render(Testing::TRenderer::eMutool, bytes, page, 72);
            const auto poppler = Testing::Render(Testing::TRenderer::ePoppler, bytes, page, 72);
            ASSERT_TRUE(mutool && poppler) << kind << " page " << page;
            EXPECT_GT(Ink(*mutool), 10000) << kind << " page " << page;
            // The renderers smooth the edges of turned glyphs differently:
            // up to 0.35 percent of a page of turned stamps.
            EXPECT_LT(UnmatchedShare(*mutool, *poppler), 0.005) << kind << " page " << page;
            EXPECT_LT(UnmatchedShare(*poppler, *mutool), 0.005) << kind << " page " << page;
            const std::string shown =
                Squeezed(Testing::Output("pdftotext -f " + std::to_string(page) + " -l " +
                                         std::to_string(page) + " " + Quoted(pdf) + " -"));
            for (const unsigned short* text : CStampAnnotation::m_aPredefinedStampTextsEn)
                EXPECT_NE(shown.find(Squeezed(Ascii(text))), std::string::npos)
                    << kind << " page " << page << ": " << Ascii(text) << " in " << shown;
        }
        // pdffonts: name, type..., emb, sub, uni, object, generation.
        const auto fonts = Rows(Testing::Output("pdffonts " + Quoted(pdf)));
        ASSERT_EQ(fonts.size(), 3u) << kind;
        const std::vector<std::string>& font = fonts[2];
        if (pdfa) {
            EXPECT_NE(font[0].find("Sans-BoldItalic"), std::string::npos) << font[0];
            EXPECT_EQ(font[font.size() - 5], "yes") << font[0];
        } else {
            EXPECT_EQ(font[0], "Helvetica-BoldOblique");
            EXPECT_EQ(font[font.size() - 5], "no");
        }
        // pikepdf: equal stamps share their form, across pages too; each
        // half-opaque look has a wrapper of its own around a form.
        const std::vector<TFormRow> rows = FormRows(pdf);
        ASSERT_EQ(rows.size(), 8u * kStampsPerPage) << kind;
        std::map<std::string, int> forms;
        for (const TFormRow& row : rows) {
            const int slot = row.index % CStampAnnotation::kPredefinedStamps;
            const std::string look = row.name + "/" + std::to_string((row.page - 1) / 2) + "/" + row.opacity;
            const auto [known, added] = forms.emplace(look, row.normal);
            EXPECT_EQ(known->second, row.normal) << kind << " " << look;
            EXPECT_EQ(row.name, CStampAnnotation::m_aPredefinedStampNames[slot]);
            const bool faded = row.page % 2 == 0;
            EXPECT_EQ(row.opacity, faded ? "0.5" : "-") << kind << " " << look;
            if (faded) {
                EXPECT_EQ(row.innerKind, "form") << kind << " " << look;
            }
        }
        EXPECT_EQ(forms.size(), 8u * CStampAnnotation::kPredefinedStamps) << kind;
        fs::remove(pdf);
    }
}

TEST(StampAnnotationPeer, FixtureStampsReadAndWriteBackOnlyWhatChanged) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "pikepdf is missing";
    const fs::path source = TempFile("fixture.pdf"), result = TempFile("changed.pdf");
    Testing::RunPython(ReadFile(kScript), "make " + Quoted(source));
    CAnnotatedDocument file(ReadFile(source));
    ASSERT_TRUE(file.opened);
    const struct {
        CStampAnnotation::TPredefinedName stamp;
        const char* name;
        int rotate;
        double opacity;
    } expected[] = {
        {CStampAnnotation::eApproved, "SBApproved", 0, 0.5},
        {CStampAnnotation::eNotApproved, "SBNotApproved", 90, 1},
        {CStampAnnotation::eCustom, "OurOwnMark", 90, 1},
        {CStampAnnotation::eConfidential, "SBConfidential", 0, 1},
        {CStampAnnotation::eCustom, "", 270, 0.25},
        {CStampAnnotation::eCustom, "", 0, 1},
    };
    ASSERT_EQ(file.Count(), static_cast<int>(std::size(expected)));
    std::vector<CStampAnnotation*> stamps;
    for (int index = 0; index < file.Count(); ++index) {
        auto* stamp = dynamic_cast<CStampAnnotation*>(file.Annot(index));
        ASSERT_NE(stamp, nullptr) << index;
        EXPECT_EQ(stamp->GetPredefinedStampName(), expected[index].stamp) << index;
        EXPECT_STREQ(stamp->GetStampName(), expected[index].name) << index;
        EXPECT_EQ(stamp->GetRotate(), expected[index].rotate) << index;
        EXPECT_DOUBLE_EQ(stamp->GetOpacity(), expected[index].opacity) << index;
        stamps.push_back(stamp);
    }
    stamps[0]->SetOpacity(0.75);
    stamps[1]->SetRotate(180);
    stamps[2]->SetStampName("AnotherMark");
    stamps[4]->SetRotate(0);
    for (CStampAnnotation* stamp : stamps) stamp->Store(nullptr);
    std::ofstream(result, std::ios::binary) << file.Written();
    // The custom stamp's Rotate 450 is written as the 90 it was read as.
    EXPECT_EQ(Testing::RunPython(ReadFile(kScript), "diff " + Quoted(source) + " " + Quoted(result)),
              "0 CA\n1 Rotate\n2 Name Rotate\n4 Rotate\n");
    // The turned appearance's Matrix followed the rotation.
    const std::vector<TFormRow> rows = FormRows(result);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].matrix, "-");
    EXPECT_EQ(rows[1].matrix, "0,1,-1,0,0,0");
    fs::remove(source);
    fs::remove(result);
}

// The colour at the centre of the rectangle of the page drawn at 72 dpi.
std::vector<int> CentreColour(const std::string& bytes, const CRect& rect) {
    const auto raster = Testing::Render(Testing::TRenderer::ePoppler, bytes, 1, 72);
    if (!raster) return {};
    const int x = static_cast<int>((rect.left + rect.right) / 2);
    const int y = raster->height - static_cast<int>((rect.bottom + rect.top) / 2);
    const unsigned char* p = raster->At(x, y);
    return {p[0], p[1], p[2]};
}

TEST(StampAnnotationPeer, RegeneratedOpacityIsAppliedOnce) {
    if (!Testing::HasPython("pikepdf") || !Testing::HasRenderer(Testing::TRenderer::ePoppler))
        GTEST_SKIP() << "pikepdf or pdftoppm is missing";
    // A stamp with an appearance of its own: a blue square at half opacity.
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R]", {Body("<</Type /Annot /Subtype /Stamp /Rect [100 100 140 140] /F 4 /Name /SBDraft /CA 0.5 "
                         "/AP <</N 5 0 R>>>>"),
                    Form()}));
    ASSERT_TRUE(file.opened);
    auto* stamp = static_cast<CStampAnnotation*>(file.Annot(0));
    for (int call = 0; call < 3; ++call) ASSERT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
    stamp->Store(nullptr);
    const std::string bytes = file.Written();
    const fs::path pdf = TempFile("opacity.pdf");
    std::ofstream(pdf, std::ios::binary) << bytes;
    const std::vector<TFormRow> rows = FormRows(pdf);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].opacity, "0.5");
    EXPECT_EQ(rows[0].innerKind, "form");
    const std::vector<int> colour = CentreColour(bytes, CRect(100, 100, 140, 140));
    ASSERT_EQ(colour.size(), 3u);
    EXPECT_NEAR(colour[0], 128, 3);
    EXPECT_NEAR(colour[1], 128, 3);
    EXPECT_EQ(colour[2], 255);

    // Two shared stamps, one of them then half opaque: the other's form
    // stays an opaque form.
    Testing::CNewDocument document;
    CPage page = document.creator.CreatePage();
    page.SetMediaBox(CRect(0, 0, 400, 200));
    document.creator.AddPage(page);
    TStamp shared[2];
    for (int index = 0; index < 2; ++index) {
        shared[index] = Testing::AddStamp(*document.creator.GetPageNew(page), CStampAnnotation::eCompleted,
                                          CRect(10, 10 + 60 * index, 200, 60 + 60 * index), 1, 0);
        shared[index]->CreateAppearance(eAnnotAPNormal, nullptr, false);
    }
    shared[0]->SetOpacity(0.5);
    for (int call = 0; call < 3; ++call) shared[0]->CreateAppearance(eAnnotAPNormal, nullptr, false);
    for (const TStamp& stamp : shared) stamp->Store(nullptr);
    document.creator.SetModified(true);
    std::ofstream(pdf, std::ios::binary) << document.Written();
    const std::vector<TFormRow> pair = FormRows(pdf);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].opacity, "0.5");
    EXPECT_EQ(pair[0].innerKind, "form");
    EXPECT_EQ(pair[1].opacity, "-");
    EXPECT_NE(pair[0].inner, pair[1].normal);
    fs::remove(pdf);
}

// The stamp operations handed over to the C interface and the Java binding,
// one each: done on the custom stamp of a file (index 0) or on a new stamp
// (index 1), saved as an update and read back.
struct THandOver {
    const char* name;
    std::function<void(CAnnotatedDocument&)> change;
    std::function<void(CAnnotatedDocument&)> check;
};

class StampHandOver : public ::testing::TestWithParam<THandOver> {};

CStampAnnotation* Stamp(CAnnotatedDocument& file, int index) {
    return dynamic_cast<CStampAnnotation*>(file.Annot(index));
}

// A new Expired stamp at the aspect ratio of its text, added to the page.
CStampAnnotation* AddExpired(CAnnotatedDocument& file) {
    const TStamp stamp(new CStampAnnotation());
    stamp->SetPredefinedStampName(CStampAnnotation::eExpired);
    const double ratio = CStampAnnotation::GetAspectRatio(&file.document, stamp->GetPredefinedStampTextEn());
    stamp->SetRect(CRect(50, 50, 50 + 30 * ratio, 80));
    file.Page()->AddAnnot(stamp.Get());
    return stamp.Get();
}

double Ratio(const CRect& rect) {
    return (rect.right - rect.left) / (rect.top - rect.bottom);
}

TEST_P(StampHandOver, SurvivesSavingAndReopening) {
    std::string written;
    {
        CAnnotatedDocument file(Testing::AnnotatedFile(
            "[4 0 R]",
            {Body("<</Type /Annot /Subtype /Stamp /Rect [10 10 60 30] /Name /OurMark /AP <</N 5 0 R>>>>"),
             Form()}));
        ASSERT_TRUE(file.opened);
        ASSERT_NE(Stamp(file, 0), nullptr);
        GetParam().change(file);
        for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
        written = file.Written();
    }
    CAnnotatedDocument reopened(written);
    ASSERT_TRUE(reopened.opened);
    GetParam().check(reopened);
}

const THandOver kHandOvers[] = {
    {"SetPredefinedStampName", [](CAnnotatedDocument& f) { AddExpired(f); },
     [](CAnnotatedDocument& f) {
         ASSERT_NE(Stamp(f, 1), nullptr);
         EXPECT_EQ(Stamp(f, 1)->GetPredefinedStampName(), CStampAnnotation::eExpired);
         EXPECT_STREQ(Stamp(f, 1)->GetStampName(), "SBExpired");
         EXPECT_EQ(Stamp(f, 1)->GetColor(), CStampAnnotation::g_aStampColors[1][CStampAnnotation::eFrame]);
     }},
    {"GetPredefinedStampTextEn", [](CAnnotatedDocument& f) { AddExpired(f); },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Stamp(f, 0)->GetPredefinedStampTextEn(), nullptr);
         ASSERT_NE(Stamp(f, 1), nullptr);
         EXPECT_EQ(Ascii(Stamp(f, 1)->GetPredefinedStampTextEn()), "EXPIRED");
     }},
    {"GetAspectRatio",
     [](CAnnotatedDocument& f) { AddExpired(f)->CreateAppearance(eAnnotAPNormal, nullptr, false); },
     [](CAnnotatedDocument& f) {
         ASSERT_NE(Stamp(f, 1), nullptr);
         CRect box;
         box = Entry(Stamp(f, 1)->GetAppearance(eAnnotAPNormal, nullptr), "BBox");
         const double ratio =
             CStampAnnotation::GetAspectRatio(&f.document, Stamp(f, 1)->GetPredefinedStampTextEn());
         EXPECT_NEAR(Ratio(box), ratio, 1e-6);
         EXPECT_NEAR(Ratio(Stamp(f, 1)->GetRect()), ratio, 1e-4);
     }},
    {"SetRotate", [](CAnnotatedDocument& f) { Stamp(f, 0)->SetRotate(-90); },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Stamp(f, 0)->GetRotate(), 270);
         EXPECT_EQ(IntegerOf(Entry(CObjectPtr(Stamp(f, 0)->GetObject()), "Rotate")), 270);
         EXPECT_NE(Entry(Stamp(f, 0)->GetAppearance(eAnnotAPNormal, nullptr), "Matrix"), nullptr);
     }},
    {"CreateAppearance",
     [](CAnnotatedDocument& f) {
         CStampAnnotation* stamp = AddExpired(f);
         stamp->SetOpacity(0.5);
         EXPECT_TRUE(stamp->CreateAppearance(eAnnotAPNormal, nullptr, false));
         EXPECT_FALSE(Stamp(f, 0)->CreateAppearance(eAnnotAPNormal, nullptr, false));
     },
     [](CAnnotatedDocument& f) {
         ASSERT_NE(Stamp(f, 1), nullptr);
         const CObjectPtr wrapper = Stamp(f, 1)->GetAppearance(eAnnotAPNormal, nullptr);
         EXPECT_DOUBLE_EQ(
             Entry(Entry(Entry(wrapper, "Resources"), "ExtGState"), "R0")->GetEntry("CA")->GetRealValue(),
             0.5);
         const CObjectPtr form = Entry(Entry(Entry(wrapper, "Resources"), "XObject"), "MWFOForm");
         EXPECT_TRUE(NameIs(Entry(form, "Name"), "FRM"));
         EXPECT_NE(Testing::ReadAll(form->GetDecodedStream().Get()).find("BT"), std::string::npos);
     }},
};

INSTANTIATE_TEST_SUITE_P(Operations, StampHandOver, ::testing::ValuesIn(kHandOvers),
                         [](const ::testing::TestParamInfo<THandOver>& info) { return info.param.name; });

}  // namespace
}  // namespace PDF
