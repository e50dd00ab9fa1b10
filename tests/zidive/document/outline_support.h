// Files with outlines for the outline tests, and an independent reading of
// the outline a file holds, from its dictionaries.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "document_support.h"
#include "pdfbuilder.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Testing {

// Catalog 1, pages 2, page 3 (a second page 12), outline root 4; items
// from 5 on, given as their bodies by number.
inline std::string OutlineFile(const std::string& root, const std::map<int, std::string>& items) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Dests <</there [12 0 R /Fit]>> >>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 12 0 R] /Count 2>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [13 0 R]>>");
    builder.Object(4, root);
    int size = 14;
    for (const auto& [number, body] : items) {
        builder.Object(number, body);
        size = std::max(size, number + 1);
    }
    builder.Object(12, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]>>");
    builder.Object(13, "<</Type /Annot /Subtype /Text /Rect [0 0 1 1]>>");
    builder.XRefTable("/Size " + std::to_string(size) + " /Root 1 0 R");
    return builder.Text();
}

// Root: A (open: C1, C2) and B (closed: D1, D2, D3). Unless right, the
// counts of the file are wrong (root 99, A 7, B -1), so that computed ones
// show.
inline std::string TwoLevels(bool right = false) {
    const auto count = [right](int good, int bad) { return " /Count " + std::to_string(right ? good : bad); };
    return OutlineFile("<</Type /Outlines /First 5 0 R /Last 6 0 R" + count(4, 99) + ">>",
                       {{5, "<</Title (A) /Parent 4 0 R /Next 6 0 R /First 7 0 R /Last 8 0 R" + count(2, 7) +
                                " /Dest [3 0 R /Fit]>>"},
                        {6, "<</Title (B) /Parent 4 0 R /Prev 5 0 R /First 9 0 R /Last 11 0 R" +
                                count(-3, -1) + " /A <</S /GoTo /D /there>> /C [1 0 0] /F 2>>"},
                        {7, "<</Title (C1) /Parent 5 0 R /Next 8 0 R /Dest (x)>>"},
                        {8, "<</Title (C2) /Parent 5 0 R /Prev 7 0 R>>"},
                        {9, "<</Title (D1) /Parent 6 0 R /Next 10 0 R>>"},
                        {10, "<</Title (D2) /Parent 6 0 R /Prev 9 0 R /Next 11 0 R>>"},
                        {11, "<</Title (D3) /Parent 6 0 R /Prev 10 0 R>>"}});
}

// The outline of a file read from its dictionaries: "title(count)" with the
// children in brackets, and each link fault found: a Prev that does not name
// the item before, a Next on the last item or a Prev on the first, a Parent
// that is not the holder, a Last that is not the last, a Count that is not
// the one its open descendants give.
struct COutlineReading {
    std::string tree;
    std::string faults;
};

inline COutlineReading ReadOutline(const std::string& bytes) {
    COutlineReading reading;
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(Memory(bytes), CTextString(), false)) {
        reading.faults = "not opened";
        return reading;
    }
    std::set<int> seen;
    // Gives the visible count of node's descendants.
    std::function<int(const CObjectPtr&, std::string&)> read = [&](const CObjectPtr& node, std::string& out) {
        int visible = 0;
        CObjectPtr previous;
        for (CObjectPtr item = node->GetEntry("First"); item != nullptr; item = item->GetEntry("Next")) {
            if (!seen.insert(item->GetObjNumber()).second) {
                reading.faults += "loop;";
                break;
            }
            const CObjectPtr prev = item->GetEntry("Prev");
            if ((previous == nullptr) != (prev == nullptr) ||
                (prev != nullptr && prev->GetObjNumber() != previous->GetObjNumber()))
                reading.faults += "stale Prev;";
            if (item->GetEntry("Parent") == nullptr ||
                item->GetEntry("Parent")->GetObjNumber() != node->GetObjNumber())
                reading.faults += "Parent;";
            const CString& title = item->GetEntry("Title")->GetStringValue();
            std::string children;
            const int below = read(item, children);
            const CObjectPtr count = item->GetEntry("Count");
            const int stored = count != nullptr ? count->GetIntegerValue() : 0;
            if (below > 0 && std::abs(stored) != below) reading.faults += "Count;";
            out += std::string(reinterpret_cast<const char*>(title.GetData()), title.GetLength()) + "(" +
                   std::to_string(stored) + ")" + (children.empty() ? "" : "[" + children + "]") + " ";
            visible += 1 + (stored > 0 ? below : 0);
            previous = item;
        }
        const CObjectPtr last = node->GetEntry("Last");
        if ((last == nullptr) != (previous == nullptr) ||
            (last != nullptr && last->GetObjNumber() != previous->GetObjNumber()))
            reading.faults += "Last;";
        if (!out.empty()) out.pop_back();
        return visible;
    };
    const CObjectPtr root = document.GetCatalog()->GetEntry("Outlines");
    if (root != nullptr) {
        const int visible = read(root, reading.tree);
        const CObjectPtr count = root->GetEntry("Count");
        if (visible != (count != nullptr ? count->GetIntegerValue() : 0)) reading.faults += "root Count;";
    }
    document.Close();
    return reading;
}

}  // namespace PDF::Testing
