// The outline path that outline_fuzzer feeds: the input opened as a
// document for update from memory, its whole outline walked (within bounds)
// with every getter of each item, then edited (items closed and opened, one
// inserted, appended and deleted at each level, one level unloaded) and
// stored; the document written as an update of the input, opened again and
// its outline walked once more. Anything the sanitizers see aborts.
// ReachOutline counts the items a seed gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfoutline.h"

namespace PDF::Fuzzing {

// Items visited per document: a small input may claim many.
constexpr int kFuzzedOutlineItems = 5000;

// Reads every item below node within the bound; gives the items visited.
inline int WalkOutline(COutline& node, CDocument& document, int budget) {
    int visited = 0;
    node.GetOpenCount();
    node.HasChildren();
    for (COutlineItem* item = node.GetFirst(); item != nullptr && visited < budget; item = item->GetNext()) {
        ++visited;
        item->GetDestination(&document).GetPage(&document);
        item->GetAction().GetURI();
        item->GetTextColor();
        node.FindChild(CTextString(item->GetTitle()));
        visited += WalkOutline(*item, document, budget - visited);
    }
    return visited;
}

inline void EditOutline(COutline& node, int depth) {
    const ZAZ::CObjectPtr<COutlineItem> added(new COutlineItem());
    added->SetTitle(CString("added"));
    node.InsertChild(1, added.Get());
    node.AddChild(ZAZ::CObjectPtr<COutlineItem>(new COutlineItem()).Get());
    node.SetOpen(!node.IsOpen());
    if (node.GetChildren().GetSize() > 2) node.DeleteChild(0);
    if (depth < 3 && node.GetFirst() != nullptr) EditOutline(*node.GetFirst(), depth + 1);
    if (depth == 1) node.UnloadChildren();
}

inline int FuzzOutline(const std::uint8_t* data, std::size_t size) {
    // Written to, the stream takes the update after the input.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    stream->Reset();
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(stream.Get(), CTextString(), true)) return 0;
        COutline* root = document.GetOutlines();
        WalkOutline(*root, document, kFuzzedOutlineItems);
        EditOutline(*root, 0);
        root->Store(&document);
        document.Close();
    }
    stream->Reset();
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (written.Open(stream.Get(), CTextString(), false)) {
        WalkOutline(*written.GetOutlines(), written, kFuzzedOutlineItems);
        written.Close();
    }
    return 0;
}

inline int ReachOutline(const std::uint8_t* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0, 0));
    if (stream->Write(data, static_cast<unsigned long>(size)) != size) return 0;
    stream->Reset();
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(stream.Get(), CTextString(), false)) return 0;
    const int count = WalkOutline(*document.GetOutlines(), document, kFuzzedOutlineItems);
    document.Close();
    return count;
}

}  // namespace PDF::Fuzzing
