// The adapter's content interpreter over real pages against peers
// (mupdf-tools, python3-pikepdf): the PDF files of the tests, made by
// pdflatex, LibreOffice, cairo, ghostscript and pikepdf among others, and
// the LaTeX manuals of texlive-latex-base-doc (when CVRN_PDF_CORPUS is set),
// and mends.pdf of values other readers take in their stride. A receiver
// that follows the transformation writes down each painted path's flags and
// box and each shown string's codes and first glyph origin; tests/data/pdfdoc/
// interpreter_trace.py compares them with mutool trace of a copy without
// Annots, and the operators gone through with pikepdf's; forms are read
// where they are painted, and on pages that paint XObjects, shadings or
// inline images the counts of images, shadings, clips, fills, strokes and
// glyphs are compared. No compared page ends the pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/pdftext.h"
#include "file_shares.h"
#include "pdfdoc/pdfdocinterpreter.h"
#include "pdfdoc_support.h"
#include "python_server.h"
#include "tool_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfencoding.h"

namespace PDFDOC {
namespace {

namespace fs = std::filesystem;

// The transformation followed through saves and restores.
class CTraceRecorder : public IGraphicsOperators {
public:
    explicit CTraceRecorder(std::ostream& out) : m_out(out) {}

    void Save() override { m_saved.push_back(m_ctm); }
    void Restore() override {
        if (m_saved.empty()) return;
        m_ctm = m_saved.back();
        m_saved.pop_back();
    }
    void ModifyTransform(const ZAZ::CTransformMatrix& matrix) override { m_ctm.Concatenate(matrix); }
    void SetSoftMask(PDF::CResources&, const PDF::CObjectPtr& mask, const CGraphicsState&) override {
        if (mask != nullptr) m_out << "softmask\n";
    }
    void PaintPath(PDF::CResources&, const ZAZ::CPath& path, const CPaint& fill, TPDFFillRule,
                   const CPaint& stroke, const DOC::CStrokeShape&, bool clip, TPDFFillRule, double,
                   const CColorParams&, double) override {
        double box[4] = {1e300, 1e300, -1e300, -1e300};
        for (int i = 0; i < path.GetCount(); ++i) {
            double x, y;
            Apply(path[i].x, path[i].y, x, y);
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
        if (path.GetCount() == 0) box[0] = box[1] = box[2] = box[3] = 0;
        m_out << "path " << Painted(fill) << " " << Painted(stroke) << " " << clip << " " << path.GetCount();
        for (const double v : box) m_out << " " << v;
        m_out << "\n";
    }
    void PaintImage(PDF::CResources&, PDF::CImage&, bool, const CColorParams&, double, bool) override {
        m_out << "image\n";
    }
    void PaintImageMask(PDF::CResources&, PDF::CImage&, const CPaint&, const CColorParams&, double,
                        bool) override {
        m_out << "image\n";
    }
    void PaintForm(PDF::CResources& resources, const PDF::CObjectPtr& form,
                   const CGraphicsState& state) override {
        Expand(resources, form, state);
    }
    void PaintGroup(PDF::CResources& resources, const PDF::CObjectPtr& group, const CGraphicsState& state,
                    bool, const CColorParams&, double) override {
        Expand(resources, group, state);
    }
    void PaintShading(PDF::CResources&, const PDF::CObjectPtr&, bool, const CColorParams&, double,
                      double) override {
        m_out << "shade\n";
    }
    void BeginText(bool) override {}
    void EndText() override {}
    void PaintText(PDF::CResources&, const CGraphicsState&, PDF::CContentOperand* operands, int count,
                   const ZAZ::CTransformMatrix& tm, const CTextParams& params, const CPaint& fill,
                   const CPaint& stroke, const DOC::CStrokeShape&, bool clip, double, const CColorParams&,
                   double) override {
        int codes = 0;
        for (int i = 0; i < count; ++i)
            if (operands[i].m_kind == PDF::CScanner::eTokenString)
                codes += Codes(*params.m_pFont, operands[i]);
        // The first glyph comes after the numbers and empty strings that
        // lead a TJ array.
        double lead = 0;
        for (int i = 0; i < count && (operands[i].IsNumber() || operands[i].m_string.GetLength() == 0); ++i)
            lead -= operands[i].Number() * 0.001 * params.m_dFontSize;
        const PDF::CEncoding* encoding = params.m_pFont->GetEncoding();
        const bool vertical = encoding != nullptr && encoding->IsVertical();
        const double dx = vertical ? tm.c * lead : tm.a * lead * params.m_dHorizontalScaling;
        const double dy = vertical ? tm.d * lead : tm.b * lead * params.m_dHorizontalScaling;
        double x, y;
        Apply(tm.c * params.m_dTextRise + tm.e + dx, tm.d * params.m_dTextRise + tm.f + dy, x, y);
        m_out << "text " << Painted(fill) << " " << Painted(stroke) << " " << clip << " " << codes << " " << x
              << " " << y << " " << vertical << " " << (params.m_pFont->GetType() == PDF::CFont::kType3)
              << "\n";
    }
    void End(const CGraphicsStateStack&) override {}

    // The document forms are read in.
    CDocument* m_pDocument = nullptr;

private:
    // A form's content read at once where it is painted, as a renderer
    // does: in its matrix, with its resources (else the painter's), from the
    // state it is painted in. The painter keeps the form locked meanwhile,
    // so a form that paints itself is reported, not followed.
    void Expand(PDF::CResources& resources, const PDF::CObjectPtr& form, const CGraphicsState& state) {
        m_out << "form\n";
        const ZAZ::CTransformMatrix saved = m_ctm;
        const PDF::CObjectPtr matrix = form->GetEntry("Matrix");
        if (matrix != nullptr && matrix->IsArray() && matrix->GetSize() == 6) {
            double m[6];
            for (int i = 0; i < 6; ++i) m[i] = matrix->GetAt(i)->GetRealValue();
            m_ctm.Concatenate(ZAZ::CTransformMatrix(m[0], m[1], m[2], m[3], m[4], m[5]));
        }
        const PDF::CObjectPtr own = form->GetEntry("Resources");
        CContentStreamParser parser(m_pDocument, form->GetDecodedStream().Get(),
                                    own != nullptr ? PDF::CResources(own) : resources, &state, true,
                                    ZAZ::CTransformMatrix());
        const std::vector<ZAZ::CTransformMatrix> outer = std::move(m_saved);
        parser.ParseContent(this, 0);
        m_saved = outer;
        m_ctm = saved;
    }

    // 2 for a pattern; 0 for the Pattern space without one, which paints
    // nothing.
    static int Painted(const CPaint& paint) {
        if (paint.m_pPattern != nullptr) return 2;
        if (paint.m_pColorSpace == nullptr) return 0;
        return paint.m_pColorSpace->GetType() == DOC::IColorSpace::ePattern ? 0 : 1;
    }
    void Apply(double x, double y, double& outX, double& outY) const {
        outX = m_ctm.a * x + m_ctm.c * y + m_ctm.e;
        outY = m_ctm.b * x + m_ctm.d * y + m_ctm.f;
    }
    // The codes of a string as the font reads them.
    static int Codes(PDF::CFont& font, const PDF::CContentOperand& text) {
        const int length = text.m_string.GetLength();
        const PDF::CEncoding* encoding = font.GetEncoding();
        if (!font.IsCID() || encoding == nullptr) return length;
        int codes = 0;
        for (int i = 0; i < length; ++codes)
            i += PDF::ReadShownCode(*encoding, text.m_string.GetData() + i, length - i).length;
        return codes;
    }

    std::ostream& m_out;
    ZAZ::CTransformMatrix m_ctm;
    std::vector<ZAZ::CTransformMatrix> m_saved;
};

// Writes what the interpreter reports for every page of file.
void Record(const fs::path& file, std::ostream& out) {
    ZAZ::CObjectPtr<CDocument> document;
    try {
        document = Testing::OpenBytes(Testing::FileBytes(file));
    } catch (...) {
        // Files that need a password are not read here.
    }
    if (document == nullptr) return;
    out.precision(10);
    for (int number = 1; number <= document->GetPageCount(); ++number) {
        const ZAZ::CObjectPtr<CPage> page = document->GetPage(number);
        if (page == nullptr) continue;
        out << "page " << number << "\n";
        PDF::CResources* resources = page->GetResources(false);
        CContentStreamParser parser(document.Get(), page->GetStream().Get(),
                                    resources != nullptr ? *resources : PDF::CResources(PDF::CObjectPtr()),
                                    nullptr, true, ZAZ::CTransformMatrix());
        CTraceRecorder recorder(out);
        recorder.m_pDocument = document.Get();
        std::string ops;
        parser.BeginParseContent(&recorder, 0);
        PDF::CScanner::TToken token;
        while ((token = parser.GetNextOperator()) != PDF::CScanner::eTokenEOF &&
               token != PDF::CScanner::eTokenInvalid) {
            if (token >= PDF::CScanner::eTokenFirstOperator && token <= PDF::CScanner::eTokenLastOperator)
                ops += std::string(" ") +
                       PDF::CScanner::m_szOperator[token - PDF::CScanner::eTokenFirstOperator];
        }
        out << "ops" << ops << "\nend " << (token == PDF::CScanner::eTokenEOF ? "ok" : "fatal") << "\n";
    }
}

struct TSummary {
    int files = 0;
    int compared = 0;
    int skipped = 0;
    int differs = 0;
    int fatal = 0;
    int paints = 0;
    int clips = 0;
    int glyphs = 0;
    int exact = 0;
    int strings = 0;
    int images = 0;
    int shadings = 0;
    int counted = 0;
};

// Each page that differs is a failure of its own, named with its file.
void Compare(const fs::path& file, TSummary& summary) {
    const fs::path ours =
        fs::path(::testing::TempDir()) / ("interpreter-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(ours);
        Record(file, out);
    }
    const std::string script = Testing::DataPath("pdfdoc/interpreter_trace.py").string();
    std::istringstream lines(PDF::Testing::PythonFileOutput(script, {file.string(), ours.string()}));
    fs::remove(ours);
    ++summary.files;
    bool summarised = false;
    for (std::string line; std::getline(lines, line);) {
        const bool pageLine = line.rfind("page ", 0) == 0;
        if (pageLine &&
            (line.find(" differs ") != std::string::npos || line.find(" fatal") != std::string::npos))
            ADD_FAILURE() << file.filename().string() << ": " << line;
        if (line.rfind("summary ", 0) != 0) continue;
        summarised = true;
        TSummary page;
        std::sscanf(line.c_str(),
                    "summary compared=%d skipped=%d differs=%d fatal=%d paints=%d clips=%d glyphs=%d "
                    "exact=%d strings=%d images=%d shadings=%d counted=%d",
                    &page.compared, &page.skipped, &page.differs, &page.fatal, &page.paints, &page.clips,
                    &page.glyphs, &page.exact, &page.strings, &page.images, &page.shadings, &page.counted);
        summary.compared += page.compared;
        summary.skipped += page.skipped;
        summary.differs += page.differs;
        summary.fatal += page.fatal;
        summary.paints += page.paints;
        summary.clips += page.clips;
        summary.glyphs += page.glyphs;
        summary.exact += page.exact;
        summary.strings += page.strings;
        summary.images += page.images;
        summary.shadings += page.shadings;
        summary.counted += page.counted;
    }
    EXPECT_TRUE(summarised) << file << ": the comparison did not run to its end";
}

bool HasPeers() {
    return PDF::Testing::SharedPythonHas("pikepdf") && PDF::Testing::Succeeds("mutool -v >/dev/null 2>&1");
}

void Print(const char* what, const TSummary& s) {
    std::printf(
        "%s: %d files, %d pages compared (%d by their counts; %d paints, %d clips, %d glyphs, %d images, "
        "%d shadings, %d of %d strings within 0.01), %d skipped, %d differ, %d end early\n",
        what, s.files, s.compared, s.counted, s.paints, s.clips, s.glyphs, s.images, s.shadings, s.exact,
        s.strings, s.skipped, s.differs, s.fatal);
}

std::vector<fs::path> TestFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(Testing::DataPath("")))
        if (entry.path().extension() == ".pdf" && entry.file_size() < (4 << 20) &&
            entry.path().string().find("/fuzz/") == std::string::npos)
            files.push_back(entry.path());
    return files;
}

// The test files in shares that the test shards run side by side: together
// they compare more than 100 pages.
class AdapterOperatorSwitchPeer : public ::testing::TestWithParam<PDF::Testing::TShare> {};

TEST_P(AdapterOperatorSwitchPeer, TestFilesAsMutoolTracesThem) {
    if (!HasPeers()) GTEST_SKIP() << "mupdf-tools or python3-pikepdf is not installed";
    TSummary summary;
    for (const fs::path& file : PDF::Testing::ShareOf(TestFiles(), GetParam())) Compare(file, summary);
    Print("test files", summary);
    EXPECT_TRUE(PDF::Testing::AboveItsPart(summary.compared, GetParam(), 100)) << summary.compared;
    EXPECT_EQ(summary.differs + summary.fatal, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, AdapterOperatorSwitchPeer, ::testing::ValuesIn(PDF::Testing::Shares(12)),
                         PDF::Testing::ShareName);

TEST(AdapterOperatorSwitchPeer, ManualsAsMutoolTracesThem) {
    // Two minutes and more under the sanitizers: run on request.
    const fs::path manuals = "/usr/share/doc/texlive-doc/latex/base";
    if (std::getenv("CVRN_PDF_CORPUS") == nullptr || !HasPeers() || !fs::exists(manuals))
        GTEST_SKIP() << "CVRN_PDF_CORPUS is not set";
    TSummary summary;
    for (const auto& entry : fs::directory_iterator(manuals))
        if (entry.path().extension() == ".pdf") Compare(entry.path(), summary);
    Print("manuals", summary);
    EXPECT_GT(summary.compared, 100);
    EXPECT_EQ(summary.differs + summary.fatal, 0);
}

}  // namespace
}  // namespace PDFDOC
