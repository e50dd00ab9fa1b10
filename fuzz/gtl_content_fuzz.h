// The new-content work of the assembly layer that gtl_content_fuzzer feeds
// and the regression test replays: the bytes are a program of generator calls
// (paths, paints, clips, saves, matrices, text with its state, a group
// painted before and after it is finished) whose numbers come from the input
// as well, NaN, infinities and huge values included. The page's stream is
// ended, the page appended, the output closed into memory, opened again and
// its pages counted. The adapter's refusals (ZAZ::CError) are the expected
// answer to values PDF cannot write; anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gtl/gtlcontentgenerator.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffont.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/gtl/gtltext.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

// Calls run per input at most: every path is reached in a few dozen, and
// each text call costs a text object.
inline constexpr int kMaxFuzzedContentCalls = 256;
// Characters of one text call.
inline constexpr int kMaxFuzzedTextLength = 24;

class CContentProgram {
public:
    CContentProgram(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Mostly sixteenths in ±2048; a zero byte takes the next eight bytes as
    // they are (NaN, infinities, huge and tiny values).
    double Number() {
        if (Byte() != 0) return static_cast<std::int16_t>(Byte() << 8 | Byte()) / 16.0;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

class CContentFuzzer {
public:
    CContentFuzzer(GTL::COutputDocument& output, CContentProgram& program) : m_output(output), m_in(program) {
        const CObjectPtr font(new CDictionaryObject());
        font->AddEntry("Type", CObjectPtr(new CNameObject("Font")));
        font->AddEntry("Subtype", CObjectPtr(new CNameObject("Type1")));
        font->AddEntry("BaseFont", CObjectPtr(new CNameObject("Helvetica")));
        m_pFont = CFont::Create(&output, font);
        m_pGroup = output.CreateGroup(CRect(0, 0, 100, 100), (m_in.Byte() & 1) != 0, false);
        if (m_pGroup != nullptr)
            m_pGroupGenerator = new GTL::CContentGenerator(m_pGroup, m_groupStream.Get(), false);
    }

    void Run(GTL::CContentGenerator& page) {
        for (int call = 0; call < kMaxFuzzedContentCalls && !m_in.AtEnd(); ++call) {
            const std::uint8_t op = m_in.Byte();
            GTL::CContentGenerator& target =
                (op & 0x80) != 0 && m_pGroupGenerator != nullptr ? *m_pGroupGenerator : page;
            try {
                Call(target, op & 0x7F);
            } catch (const ZAZ::CError*) {
            }
        }
        EndGroup();
    }

private:
    void Call(GTL::CContentGenerator& g, int op) {
        switch (op % 18) {
            case 0:
                g.Move(m_in.Number(), m_in.Number());
                return;
            case 1:
                g.Line(m_in.Number(), m_in.Number());
                return;
            case 2: {
                const double x1 = m_in.Number(), y1 = m_in.Number(), x2 = m_in.Number();
                const double y2 = m_in.Number(), x3 = m_in.Number(), y3 = m_in.Number();
                g.Curve(x1, y1, x2, y2, x3, y3);
                return;
            }
            case 3: {
                const double x = m_in.Number(), y = m_in.Number(), w = m_in.Number(), h = m_in.Number();
                g.Rectangle(x, y, w, h);
                return;
            }
            case 4:
                g.CloseSubpath();
                return;
            case 5:
                g.FillPath();
                return;
            case 6:
                g.StrokePath();
                return;
            case 7:
                g.StrokeAndFillPath();
                return;
            case 8:
                g.SetClipPathFillMode((m_in.Byte() & 1) != 0);
                g.SetClipPath();
                g.EndNoPaintPath();
                return;
            case 9:
                g.Save();
                return;
            case 10:
                g.Restore();
                return;
            case 11:
                g.CTM(Matrix());
                return;
            case 12:
                Fill(g);
                return;
            case 13:
                Stroke(g);
                return;
            case 14:
                Text(g);
                return;
            case 15:
                if (m_pGroup != nullptr) g.PaintGroup(*m_pGroup);
                return;
            case 16:
                EndGroup();
                return;
            default: {
                const double x = m_in.Number(), y = m_in.Number(), r = m_in.Number();
                g.Circle(x, y, r);
                return;
            }
        }
    }

    CTransformMatrix Matrix() {
        const double a = m_in.Number(), b = m_in.Number(), c = m_in.Number();
        const double d = m_in.Number(), e = m_in.Number(), f = m_in.Number();
        return CTransformMatrix(a, b, c, d, e, f);
    }

    GTL::CPaint Paint() {
        GTL::CPaint paint;
        DOC::CColor color;
        color.m_count = m_in.Byte() % 6;
        for (int i = 0; i < color.m_count; ++i) color.m_components[i] = m_in.Number();
        const double opacity = m_in.Number();
        paint.SetDeviceColor(&m_output, color, opacity);
        paint.m_transparency.m_eBlendMode = static_cast<DOC::TBlendMode>(m_in.Byte() % 17);
        return paint;
    }

    void Fill(GTL::CContentGenerator& g) {
        DOC::CFillParams fill;
        fill.m_paint = Paint();
        fill.m_eFillRule = (m_in.Byte() & 1) != 0 ? ePDFEvenOdd : ePDFNonZeroWinding;
        g.SetFillParams(fill);
    }

    GTL::CStrokeParams StrokeParams() {
        GTL::CStrokeParams stroke;
        stroke.m_paint = Paint();
        stroke.m_shape.m_dLineWidth = m_in.Number();
        stroke.m_shape.m_nLineCap = m_in.Byte() % 4;
        stroke.m_shape.m_nLineJoin = m_in.Byte() % 4;
        stroke.m_shape.m_dMiterLimit = m_in.Number();
        for (int i = m_in.Byte() % 20; i > 0; --i) stroke.m_shape.m_dashArray.push_back(m_in.Number());
        stroke.m_shape.m_dDashPhase = m_in.Number();
        return stroke;
    }

    void Stroke(GTL::CContentGenerator& g) { g.SetStrokeParams(StrokeParams()); }

    void Text(GTL::CContentGenerator& g) {
        const ZAZ::CObjectPtr<GTL::CText> text(new GTL::CText());
        const ZAZ::CPoint at(m_in.Number(), m_in.Number());
        GTL::CTextGenerator generator(text, m_pFont, m_in.Number(), &at);
        generator.SetCharSpacing(m_in.Number());
        generator.SetWordSpacing(m_in.Number());
        generator.SetHorizontalScaling(m_in.Number());
        generator.SetRise(m_in.Number());
        const std::uint8_t paints = m_in.Byte();
        const GTL::CPaint fill = Paint();
        const GTL::CStrokeParams stroke = StrokeParams();
        if ((paints & 1) != 0) generator.SetFill((paints & 2) != 0 ? &fill : nullptr);
        if ((paints & 4) != 0) generator.SetStroke((paints & 8) != 0 ? &stroke : nullptr);
        std::vector<unsigned short> shown;
        for (int i = m_in.Byte() % kMaxFuzzedTextLength; i > 0; --i)
            shown.push_back(static_cast<unsigned short>(m_in.Byte() << 8 | m_in.Byte()));
        shown.push_back(0);
        generator.Show(shown.data());
        generator.GetWidthEx(shown.data());
        g.PaintText(*text, (paints & 16) != 0);
    }

    void EndGroup() {
        if (m_pGroupGenerator == nullptr) return;
        try {
            m_pGroupGenerator->EndStream();
        } catch (const ZAZ::CError*) {
        }
        m_pGroupGenerator = nullptr;
    }

    GTL::COutputDocument& m_output;
    CContentProgram& m_in;
    CFont* m_pFont = nullptr;
    ZAZ::CObjectPtr<GTL::CGroup> m_pGroup;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_groupStream{new ZAZ::CMemoryStream()};
    ZAZ::CObjectPtr<GTL::CContentGenerator> m_pGroupGenerator;
};

inline void FuzzContentPage(GTL::COutputDocument& output, CContentProgram& program) {
    const ZAZ::CObjectPtr<GTL::CPage> page = output.CreatePage(CRect(0, 0, 612, 792));
    if (page == nullptr) return;
    page->Rotate(90 * (program.Byte() % 4));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<GTL::CContentGenerator> generator(
            new GTL::CContentGenerator(page, stream.Get(), false));
        CContentFuzzer(output, program).Run(*generator);
        try {
            generator->EndStream();
        } catch (const ZAZ::CError*) {
        }
    }
    output.AppendPage(*page);
}

inline int FuzzGtlContent(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
    {
        ZAZ::CObjectPtr<GTL::COutputDocument> output(
            new GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
        if (!output->PDF::CDocument::Create(written.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return 0;
        CContentProgram program(data, size);
        FuzzContentPage(*output, program);
        if (!output->Close()) return 0;
    }
    written->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (copy.Open(written.Get(), CTextString(), false)) copy.GetPageCount();
    return 0;
}

}  // namespace PDF::Fuzzing
