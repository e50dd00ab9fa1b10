// Functions and function-based shadings written by the creating document:
// their entries read back from the written file, the functions evaluated
// there, and pages filled by each shading as mutool and ghostscript
// (mupdf-tools, ghostscript) draw them; qpdf checks every file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document_support.h"
#include "function_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/color/pdffunction.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// Elements are read as reals, so 0 and 0.0 compare alike. The array is dereferenced unchecked, so
// the entry passed in must exist.
std::vector<double> Numbers(const CObjectPtr& array) {
    std::vector<double> numbers;
    for (int i = 0; i < array->GetSize(); ++i) numbers.push_back(array->GetAt(i)->GetRealValue());
    return numbers;
}

// Corner colours of the sampled function over the unit square: (0 0),
// (1 0), (0 1), (1 1), 8 bits each of red, green and blue.
const std::string kCorners(
    "\xFF\x00\x00"
    "\x00\xFF\x00"
    "\x00\x00\xFF"
    "\xFF\xFF\x00",
    12);
// Over x from 0 to 10, red grows with x, green falls with it, blue stays
// half.
const std::string kProgram = "{ pop 10 div dup 1 exch sub 0.5 }";

// Both functions take two inputs and give three outputs, so either can colour an RGB shading.
struct CFunctions {
    CObjectPtr sampled, calculator;
};

// The sampled function is given no domain or range and falls back to 0 to 1 for its inputs and
// outputs. Its grid of 2 by 2 samples, with three outputs of 8 bits, needs exactly the 12 bytes of
// kCorners, the first input varying fastest. The calculator function gets its own domain, x from 0
// to 10 and y from -1 to 1.
CFunctions WriteFunctions(CCreator& creator) {
    int size[2] = {2, 2};
    double domain[4] = {0, 10, -1, 1};
    return {creator.CreateSampledFunction(2, 3, nullptr, nullptr, size, 8, Testing::Memory(kCorners).Get()),
            creator.CreatePostScriptFunction(2, 3, domain, nullptr, Testing::Memory(kProgram).Get())};
}

TEST(CreateFunction, EntriesDefaultsAndDataAsWritten) {
    Testing::CNewDocument made;
    int size = 256;
    std::string ramp;
    // Three bytes a sample, 768 in all: sample 0 is 00 FF 80, sample 255 is FF 00 80.
    for (int i = 0; i < 256; ++i) ramp += {static_cast<char>(i), static_cast<char>(255 - i), '\x80'};
    const CObjectPtr ramped =
        made.creator.CreateSampledFunction(1, 3, nullptr, nullptr, &size, 8, Testing::Memory(ramp).Get());
    const CFunctions two = WriteFunctions(made.creator);
    ASSERT_TRUE(ramped != nullptr && two.sampled != nullptr && two.calculator != nullptr);
    // The object numbers are the link between the two documents: the objects are looked up by them
    // once the written bytes are opened again.
    const int numbers[3] = {ramped->GetObjNumber(), two.sampled->GetObjNumber(),
                            two.calculator->GetObjNumber()};
    const std::string written = made.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(written));

    Testing::CUpdatedDocument opened(written);
    ASSERT_TRUE(opened.opened);
    CFile* file = opened.document.GetFile();
    const CObjectPtr first = file->GetObject(numbers[0], 0);
    EXPECT_EQ(Numbers(first->GetEntry("Domain")), (std::vector<double>{0, 1}));
    // One pair of bounds for each of the three outputs, filled in because a null range was passed.
    EXPECT_EQ(Numbers(first->GetEntry("Range")), (std::vector<double>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(Numbers(first->GetEntry("Size")), (std::vector<double>{256}));
    EXPECT_EQ(first->GetEntry("BitsPerSample")->GetIntegerValue(), 8);
    EXPECT_TRUE(first->GetEntry("Filter")->NameIs("FlateDecode"));
    EXPECT_EQ(Testing::ReadAll(first->GetDecodedStream().Get()), ramp);
    // Without Encode a reader maps the domain onto the whole grid, here 0 to 1 onto samples 0 to
    // 255.
    EXPECT_EQ(first->GetEntry("Encode"), nullptr);

    const CObjectPtr calculator = file->GetObject(numbers[2], 0);
    EXPECT_EQ(calculator->GetEntry("FunctionType")->GetIntegerValue(), 4);
    EXPECT_EQ(Numbers(calculator->GetEntry("Domain")), (std::vector<double>{0, 10, -1, 1}));
    EXPECT_EQ(Numbers(calculator->GetEntry("Range")), (std::vector<double>{0, 1, 0, 1, 0, 1}));
    // Size describes a sample grid, which a calculator function does not have.
    EXPECT_EQ(calculator->GetEntry("Size"), nullptr);
    EXPECT_EQ(Testing::ReadAll(calculator->GetDecodedStream().Get()), kProgram);

    const std::unique_ptr<CFunction> sampled(CFunction::Create(file->GetObject(numbers[1], 0)));
    const std::unique_ptr<CFunction> program(CFunction::Create(calculator));
    ASSERT_TRUE(sampled != nullptr && program != nullptr);
    // The input (1, 1) falls on the last sample, FF FF 00, so no interpolation blurs the result.
    EXPECT_EQ(Testing::Evaluate(*sampled, {1, 1}), (std::vector<double>{1, 1, 0}));
    // The program pops y, then 2.5 / 10 gives 0.25, 1 - 0.25 gives 0.75, and 0.5 is pushed last.
    // These values are exact in binary, which lets them be compared for equality.
    EXPECT_EQ(Testing::Evaluate(*program, {2.5, 0}), (std::vector<double>{0.25, 0.75, 0.5}));
}

TEST(CreateFunction, ShadingDictionary) {
    Testing::CNewDocument made;
    CCreator& creator = made.creator;
    CColorSpace* rgb = creator.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    // An empty dictionary will do as the function, since it is compared by pointer here and not
    // evaluated.
    const CObjectPtr function(new CDictionaryObject());
    CColor none;
    const CObjectPtr plain =
        creator.CreateFunctionBasedShading(CRect(0, 0, 10, 20), rgb, none, nullptr, function);
    EXPECT_EQ(plain->GetEntry("ShadingType")->GetIntegerValue(), 1);
    EXPECT_TRUE(plain->GetEntry("ColorSpace")->NameIs("DeviceRGB"));
    EXPECT_EQ(plain->GetEntry("Background"), nullptr);
    EXPECT_EQ(plain->GetEntry("Matrix"), nullptr);
    EXPECT_EQ(Numbers(plain->GetEntry("BBox")), (std::vector<double>{0, 0, 10, 20}));
    EXPECT_EQ(plain->GetEntry("Function").Get(), function.Get());
    // Number 0 marks a direct object: the shading has not been given a number in the document.
    EXPECT_EQ(plain->GetObjNumber(), 0);

    CColor gray;
    // Three components, to match the three of the colour space that the background is expressed
    // in.
    gray.CreateRgbColor(0.5, 0.5, 0.5);
    CTransformMatrix scale;
    scale.a = 10;
    scale.d = 20;
    CColorSpace* calRGB = creator.CreateCalsRGBSpace();
    const CObjectPtr full =
        creator.CreateFunctionBasedShading(CRect(0, 0, 10, 20), calRGB, gray, &scale, function);
    // A device space is written as a name, but this one is referred to by its own object, so the
    // pointers must be equal.
    EXPECT_EQ(full->GetEntry("ColorSpace").Get(), static_cast<const CObjectPtr&>(*calRGB).Get());
    EXPECT_EQ(Numbers(full->GetEntry("Background")), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(Numbers(full->GetEntry("Matrix")), (std::vector<double>{10, 0, 0, 20, 0, 0}));
    // With no colour space there is nothing to build, and the result is null.
    EXPECT_EQ(creator.CreateFunctionBasedShading(CRect(), nullptr, gray, nullptr, function), nullptr);
}

// A 200 × 100 point page filled by a shading over function, the domain
// (x0 x1 y0 y1) mapped onto the page.
void AddShadedPage(CCreator& creator, const CObjectPtr& function, const std::vector<double>& domain) {
    // Scale first, then shift the lower bounds to the origin. For the domain 0 10 -1 1 this gives
    // a = 20, d = 50, e = 0 and f = 50, so y = -1 lands at 0 and y = 1 at 100.
    CTransformMatrix onPage;
    onPage.a = 200 / (domain[1] - domain[0]);
    onPage.d = 100 / (domain[3] - domain[2]);
    onPage.e = -onPage.a * domain[0];
    onPage.f = -onPage.d * domain[2];
    CColor none;
    const CObjectPtr shading = creator.CreateFunctionBasedShading(
        CRect(0, 0, 200, 100), creator.CreateColorSpace(DOC::IColorSpace::eDeviceRGB), none, &onPage,
        function);
    // The creating call takes no domain, so it is added afterwards. Left out, it would default to
    // the unit square, and the calculator shading would cover just a part of the page.
    const CObjectPtr bounds(new CArrayObject());
    for (const double bound : domain) bounds->Add(CObjectPtr(new CRealObject(bound)));
    shading->AddEntry("Domain", bounds);
    // The resource name must match the operand of sh in the page content.
    Testing::AddDrawnPage(creator, 200, 100, "Shading", {{"Sh0", shading}}, "/Sh0 sh\n");
}

TEST(CreateFunction, ShadedPagesDrawTheirSampleColours) {
    for (const Testing::TRenderer renderer :
         {Testing::TRenderer::eMutool, Testing::TRenderer::eGhostscript}) {
        // A renderer that is not installed is passed over, so the test also succeeds where neither
        // is present.
        if (!Testing::HasRenderer(renderer)) continue;
        for (const bool sampled : {true, false}) {
            Testing::CNewDocument made;
            const CFunctions functions = WriteFunctions(made.creator);
            if (sampled)
                AddShadedPage(made.creator, functions.sampled, {0, 1, 0, 1});
            else
                AddShadedPage(made.creator, functions.calculator, {0, 10, -1, 1});
            const std::string written = made.Written();
            ASSERT_TRUE(Testing::QpdfAccepts(written));
            const auto raster = Testing::Render(renderer, written);
            ASSERT_TRUE(raster.has_value()) << Testing::RendererName(renderer);
            // A width of 200 means one pixel a point, which the pixel positions below rely on.
            ASSERT_EQ(raster->width, 200);
            // Pixels near the corners (rows run from the top), with the colour
            // the function gives there.
            const struct {
                // The centre of pixel (1, 98) is 1.5 points from the left and bottom edges, or
                // 0.0075 and 0.015 of the domain. Red there is about 0.9925 * 0.985 * 255 = 249,
                // not quite 255.
                int x, y;
                int rgb[3];
            } corners[] = {
                {1, 98, {255, 0, 0}}, {198, 98, {0, 255, 0}}, {1, 1, {0, 0, 255}}, {198, 1, {255, 255, 0}}};
            const struct {
                // The row does not matter here because the program drops y. At x = 1 the input is
                // 0.075, giving red 2, green 253 and blue 128.
                int x, y;
                int rgb[3];
            } edges[] = {{1, 50, {0, 255, 128}}, {198, 50, {255, 0, 128}}};
            // The tolerance of 8 has to cover the distance of the pixel centres from the true
            // corners, about 6 levels, as well as the renderer's rounding.
            auto expectNear = [&](int x, int y, const int* rgb) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(raster->At(x, y)[c], rgb[c], 8)
                        << Testing::RendererName(renderer) << " " << sampled << " " << x << "," << y << " "
                        << c;
            };
            if (sampled)
                for (const auto& corner : corners) expectNear(corner.x, corner.y, corner.rgb);
            else
                for (const auto& edge : edges) expectNear(edge.x, edge.y, edge.rgb);
        }
    }
}

}  // namespace
}  // namespace PDF
