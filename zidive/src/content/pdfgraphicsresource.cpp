/*
 * Writes strokes, transparencies, colours and tiling patterns as content operators, and gives
 * forms their resources and graphics. The Generate of a stroke or paint looks up what the target's
 * state holds for the current save level, writes only what differs, and then records itself there,
 * with separate places for stroking and filling paints. Resources are registered with the target
 * first, and the name received is written with the operators. The state keeps plain pointers, so a
 * stroke or paint has to live for as long as it may be compared.
 */
#include "zidive/content/pdfgraphicsresource.h"

#include <cstring>

#include "zidive/color/pdfcolorspace.h"
#include "zidive/content/pdfgraphics.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

}  // namespace

// ---------------------------------------------------------------- stroke

CStroke::CStroke(double width, TPDFLineCap cap, TPDFLineJoin join, double miterLimit, int dashCount,
                 const double* dashArray, double dashPhase)
    : m_dDashPhase(dashPhase),
      m_dMiterLimit(miterLimit),
      m_dLineWidth(width),
      m_eLineCap(cap),
      m_eLineJoin(join) {
    // The dashes are copied, so the caller's array may go away; a null array or a count of 0 gives
    // a solid line.
    if (dashArray != nullptr && dashCount > 0) m_adDashArray.assign(dashArray, dashArray + dashCount);
}

bool CStroke::SameDashes(const CStroke& other) const {
    // The test for empty keeps memcmp away from the null pointers an empty vector may give.
    // Comparing bytes treats 0 and -0 as different, which costs no more than an extra d operator.
    return m_adDashArray.size() == other.m_adDashArray.size() && m_dDashPhase == other.m_dDashPhase &&
           (m_adDashArray.empty() || std::memcmp(m_adDashArray.data(), other.m_adDashArray.data(),
                                                 m_adDashArray.size() * sizeof(double)) == 0);
}

void CStroke::WriteDashes(CGraphics* target) const {
    // Without dashes this writes an empty array, which means a solid line and also ends a dash
    // pattern set earlier.
    target->Write("[");
    for (double dash : m_adDashArray) target->Write("%f ", dash);
    target->Write("] %f d\n", m_dDashPhase);
}

bool CStroke::Generate(CGraphics* target, bool) {
    CGraphicsStateEx& state = target->GetState();
    // Null when no stroke has been written yet; all five settings then go out. Otherwise, a stroke
    // that differs only in width writes a single w.
    const CStroke* current = state.m_pStroke;
    if (current == this) return true;
    if (current == nullptr || current->m_dLineWidth != m_dLineWidth) target->Write("%f w\n", m_dLineWidth);
    if (current == nullptr || current->m_eLineCap != m_eLineCap)
        target->Write("%d J\n", static_cast<int>(m_eLineCap));
    if (current == nullptr || current->m_eLineJoin != m_eLineJoin)
        target->Write("%d j\n", static_cast<int>(m_eLineJoin));
    if (current == nullptr || current->m_dMiterLimit != m_dMiterLimit) target->Write("%f M\n", m_dMiterLimit);
    if (current == nullptr || !SameDashes(*current)) WriteDashes(target);
    state.m_pStroke = this;
    return true;
}

// ---------------------------------------------------------- transparency

bool CTransparency::Generate(CGraphics* target, bool stroking) {
    // Stroking and filling need separate dictionaries, because CA sets the alpha of one and ca of
    // the other. Each is made once and reused, so that repeated use can find the same resource.
    CObjectPtr& made = stroking ? m_pStrokeState : m_pFillState;
    if (made == nullptr) {
        made = new CDictionaryObject();
        made->AddEntry(stroking ? "CA" : "ca", CObjectPtr(new CRealObject(m_dAlpha)));
        made->AddEntry("AIS", CObjectPtr(new CBooleanObject(m_bAlphaIsShape)));
        const auto mode = static_cast<std::size_t>(m_eBlendMode);
        made->AddEntry("BM",
                       Name(mode < CGraphicsState::m_szBM.size() ? CGraphicsState::m_szBM[mode] : "Normal"));
    }
    // The same dictionary keeps its name in one target and gets one in the
    // next.
    target->WriteGraphicsState(target->GetResources().AddGraphicsState(target->GetDocument(), made));
    return true;
}

// ----------------------------------------------------------------- paint

void CPaint::SelectColorSpace(CGraphics* target, const CObjectPtr& space, bool stroking) {
    // Selecting a space resets the colour to the space's initial value, so callers write the
    // components right afterwards.
    target->WriteResource("ColorSpace", target->GetResources().AddColorSpace(target->GetDocument(), space));
    target->Write(stroking ? " CS\n" : " cs\n");
}

void CPaint::WriteComponents(CGraphics* target) const {
    for (int i = 0; i < m_color.m_count; ++i) target->Write("%f ", m_color.m_components[i]);
}

void CPaint::WriteColor(CGraphics* target, bool stroking) const {
    WriteComponents(target);
    // The device operators set space and colour at once. The others set only the colour and rely
    // on SelectColorSpace before them; SCN and scn serve the spaces that SC and sc do not support.
    // A missing space counts as gray.
    switch (m_pColorSpace != nullptr ? m_pColorSpace->GetType() : DOC::IColorSpace::eDeviceGray) {
        case DOC::IColorSpace::eDeviceGray:
            return target->Write(stroking ? "G\n" : "g\n");
        case DOC::IColorSpace::eDeviceRGB:
            return target->Write(stroking ? "RG\n" : "rg\n");
        case DOC::IColorSpace::eDeviceCMYK:
            return target->Write(stroking ? "K\n" : "k\n");
        case DOC::IColorSpace::eCalGray:
        case DOC::IColorSpace::eCalRGB:
        case DOC::IColorSpace::eLab:
        case DOC::IColorSpace::eIndexed:
            return target->Write(stroking ? "SC\n" : "sc\n");
        case DOC::IColorSpace::eICCBased:
        case DOC::IColorSpace::ePattern:
        case DOC::IColorSpace::eSeparation:
        case DOC::IColorSpace::eDeviceN:
            return target->Write(stroking ? "SCN\n" : "scn\n");
        default:
            return;
    }
}

bool CPaint::Generate(CGraphics* target, bool stroking) {
    // Without a space the number of components decides, 3 for RGB, 4 for CMYK and else gray; the
    // choice is then kept in the paint.
    if (m_pColorSpace == nullptr && target->GetDocument() != nullptr) {
        const int count = m_color.m_count;
        m_pColorSpace = target->GetDocument()->CreateColorSpace(count == 3   ? DOC::IColorSpace::eDeviceRGB
                                                                : count == 4 ? DOC::IColorSpace::eDeviceCMYK
                                                                             : DOC::IColorSpace::eDeviceGray);
    }
    CGraphicsStateEx& state = target->GetState();
    CPaint*& current = stroking ? state.m_pStrokePaint : state.m_pFillPaint;
    if (current != nullptr && current->GetType() == 0) {
        if (current == this) return true;
        if (m_pTransparency != nullptr && m_pTransparency != current->m_pTransparency)
            m_pTransparency->Generate(target, stroking);
        // Spaces are compared by pointer. With the same one, going from red to blue writes a new
        // colour only, and an equal colour nothing.
        if (current->m_pColorSpace == m_pColorSpace) {
            if (current->m_color != m_color) WriteColor(target, stroking);
            current = this;
            return true;
        }
    } else if (m_pTransparency != nullptr) {
        m_pTransparency->Generate(target, stroking);
    }
    const int kind = m_pColorSpace != nullptr ? m_pColorSpace->GetType() : DOC::IColorSpace::eDeviceGray;
    // Depends on the enumeration placing the device spaces first: the later kinds have to be
    // selected by name before their colour.
    if (kind > DOC::IColorSpace::eDeviceCMYK) SelectColorSpace(target, *m_pColorSpace, stroking);
    WriteColor(target, stroking);
    current = this;
    return true;
}

// --------------------------------------------------------- tiling pattern

CTilingPatternPaint::CTilingPatternPaint(CDocument* document, const CColor& color, double xStep, double yStep,
                                         CForm* form)
    : CPaint(nullptr, color, nullptr),
      m_pPattern(form != nullptr ? static_cast<const CObjectPtr&>(*form) : CObjectPtr()) {
    // Components mean an uncoloured pattern, PaintType 2, whose colour is given with each use;
    // without them the pattern carries its own colours as PaintType 1.
    const bool uncoloured = color.m_count > 0;
    if (document != nullptr) {
        m_pColorSpace = document->CreateColorSpace(DOC::IColorSpace::ePattern);
        // Components of an uncoloured pattern belong to the underlying space
        // of its Pattern space; without one readers paint nothing.
        if (uncoloured) {
            // Three components give [/Pattern /DeviceRGB].
            const CObjectPtr space(new CArrayObject());
            space->Add(Name("Pattern"));
            space->Add(Name(color.m_count == 3   ? "DeviceRGB"
                            : color.m_count == 4 ? "DeviceCMYK"
                                                 : "DeviceGray"));
            m_pColorSpace = CColorSpace::Create(document, space);
        }
    }
    if (m_pPattern == nullptr) return;
    // The form's own object turns into the pattern: the entries are added to it, not to a copy.
    m_pPattern->AddEntry("Type", Name("Pattern"));
    m_pPattern->AddEntry("PatternType", CObjectPtr(new CIntegerObject(1)));
    m_pPattern->AddEntry("PaintType", CObjectPtr(new CIntegerObject(uncoloured ? 2 : 1)));
    m_pPattern->AddEntry("TilingType", CObjectPtr(new CIntegerObject(1)));
    m_pPattern->AddEntry("XStep", CObjectPtr(new CRealObject(xStep)));
    m_pPattern->AddEntry("YStep", CObjectPtr(new CRealObject(yStep)));
}

bool CTilingPatternPaint::Generate(CGraphics* target, bool stroking) {
    CGraphicsStateEx& state = target->GetState();
    CPaint*& current = stroking ? state.m_pStrokePaint : state.m_pFillPaint;
    const char* pattern = target->GetResources().AddPattern(target->GetDocument(), m_pPattern);
    const char* paintOperator = stroking ? " SCN\n" : " scn\n";
    if (current != nullptr && current->GetType() != 0) {
        if (current == this) return true;
        // The cast relies on a nonzero type meaning a tiling pattern.
        const auto* other = static_cast<CTilingPatternPaint*>(current);
        if (other->m_pColorSpace == m_pColorSpace) {
            if (other->m_color != m_color || other->m_pPattern.Get() != m_pPattern.Get()) {
                WriteComponents(target);
                target->WriteResource("Pattern", pattern);
                target->Write(paintOperator);
            }
            current = this;
            return true;
        }
    }
    // The plain Pattern space can be named directly. One with an underlying space is an array and
    // has to be named through the resources.
    if (m_pColorSpace != nullptr &&
        (m_pColorSpace->GetType() != DOC::IColorSpace::ePattern || m_pColorSpace->GetBase() != nullptr)) {
        SelectColorSpace(target, *m_pColorSpace, stroking);
    } else {
        target->Write(stroking ? "/Pattern CS\n" : "/Pattern cs\n");
    }
    // Components come before the pattern name, as in 1 0 0 /P1 scn; a coloured pattern has none.
    WriteComponents(target);
    target->WriteResource("Pattern", pattern);
    target->Write(paintOperator);
    current = this;
    return true;
}

// ------------------------------------------------------------------ form

CObjectPtr CForm::GetResources() const {
    const CObjectPtr& object = *this;
    return object != nullptr ? object->GetEntry("Resources") : CObjectPtr();
}

void CForm::SetEntry(const char* key, const CObjectPtr& value) {
    const CObjectPtr& object = *this;
    if (object != nullptr) object->AddEntry(key, value);
}

CGraphics* CForm::GetGraphics(CDocument* document) {
    // The caller deletes the graphics, and its destructor encodes the drawing into this form.
    return new CGraphics(this, document);
}

bool CForm::SetGraphics(CGraphics* target) {
    if (target != nullptr) target->SetToForm(this);
    return true;
}

}  // namespace PDF
