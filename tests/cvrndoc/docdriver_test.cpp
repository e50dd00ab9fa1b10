// The copier between implementations, through recording doubles of the
// interfaces: what it asks the target to make, how often, and what it
// reports.
#include "cvrndoc/docdriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "docdriver_double.h"

namespace DOC {
namespace {

using namespace DOC::Testing;
using TOperators = std::vector<COperator>;

class DocDriverTest : public ::testing::Test {
protected:
    // A page of the source whose content build makes.
    Ptr<CPageDouble> SourcePage(std::function<TOperators()> build) {
        Ptr<CPageDouble> page = new CPageDouble();
        page->m_pContainer = m_source;
        page->m_build = std::move(build);
        return page;
    }
    // The operators a new page of target receives from the content build
    // makes.
    TOperators& Copy(std::function<TOperators()> build, CContainerDouble* target = nullptr) {
        const Ptr<CPageDouble> page = SourcePage(std::move(build));
        m_targetPages.push_back(new CPageDouble());
        m_targetPages.back()->m_pContainer = target != nullptr ? target : m_target.Get();
        m_driver.CopyContent(page, m_targetPages.back());
        return m_targetPages.back()->m_appended;
    }
    template <class T>
    T* Keep(T* resource, const std::string& id = "") {
        resource->m_id = id;
        m_kept.push_back(resource);
        return resource;
    }
    CSeparationDouble* Separation(const std::string& id, const std::string& name, IFunction* tint) {
        auto* separation = Keep(new CSeparationDouble(), id);
        separation->m_name = name;
        separation->m_pAlternate = Keep(new CDeviceDouble(IDeviceColorSpace::eGray), "gray");
        separation->m_pTint = tint;
        return separation;
    }
    CGroupDouble* Group(const std::string& id) {
        auto* group = Keep(new CGroupDouble(), id);
        group->m_pContainer = m_source;
        return group;
    }

    Ptr<CContainerDouble> m_source = new CContainerDouble("source");
    Ptr<CContainerDouble> m_target = new CContainerDouble("target");
    std::vector<Ptr<CDouble> > m_kept;
    std::vector<Ptr<CPageDouble> > m_targetPages;
    CReports m_reports;
    CDriver m_driver{&m_reports};
};

// One map per pair of containers: shared resources are made once for the
// pair, again for a new target, and again when the first target returns
// after another, whose check dropped the map.
TEST_F(DocDriverTest, CopiesEachIdentifiedResourceOncePerPairOfContainers) {
    auto* tint = Keep(new CExponentialDouble(), "tint");
    auto* first = Separation("first", "Gold", tint);
    auto* second = Separation("second", "Silver", tint);
    auto* device = Keep(new CDeviceDouble(IDeviceColorSpace::eRGB));
    const auto build = [&] {
        TOperators ops;
        for (IColorSpace* space : {static_cast<IColorSpace*>(first), static_cast<IColorSpace*>(second),
                                   static_cast<IColorSpace*>(first), static_cast<IColorSpace*>(device),
                                   static_cast<IColorSpace*>(device)})
            ops.push_back(PathOperator(nullptr, space));
        return ops;
    };
    const TOperators& copied = Copy(build);
    Copy(build);
    ASSERT_EQ(copied.size(), 5u);
    auto* gold =
        dynamic_cast<CSeparationDouble*>(copied[0].GetPaintPath()->m_fill.m_paint.m_pColorSpace.Get());
    auto* silver =
        dynamic_cast<CSeparationDouble*>(copied[1].GetPaintPath()->m_fill.m_paint.m_pColorSpace.Get());
    ASSERT_TRUE(gold != nullptr && silver != nullptr);
    EXPECT_EQ(gold->m_name, "Gold");
    EXPECT_EQ(copied[2].GetPaintPath()->m_fill.m_paint.m_pColorSpace.Get(), gold);
    EXPECT_EQ(gold->m_pTint.Get(), silver->m_pTint.Get());
    EXPECT_EQ(gold->m_nFinalized, 1);
    EXPECT_EQ(m_target->Count("CreateSeparationColorSpace"), 2);
    EXPECT_EQ(m_target->Count("CreateExponentialFunction"), 1);
    // The gray alternate once, the unidentified RGB space at each of its
    // four uses over both copies.
    EXPECT_EQ(m_target->Count("CreateDeviceColorSpace"), 1 + 4);

    const Ptr<CContainerDouble> other = new CContainerDouble("other");
    Copy(build, other);
    EXPECT_EQ(other->Count("CreateSeparationColorSpace"), 2);
    Copy(build);
    EXPECT_EQ(m_target->Count("CreateSeparationColorSpace"), 4);
    EXPECT_TRUE(m_reports.m_features.empty());
}

// A copy that fails leaves nothing in the map: the next use tries again, and
// a thrown failure is reported again. A shading whose reading throws drops
// its operator only; the one that copies keeps its box and anti-aliasing
// and gets no background.
TEST_F(DocDriverTest, RetriesAndReportsFailedCopiesAndGoesOnAfterThem) {
    m_target->m_refused.insert("CreateSeparationColorSpace");
    auto* refused = Separation("refused", "Gold", Keep(new CExponentialDouble(), "tint"));
    auto* throwing = Keep(new CGradientDouble(), "throwing");
    throwing->m_bThrows = true;
    auto* gradient = Keep(new CGradientDouble(), "gradient");
    gradient->m_pColorSpace = Keep(new CDeviceDouble(IDeviceColorSpace::eRGB), "rgb");
    gradient->m_pFunction = Keep(new CExponentialDouble(), "ramp");
    gradient->m_box = ZAZ::CRect(1, 2, 3, 4);
    gradient->m_bAntiAlias = true;
    const TOperators& copied = Copy([&] {
        TOperators ops;
        ops.push_back(ShadingOperator(throwing));
        ops.push_back(PathOperator(nullptr, refused));
        ops.push_back(ShadingOperator(throwing));
        ops.push_back(PathOperator(nullptr, refused));
        ops.push_back(ShadingOperator(gradient));
        return ops;
    });
    EXPECT_EQ(m_reports.m_features, (std::vector<std::string>{"8030FFFF", "8030FFFF"}));
    EXPECT_EQ(m_target->Count("CreateSeparationColorSpace"), 2);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[0].GetKind(), COperator::ePaintPath);
    EXPECT_EQ(copied[0].GetPaintPath()->m_fill.m_paint.m_pColorSpace, nullptr);
    auto* made = dynamic_cast<CGradientDouble*>(copied[2].GetPaintShading()->m_pShading.Get());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->m_box.has_value());
    EXPECT_EQ(made->m_box->top, 4);
    EXPECT_FALSE(made->m_background.has_value());
    EXPECT_TRUE(made->m_bAntiAlias);
}

// Spot colorants keep their order, one that fails is left out, and a space
// without process colour space gets no process colorants. A stitching
// function without sub-functions is refused as an unknown type.
TEST_F(DocDriverTest, CopiesNChannelSpotColorantsInOrder) {
    auto* nChannel = Keep(new CNChannelDouble(), "n");
    nChannel->m_colorants = {"Cyan", "Orange", "Green"};
    nChannel->m_pAlternate = Keep(new CDeviceDouble(IDeviceColorSpace::eCMYK));
    nChannel->m_pTint = Keep(new CExponentialDouble());
    nChannel->m_spots = {Separation("s1", "Orange", Keep(new CExponentialDouble())),
                         Separation("s2", "Violet", Keep(new CStitchingDouble())),
                         Separation("s3", "Green", Keep(new CExponentialDouble()))};
    const TOperators& copied = Copy([&] {
        TOperators ops;
        ops.push_back(PathOperator(nullptr, nChannel));
        return ops;
    });
    EXPECT_EQ(m_reports.m_features, std::vector<std::string>{"unknown function type"});
    ASSERT_EQ(copied.size(), 1u);
    auto* made = dynamic_cast<CNChannelDouble*>(copied[0].GetPaintPath()->m_fill.m_paint.m_pColorSpace.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_colorants, (std::vector<std::string>{"Cyan", "Orange", "Green"}));
    EXPECT_EQ(made->m_pProcess, nullptr);
    EXPECT_TRUE(made->m_processColorants.empty());
    std::vector<std::string> spots;
    for (const auto& spot : made->m_spots)
        spots.push_back(dynamic_cast<CSeparationDouble*>(spot.Get())->m_name);
    EXPECT_EQ(spots, (std::vector<std::string>{"Orange", "Green"}));
}

TEST_F(DocDriverTest, GivesSoftMasksABackdropOnlyForLuminosity) {
    for (const ISoftMask::TSubtype subtype : {ISoftMask::eAlpha, ISoftMask::eLuminosity}) {
        auto* mask = Keep(new CSoftMaskDouble());
        mask->m_eSubtype = subtype;
        mask->m_pGroup = Group("");
        CColor backdrop;
        backdrop.SetCount(1);
        backdrop.m_components[0] = 0.5;
        mask->m_backdrop = backdrop;
        const TOperators& copied = Copy([&] {
            TOperators ops;
            ops.push_back(PathOperator(nullptr, Keep(new CDeviceDouble(IDeviceColorSpace::eGray))));
            ops.back().GetPaintPath()->m_fill.m_paint.m_transparency.m_pSoftMask = mask;
            return ops;
        });
        ASSERT_EQ(copied.size(), 1u);
        auto* made = dynamic_cast<CSoftMaskDouble*>(
            copied[0].GetPaintPath()->m_fill.m_paint.m_transparency.m_pSoftMask.Get());
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made->m_pGroup, nullptr);
        EXPECT_EQ(made->m_eSubtype, subtype);
        EXPECT_EQ(made->m_backdrop.has_value(), subtype == ISoftMask::eLuminosity) << subtype;
    }
}

// Content that paints what is being copied, directly or through others, and
// chains deeper than the nesting cap: the painting that would recurse is
// reported and dropped, and everything else is copied.
TEST_F(DocDriverTest, EndsCyclesAndDeepChainsWithAReport) {
    struct TCase {
        const char* name;
        // The resource the page paints.
        std::function<IResource*()> make;
        int groups;
        int patterns;
        const char* report;
    };
    const auto groupOps = [](std::vector<IResource*> painted) {
        return [painted] {
            TOperators ops;
            for (IResource* resource : painted) {
                if (auto* group = dynamic_cast<ITransparencyGroup*>(resource))
                    ops.push_back(GroupOperator(group));
                else
                    ops.push_back(PathOperator(nullptr, nullptr, dynamic_cast<IPattern*>(resource)));
            }
            ops.push_back(COperator(COperator::eSave));
            return ops;
        };
    };
    const TCase cases[] = {
        {"form painting itself",
         [&]() -> IResource* {
             auto* group = Group("self");
             group->m_build = groupOps({group});
             return group;
         },
         1, 0, "recursive resource"},
        {"two forms painting each other",
         [&]() -> IResource* {
             auto *first = Group("first"), *second = Group("second");
             first->m_build = groupOps({second});
             second->m_build = groupOps({first});
             return first;
         },
         2, 0, "recursive resource"},
        {"tiling pattern filling with itself",
         [&]() -> IResource* {
             auto* pattern = Keep(new CTilingDouble(), "tiling");
             pattern->m_pContainer = m_source;
             pattern->m_build = groupOps({pattern});
             return pattern;
         },
         0, 1, "recursive resource"},
        {"chain of 40 forms without ids",
         [&]() -> IResource* {
             CGroupDouble* next = Group("");
             next->m_build = groupOps({});
             for (int i = 1; i < 40; ++i) {
                 CGroupDouble* group = Group("");
                 group->m_build = groupOps({next});
                 next = group;
             }
             return next;
         },
         CDriver::kMaxNesting, 0, "resources nested too deeply"},
    };
    for (const TCase& test : cases) {
        m_reports.m_features.clear();
        const Ptr<CContainerDouble> target = new CContainerDouble(test.name);
        IResource* painted = test.make();
        const TOperators& copied = Copy(
            [&] {
                TOperators ops;
                ops.push_back(COperator(COperator::eSave));
                if (auto* group = dynamic_cast<ITransparencyGroup*>(painted))
                    ops.push_back(GroupOperator(group));
                else
                    ops.push_back(PathOperator(nullptr, nullptr, dynamic_cast<IPattern*>(painted)));
                ops.push_back(COperator(COperator::eRestore));
                return ops;
            },
            target);
        ASSERT_EQ(copied.size(), 3u) << test.name;
        EXPECT_EQ(copied[2].GetKind(), COperator::eRestore) << test.name;
        EXPECT_EQ(target->Count("CreateTransparencyGroup"), test.groups) << test.name;
        EXPECT_EQ(target->Count("CreateTilingPattern"), test.patterns) << test.name;
        EXPECT_EQ(m_reports.m_features, std::vector<std::string>{test.report}) << test.name;
    }
}

// A group's content is copied into the group made; a tiling pattern used
// twice is made once and its cell read once.
TEST_F(DocDriverTest, CopiesContentOfGroupsAndPatternsOnce) {
    auto* pattern = Keep(new CTilingDouble(), "tiling");
    pattern->m_pContainer = m_source;
    pattern->m_build = [] {
        TOperators ops;
        ops.push_back(COperator(COperator::eSave));
        ops.push_back(COperator(COperator::eRestore));
        return ops;
    };
    auto* group = Group("group");
    group->m_pColorSpace = Keep(new CDeviceDouble(IDeviceColorSpace::eRGB), "rgb");
    group->m_eOptions = ITransparencyGroup::eKnockout;
    group->m_build = [pattern] {
        TOperators ops;
        ops.push_back(PathOperator(nullptr, nullptr, pattern));
        ops.push_back(PathOperator(nullptr, nullptr, pattern));
        return ops;
    };
    const TOperators& copied = Copy([&] {
        TOperators ops;
        ops.push_back(GroupOperator(group));
        return ops;
    });
    ASSERT_EQ(copied.size(), 1u);
    auto* made = dynamic_cast<CGroupDouble*>(copied[0].GetPaintGroup()->m_pGroup.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_eOptions, ITransparencyGroup::eKnockout);
    EXPECT_NE(made->m_pColorSpace, nullptr);
    ASSERT_EQ(made->m_appended.size(), 2u);
    auto* cell =
        dynamic_cast<CTilingDouble*>(made->m_appended[0].GetPaintPath()->m_fill.m_paint.m_pPattern.Get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_appended.size(), 2u);
    EXPECT_EQ(m_target->Count("CreateTilingPattern"), 1);
    EXPECT_EQ(pattern->m_nExtractions, 1);
    EXPECT_TRUE(m_reports.m_features.empty());
}

// A text fragment whose paint lost its colour space is dropped before its
// font is asked for; the others go on to the font (which cannot be copied
// yet), and the content after the text arrives.
TEST_F(DocDriverTest, DropsTextFragmentsThatLostTheirPaint) {
    auto* font = Keep(new CFontDouble(), "font");
    auto* failing = Separation("failing", "Gold", Keep(new CStitchingDouble()));
    auto* gray = Keep(new CDeviceDouble(IDeviceColorSpace::eGray), "gray");
    const TOperators& copied = Copy([&] {
        TOperators ops;
        ops.push_back(TextOperator(font, {failing, gray}));
        ops.push_back(COperator(COperator::eSave));
        return ops;
    });
    EXPECT_EQ(m_reports.m_features, (std::vector<std::string>{"unknown function type", "font"}));
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_TRUE(copied[0].GetPaintText()->m_fragments.empty());
    EXPECT_EQ(copied[1].GetKind(), COperator::eSave);
}

// A path's vertices arrive in order; a path without extractor is made empty.
TEST_F(DocDriverTest, CopiesPathVertices) {
    auto* path = Keep(new CPathDouble());
    const auto closingLine = static_cast<std::uint8_t>(ZAZ::CVertex::eLineTo | ZAZ::CVertex::eClose);
    path->m_vertices = {{1, 2, ZAZ::CVertex::eMoveTo}, {3, 4, closingLine}};
    auto* silent = Keep(new CPathDouble());
    silent->m_bExtracts = false;
    const TOperators& copied = Copy([&] {
        TOperators ops;
        ops.push_back(PathOperator(path, nullptr));
        ops.push_back(PathOperator(silent, nullptr));
        return ops;
    });
    ASSERT_EQ(copied.size(), 2u);
    auto* made = dynamic_cast<CPathDouble*>(copied[0].GetPaintPath()->m_pPath.Get());
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->m_vertices.size(), 2u);
    EXPECT_EQ(made->m_vertices[1].x, 3);
    EXPECT_EQ(made->m_vertices[1].type, closingLine);
    auto* empty = dynamic_cast<CPathDouble*>(copied[1].GetPaintPath()->m_pPath.Get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_vertices.empty());
}

// Whole documents: pages keep the boxes they have and their rotation; a page,
// content generator or metadata generator the target cannot give is
// reported, and the rest of the document is copied.
TEST_F(DocDriverTest, CopiesDocumentsPastWhatTheTargetCannotMake) {
    struct TCase {
        int refusedPages;
        bool generatesMetadata;
        bool generatesContent;
        std::vector<std::string> reports;
        std::size_t pages;
    };
    const TCase cases[] = {
        {0, true, true, {}, 2},
        {1, true, true, {"new page"}, 1},
        {0, false, true, {"metadata generator"}, 2},
        {0, true, false, {"content generator", "content generator"}, 2},
    };
    for (const TCase& test : cases) {
        m_reports.m_features.clear();
        const Ptr<CDocumentDouble> source = new CDocumentDouble(m_source);
        source->m_metadata = {{"Title", "Copied"}};
        for (int rotate : {0, 90}) {
            CPageDouble* page = source->AddPage(ZAZ::CRect(0, 0, 200 + rotate, 300));
            page->m_nRotate = rotate;
            page->m_crop = ZAZ::CRect(1, 1, 99, 99);
            page->m_art = ZAZ::CRect(2, 2, 98, 98);
            page->m_build = [] {
                TOperators ops;
                ops.push_back(COperator(COperator::eSave));
                ops.push_back(COperator(COperator::eRestore));
                return ops;
            };
        }
        const Ptr<CDocumentDouble> target = new CDocumentDouble(m_target);
        target->m_nRefusedPages = test.refusedPages;
        target->m_bGeneratesMetadata = test.generatesMetadata;
        target->m_bGeneratesContent = test.generatesContent;
        m_driver.CopyDocument(*source, *target);

        EXPECT_EQ(m_reports.m_features, test.reports);
        ASSERT_EQ(target->m_pages.size(), test.pages);
        const CPageDouble& last = *target->m_pages.back();
        EXPECT_EQ(last.m_media.right, 290);
        EXPECT_EQ(last.m_nRotate, 90);
        EXPECT_TRUE(last.m_crop.has_value() && last.m_art.has_value());
        EXPECT_FALSE(last.m_trim.has_value() || last.m_bleed.has_value());
        EXPECT_EQ(last.m_appended.size(), test.generatesContent ? 2u : 0u);
        EXPECT_EQ(last.m_nFinalized, 1);
        EXPECT_EQ(target->m_appendedMetadata.size(), test.generatesMetadata ? 1u : 0u);
        EXPECT_EQ(target->m_nFinalized, 1);
    }
}

// Each document of a batch is copied into a new document of the other; one
// the target cannot give is reported and the next copied.
TEST_F(DocDriverTest, CopiesBatchesDocumentByDocument) {
    const Ptr<CBatchDouble> source = new CBatchDouble(m_source), target = new CBatchDouble(m_target);
    for (int pages = 1; pages <= 3; ++pages) {
        source->AppendNewDocument();
        for (int page = 0; page < pages; ++page)
            source->m_documents.back()->AddPage(ZAZ::CRect(0, 0, 10, 10));
    }
    target->m_nRefusedDocuments = 1;
    m_driver.CopyBatch(*source, *target);
    EXPECT_EQ(m_reports.m_features, std::vector<std::string>{"new document"});
    ASSERT_EQ(target->m_documents.size(), 2u);
    EXPECT_EQ(target->m_documents[0]->m_pages.size(), 2u);
    EXPECT_EQ(target->m_documents[1]->m_pages.size(), 3u);
    EXPECT_EQ(target->m_documents[1]->m_nFinalized, 1);
}

}  // namespace
}  // namespace DOC
