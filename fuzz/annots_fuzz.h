// The annotation path that annots_fuzzer feeds: the input opened as a
// document for update from memory, every page's annotations (up to bounds)
// loaded through the page model, every getter and setter of the base called
// on each, its border, border effect and appearance characteristics read and
// written, the markup entries, replies, pop-ups (created, re-parented and
// deleted), notes and file attachments read, changed and given their icons,
// drawing annotations (squares to ink) given new geometry, drawn, resized
// and transformed, free texts given new default appearances, insets,
// rotations and texts and drawn, the annotation stored; then the document written as an
// update of the input, opened again and its annotations loaded once more.
// Widgets also answer their field questions through the Parent chains of
// the input, draw their appearances for every key and take new actions and
// appearance characteristics; text markup and redactions change their
// quadrilaterals, areas and entries, and marks are drawn. Anything the
// sanitizers see aborts. ReachAnnots counts the annotations a seed gives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "radeze/bsememorystream.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfredactionannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Fuzzing {

// Pages visited, and annotations exercised per document: a small input may
// claim many of both.
constexpr int kFuzzedAnnotPages = 200;
constexpr int kFuzzedAnnots = 2000;

inline void ReadAppearances(CAnnotation& annotation) {
    const char* state = annotation.GetAppearanceState();
    for (int key = 0; key < kAnnotAPKeys; ++key)
        annotation.GetAppearance(static_cast<TAnnotAPKey>(key), state);
    for (int position = annotation.GetAppearanceNamesBegin(); position != annotation.GetAppearanceNamesEnd();
         position = annotation.GetAppearanceNamesNext(position))
        annotation.GetAppearance(eAnnotAPDown, annotation.GetAppearanceNamesValue(position));
    CTransformMatrix tm, out;
    CRect placed;
    annotation.apBBox2RectTM(tm, out, eAnnotAPNormal, state, placed);
    annotation.GetColorSpace();
    annotation.IsVisible(false);
    annotation.IsVisible(true);
    annotation.GetQuadPoints();
}

inline void ChangeBorder(CAnnotation& annotation) {
    CBaseAnnotBorder* border = annotation.GetBorder();
    border->IsDashed();
    const double dashes[] = {2, 0, 1};
    border->SetDashPattern(dashes, border->m_nDashes > 0 ? 0 : 3);
    border->SetWidth(border->m_dWidth + 1);
    if (auto* style = dynamic_cast<CAnnotBorderStyle*>(border)) style->SetBorderStyle(ePDFAnnotBorderInset);
    const CObjectPtr dictionary(annotation.GetObject());
    const CAnnotBorderEffect effect(Entry(dictionary, "BE"));
    effect.Store();
    CAppearanceCharacts characteristics;
    if (characteristics.Load(Entry(dictionary, "MK").Get())) {
        characteristics.SetBackgroundColor(CColor());
        characteristics.GetIcon();
        characteristics.Store(annotation.GetDocument());
    }
}

inline void ReadMarkup(CAnnotation& annotation) {
    if (auto* popup = dynamic_cast<CPopupAnnotation*>(&annotation)) {
        popup->GetParent();
        return;
    }
    auto* markup = dynamic_cast<CMarkupAnnotation*>(&annotation);
    if (markup == nullptr) return;
    markup->GetIrtAnnot();
    markup->GetPopupAnnot();
    markup->GetCreationDate();
    markup->GetReplyTypeStr();
    markup->GetIntent();
}

// Notes and attachments moved and renamed; the icons are not drawn yet.
inline void ChangeIcon(CMarkupAnnotation& markup) {
    if (auto* note = dynamic_cast<CTextAnnotation*>(&markup)) {
        note->SetIconName(note->GetIconName() == "Comment" ? nullptr : "Comment");
        note->SetOpen(!note->IsOpen());
        note->SetState(CString("Accepted"));
        note->Resize(CRect(0, 0, 50, 50));
        note->SetPosition(ZAZ::CPoint(note->GetRect().left + 1, note->GetRect().top));
        note->CreateAppearance(eAnnotAPNormal, note->GetAppearanceState(), false);
    } else if (auto* attachment = dynamic_cast<CFileAttachmentAnnotation*>(&markup)) {
        attachment->SetIconName("Tag");
        attachment->Resize(CRect(0, 0, 50, 50));
        attachment->SetPosition(ZAZ::CPoint(3, 4));
        attachment->CreateAppearance(eAnnotAPNormal, nullptr, false);
    }
}

// The pop-up made or found, moved to the annotation replied to and back, and
// every other one deleted.
inline void ChangePopup(CMarkupAnnotation& markup, int visited) {
    CPopupAnnotation* popup = markup.CreatePopupAnnot(visited % 2 == 0);
    auto* irt = dynamic_cast<CMarkupAnnotation*>(markup.GetIrtAnnot());
    if (popup != nullptr && irt != nullptr && irt != &markup) {
        popup->SetParent(irt);
        popup->SetParent(&markup);
    }
    if (visited % 3 == 0) markup.DeletePopupAnnot();
}

inline void ChangeMarkup(CAnnotation& annotation, int visited) {
    if (auto* popup = dynamic_cast<CPopupAnnotation*>(&annotation)) {
        popup->SetOpen(!popup->IsOpen());
        return;
    }
    auto* markup = dynamic_cast<CMarkupAnnotation*>(&annotation);
    if (markup == nullptr) return;
    markup->SetTextLabel(CString("Fuzz"));
    markup->SetSubject(markup->GetTextLabel());
    markup->SetRtString(CString("<p>x</p>"));
    markup->SetOpacity(markup->GetOpacity() / 2);
    markup->SetIntent(markup->GetIntent() == nullptr ? "Replace" : nullptr);
    markup->SetCreationDate(CObjectPtr(new CStringObject(CString("D:20240101"))));
    markup->SetReplyType(visited % 2 == 0 ? "Group" : "R");
    ChangePopup(*markup, visited);
    ChangeIcon(*markup);
}

// Stamps renamed, recoloured, turned (by quarter turns and by angles they
// refuse) and given their appearance at two opacities.
inline void ChangeStamp(CAnnotation& annotation, int visited) {
    auto* stamp = dynamic_cast<CStampAnnotation*>(&annotation);
    if (stamp == nullptr) return;
    stamp->GetStampName();
    stamp->GetPredefinedStampTextEn();
    stamp->SetStampName(visited % 2 == 0 ? "SBNotApproved" : "FuzzMark");
    stamp->SetPredefinedStampName(static_cast<CStampAnnotation::TPredefinedName>(visited % 20));
    stamp->SetCustomColor(static_cast<CStampAnnotation::TStampColor>(visited % 4));
    stamp->SetRotate(stamp->GetRotate() + 90 * (visited % 3) + (visited % 5 == 0 ? 45 : 0));
    stamp->Transform(ZAZ::CTransformMatrix(0, -1, 1, 0, 3, 4));
    stamp->Transform(ZAZ::CTransformMatrix(0.5, 0.5, -0.5, 0.5, 0, 0));
    const char* state = stamp->GetAppearanceState();
    stamp->CreateAppearance(eAnnotAPNormal, state, false);
    stamp->SetOpacity(stamp->GetOpacity() == 1 ? 0.5 : 1);
    stamp->CreateAppearance(eAnnotAPNormal, state, false);
    stamp->CreateStampAppearancePredefined(eAnnotAPNormal, CStampAnnotation::eVoid, nullptr);
    CStampAnnotation::GetAspectRatio(stamp->GetDocument(), stamp->GetPredefinedStampTextEn());
}

inline void ChangeWidget(CAnnotation& annotation) {
    auto* widget = dynamic_cast<CWidgetAnnotation*>(&annotation);
    if (widget == nullptr) return;
    CDocument* document = widget->GetDocument();
    const CObjectPtr form = document != nullptr ? Entry(document->GetCatalog(), "AcroForm") : CObjectPtr();
    widget->GetFieldType();
    widget->GetFieldFlags();
    widget->IsVariableText();
    for (const char* key : CWidgetAnnotation::s_aszFieldKeys) {
        widget->GetFieldAttr(key);
        widget->GetInheritedAttr(key, form.Get());
    }
    widget->UpdateFieldDictFromObject();
    widget->CreateAppearanceForNewWidget(eAnnotAPDown, widget->GetAppearanceState());
    widget->AddAdditionalAction("Fo", widget->GetAction());
    if (const ZAZ::CObjectPtr<CAppearanceCharacts>& characteristics = widget->GetAppearanceCharacts())
        characteristics->SetBorderColor(CColor());
    else
        widget->SetAppearanceCharacts(ZAZ::CObjectPtr<CAppearanceCharacts>(new CAppearanceCharacts()));
}

// Squares, circles, lines, polygons, polylines and ink: their geometry
// changed, drawn, resized and transformed.
inline void ChangeDrawing(CAnnotation& annotation) {
    CRect rect = annotation.GetRect();
    if (auto* shape = dynamic_cast<CShapeAnnotation*>(&annotation)) {
        shape->SetInteriorColor(shape->GetColor());
        const ZAZ::CRect& d = shape->GetRectangleDistance();
        shape->SetRectangleDistance(ZAZ::CRect(d.left + 1, d.bottom, d.right, -d.top));
        if (auto* circle = dynamic_cast<CCircleAnnotation*>(shape))
            circle->SetBorderEffect(CAnnotBorderEffect(CAnnotBorderEffect::eCloudy, 1.5));
    } else if (auto* line = dynamic_cast<CLineAnnotation*>(&annotation)) {
        const ZAZ::CPoint start = line->GetStartPoint(), end = line->GetEndPoint();
        line->SetLine(end.x, end.y, start.x, start.y);
        line->SetStartPointEnding(CAnnotation::eLineEndingClosedArrow);
        line->SetEndPointEnding(static_cast<CAnnotation::TLineEnding>((line->GetEndPointEnding() + 1) % 10));
        line->SetLL(-line->GetLL() - 1);
        line->SetLLE(line->GetLLE() + 1);
        line->SetLLO(line->GetLLO() + 1);
        line->SetCaption(!line->GetCaption());
        line->SetCaptionOffset(ZAZ::CPoint(1, 2));
        line->SetInteriorColor(line->GetColor());
        rect = line->GetRect();
        rect.left += 0.5;
    } else if (auto* poly = dynamic_cast<CPolybaseAnnotation*>(&annotation)) {
        poly->AddVertex(rect.left, rect.top);
        poly->SetInteriorColor(poly->GetColor());
        if (auto* polyline = dynamic_cast<CPolyLineAnnotation*>(poly))
            polyline->SetStartPointEnding(CAnnotation::eLineEndingSlash);
        poly->AdjustBoundingBox();
    } else if (auto* ink = dynamic_cast<CInkAnnotation*>(&annotation)) {
        ZAZ::CBasicArray<double> stroke;
        for (const double v : {rect.left, rect.bottom, rect.right, rect.top, rect.left, rect.top})
            stroke.push_back(v);
        ink->AddVerticesToInkList(std::move(stroke));
        ink->AdjustBoundingBox();
    } else {
        return;
    }
    annotation.CreateAppearance(eAnnotAPNormal, nullptr, false);
    annotation.Transform(ZAZ::CTransformMatrix(0.5, 0, 0, 2, 3, 4));
    rect.right += 2;
    annotation.Resize(rect);
    annotation.CreateAppearance(eAnnotAPDown, "On", false);
}

// Free texts: their DA decoded and changed, alignment, insets and rotation
// changed, rich text merged with its style and every kind of text drawn.
inline void ChangeFreeText(CAnnotation& annotation) {
    auto* freeText = dynamic_cast<CFreeTextAnnotation*>(&annotation);
    if (freeText == nullptr) return;
    freeText->GetFontColorSpace();
    freeText->SetFontSize(freeText->GetFontSize() + 1);
    freeText->SetFont(reinterpret_cast<const unsigned short*>(u"Arial,Bold"));
    freeText->SetQuadding(static_cast<CAnnotation::TQuadding>((freeText->GetQuadding() + 1) % 3));
    const CRect& diff = freeText->GetRectDiff();
    freeText->SetRectDiff(CRect(diff.left + 1, diff.bottom, diff.right, diff.top + 1));
    freeText->GetRichText();
    freeText->CreateAppearance(eAnnotAPNormal, nullptr, false);
    freeText->SetRotate(freeText->GetRotate() + 90);
    freeText->SetRichText(freeText->GetRawRichText());
    freeText->CreateAppearance(eAnnotAPNormal, nullptr, false);
    freeText->SetContents(freeText->GetContents());
    freeText->CreateAppearance(eAnnotAPDown, "On", false);
}

// Every appearance a widget can be given: each key for its state, for Off
// and for none.
inline void DrawWidgetAppearances(CAnnotation& annotation) {
    auto* widget = dynamic_cast<CWidgetAnnotation*>(&annotation);
    if (widget == nullptr) return;
    const std::string state = widget->GetAppearanceState() != nullptr ? widget->GetAppearanceState() : "Yes";
    for (int key = 0; key < kAnnotAPKeys; ++key)
        for (const char* name : {state.c_str(), "Off", static_cast<const char*>(nullptr)})
            widget->CreateAppearance(static_cast<TAnnotAPKey>(key), name, false);
}

// Text markup: the quadrilaterals read and set from quadrilaterals, lists
// and text (the file's Contents), resized, turned and skewed, and drawn; redactions: their areas
// and entries.
inline void ChangeMarkedText(CAnnotation& annotation) {
    if (auto* redaction = dynamic_cast<CRedactionAnnotation*>(&annotation)) {
        redaction->GetAreasToRedact();
        redaction->SetOverlayText(
            redaction->GetOverlayText().has_value() ? std::nullopt : std::optional<CString>(CString("x")));
        redaction->SetRepeatOverlayText(!redaction->GetRepeatOverlayText());
        redaction->SetInteriorColor(annotation.GetColor());
        return;
    }
    auto* mark = dynamic_cast<CTextMarkupAnnotation*>(&annotation);
    if (mark == nullptr) return;
    CTextMarkupAnnotation::TQuadPointsBuffer quads;
    mark->GetQuadPoints(quads);
    mark->SetQuadPoints(quads);
    // The file's Contents, unit by byte, as the text of numbers.
    const CString& contents = StringOf(Entry(CObjectPtr(annotation.GetObject()), "Contents"));
    std::vector<unsigned short> text(contents.GetData(), contents.GetData() + contents.GetLength());
    text.push_back(0);
    const std::vector<double> numbers = mark->GetHeldQuadPoints();
    mark->SetQuadPoints(text.data());
    mark->SetQuadPoints(numbers);
    CRect rect = mark->GetRect();
    rect.right += 3;
    mark->Resize(rect);
    mark->Transform(ZAZ::CTransformMatrix(0.8, 0.6, -0.6, 0.8, 1, 2));
    mark->Transform(ZAZ::CTransformMatrix(1, 0, 0.5, 1, 0, 0));
    mark->CreateAppearance(eAnnotAPNormal, nullptr, false);
}

inline void ChangeAnnotation(CAnnotation& annotation) {
    annotation.SetContents(annotation.GetContents().IsEmpty() ? CString("x") : CString());
    annotation.EnsureName();
    annotation.SetFlags(annotation.GetFlags() ^ CAnnotation::eFlagNoRotate);
    CColor color = annotation.GetColor();
    color.m_count = color.m_count == 3 ? 1 : 3;
    annotation.SetColor(color);
    annotation.SetHighlightMode("O");
    annotation.SetStructParent(annotation.GetStructParent() + 1);
    const char* state = annotation.GetAppearanceNamesValue(annotation.GetAppearanceNamesBegin());
    annotation.SetAppearanceState(state);
    annotation.SetAppearance(eAnnotAPRollover, state, annotation.GetAppearance(eAnnotAPNormal, state));
    CRect rect = annotation.GetRect();
    annotation.Transform(ZAZ::CTransformMatrix(0, 1, -1, 0, 5, 5));
    annotation.Transform(ZAZ::CTransformMatrix(1, 0, 0.5, 1, 0, 0));
    rect.right += 1;
    annotation.Resize(rect);
    annotation.AddQuadPoints(rect);
    ChangeBorder(annotation);
    ChangeWidget(annotation);
    ChangeMarkedText(annotation);
    annotation.Store(nullptr);
}

// Calls visit on each annotation of the document within the bounds; gives
// their count.
template <typename Visit>
int ForEachAnnot(CDocument& document, Visit visit) {
    int visited = 0;
    const int pages = std::min(document.GetPageCount(), kFuzzedAnnotPages);
    for (int position = 1; position <= pages && visited < kFuzzedAnnots; ++position) {
        CPage_new* page = document.GetPageNew(document.GetPage(position));
        if (page == nullptr) continue;
        for (int index = 0; index < page->GetAnnotCount() && visited < kFuzzedAnnots; ++index, ++visited)
            visit(*page->GetAnnot(index));
    }
    return visited;
}

inline int FuzzAnnots(const std::uint8_t* data, std::size_t size) {
    // Written to, the stream takes the update after the input.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    stream->Reset();
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(stream.Get(), CTextString(), true)) return 0;
        int visited = 0;
        ForEachAnnot(document, [&visited](CAnnotation& annotation) {
            ReadAppearances(annotation);
            ReadMarkup(annotation);
            ChangeStamp(annotation, visited);
            ChangeMarkup(annotation, visited++);
            ChangeDrawing(annotation);
            ChangeFreeText(annotation);
            DrawWidgetAppearances(annotation);
            ChangeAnnotation(annotation);
        });
        document.Close();
    }
    stream->Reset();
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (written.Open(stream.Get(), CTextString(), false)) {
        ForEachAnnot(written, [](CAnnotation& annotation) {
            ReadAppearances(annotation);
            ReadMarkup(annotation);
        });
        written.Close();
    }
    return 0;
}

inline int ReachAnnots(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    stream->Reset();
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream.Get(), CTextString(), false)) return 0;
    const int count = ForEachAnnot(document, [](CAnnotation&) {});
    document.Close();
    return count;
}

}  // namespace PDF::Fuzzing
