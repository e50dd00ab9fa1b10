// Widgets of the C interface: making a field's widgets, the widget lists of
// fields, radio buttons and pages, placing a widget on a page, and a
// widget's flags and rectangle.
#include <cmath>

#include "calvorin_gantrel_annotations.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_forms.h"
#include "calvorin_gantrel_text.h"

namespace {

constexpr CWideLiteral kWidgetOfOtherDocument("The widget object belongs to a different document.");
constexpr CWideLiteral kWidgetAlreadyAdded("The widget has already been added to a list.");

// The annotation flag a widget is locked by, which the annotation model
// keeps as read without interpreting it.
constexpr int kLockedFlag = 128;

using PDF::CAnnotation;
using PDF::CWidgetAnnotation;

}  // namespace

TQlxPdfForms_Widget::TQlxPdfForms_Widget(TQlxPdf_Document* document, CWidgetAnnotation* widget)
    : TComparedModelChild(document), m_pWidget(widget), m_pPage(widget->GetPage()) {}

TQlxPdfForms_Widget* HandedOutWidget(TQlxPdf_Document* document, CWidgetAnnotation* widget) {
    return widget != nullptr ? HandedOut(new TQlxPdfForms_Widget(document, widget)) : nullptr;
}

bool IsUsableWidgetRectangle(const TQlxGeomReal_Rectangle* rect, ZAZ::CLastErrorSetter& lastError) {
    if (rect != nullptr && std::isfinite(rect->left) && std::isfinite(rect->bottom) &&
        std::isfinite(rect->right) && std::isfinite(rect->top))
        return true;
    return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
}

// ---- Widget lists ----------------------------------------------------------------------

bool TQlxPdfForms_WidgetList::OnIsValid() const {
    return (m_pField != nullptr || m_pButton != nullptr || m_pPage != nullptr) && IsDocumentOpen();
}

bool TQlxPdfForms_WidgetList::DoClose() {
    m_pageWidgets.clear();
    m_pField = nullptr;
    m_pButton = nullptr;
    m_pPage = nullptr;
    m_pDocument = nullptr;
    return true;
}

int TQlxPdfForms_WidgetList::GetCount() {
    if (m_pField != nullptr) return m_pField->GetWidgetCount();
    if (m_pButton != nullptr) return m_pButton->GetWidgetCount();
    return static_cast<int>(GetPageWidgets().size());
}

CWidgetAnnotation* TQlxPdfForms_WidgetList::GetWidget(int index) {
    if (m_pField != nullptr) return m_pField->GetWidget(index);
    if (m_pButton != nullptr) return m_pButton->GetWidget(index);
    const auto& widgets = GetPageWidgets();
    return index >= 0 && static_cast<std::size_t>(index) < widgets.size()
               ? widgets[static_cast<std::size_t>(index)].Get()
               : nullptr;
}

// The page's own listing leaves out pop-ups with a parent and replies.
const std::vector<ZAZ::CObjectPtr<CWidgetAnnotation>>& TQlxPdfForms_WidgetList::GetPageWidgets() {
    const int held = m_pPage->GetCorePage().GetAnnotCount();
    if (held == m_nListedFrom) return m_pageWidgets;
    m_pageWidgets.clear();
    const int count = m_pPage->GetAnnotationCount();
    for (int index = 0; index < count; ++index) {
        const ZAZ::CObjectPtr<CAnnotation> annotation = m_pPage->GetAnnotation(index);
        if (annotation == nullptr || !annotation->IsWidget()) continue;
        if (auto* widget = dynamic_cast<CWidgetAnnotation*>(annotation.Get()))
            m_pageWidgets.emplace_back(widget);
    }
    m_nListedFrom = held;
    return m_pageWidgets;
}

TQlxPdfForms_WidgetList* PageWidgets(TQlxPdf_Page* page) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(page)) return Refused<TQlxPdfForms_WidgetList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return HandedOut(new TQlxPdfForms_WidgetList(page->m_pDocument, page->m_pPage));
}

QLX_EXPORT TQlxPdfForms_Widget* QlxPdfForms_Field_AddNewWidget(TQlxPdfForms_Field* field,
                                                               const TQlxGeomReal_Rectangle* rect) {
    return Barrier([&]() -> TQlxPdfForms_Widget* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(field)) return Refused<TQlxPdfForms_Widget*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!IsFormWritable(*field->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return nullptr;
        if (!IsUsableWidgetRectangle(rect, lastError)) return nullptr;
        // A group's buttons carry its widgets.
        if (field->GetFieldNodeType() == QLX_FIELD_NODE_RADIO_BUTTON_GROUP)
            return Refused<TQlxPdfForms_Widget*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        CWidgetAnnotation* widget = field->GetTerminal().CreateNewWidget(
            PDF::CRect(rect->left, rect->bottom, rect->right, rect->top));
        return HandedOutWidget(field->m_pDocument, widget);
    });
}

QLX_EXPORT TQlxPdfForms_WidgetList* QlxPdfForms_Field_GetWidgets(TQlxPdfForms_Field* field) {
    return Barrier([&]() -> TQlxPdfForms_WidgetList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(field))
            return Refused<TQlxPdfForms_WidgetList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandedOut(new TQlxPdfForms_WidgetList(field->m_pDocument, &field->GetTerminal()));
    });
}

QLX_EXPORT int QlxPdfForms_WidgetList_GetCount(TQlxPdfForms_WidgetList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return list->GetCount();
    });
}

QLX_EXPORT TQlxPdfForms_Widget* QlxPdfForms_WidgetList_Get(TQlxPdfForms_WidgetList* list, int index) {
    return Barrier([&]() -> TQlxPdfForms_Widget* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<TQlxPdfForms_Widget*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        CWidgetAnnotation* widget = list->GetWidget(index);
        if (widget == nullptr)
            return Refused<TQlxPdfForms_Widget*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return HandedOutWidget(list->m_pDocument, widget);
    });
}

QLX_EXPORT bool QlxPdfForms_WidgetList_Add(TQlxPdfForms_WidgetList* list, TQlxPdfForms_Widget* widget) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list) || list->m_pPage == nullptr)
            return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (!IsFormWritable(*list->m_pDocument, QLX_ERROR_NOT_SUPPORTED, lastError)) return false;
        if (!IsUsableHandle(widget)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (widget->m_pDocument != list->m_pDocument)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kWidgetOfOtherDocument.units);
        if (widget->m_pWidget->GetPage() != nullptr)
            return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kWidgetAlreadyAdded.units);
        if (!list->m_pPage->AddAnnotation(widget->m_pWidget.Get(), nullptr))
            return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        return true;
    });
}

// ---- Flags and rectangle -------------------------------------------------------------

namespace {

// Whether the widget's flags under mask are value; false with code 2 for an
// unusable handle.
bool HasFlags(TQlxPdfForms_Widget* widget, int mask, int value) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(widget)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    return (widget->m_pWidget->GetFlags() & mask) == value;
}

bool ChangeFlag(TQlxPdfForms_Widget* widget, int flag, bool value) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(widget)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    CWidgetAnnotation& annotation = *widget->m_pWidget;
    const int flags = annotation.GetFlags();
    annotation.SetFlags(value ? flags | flag : flags & ~flag);
    return true;
}

}  // namespace

QLX_EXPORT bool QlxPdfForms_Widget_GetHidden(TQlxPdfForms_Widget* widget) {
    return Barrier(
        [&]() -> bool { return HasFlags(widget, CAnnotation::eFlagHidden, CAnnotation::eFlagHidden); });
}

QLX_EXPORT bool QlxPdfForms_Widget_SetHidden(TQlxPdfForms_Widget* widget, bool value) {
    return Barrier([&]() -> bool { return ChangeFlag(widget, CAnnotation::eFlagHidden, value); });
}

QLX_EXPORT bool QlxPdfForms_Widget_GetLocked(TQlxPdfForms_Widget* widget) {
    return Barrier([&]() -> bool { return HasFlags(widget, kLockedFlag, kLockedFlag); });
}

QLX_EXPORT bool QlxPdfForms_Widget_SetLocked(TQlxPdfForms_Widget* widget, bool value) {
    return Barrier([&]() -> bool { return ChangeFlag(widget, kLockedFlag, value); });
}

QLX_EXPORT bool QlxPdfForms_Widget_GetNoPrint(TQlxPdfForms_Widget* widget) {
    return Barrier([&]() -> bool { return HasFlags(widget, CAnnotation::eFlagPrint, 0); });
}

// The widget's current page decides: one placed after the handle was made
// reports its rectangle on that page.
QLX_EXPORT bool QlxPdfForms_Widget_GetBoundingBox(TQlxPdfForms_Widget* widget, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(widget)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (box == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::CRect rect = widget->m_pWidget->GetRect();
        const PDF::CPage_new* page = widget->m_pWidget->GetPage();
        if (page != nullptr && !ToLogical(*page, rect)) return Refused(lastError, QLX_ERROR_CORRUPT);
        *box = {rect.left, rect.bottom, rect.right, rect.top};
        return true;
    });
}
