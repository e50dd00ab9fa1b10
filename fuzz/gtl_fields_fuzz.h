// The form-field copy that gtl_fields_fuzzer feeds and the regression test
// replays: the bytes open as an input document; every field of its form is
// copied into a new output, the top-level copies completing the output's
// tree, and the first pages are copied with eAttachWidgets so that their
// widgets join the copied fields; the output is closed into memory, opened
// again and its form read. Anything the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gtl_pages_fuzz.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/gtl/gtlcopier.h"

namespace PDF::Fuzzing {

// Fields of one input copied at most: each field below the top is copied
// with its top already and only asks for the copy made then.
inline constexpr int kMaxFuzzedFields = 4096;

// Every node of input's form in tree order, the top-level copies added to
// the output's root.
inline void FuzzCopyFields(GTL::COutputDocument& output, GTL::CInputDocument& input) {
    CSubForm* from = input.PDF::CDocument::GetFormFields(false);
    CSubForm* into = output.PDF::CDocument::GetFormFields(true);
    if (from == nullptr || into == nullptr) return;
    std::vector<CSubForm*> pending{from};
    int copied = 0;
    while (!pending.empty() && copied < kMaxFuzzedFields) {
        CSubForm* node = pending.back();
        pending.pop_back();
        for (int index = 0; index < node->GetChildCount() && copied < kMaxFuzzedFields; ++index, ++copied) {
            const ZAZ::CObjectPtr<CFormField> field(node->GetChild(index));
            const ZAZ::CObjectPtr<CFormField> copy = output.CopyFormField(&input, field);
            if (node == from && copy != nullptr) into->AddChild(field->GetIdentifier(), copy.Get());
            if (field->GetFieldType() == eFormSubForm) pending.push_back(static_cast<CSubForm*>(field.Get()));
        }
    }
}

inline int FuzzGtlFields(const std::uint8_t* data, std::size_t size) {
    const auto work = [](GTL::COutputDocument& output, GTL::CInputDocument& input) {
        FuzzCopyFields(output, input);
        const int pages =
            input.GetPageCount() < kMaxFuzzedGtlPages ? input.GetPageCount() : kMaxFuzzedGtlPages;
        if (pages > 0) FuzzCopyAndAppend(output, input, pages, eAttachWidgets);
    };
    return FuzzGtlCopy(data, size, work, [](CDocument& reopened) { reopened.GetFormFields(false); });
}

}  // namespace PDF::Fuzzing
