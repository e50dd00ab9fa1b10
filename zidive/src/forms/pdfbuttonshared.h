// What check boxes and radio-button groups share: the off state's name, the
// text of an on-state name and the set-up of a new widget.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// The text of a state name: its UTF-8, or, when it is none, its bytes
// through WinAnsiEncoding with nonUtf8 logged; at most maxUnits units.
TFieldText StateNameText(const std::string& name, std::size_t maxUnits, const char* nonUtf8);
// UTF-8 of text.
std::string Utf8Of(const TFieldText& text);
// A new widget gets MK with a white background and a black border, then
// its normal and down appearances of Off and of the on state.
void DressNewButtonWidget(CWidgetAnnotation& widget, const char* onState);

}  // namespace PDF
