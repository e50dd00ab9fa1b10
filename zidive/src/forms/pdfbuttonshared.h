// What check boxes and radio-button groups share: the off state's name, the
// text of an on-state name and the set-up of a new widget.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "radeze/bselog.h"
#include "zidive/annotation/pdfwidgetannotation.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

inline constexpr const char* kOffState = "Off";

inline bool IsOffState(const char* name) {
    return name != nullptr && std::string_view(name) == kOffState;
}

inline CObjectPtr NameObject(const std::string& name) {
    return new CNameObject(name.c_str());
}

// Visits each on-state name of widget (its appearance-state names but the
// empty ones and Off) in the order read. Logs "<kind> field has N named
// appearances." unless it has two, and "<kind> field lacks appearances."
// when it has no off or no on state.
template <typename TVisit>
void VisitOnStates(const CWidgetAnnotation& widget, const char* kind, TVisit visit) {
    const int count = widget.GetAppearanceNamesCount();
    if (count != 2)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{} field has {:d} named appearances.", kind, count);
    bool off = false, on = false;
    for (int position = widget.GetAppearanceNamesBegin(); position != widget.GetAppearanceNamesEnd();
         position = widget.GetAppearanceNamesNext(position)) {
        const char* name = widget.GetAppearanceNamesValue(position);
        if (name == nullptr || *name == '\0') continue;
        if (IsOffState(name)) {
            off = true;
        } else {
            on = true;
            visit(name);
        }
    }
    if (!off || !on) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{} field lacks appearances.", kind);
}

// The text of a state name: its UTF-8, or, when it is none, its bytes
// through WinAnsiEncoding with nonUtf8 logged; at most maxUnits units.
TFieldText StateNameText(const std::string& name, std::size_t maxUnits, const char* nonUtf8);
// UTF-8 of text.
std::string Utf8Of(const TFieldText& text);
// A new widget gets MK with a white background and a black border, then
// its normal and down appearances of Off and of the on state.
void DressNewButtonWidget(CWidgetAnnotation& widget, const char* onState);

}  // namespace PDF
