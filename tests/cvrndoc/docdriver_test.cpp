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
    // The copy a page painting image alone makes of it; null when the
    // operator was dropped.
    CImageDouble* CopiedImage(IImage* image) {
        const TOperators& copied = Copy([&] {
            TOperators ops;
            ops.push_back(ImageOperator(image));
            return ops;
        });
        return copied.empty() ? nullptr
                              : dynamic_cast<CImageDouble*>(copied[0].GetPaintImage()->m_pImage.Get());
    }
    // The copy a page showing one gray fragment in font makes of the font,
    // viewed as T; null when the fragment was dropped.
    template <class T>
    T* CopiedFont(IFont* font) {
        const TOperators& copied = Copy([&] {
            TOperators ops;
            ops.push_back(TextOperator(font, {Keep(new CDeviceDouble(IDeviceColorSpace::eGray))}));
            return ops;
        });
        const auto& fragments = copied.at(0).GetPaintText()->m_fragments;
        return fragments.empty() ? nullptr : dynamic_cast<T*>(fragments[0]->m_pFont.Get());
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
// font is asked for; the others go on to the font (of no kind the copier
// knows), and the content after the text arrives.
TEST_F(DocDriverTest, DropsTextFragmentsThatLostTheirPaint) {
    auto* font = Keep(new CUnknownFontDouble(), "font");
    auto* failing = Separation("failing", "Gold", Keep(new CStitchingDouble()));
    auto* gray = Keep(new CDeviceDouble(IDeviceColorSpace::eGray), "gray");
    const TOperators& copied = Copy([&] {
        TOperators ops;
        ops.push_back(TextOperator(font, {failing, gray}));
        ops.push_back(COperator(COperator::eSave));
        return ops;
    });
    EXPECT_EQ(m_reports.m_features, (std::vector<std::string>{"unknown function type", "unknown font type"}));
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_TRUE(copied[0].GetPaintText()->m_fragments.empty());
    EXPECT_EQ(copied[1].GetKind(), COperator::eSave);
}

// What an image copy hands the factory, by the source's mask and optionals:
// colour keys are cut to the shorter array, only a soft mask brings its
// matte, the source's streams pass as they are, and decode arrays and
// intents are set only when the source reports them.
TEST_F(DocDriverTest, CopiesImagesWithTheirMasksAndOptionals) {
    CColor gray;
    gray.SetCount(1);
    gray.m_components[0] = 0.25;
    struct TCase {
        const char* name;
        std::function<Ptr<CMask>()> mask;
        bool reportsMatte;
        bool reportsOptionals;
        // The copy's mask kind (-1: none), its key counts, whether it holds
        // an image, and whether a matte reached the factory.
        int kind;
        std::size_t keys;
        bool maskImage;
        bool matte;
    };
    const TCase cases[] = {
        {"colour key of 6 and 4",
         [] {
             return new CMask({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10});
         },
         true, false, CMask::eColorKey, 4, false, false},
        {"stencil with a matte reported", [&] { return new CMask(Keep(new CImageMaskDouble(), "stencil")); },
         true, true, CMask::eStencil, 0, true, false},
        {"soft mask with matte", [&] { return new CMask(Keep(new CImageDouble(), "soft")); }, true, false,
         CMask::eSoftMask, 0, true, true},
        {"soft mask without matte", [&] { return new CMask(Keep(new CImageDouble(), "soft")); }, false, false,
         CMask::eSoftMask, 0, true, false},
        {"no mask", [] { return nullptr; }, true, true, -1, 0, false, false},
    };
    for (const TCase& test : cases) {
        auto* image = Keep(new CImageDouble());
        image->m_pColorSpace = Keep(new CDeviceDouble(IDeviceColorSpace::eRGB));
        image->m_pMask = test.mask();
        if (test.reportsMatte) image->m_matte = gray;
        if (test.reportsOptionals) {
            image->m_decode = gray;
            image->m_intent = eIntentSaturation;
        }
        CImageDouble* made = CopiedImage(image);
        ASSERT_NE(made, nullptr) << test.name;
        EXPECT_EQ(made->m_pCompression, nullptr) << test.name;
        EXPECT_EQ(made->m_pStream.Get(), image->m_pStream.Get()) << test.name;
        EXPECT_EQ(made->m_pSamples.Get(), image->m_pSamples.Get()) << test.name;
        EXPECT_FALSE(made->m_bNamed) << test.name;
        EXPECT_EQ(made->m_decode.has_value(), test.reportsOptionals) << test.name;
        EXPECT_EQ(made->m_intent.has_value(), test.reportsOptionals) << test.name;
        EXPECT_EQ(made->m_matte.has_value(), test.matte) << test.name;
        EXPECT_EQ(made->m_nFinalized, 1) << test.name;
        if (test.kind < 0) {
            EXPECT_EQ(made->m_pMask, nullptr) << test.name;
            continue;
        }
        ASSERT_NE(made->m_pMask, nullptr) << test.name;
        EXPECT_EQ(made->m_pMask->GetKind(), test.kind) << test.name;
        EXPECT_EQ(made->m_pMask->GetMinima().size(), test.keys) << test.name;
        EXPECT_EQ(made->m_pMask->GetMaxima().size(), test.keys) << test.name;
        const bool holdsImage =
            made->m_pMask->GetStencil() != nullptr || made->m_pMask->GetSoftMask() != nullptr;
        EXPECT_EQ(holdsImage, test.maskImage) << test.name;
    }
}

// A soft mask whose copy fails is reported once and leaves the image it
// masks with a soft mask of no image.
TEST_F(DocDriverTest, KeepsTheImageWhoseMaskImageFails) {
    auto* failing = Keep(new CImageDouble(), "failing");
    failing->m_bThrows = true;
    auto* image = Keep(new CImageDouble(), "image");
    image->m_pColorSpace = Keep(new CDeviceDouble(IDeviceColorSpace::eGray));
    image->m_pMask = new CMask(failing);
    CColor matte;
    image->m_matte = matte;
    CImageDouble* made = CopiedImage(image);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->m_pMask, nullptr);
    EXPECT_EQ(made->m_pMask->GetKind(), CMask::eSoftMask);
    EXPECT_EQ(made->m_pMask->GetSoftMask(), nullptr);
    EXPECT_TRUE(made->m_matte.has_value());
    EXPECT_TRUE(made->m_bNamed);
    EXPECT_EQ(m_reports.m_features, std::vector<std::string>{"8030FFFF"});
}

// An image mask hands its inverted and inline flags and its compression to
// the factory; a compression shared by two masks is copied for each, since
// it has no id of its own.
TEST_F(DocDriverTest, CopiesImageMasksWithTheirFlags) {
    auto* flate = Keep(new CFlateDouble());
    std::vector<CImageMaskDouble*> masks;
    for (const bool inverted : {true, false}) {
        masks.push_back(Keep(new CImageMaskDouble(), inverted ? "inverted" : "upright"));
        masks.back()->m_bInverted = inverted;
        masks.back()->m_bInline = !inverted;
        masks.back()->m_pCompression = flate;
    }
    const TOperators& copied = Copy([&] {
        TOperators ops;
        for (CImageMaskDouble* mask : masks) {
            auto params = std::make_unique<CPaintImageMaskParams>(mask);
            params->m_paint.m_pColorSpace = Keep(new CDeviceDouble(IDeviceColorSpace::eGray));
            ops.push_back(COperator(std::move(params)));
        }
        return ops;
    });
    ASSERT_EQ(copied.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto* made = dynamic_cast<CImageMaskDouble*>(copied[i].GetPaintImageMask()->m_pMask.Get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_bInverted, masks[i]->m_bInverted);
        EXPECT_EQ(made->m_bInline, masks[i]->m_bInline);
        EXPECT_NE(dynamic_cast<CFlateDouble*>(made->m_pCompression.Get()), nullptr);
    }
    EXPECT_EQ(m_target->Count("CreateGenericDataCompression"), 2);
}

// A Type 3 font keeps the glyph procedures that copy, in their order, and
// is finalised after its container; an encoding that fails makes no font.
TEST_F(DocDriverTest, CopiesType3FontsWithTheGlyphProceduresThatCopy) {
    auto* font = Keep(new CType3Double(), "type3");
    font->m_pEncoding = Keep(new CPredefinedDouble(IPredefinedSimpleEncoding::eWinAnsiEncoding));
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        auto* procedure = Keep(new CCharProcDouble(), name);
        procedure->m_name = name;
        procedure->m_pContainer = m_source;
        procedure->m_bThrows = std::string(name) == "c";
        font->m_procedures.push_back(procedure);
    }
    auto* made = CopiedFont<CType3Double>(font);
    ASSERT_NE(made, nullptr);
    std::vector<std::string> names;
    for (const auto& procedure : made->m_procedures) {
        std::string name;
        procedure->GetName(name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(m_reports.m_features, std::vector<std::string>{"8030FFFF"});
    EXPECT_EQ(made->m_nFinalized, 1);
    const auto& calls = m_target->m_calls;
    const auto finalize = std::find(calls.begin(), calls.end(), "Finalize");
    ASSERT_NE(finalize, calls.end());
    EXPECT_LT(static_cast<std::size_t>(finalize - calls.begin()), made->m_nCallsAtFinalize);
    EXPECT_EQ(made->m_pToUnicode, nullptr);

    auto* other = Keep(new CType3Double(), "other");
    other->m_pEncoding = Keep(new CPredefinedDouble(IPredefinedSimpleEncoding::eMacRomanEncoding));
    m_target->m_refused.insert("CreatePredefinedSimpleEncoding");
    EXPECT_EQ(CopiedFont<IFont>(other), nullptr);
    EXPECT_EQ(m_target->Count("CreateType3Font"), 1);
}

// The CID-to-glyph map is asked for only of programs with TrueType outlines,
// bare or as OpenType, and a font without one (count -1) is made with an
// empty map.
TEST_F(DocDriverTest, AsksCidFontsForTheirGlyphMapByProgramFormat) {
    struct TCase {
        IStreamFont::TFormat format;
        bool hasMap;
        int reads;
        std::vector<unsigned short> map;
    };
    const TCase cases[] = {
        {IStreamFont::eTrueType, true, 2, {3, 2, 1}}, {IStreamFont::eOpenTypeTrueType, true, 2, {3, 2, 1}},
        {IStreamFont::eTrueType, false, 1, {}},       {IStreamFont::eCFF, true, 0, {}},
        {IStreamFont::eOpenTypeCFF, true, 0, {}},
    };
    for (const TCase& test : cases) {
        auto* font =
            Keep(new CCidKeyedFontDouble(), "cid" + std::to_string(test.format) + (test.hasMap ? "m" : ""));
        font->m_eFormat = test.format;
        font->m_bHasMap = test.hasMap;
        font->m_map = {3, 2, 1};
        font->m_pEncoding = Keep(new CStandardCmapEncodingDouble());
        auto* made = CopiedFont<CCidKeyedFontDouble>(font);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(font->m_nMapReads, test.reads) << test.format;
        EXPECT_EQ(made->m_map, test.map) << test.format;
        EXPECT_EQ(made->m_eFormat, test.format);
        EXPECT_NE(dynamic_cast<CStandardCmapEncodingDouble*>(made->m_pEncoding.Get()), nullptr);
    }
    EXPECT_TRUE(m_reports.m_features.empty());
}

// A ToUnicode map's bases are copied with it, down to kMaxToUnicodeBases;
// deeper chains and a map naming itself end there with one report.
TEST_F(DocDriverTest, CopiesToUnicodeBaseChainsToTheirCap) {
    struct TCase {
        const char* name;
        int chain;  // bases below the map; -1: it names itself
        int depth;
        std::vector<std::string> reports;
    };
    const std::vector<std::string> deep = {"ToUnicode bases nested too deeply"};
    const TCase cases[] = {
        {"no base", 0, 0, {}},
        {"one base", 1, 1, {}},
        {"eight bases", CDriver::kMaxToUnicodeBases, CDriver::kMaxToUnicodeBases, {}},
        {"twenty bases", 20, CDriver::kMaxToUnicodeBases, deep},
        {"naming itself", -1, CDriver::kMaxToUnicodeBases, deep},
    };
    for (const TCase& test : cases) {
        m_reports.m_features.clear();
        auto* map = Keep(new CToUnicodeMapDouble());
        map->m_bNamesItself = test.chain < 0;
        CToUnicodeMapDouble* bottom = map;
        for (int i = 0; i < test.chain; ++i) {
            auto* next = new CToUnicodeMapDouble();
            bottom->m_pBase = next;
            bottom = next;
        }
        auto* font = Keep(new CCidKeyedFontDouble(), test.name);
        font->m_pToUnicode = map;
        font->m_pEncoding = Keep(new CStandardCmapEncodingDouble());
        auto* made = CopiedFont<CCidKeyedFontDouble>(font);
        ASSERT_NE(made, nullptr);
        auto* copiedMap = dynamic_cast<CToUnicodeMapDouble*>(made->m_pToUnicode.Get());
        ASSERT_NE(copiedMap, nullptr) << test.name;
        EXPECT_EQ(copiedMap->Depth(), test.depth) << test.name;
        EXPECT_EQ(m_reports.m_features, test.reports) << test.name;
    }
}

// A difference encoding without base is made with a null base; one over a
// predefined encoding gets that encoding's copy.
TEST_F(DocDriverTest, CopiesDifferenceEncodingsWithTheirBase) {
    for (const bool withBase : {false, true}) {
        auto* encoding = Keep(new CDifferenceEncodingDouble());
        if (withBase)
            encoding->m_pBase = Keep(new CPredefinedDouble(IPredefinedSimpleEncoding::eMacRomanEncoding));
        auto* font = Keep(new CType3Double(), withBase ? "based" : "plain");
        font->m_pEncoding = encoding;
        auto* made = CopiedFont<CType3Double>(font);
        ASSERT_NE(made, nullptr);
        auto* differences = dynamic_cast<CDifferenceEncodingDouble*>(made->m_pEncoding.Get());
        ASSERT_NE(differences, nullptr);
        auto* base = dynamic_cast<CPredefinedDouble*>(differences->m_pBase.Get());
        EXPECT_EQ(base != nullptr, withBase);
        if (base != nullptr) EXPECT_EQ(base->m_eType, IPredefinedSimpleEncoding::eMacRomanEncoding);
    }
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
