// The form path that pdfforms_fuzzer feeds: the input opened as a document
// for update from memory, its field tree loaded, every node looked up by its
// fully qualified name (up to a bound), the tree committed and the document
// written as an update of the input, then opened again and its tree loaded
// once more. On the way, text fields take values, font sizes, maximum
// lengths and alignments, check boxes and radio groups states, and list
// and combo boxes new items, chosen items (by index, some of them out of
// range), free texts and font sizes, drawn from the input's own bytes
// before the commit. Anything the sanitizers see
// aborts. ReachFormFields counts the nodes a seed gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfchoicefield.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/forms/pdftextfield.h"

namespace PDF::Fuzzing {

// Nodes looked up per document: a small input may hold many.
constexpr int kFuzzedFormNodes = 5000;

// Each node of the tree, depth first, up to kFuzzedFormNodes.
template <typename TVisit>
int ForEachFormField(CDocument& document, TVisit visit) {
    auto* root = static_cast<CFormFieldRoot*>(document.GetFormFields(false));
    if (root == nullptr) return 0;
    int visited = 0;
    std::vector<CSubForm*> pending{root};
    while (!pending.empty() && visited < kFuzzedFormNodes) {
        CSubForm* node = pending.back();
        pending.pop_back();
        for (int index = 0; index < node->GetChildCount() && visited < kFuzzedFormNodes; ++index) {
            CFormField* child = node->GetChild(index);
            ++visited;
            visit(*root, *child);
            if (auto* sub = dynamic_cast<CSubForm*>(child)) pending.push_back(sub);
        }
    }
    return visited;
}

inline void LookUpByName(CFormFieldRoot& root, CFormField& field) {
    TFieldText name;
    field.GetFullyQualifiedFieldIdentifier(name);
    root.Lookup(name);
}

// Reads the input's bytes round and round, as the values fields are given.
class CFuzzedValues {
public:
    CFuzzedValues(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    unsigned Byte() { return m_size != 0 ? m_data[m_next++ % m_size] : 0; }

    void Fill(CFormField& field) {
        if (auto* box = dynamic_cast<CCheckBoxField*>(&field)) {
            box->SetChecked((Byte() & 1) != 0);
            return;
        }
        if (auto* group = dynamic_cast<CRadioButtonField*>(&field)) {
            // A button of the group, or none.
            group->SetChosenButton(
                group->GetButton(static_cast<int>(Byte() % (group->GetButtonCount() + 1))));
            return;
        }
        if (auto* choice = dynamic_cast<CChoiceField*>(&field)) {
            FillChoice(*choice);
            return;
        }
        auto* text = dynamic_cast<CTextField*>(&field);
        if (text == nullptr) return;
        text->SetText(Text().data());
        text->SetMaxLen(static_cast<int>(Byte() % 32) - 2);
        text->SetFontSize(Size());
        text->SetQuadding(static_cast<CAnnotation::TQuadding>(Byte() % 3));
    }

private:
    // Any code unit but 0, lone surrogates included.
    std::vector<unsigned short> Text() {
        std::vector<unsigned short> value(Byte() % 24);
        for (unsigned short& unit : value) unit = static_cast<unsigned short>((Byte() << 8 | Byte()) | 1);
        value.push_back(0);
        return value;
    }

    double Size() {
        constexpr double kSizes[] = {0,
                                     9,
                                     12.5,
                                     -1,
                                     1e300,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity()};
        return kSizes[Byte() % std::size(kSizes)];
    }

    // An item index of the field, or one past its items or below 0.
    CChoiceItem* Item(const CChoiceField& field) {
        return field.GetChoiceItems()[static_cast<int>(Byte() % (field.GetChoiceItems().size() + 2)) - 1];
    }

    void FillChoice(CChoiceField& field) {
        if ((Byte() & 3) == 0) {
            const std::vector<unsigned short> display = Text(), exported = Text();
            field.AddNewChoiceItem(display.data(), (Byte() & 1) != 0 ? exported.data() : nullptr);
        }
        field.SetFontSize(Size());
        if (auto* list = dynamic_cast<CListBoxField*>(&field)) {
            if ((Byte() & 1) != 0) list->ClearChosenItems();
            list->RemoveChosenItem(static_cast<int>(Byte() % 4) - 1);
            for (unsigned count = Byte() % 4; count > 0; --count) list->AppendChosenItem(Item(field));
            return;
        }
        auto* combo = dynamic_cast<CComboBoxField*>(&field);
        if (combo == nullptr) return;
        combo->SetEditableItem((Byte() & 1) != 0);
        if ((Byte() & 1) != 0) {
            const std::vector<unsigned short> text = Text();
            combo->SetEditableItemName(text.data());
        } else {
            combo->SetChosenItem(Item(field));
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next = 0;
};

inline int ReachFormFields(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    stream->Reset();
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream.Get(), CTextString(), false)) return 0;
    const int reached = ForEachFormField(document, LookUpByName);
    document.Close();
    return reached;
}

inline int FuzzFormFields(const std::uint8_t* data, std::size_t size) {
    // Written to, the stream takes the update after the input.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    stream->Reset();
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(stream.Get(), CTextString(), true)) return 0;
        CFuzzedValues values(data, size);
        ForEachFormField(document, [&values](CFormFieldRoot& root, CFormField& field) {
            LookUpByName(root, field);
            values.Fill(field);
        });
        if (CSubForm* root = document.GetFormFields(false)) {
            root->SetModified(true);
            root->Commit();
        }
        document.SetModified(true);
        document.Close();
    }
    stream->Reset();
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (written.Open(stream.Get(), CTextString(), false)) {
        ForEachFormField(written, LookUpByName);
        written.Close();
    }
    return 0;
}

}  // namespace PDF::Fuzzing
