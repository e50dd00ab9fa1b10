// The path that pdfdocgenerator_fuzzer feeds: the input's bytes choose calls
// of the document adapter's content generator on a new page (paints of every
// kind of colour space, fill and stroke parameters, path paints with
// vertices of every kind, text objects of fragments in a font of the
// document, of another document or none, saves, restores, transformations,
// operators it cannot write yet) with numbers and strings from the input,
// NaN, infinities and huge values among them. Refusals are what the generator may answer; then the
// generator is released, the document written and opened again, and the
// page's content read by the content parser. A problem reported while the
// written file is opened or its content read, or anything the sanitizers
// see, aborts.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/pdfcontentparser.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdocadapters_fuzz.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDF::Fuzzing {

// Calls per input, and vertices per path: enough for every combination,
// little enough to keep an input fast.
constexpr int kMaxGeneratorCalls = 256;
// These limits are moduli, so the largest count drawn is one less: 63 vertices, 19 dash lengths, 7
// fragments, 7 runs and 15 codes.
constexpr int kMaxFuzzedVertices = 64;
constexpr int kMaxFuzzedDash = 20;
constexpr int kMaxFuzzedFragments = 8;
constexpr int kMaxFuzzedRuns = 8;
constexpr int kMaxFuzzedCodes = 16;

// The bytes of the input, read one choice at a time; zeros after the end.
class CGeneratorInput {
public:
    // The bytes are borrowed, not copied; data must stay valid as long as this object is read
    // from.
    CGeneratorInput(const std::uint8_t* data, std::size_t size) : m_pData(data), m_nSize(size) {}

    bool AtEnd() const { return m_nNext >= m_nSize; }
    // Zeros past the end let a call that has begun finish with fixed choices: counts become 0,
    // flags false and numbers 0, so no caller has to check for the end halfway.
    unsigned Byte() { return m_nNext < m_nSize ? m_pData[m_nNext++] : 0; }
    // Special values, or a small number with two decimals.
    double Number() {
        static const double kSpecial[] = {0,         1,     -1,     0.5,    NAN,   INFINITY,
                                          -INFINITY, 1e300, -1e300, 3.5e38, 1e-300};
        // A first byte of 0 to 10 picks a special value and takes one byte; 11 to 255 takes two
        // more bytes for a small number.
        const unsigned choice = Byte();
        if (choice < std::size(kSpecial)) return kSpecial[choice];
        // The two bytes form a signed 16-bit value, so the result lies between -327.68 and 327.67:
        // 0x0123 is 291 and gives 2.91, 0xFF9C is -100 and gives -1.
        const int value = static_cast<std::int16_t>(Byte() << 8 | Byte());
        return value / 100.0;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nNext = 0;
};

// Counts the errors reported to it.
class CErrorCounter : public ZAZ::CErrorHandler {
public:
    // Read by ReadWritten once the document reporting here is gone; anything but 0 aborts.
    int m_nErrors = 0;

protected:
    void OnReport(TPDFErrorCode code, va_list) override { Count(code); }
    // Only the code is taken from the error, so there is no reason to have it kept.
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        Count(error->GetErrorCode());
        keep = false;
    }

private:
    void Count(TPDFErrorCode code) {
        // Reports of other levels leave the count alone, so they do not fail the written file.
        if (ZAZ::GetErrorLevel(code) == ZAZ::kLevelError) ++m_nErrors;
    }
};

// Turns bytes of the input into generator calls, one for each Call. It refers to the document,
// generator and input without owning them, so it must end before they do. The fonts it makes last
// as long as it does, so that text objects of different calls can share them.
class CGeneratorCalls {
public:
    CGeneratorCalls(PDFDOC::CDocument& document, PDFDOC::CContentGenerator& generator, CGeneratorInput& input)
        : m_document(document), m_generator(generator), m_input(input) {}

    // The first byte modulo 10 picks the call: 23 gives 3, fill parameters. Arguments are read in
    // full before the generator sees them, so when the generator refuses, the input already stands
    // at the next call's choice.
    void Call() {
        switch (m_input.Byte() % 10) {
            case 0:
                return m_generator.SetFillPaint(Paint());
            case 1:
                return m_generator.SetStrokePaint(Paint());
            case 2:
                return m_generator.SetStrokeParams(Stroke());
            case 3: {
                DOC::CFillParams params;
                params.m_paint = Paint();
                params.m_eFillRule = Rule();
                return m_generator.SetFillParams(params);
            }
            case 4:
                return m_generator.Append(
                    DOC::COperator(std::make_unique<DOC::CPaintPathParams>(PathParams())));
            case 5:
                // Nothing here balances saves and restores: a restore may come without a save, and
                // saves may still be open when the input ends.
                return m_generator.Append(DOC::COperator(DOC::COperator::eSave));
            case 6:
                return m_generator.Append(DOC::COperator(DOC::COperator::eRestore));
            case 7: {
                auto matrix = std::make_unique<ZAZ::CTransformMatrix>();
                // The six numbers are drawn independently, so singular matrices and ones holding
                // NaN or infinities occur; past the end of the input all six are 0.
                for (double* value : {&matrix->a, &matrix->b, &matrix->c, &matrix->d, &matrix->e, &matrix->f})
                    *value = m_input.Number();
                return m_generator.Append(DOC::COperator(std::move(matrix)));
            }
            case 8: {
                // Operators without their records, and the text operator
                // with one.
                const auto kind = static_cast<DOC::COperator::TKind>(m_input.Byte() % 12);
                if (kind == DOC::COperator::ePaintText)
                    return m_generator.Append(
                        DOC::COperator(std::make_unique<DOC::CPaintTextParams>(Text())));
                // Kinds that normally carry a record reach the generator without one here.
                return m_generator.Append(DOC::COperator(kind));
            }
            // The remaining value, 9, gives a shading operator whose shading is null.
            default:
                return m_generator.Append(
                    DOC::COperator(std::make_unique<DOC::CPaintShadingParams>(nullptr)));
        }
    }

private:
    DOC::IColorSpace* Space() {
        using T = DOC::IColorSpace;
        static const T::TType kKinds[] = {T::eDeviceGray, T::eDeviceRGB, T::eDeviceCMYK, T::eLab,
                                          T::ePattern};
        // One value more than there are kinds stands for no colour space: a byte of 11 gives 5,
        // hence null.
        const unsigned choice = m_input.Byte() % (std::size(kKinds) + 1);
        return choice < std::size(kKinds) ? m_document.CreateColorSpace(kKinds[choice]) : nullptr;
    }

    DOC::CPaint Paint() {
        DOC::CPaint paint;
        paint.m_pColorSpace = Space();
        // The count of 0 to 5 is drawn without regard to the colour space, so a DeviceRGB paint
        // may come with five components or none.
        paint.m_color.m_count = static_cast<int>(m_input.Byte() % 6);
        for (int i = 0; i < paint.m_color.m_count; ++i) paint.m_color.m_components[i] = m_input.Number();
        // Not limited to 0 to 1; negative, huge and NaN alphas are meant to reach the generator.
        paint.m_transparency.m_dAlpha = m_input.Number();
        paint.m_transparency.m_eBlendMode = static_cast<DOC::TBlendMode>(m_input.Byte() % 18);
        paint.m_transparency.m_eAlphaSource = static_cast<DOC::TAlphaSource>(m_input.Byte() % 2);
        paint.m_eOverprint = static_cast<DOC::TOverprint>(m_input.Byte() % 3);
        paint.m_dSmoothness = m_input.Number();
        return paint;
    }

    TPDFFillRule Rule() { return m_input.Byte() % 2 != 0 ? ePDFEvenOdd : ePDFNonZeroWinding; }

    DOC::CStrokeParams Stroke() {
        DOC::CStrokeParams params;
        params.m_paint = Paint();
        DOC::CStrokeShape& shape = params.m_shape;
        shape.m_dLineWidth = m_input.Number();
        // Caps and joins stay within 0 to 2, the styles PDF defines, while the widths, limits and
        // dash lengths around them may be any Number, negative or NaN included.
        shape.m_nLineCap = static_cast<int>(m_input.Byte() % 3);
        shape.m_nLineJoin = static_cast<int>(m_input.Byte() % 3);
        shape.m_dMiterLimit = m_input.Number();
        shape.m_dashArray.resize(m_input.Byte() % kMaxFuzzedDash);
        for (double& length : shape.m_dashArray) length = m_input.Number();
        shape.m_dDashPhase = m_input.Number();
        shape.m_bStrokeAdjustment = m_input.Byte() % 2 != 0;
        return params;
    }

    DOC::CPaintPathParams PathParams() {
        ZAZ::CObjectPtr<PDFDOC::CPath> path;
        // A multiple of 8 leaves the path null and reads no vertices; the bytes that follow then
        // go straight to the paints.
        if (m_input.Byte() % 8 != 0) {
            ZAZ::CPath vertices;
            const int count = static_cast<int>(m_input.Byte() % kMaxFuzzedVertices);
            for (int i = 0; i < count; ++i) {
                ZAZ::CVertex vertex;
                // The mask keeps the top bit and the low three, so 16 types are possible, 0 to 7
                // and 0x80 to 0x87: 0x5A becomes 0x02 and 0xFF becomes 0x87. Types come in any
                // order, so a path need not start with a move.
                vertex.type = static_cast<std::uint8_t>(m_input.Byte() & 0x87);
                vertex.x = m_input.Number();
                vertex.y = m_input.Number();
                vertices.Add(vertex);
            }
            path = new PDFDOC::CPath(vertices);
        }
        DOC::CPaintPathParams params(path.Get());
        // A flag byte goes before each optional part; when it is even, the part keeps what the
        // constructor gave it and takes no further bytes.
        if (m_input.Byte() % 2 != 0) params.m_fill.m_paint = Paint();
        params.m_fill.m_eFillRule = Rule();
        if (m_input.Byte() % 2 != 0) params.m_stroke = Stroke();
        params.m_bClip = m_input.Byte() % 2 != 0;
        params.m_eClipRule = Rule();
        params.m_dFlatness = m_input.Number();
        params.m_eIntent = static_cast<DOC::TRenderingIntent>(m_input.Byte() % 4);
        return params;
    }

    // Helvetica of the document or of another one, or no font.
    DOC::IFont* Font() {
        static const unsigned short kName[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
        const auto adapt = [](PDFDOC::CDocument& document) {
            return PDFDOC::Fuzzing::AdaptFont(document.CreateStandardFont(kName, "WinAnsiEncoding"),
                                              document);
        };
        // 0 gives no font, 1 the other document's, and 2 and 3 this document's, which is thus
        // drawn twice as often.
        switch (m_input.Byte() % 4) {
            case 0:
                return nullptr;
            case 1:
                // The other document is made at the first request and then kept, so inputs that
                // never ask for it do not pay for it. Its output stream is never read back.
                if (m_pForeignDocument == nullptr) {
                    ZAZ::CObjectPtr<IByteStream> output = new ZAZ::CMemoryStream();
                    m_pForeignDocument = PDFDOC::CDocument::Create(output, nullptr);
                    m_pForeignFont = adapt(*m_pForeignDocument);
                }
                return m_pForeignFont.Get();
            default:
                // Made once and held by the member, which keeps the returned plain pointer valid
                // between calls.
                if (m_pFont == nullptr) m_pFont = adapt(m_document);
                return m_pFont.Get();
        }
    }

    std::unique_ptr<DOC::CTextFragmentParams> Fragment() {
        auto fragment = std::make_unique<DOC::CTextFragmentParams>(Font(), m_input.Number());
        ZAZ::CTransformMatrix& m = fragment->m_textMatrix;
        // Without the flag the four scaling and skewing entries keep their constructed values; the
        // translation is drawn either way.
        if (m_input.Byte() % 2 != 0) {
            for (double* value : {&m.a, &m.b, &m.c, &m.d}) *value = m_input.Number();
        }
        m.e = m_input.Number();
        m.f = m_input.Number();
        const int runs = static_cast<int>(m_input.Byte() % kMaxFuzzedRuns);
        for (int i = 0; i < runs; ++i) {
            unsigned char codes[kMaxFuzzedCodes];
            // At most 15, so the codes fit the buffer of 16; a length of 0 adds an empty run.
            const unsigned length = m_input.Byte() % kMaxFuzzedCodes;
            for (unsigned k = 0; k < length; ++k) codes[k] = static_cast<unsigned char>(m_input.Byte());
            fragment->m_text.Add(codes, length, m_input.Byte() % 2 != 0 ? m_input.Number() : 0);
        }
        // Each of the four has its own flag byte, and an even one leaves the constructed value in
        // place.
        for (double* value : {&fragment->m_dCharSpacing, &fragment->m_dWordSpacing,
                              &fragment->m_dHorizontalScaling, &fragment->m_dTextRise})
            *value = m_input.Byte() % 2 != 0 ? m_input.Number() : *value;
        if (m_input.Byte() % 2 != 0) fragment->m_fill.m_paint = Paint();
        if (m_input.Byte() % 2 != 0) fragment->m_stroke = Stroke();
        fragment->m_bClip = m_input.Byte() % 2 != 0;
        fragment->m_eIntent = static_cast<DOC::TRenderingIntent>(m_input.Byte() % 4);
        return fragment;
    }

    DOC::CPaintTextParams Text() {
        DOC::CPaintTextParams params(m_input.Byte() % 2 != 0);
        // A count of 0 gives a text object without fragments, which the generator must cope with
        // too.
        const int count = static_cast<int>(m_input.Byte() % kMaxFuzzedFragments);
        for (int i = 0; i < count; ++i) params.m_fragments.push_back(Fragment());
        return params;
    }

    PDFDOC::CDocument& m_document;
    PDFDOC::CContentGenerator& m_generator;
    CGeneratorInput& m_input;
    // Declared first, so that the fonts go before it.
    ZAZ::CObjectPtr<PDFDOC::CDocument> m_pForeignDocument;
    // Members are destroyed in reverse order of declaration: the foreign font, this document's
    // font, then the foreign document.
    ZAZ::CObjectPtr<DOC::IFont> m_pFont, m_pForeignFont;
};

// The written file opened again, its page's content read.
inline void ReadWritten(IByteStream* file) {
    // Lives outside the block below, so that errors reported while the document is being destroyed
    // are counted as well.
    CErrorCounter counter;
    {
        CDocument document(&counter);
        // The stream was last used for writing, so it is rewound before it is read as a file.
        file->Reset();
        if (!document.Open(file, CTextString(), false)) std::abort();
        CPage page = document.GetPage(1);
        const CByteStreamPtr content = page.GetContent();
        // A page without content is accepted, as when the input held no calls or each was refused.
        if (content != nullptr) {
            CRect box;
            page.GetMediaBox(box);
            CContentParser parser(&document, content.Get(), box, page.GetRotate());
            CParserContext context(&document, page.GetResources());
            // The context with the page's resources is set before the parser is reset and run; it
            // is declared after the parser and so is destroyed first.
            parser.SetContext(&context);
            parser.Reset(true);
            parser.ParseContent(&context, false);
        }
    }
    if (counter.m_nErrors != 0) std::abort();
}

inline int FuzzPDFDocGenerator(const std::uint8_t* data, std::size_t size) {
    // Held here so that the written bytes outlive the closing of the document and can be read
    // back.
    ZAZ::CObjectPtr<IByteStream> output = new ZAZ::CMemoryStream();
    const ZAZ::CObjectPtr<PDFDOC::CDocument> document = PDFDOC::CDocument::Create(output, nullptr);
    if (document == nullptr) return 0;
    ZAZ::CObjectPtr<DOC::IPage> page = document->AppendNewPage(ZAZ::CRect(0, 0, 200, 200));
    {
        // The block ends the generator, and the calls object with its fonts, before the page is
        // finalized.
        const ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > sink = page->GetContentGenerator(nullptr);
        auto& generator = dynamic_cast<PDFDOC::CContentGenerator&>(*sink);
        CGeneratorInput input(data, size);
        CGeneratorCalls calls(*document, generator, input);
        // The end is tested between calls, so the last call may run past it on zeros. An empty
        // input makes no call and still writes and reads a page.
        for (int call = 0; call < kMaxGeneratorCalls && !input.AtEnd(); ++call) {
            // The try is inside the loop so that a refused call does not stop the later ones: the
            // generator must stay usable after a refusal. Exceptions of other types are not caught
            // and end the run.
            try {
                calls.Call();
            } catch (const ZAZ::CError*) {
                // A refusal; the content goes on.
            }
        }
    }
    page->Finalize();
    // The page is let go before the document is closed.
    page = nullptr;
    // Refused calls are no excuse here: whatever was accepted must give a document that closes.
    if (!document->Close()) std::abort();
    ReadWritten(output.Get());
    return 0;
}

}  // namespace PDF::Fuzzing
