// The finer merge of optional content: an input whose default configuration
// is laid out like the output's has its groups mapped onto the output's
// groups, so that pages of several inputs made by one application share one
// set of layers.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

// The properties object is written as a plain object of the output.
constexpr TObjStmCategory kPropertiesCategory = 9;

int Number(const CObject* object) {
    return object != nullptr ? object->GetObjNumber() : 0;
}

// A missing /Name counts as the empty text.
bool SameGroupName(const CObjectPtr& input, const CObjectPtr& output) {
    CTextString inName, outName;
    inName = StringOf(Entry(input, "Name"));
    outName = StringOf(Entry(output, "Name"));
    return inName == outName;
}

// A label is a text string leading a nested list.
bool IsLabel(const CObjectPtr& value) {
    return value != nullptr && value->IsString();
}

// Where each group first stands in groups, by object number.
std::unordered_map<int, int> Positions(const ZAZ::CObjectArray<CObject*>& groups) {
    std::unordered_map<int, int> positions;
    for (int index = 0; index < groups.size(); ++index) positions.emplace(Number(groups[index]), index);
    return positions;
}

// The OFF lists correspond when each pair of entries stands at one position
// of the matched groups; a group not matched has the list's size.
bool SameOffLists(const CObjectPtr& inOff, const CObjectPtr& outOff,
                  const ZAZ::CObjectArray<CObject*>& inGroups, const ZAZ::CObjectArray<CObject*>& outGroups) {
    const int size = IsArray(inOff) ? inOff->GetSize() : 0;
    if (size != (IsArray(outOff) ? outOff->GetSize() : 0)) return false;
    const std::unordered_map<int, int> inPositions = Positions(inGroups), outPositions = Positions(outGroups);
    const auto position = [](const std::unordered_map<int, int>& positions, const CObjectPtr& group,
                             int none) {
        const auto found = positions.find(Number(group.Get()));
        return found != positions.end() && found->first != 0 ? found->second : none;
    };
    for (int index = 0; index < size; ++index)
        if (position(inPositions, inOff->GetAt(index), inGroups.size()) !=
            position(outPositions, outOff->GetAt(index), outGroups.size()))
            return false;
    return true;
}

}  // namespace

bool CSplMrgCopier::OnMergeOCProperties() {
    const CObjectPtr input = Entry(GetInputDocument()->GetCatalog(), "OCProperties");
    const CObjectPtr catalog = GetOutputDocument()->GetCatalog();
    const CObjectPtr output = Entry(catalog, "OCProperties");
    if (output == nullptr) {
        if (input == nullptr) return true;
        // Copying the groups records their associations, so the content
        // copied afterwards names these copies.
        CObjectPtr copy = OnTraverse(input);
        if (copy != nullptr && copy->GetType() != eIndirect) {
            const CObjectPtr holder = m_pOutput->CreateObject(0, 0, kPropertiesCategory);
            if (holder == nullptr) return false;
            holder->SetValueObject(copy);
            copy = holder;
        }
        if (copy != nullptr) catalog->AddEntry("OCProperties", copy);
        return true;
    }
    if (input == nullptr) return true;
    // Groups of this input already in the output: an earlier run merged or
    // copied them.
    const CObjectPtr groups = Entry(input, "OCGs");
    for (int index = 0, size = IsArray(groups) ? groups->GetSize() : 0; index < size; ++index)
        if (const int number = Number(groups->GetAt(index).Get());
            number > 0 && m_pOutput->GetOutputObject(m_pInput, number) != nullptr)
            return true;
    const CObjectPtr inDefault = Entry(input, "D"), outDefault = Entry(output, "D");
    ZAZ::CObjectArray<CObject*> inGroups, outGroups;
    if (!CompareOCGOrder(Entry(inDefault, "Order"), Entry(outDefault, "Order"), inGroups, outGroups) ||
        !SameOffLists(Entry(inDefault, "OFF"), Entry(outDefault, "OFF"), inGroups, outGroups))
        return false;
    // Groups are matched by /Name alone. The output's properties (its
    // groups, ON, RBGroups, Locked, AS and Configs) stay as they are: the
    // input's only served the comparison.
    for (int index = 0; index < inGroups.size(); ++index)
        if (const int number = Number(inGroups[index]); number > 0)
            m_pOutput->SetAssociation(m_pInput, number, Number(outGroups[index]));
    return true;
}

bool CSplMrgCopier::CompareOCGOrder(const CObjectPtr& inOrder, const CObjectPtr& outOrder,
                                    ZAZ::CObjectArray<CObject*>& inGroups,
                                    ZAZ::CObjectArray<CObject*>& outGroups) {
    if (inOrder == nullptr || outOrder == nullptr) return false;
    if (inOrder->IsDictionary() && outOrder->IsDictionary()) {
        if (!SameGroupName(inOrder, outOrder)) return false;
        inGroups.Add(inOrder.Get());
        outGroups.Add(outOrder.Get());
        return true;
    }
    if (!inOrder->IsArray() || !outOrder->IsArray()) return false;
    // The lists being compared, walked with a stack of their own: the
    // numbered lists on the path catch a list that holds itself.
    struct CLevel {
        CObjectPtr in, out;
        int index, size;
    };
    std::vector<CLevel> path;
    std::unordered_set<int> open;
    const auto enter = [&](const CObjectPtr& in, const CObjectPtr& out) {
        const int size = in->GetSize();
        if (size != out->GetSize() || static_cast<int>(path.size()) >= kMaxOCOrderDepth) return false;
        if (Number(in.Get()) > 0 && !open.insert(Number(in.Get())).second) return false;
        int start = 0;
        if (size > 0 && IsLabel(in->GetAt(0))) {
            CTextString inLabel, outLabel;
            inLabel = StringOf(in->GetAt(0));
            outLabel = StringOf(out->GetAt(0));
            if (!IsLabel(out->GetAt(0)) || inLabel != outLabel) return false;
            start = 1;
        }
        path.push_back({in, out, start, size});
        return true;
    };
    if (!enter(inOrder, outOrder)) return false;
    while (!path.empty()) {
        CLevel& level = path.back();
        if (level.index == level.size) {
            open.erase(Number(level.in.Get()));
            path.pop_back();
            continue;
        }
        const CObjectPtr in = level.in->GetAt(level.index), out = level.out->GetAt(level.index);
        ++level.index;
        if (in == nullptr || out == nullptr) return false;
        if (in->IsArray() && out->IsArray()) {
            if (!enter(in, out)) return false;
        } else if (!in->IsDictionary() || !out->IsDictionary() ||
                   !CompareOCGOrder(in, out, inGroups, outGroups)) {
            return false;
        }
    }
    return true;
}

}  // namespace PDF
