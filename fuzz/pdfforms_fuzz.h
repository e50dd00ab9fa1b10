// The form path that pdfforms_fuzzer feeds: the input opened as a document
// for update from memory, its field tree loaded, every node looked up by its
// fully qualified name (up to a bound), every check box and radio group
// toggled to a state the input's bytes choose, the tree committed and the document
// written as an update of the input, then opened again and its tree loaded
// once more. Anything the sanitizers see aborts. ReachFormFields counts the
// nodes a seed gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfbuttonfield.h"
#include "zidive/forms/pdfformfield.h"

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

// Sets check boxes and radio groups to states taken from the input's bytes
// in turn: a box on or off, a group's button or none.
class CButtonToggler {
public:
    CButtonToggler(const std::uint8_t* data, std::size_t size) : m_pData(data), m_nSize(size) {}

    void operator()(CFormFieldRoot& root, CFormField& field) {
        LookUpByName(root, field);
        if (auto* box = dynamic_cast<CCheckBoxField*>(&field)) {
            box->SetChecked((Next() & 1) != 0);
        } else if (auto* group = dynamic_cast<CRadioButtonField*>(&field)) {
            const int choice = Next() % (group->GetButtonCount() + 1);
            group->SetChosenButton(group->GetButton(choice));
        }
    }

private:
    std::uint8_t Next() { return m_nSize == 0 ? 0 : m_pData[m_nNext++ % m_nSize]; }

    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nNext = 0;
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
        ForEachFormField(document, CButtonToggler(data, size));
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
