/*
 * Keeps a redaction annotation's areas, interior colour, overlay text and repeat flag in step with
 * its PDF dictionary. Load lets the markup base class read first and then takes the redaction
 * entries. The setters mark the annotation as changed, and Store writes the entries back only when
 * there is a change or no object yet.
 */
#include "zidive/annotation/pdfredactionannotation.h"

#include "annotation/pdfquadpointsentry.h"
#include "radeze/bselog.h"

namespace PDF {

void CRedactionAnnotation::SetInteriorColor(const CColor& color) {
    if (color == m_interiorColor) return;
    m_interiorColor = color;
    MarkChanged(true);
}

// Transparent means a colour with no components, so a second call returns before marking anything.
void CRedactionAnnotation::SetInteriorColorTransparent() {
    if (m_interiorColor.m_count == 0) return;
    m_interiorColor.m_count = 0;
    MarkChanged(true);
}

void CRedactionAnnotation::SetOverlayText(const std::optional<CString>& text) {
    // No text and an empty text count as different values; the strings are compared only when both
    // are present.
    if (text.has_value() == m_overlayText.has_value() && (!text.has_value() || *text == *m_overlayText))
        return;
    m_overlayText = text;
    MarkChanged(true);
}

void CRedactionAnnotation::SetRepeatOverlayText(bool repeat) {
    m_bRepeat = repeat;
    MarkChanged(true);
}

std::vector<ZAZ::CQuadPoints> CRedactionAnnotation::GetAreasToRedact() {
    const std::vector<double>& numbers = GetQuadPoints();
    std::vector<ZAZ::CQuadPoints> areas;
    areas.reserve(numbers.size() / 8);
    // Eight numbers make one area and an incomplete tail is dropped: 17 numbers give two areas,
    // and the last number is ignored.
    for (std::size_t at = 0; at + 8 <= numbers.size(); at += 8) {
        const double* n = numbers.data() + at;
        const std::optional<ZAZ::CQuadPoints> area =
            ZAZ::CQuadPoints::CreateRect(ZAZ::CPoint(n[0], n[1]), ZAZ::CPoint(n[2], n[3]),
                                         ZAZ::CPoint(n[4], n[5]), ZAZ::CPoint(n[6], n[7]));
        if (area.has_value())
            areas.push_back(*area);
        else
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Could not create valid quad from QuadPoints from PDF");
    }
    return areas;
}

bool CRedactionAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    {
        const CTrackingOff off(*this);
        // Emptied before the base class loads, so a failed load leaves no areas of an earlier
        // dictionary behind.
        CAnnotation::SetQuadPoints(std::vector<double>());
    }
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff off(*this);
    const CObjectPtr redaction(dictionary);
    CAnnotation::SetQuadPoints(ReadQuadPoints(redaction));
    m_interiorColor = Entry(redaction, "IC");
    if (const CObjectPtr text = Entry(redaction, "OverlayText"); text != nullptr && text->IsString())
        m_overlayText = text->GetStringValue();
    if (const CObjectPtr repeat = Entry(redaction, "Repeat"); repeat != nullptr && repeat->IsBoolean())
        m_bRepeat = repeat->GetBooleanValue();
    SetModified(false);
    return true;
}

PDF::CObject* CRedactionAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr redaction(stored);
    WriteQuadPoints(redaction, GetHeldQuadPoints());
    // Removed first, so a value that has been cleared leaves no old entry; a missing Repeat stands
    // for false.
    for (const char* key : {"IC", "OverlayText", "Repeat"}) redaction->DeleteEntry(key);
    if (m_interiorColor) redaction->AddEntry("IC", m_interiorColor);
    if (m_overlayText.has_value())
        redaction->AddEntry("OverlayText", CObjectPtr(new CStringObject(*m_overlayText)));
    if (m_bRepeat) redaction->AddEntry("Repeat", CObjectPtr(new CBooleanObject(true)));
    SetModified(false);
    return stored;
}

}  // namespace PDF
