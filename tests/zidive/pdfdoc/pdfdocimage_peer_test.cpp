// Images made through the adapter and painted on pages, checked by peers
// (Debian packages qpdf, poppler-utils): the file is sound with its Matte
// placeholders filled or not, and images that must not be inline are drawn
// from XObjects as the same images drawn inline would be. Skipped without
// the tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdocimage_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDFDOC {
namespace {

using PDF::Testing::Memory;
using PDF::Testing::TRenderer;

constexpr double kPage = 100;

// A page of a new document that images are painted on.
struct CPaintedPage {
    CPaintedPage() {
        page = d.AppendNewPage(ZAZ::CRect(0, 0, kPage, kPage));
        generator = page->GetContentGenerator(nullptr);
        gray = d.CreateDeviceColorSpace(DOC::IDeviceColorSpace::eGray);
    }
    // Paints image into the square of side size at x, y.
    void Paint(DOC::IImage* image, double x, double y, double size) {
        Place(x, y, size,
              [&] { generator->Append(DOC::COperator(std::make_unique<DOC::CPaintImageParams>(image))); });
    }
    void PaintMask(DOC::IImageMask* mask, double x, double y, double size) {
        auto params = std::make_unique<DOC::CPaintImageMaskParams>(mask);
        params->m_paint.m_pColorSpace = gray;
        params->m_paint.m_color.SetCount(1);
        Place(x, y, size, [&] { generator->Append(DOC::COperator(std::move(params))); });
    }
    // A locked placeholder left unfilled does not keep the file from closing.
    std::string Close() {
        generator = nullptr;
        page->Finalize();
        page = nullptr;
        EXPECT_TRUE(d.Close());
        target.output->Reset();
        return PDF::Testing::ReadAll(target.output.Get());
    }

    Testing::CNewDocument target;
    CDocument& d = *target.document;
    ZAZ::CObjectPtr<DOC::IPage> page;
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > generator;
    ZAZ::CObjectPtr<DOC::IDeviceColorSpace> gray;

private:
    template <class TPaint>
    void Place(double x, double y, double size, TPaint paint) {
        generator->Append(DOC::COperator(DOC::COperator::eSave));
        generator->Append(DOC::COperator(std::make_unique<ZAZ::CTransformMatrix>(size, 0, 0, size, x, y)));
        paint();
        generator->Append(DOC::COperator(DOC::COperator::eRestore));
    }
};

TEST(AdapterImagePeer, MattePlaceholdersFilledOrNotLeaveASoundFile) {
    if (!PDF::Testing::Succeeds("qpdf --version")) GTEST_SKIP() << "qpdf is not installed";
    CPaintedPage p;
    const auto unfilled = p.d.CreateImage(2, 1, 8, p.gray.Get(), nullptr, nullptr, Memory("\x20\xE0").Get(),
                                          nullptr, nullptr, true);
    const auto alpha = p.d.CreateImage(2, 1, 8, p.gray.Get(), nullptr, nullptr, Memory("\xFF\x80").Get(),
                                       nullptr, nullptr, true);
    const ZAZ::CObjectPtr<DOC::CMask> soft = new DOC::CMask(alpha.Get());
    DOC::CColor white;
    white.SetCount(1);
    white.m_components[0] = 1;
    const auto masked = p.d.CreateImage(2, 1, 8, p.gray.Get(), nullptr, nullptr,
                                        Memory(std::string("\x00\x40", 2)).Get(), soft.Get(), &white, true);
    const auto placeholder = [](DOC::IImage* image) {
        return dynamic_cast<CImageBase*>(image)->GetObject()->GetEntry("Matte")->GetObjNumber();
    };
    const int unfilledNumber = placeholder(unfilled.Get()), filledNumber = placeholder(alpha.Get());
    p.Paint(unfilled.Get(), 10, 10, 30);
    p.Paint(masked.Get(), 50, 10, 30);
    const std::string file = p.Close();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(file));
    // qpdf reads the unfilled placeholder as the null object, the filled one
    // as the matte.
    const std::string path = ::testing::TempDir() + "matte-placeholders.pdf";
    std::ofstream(path, std::ios::binary) << file;
    const auto show = [&](int object) {
        return PDF::Testing::Output("qpdf --show-object=" + std::to_string(object) + " '" + path + "'");
    };
    EXPECT_EQ(show(unfilledNumber), "null\n");
    EXPECT_EQ(show(filledNumber), "[ 1 ]\n");
    std::filesystem::remove(path);
}

// The data a JBIG2 encoding of a mask's samples gives.
std::string Jbig2Data(const std::string& samples, int width, int height) {
    Testing::CNewDocument scratch;
    const auto jbig2 = scratch.document->CreateJbig2Compression(nullptr);
    const auto mask = scratch.document->CreateImageMask(width, height, jbig2.Get(), nullptr,
                                                        Memory(samples).Get(), false, true, false);
    return Testing::Bytes(mask->GetStream());
}

// Images that must not be inline (data holding EI, JBIG2 data with and
// without globals) are drawn from XObjects as the same samples stored with
// Flate are; a short gray image is drawn inline.
TEST(AdapterImagePeer, ImagesThatCannotBeInlineDrawAsXObjects) {
    if (!PDF::Testing::HasRenderer(TRenderer::ePoppler)) GTEST_SKIP() << "pdftoppm is not installed";
    constexpr int kMaskWidth = 80, kMaskHeight = 10;
    std::string gray(100, '\x60'), bits(kMaskWidth / 8 * kMaskHeight, '\0');
    gray.replace(40, 4, " EI ");
    for (std::size_t i = 0; i < bits.size(); i += 3) bits[i] = '\xF0';
    const std::string jbig2 = Jbig2Data(bits, kMaskWidth, kMaskHeight);
    ASSERT_FALSE(jbig2.empty());
    ASSERT_LT(jbig2.size(), 256u);

    CPaintedPage made, reference;
    CDocument& d = made.d;
    const auto marked = d.CreateImage(10, 10, 8, made.gray.Get(), nullptr, Memory(gray).Get(), nullptr,
                                      nullptr, nullptr, false);
    const auto plain = d.CreateJbig2Compression(nullptr);
    const auto withGlobals = d.CreateJbig2Compression(Memory("").Get());
    const auto mask = d.CreateImageMask(kMaskWidth, kMaskHeight, plain.Get(), Memory(jbig2).Get(), nullptr,
                                        false, false, true);
    const auto global = d.CreateImageMask(kMaskWidth, kMaskHeight, withGlobals.Get(), Memory(jbig2).Get(),
                                          nullptr, false, false, true);
    const auto small = d.CreateImage(2, 1, 8, made.gray.Get(), nullptr, Memory("\x20\xC0").Get(), nullptr,
                                     nullptr, nullptr, false);
    EXPECT_FALSE(marked->IsInline());
    EXPECT_FALSE(mask->IsInline());
    EXPECT_FALSE(global->IsInline());
    EXPECT_TRUE(small->IsInline());
    made.Paint(marked.Get(), 5, 5, 40);
    made.PaintMask(mask.Get(), 50, 5, 40);
    made.PaintMask(global.Get(), 50, 50, 40);
    made.Paint(small.Get(), 5, 50, 40);

    CDocument& r = reference.d;
    const auto sample = [&](int width, int height, int bits, const std::string& data) {
        return r.CreateImage(width, height, bits, reference.gray.Get(), nullptr, nullptr, Memory(data).Get(),
                             nullptr, nullptr, true);
    };
    const auto maskOf = [&](const std::string& data) {
        return r.CreateImageMask(kMaskWidth, kMaskHeight, nullptr, nullptr, Memory(data).Get(), false, true,
                                 false);
    };
    reference.Paint(sample(10, 10, 8, gray).Get(), 5, 5, 40);
    reference.PaintMask(maskOf(bits).Get(), 50, 5, 40);
    reference.PaintMask(maskOf(bits).Get(), 50, 50, 40);
    reference.Paint(sample(2, 1, 8, "\x20\xC0").Get(), 5, 50, 40);

    const std::string file = made.Close();
    EXPECT_TRUE(PDF::Testing::QpdfAccepts(file));
    const auto drawn = PDF::Testing::Render(TRenderer::ePoppler, file);
    const auto expected = PDF::Testing::Render(TRenderer::ePoppler, reference.Close());
    ASSERT_TRUE(drawn && expected);
    EXPECT_EQ(drawn->rgb, expected->rgb);
    // Not a white page.
    EXPECT_NE(std::count(drawn->rgb.begin(), drawn->rgb.end(), 255), static_cast<long>(drawn->rgb.size()));
}

}  // namespace
}  // namespace PDFDOC
