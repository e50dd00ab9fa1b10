// The annotation work of the assembly layer that gtl_annotations_fuzzer feeds
// and the regression test replays: the bytes are a program of factory calls
// (every kind, with paints, strokes, paths, points and quadrilaterals whose
// numbers come from the input, NaN, infinities and huge values included),
// each annotation added to one of four pages (turned 0, 90, 180 and 270
// degrees, two of them with a crop box off the origin), sometimes with a
// group as its appearance, and of destinations and named destinations of the
// pages; the pages are listed, appended, the output closed into memory,
// opened again and its pages counted. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gtl_content_fuzz.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/content/pdfpath.h"
#include "zidive/gtl/gtlpaint.h"

namespace PDF::Fuzzing {

// Calls run per input at most: each makes an annotation and its appearance.
inline constexpr int kMaxFuzzedAnnotationCalls = 128;
// Points of one path and quadrilaterals of one list.
inline constexpr int kMaxFuzzedPathPoints = 24;
// Quads takes its count modulo this plus one, so a list holds 0 to 4 quadrilaterals; Path takes
// its count modulo the bare limit, so a path has at most 23 steps.
inline constexpr int kMaxFuzzedQuads = 4;
inline constexpr int kFuzzedAnnotationPages = 4;

// Interprets one input as a program: the constructor makes the pages, Run executes the calls and
// then appends the pages. Every helper draws from the same cursor m_in, so the order of reads is
// the input format; adding, dropping or swapping a read changes what the kept inputs exercise.
class CAnnotationFuzzer {
public:
    CAnnotationFuzzer(GTL::COutputDocument& output, CContentProgram& program)
        : m_output(output), m_in(program) {
        // Indexes 0 to 3 give turns of 0, 90, 180 and 270 degrees; the odd ones, turned 90 and
        // 270, also get the crop box. A page that can't be created is skipped, so m_pages may be
        // shorter than four.
        for (int index = 0; index < kFuzzedAnnotationPages; ++index) {
            const ZAZ::CObjectPtr<GTL::CPage> page = output.CreatePage(CRect(0, 0, 612, 792));
            if (page == nullptr) continue;
            if (index % 2 == 1) page->SetCropBox(CRect(30, 40, 400, 500));
            page->Rotate(90 * index);
            m_pages.push_back(page);
        }
    }

    void Run() {
        if (m_pages.empty()) return;
        for (int call = 0; call < kMaxFuzzedAnnotationCalls && !m_in.AtEnd(); ++call) {
            // One byte picks both page and call: the top three bits, modulo the page count, choose
            // the page, the low five the operation. With four pages 0xA3 gives 5 % 4 = page 1
            // (turned 90 degrees) and operation 3, a free text annotation with paint.
            const std::uint8_t op = m_in.Byte();
            GTL::CPage& page = *m_pages[static_cast<std::size_t>(op >> 5) % m_pages.size()];
            try {
                Call(page, op & 0x1F);
            } catch (const ZAZ::CError*) {
            }
        }
        for (const auto& page : m_pages) {
            // Runs from the count down to -1, so the index just past the end and a negative one
            // are asked for too: with two annotations, 2, 1, 0 and -1.
            for (int index = page->GetAnnotationCount(); index >= -1; --index) page->GetAnnotation(index);
            m_output.AppendPage(*page);
        }
    }

private:
    void Call(GTL::CPage& page, int op) {
        // Operations 20 to 31 make destinations; 0 to 19 make annotations, 18 and 19 through the
        // default case of Create.
        if (op >= 20) {
            Destination(page, op);
            return;
        }
        const ZAZ::CObjectPtr<CAnnotation> annotation = Create(page, op);
        if (annotation == nullptr) return;
        // Bit 0 asks for an appearance group, bit 1 is passed to its creation, bit 2 puts an empty
        // dictionary into it as an annotation, and bit 3 adds the annotation a second time without
        // the group. Bits 1 and 2 count only when bit 0 is set.
        const std::uint8_t how = m_in.Byte();
        ZAZ::CObjectPtr<GTL::CGroup> group;
        if ((how & 1) != 0) {
            group = m_output.CreateGroup(Rect(), (how & 2) != 0, true);
            if (group != nullptr && (how & 4) != 0)
                group->AddAnnot(CObjectPtr(new CDictionaryObject()), false);
        }
        page.AddAnnotation(annotation.Get(), group.Get());
        // A retry after a refusal must find the page as it was.
        if ((how & 8) != 0) page.AddAnnotation(annotation.Get(), nullptr);
    }

    ZAZ::CObjectPtr<CAnnotation> Create(GTL::CPage& page, int op) {
        // Paint and stroke are read for every kind, even those that take neither, so this prefix
        // is laid out the same way whatever the operation. The locals outlive the factory call
        // that gets p and s.
        GTL::CPaint paint = Paint();
        GTL::CStrokeParams stroke = Stroke();
        // Odd operations pass the paint, even ones null; kinds with two numbers, such as 0 and 1
        // for text annotations, are thus tried both ways.
        GTL::CPaint* p = (op & 1) != 0 ? &paint : nullptr;
        GTL::CStrokeParams* s = (m_in.Byte() & 1) != 0 ? &stroke : nullptr;
        // Each argument is read before the call: the order the compiler
        // evaluates arguments in is its own.
        switch (op) {
            case 0:
            case 1: {
                const ZAZ::CPoint at = Point();
                return m_output.CreateTextAnnotation(at, Text(), p);
            }
            case 2:
            case 3: {
                const CRect rect = Rect();
                return m_output.CreateFreeTextAnnotation(rect, Text(), p, s);
            }
            case 4: {
                const ZAZ::CPoint at = Point();
                // The height is consumed even when null is passed in its place, so the flag
                // doesn't shift the bytes after it.
                const double height = m_in.Number();
                const bool sized = (m_in.Byte() & 1) != 0;
                const auto name = static_cast<CStampAnnotation::TPredefinedName>(m_in.Byte() % 20);
                return m_output.CreateStampAnnotation(at, sized ? &height : nullptr, name);
            }
            case 5:
                return m_output.CreateCustomStampAnnotation(Rect());
            case 6:
                return m_output.CreateHighlightAnnotation(Quads(), p);
            case 7:
                return m_output.CreateUnderlineAnnotation(Quads(), p);
            case 8:
                return m_output.CreateStrikeOutAnnotation(Quads(), p);
            case 9:
                return m_output.CreateSquigglyAnnotation(Quads(), p);
            case 10: {
                const CRect rect = Rect();
                return m_output.CreateLinkAnnotation(rect, page.CreateFitDestination((m_in.Byte() & 1) != 0));
            }
            case 11: {
                const GTL::CQuadPointsBuffer quads = Quads();
                return m_output.CreateLinkAnnotation(quads, CActionURI::CreateNew(Text()));
            }
            case 12: {
                const ZAZ::CPoint start = Point();
                return m_output.CreateLineAnnotation(start, Point(), s);
            }
            case 13:
                // The path is a temporary that lives until the end of the full expression, hence
                // through the factory call.
                return m_output.CreatePolyLineAnnotation(*Path(), s);
            case 14:
                return m_output.CreatePolygonAnnotation(*Path(), s, p);
            case 15:
                return m_output.CreateCircleAnnotation(Rect(), s, p);
            case 16:
                return m_output.CreateSquareAnnotation(Rect(), s, p);
            case 17:
                return m_output.CreateInkAnnotation(*Path(), s);
            default:
                return m_output.CreateFileAttachmentAnnotation(Point(), nullptr, p);
        }
    }

    void Destination(GTL::CPage& page, int op) {
        const double left = m_in.Number(), top = m_in.Number(), zoom = m_in.Number();
        const std::uint8_t present = m_in.Byte();
        // Even operations make an XYZ destination whose absent values are null, odd ones a FitR
        // destination. For an even one, present = 6 passes top and zoom but no left.
        CDestination destination = op % 2 == 0
                                       ? page.CreateXYZDestination((present & 1) != 0 ? &left : nullptr,
                                                                   (present & 2) != 0 ? &top : nullptr,
                                                                   (present & 4) != 0 ? &zoom : nullptr)
                                       : page.CreateFitRDestination(Rect());
        // Only the names "a" to "d" occur, so a longer input soon registers the same name again.
        const unsigned short name[] = {static_cast<unsigned short>('a' + present % 4), 0};
        m_output.CreateNamedDestination(name, destination);
        // Either coordinate may be a null object, which the two transforms below must preserve;
        // the second takes the result of the first.
        CObjectPtr x = (present & 8) != 0 ? CObjectPtr(new CRealObject(left)) : CObjectPtr();
        CObjectPtr y = (present & 16) != 0 ? CObjectPtr(new CRealObject(top)) : CObjectPtr();
        page.TransformLtoRPreservingNull(x, y);
        GTL::CPage::TransformRtoLPreservingNull(page.GetCorePage(), x, y);
    }

    ZAZ::CPoint Point() {
        const double x = m_in.Number();
        return ZAZ::CPoint(x, m_in.Number());
    }

    CRect Rect() {
        // Numbers are taken as read, so right may lie left of left, and top below bottom.
        const double left = m_in.Number(), bottom = m_in.Number(), right = m_in.Number();
        return CRect(left, bottom, right, m_in.Number());
    }

    // The result points into m_text and holds only until the next call of Text. An even number of
    // characters gives the text, an odd one null: 0 gives an empty string, 3 make a size of 4 with
    // the terminator and so null. Characters run from 32 to 287, past the 8-bit range, and are
    // never zero.
    const unsigned short* Text() {
        m_text.clear();
        for (int i = m_in.Byte() % 8; i > 0; --i)
            m_text.push_back(static_cast<unsigned short>(m_in.Byte() + 32));
        m_text.push_back(0);
        return (m_text.size() & 1) != 0 ? m_text.data() : nullptr;
    }

    GTL::CQuadPointsBuffer Quads() {
        GTL::CQuadPointsBuffer quads;
        for (int i = m_in.Byte() % (kMaxFuzzedQuads + 1); i > 0; --i) {
            const ZAZ::CPoint a = Point(), b = Point(), c = Point(), d = Point();
            quads.push_back(ZAZ::CQuadPoints(a, b, c, d));
        }
        return quads;
    }

    // Moves, lines, curves, rectangles and closes in the order the bytes
    // choose.
    std::unique_ptr<CPath> Path() {
        auto path = std::make_unique<CPath>();
        for (int i = m_in.Byte() % kMaxFuzzedPathPoints; i > 0; --i) {
            const std::uint8_t kind = m_in.Byte() % 5;
            // A point is read for every kind, closes included. Nothing makes the first step a
            // move, so paths that begin with a line, a curve or a close occur.
            const ZAZ::CPoint at = Point();
            if (kind == 0) path->MoveTo(at.x, at.y);
            if (kind == 1) path->LineTo(at.x, at.y);
            if (kind == 2) path->CurveTo(at.x, at.y, at.x + 1, at.y, at.x, at.y + 1);
            if (kind == 3) path->Rectangle(at.x, at.y, m_in.Number(), m_in.Number());
            if (kind == 4) path->CloseSubpath();
        }
        return path;
    }

    GTL::CPaint Paint() {
        GTL::CPaint paint;
        DOC::CColor color;
        // Gives 0 to 5 components, so colors with none and with counts that fit no device color
        // space occur.
        color.m_count = m_in.Byte() % 6;
        for (int i = 0; i < color.m_count; ++i) color.m_components[i] = m_in.Number();
        paint.SetDeviceColor(&m_output, color, m_in.Number());
        if ((m_in.Byte() & 7) == 0) paint.m_transparency.m_eBlendMode = DOC::eBlendMultiply;
        return paint;
    }

    // Mostly usable for an annotation, so that the factories get past their
    // refusals.
    GTL::CStrokeParams Stroke() {
        GTL::CStrokeParams stroke;
        stroke.m_paint = Paint();
        stroke.m_shape.m_dLineWidth = m_in.Number();
        // The low four bits change the cap (1) or the dash phase (2) and otherwise leave both
        // alone; the top two give the number of dash entries, 0 to 3. So 0x82 reads a phase and
        // then two dashes.
        const std::uint8_t spoil = m_in.Byte();
        if ((spoil & 0x0F) == 1) stroke.m_shape.m_nLineCap = 1;
        if ((spoil & 0x0F) == 2) stroke.m_shape.m_dDashPhase = m_in.Number();
        for (int i = spoil >> 6; i > 0; --i) stroke.m_shape.m_dashArray.push_back(m_in.Number());
        return stroke;
    }

    GTL::COutputDocument& m_output;
    CContentProgram& m_in;
    std::vector<ZAZ::CObjectPtr<GTL::CPage>> m_pages;
    // Backs the pointer that Text returns.
    std::vector<unsigned short> m_text;
};

inline int FuzzGtlAnnotations(const std::uint8_t* data, std::size_t size) {
    // Declared outside the block because it must outlive the output document, which is released at
    // the block's end, before the copy reads the same bytes.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
    {
        ZAZ::CObjectPtr<GTL::COutputDocument> output(
            new GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
        // The qualified name calls the base class's Create directly, whatever the derived class
        // declares under that name.
        if (!output->PDF::CDocument::Create(written.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return 0;
        CContentProgram program(data, size);
        // The fuzzer is a temporary, so its references to the pages are gone before the document
        // is closed.
        CAnnotationFuzzer(*output, program).Run();
        if (!output->Close()) return 0;
    }
    written->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    // A refusal to open the written file is accepted; the page count is asked for only to run the
    // reader and isn't compared.
    if (copy.Open(written.Get(), CTextString(), false)) copy.GetPageCount();
    return 0;
}

}  // namespace PDF::Fuzzing
