#include "zidive/document/pdfoptionalcontent.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

namespace {

// Viewers show order trees a handful of levels deep; deeper nesting comes
// only from hostile files, and each level is a frame of the walk.
constexpr int kMaxOrderDepth = 64;

// The kind of the value, looked through a reference.
int TypeOf(const CObjectPtr& object) {
    return object->IsReference() ? static_cast<int>(object->GetValueObject()->GetType())
                                 : static_cast<int>(object->GetType());
}

// The elements of an array, or the value itself as the only one.
std::vector<CObjectPtr> Elements(const CObjectPtr& value) {
    std::vector<CObjectPtr> elements;
    if (value == nullptr) return elements;
    if (!value->IsArray()) {
        elements.push_back(value);
        return elements;
    }
    const int size = value->GetSize();
    elements.reserve(static_cast<std::size_t>(size));
    for (int index = 0; index < size; ++index) elements.push_back(value->GetAt(index));
    return elements;
}

// The walk keeps the entries not placed yet behind m_nHead of the original
// list, so that placing a group swaps it with the first of them, and labels
// go straight to the placed ones: the order a list with insertions would
// give, without moving the rest.
class COrderWalk {
public:
    explicit COrderWalk(COCGList& entries) : m_entries(entries) {
        for (std::size_t index = 0; index < entries.size(); ++index)
            if (!entries[index]->GetLabel()) m_unplaced[entries[index]->GetObject().Get()].insert(index);
    }

    void Walk(const CObjectPtr& order, int level) {
        if (level > kMaxOrderDepth) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "OCG order nested deeper than {:d} levels.",
                           kMaxOrderDepth);
            return;
        }
        if (!m_visited.insert(order.Get()).second) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "OCG order array met again.");
            return;
        }
        const int size = order->GetSize();
        for (int index = 0; index < size; ++index) {
            const CObjectPtr element = order->GetAt(index);
            if (element == nullptr) continue;
            if (element->IsArray()) {
                Walk(element, level + 1);
            } else if (element->IsDictionary()) {
                Place(element, level);
            } else if (element->IsString()) {
                m_placed.push_back(std::make_unique<COCG>(element));
                m_placed.back()->SetLevel(level);
            } else {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid object of type {:d} in OCG order.",
                               TypeOf(element));
            }
        }
    }

    // The placed entries, then the others.
    void Finish() {
        for (std::size_t index = m_nHead; index < m_entries.size(); ++index)
            m_placed.push_back(std::move(m_entries[index]));
        m_entries = std::move(m_placed);
    }

private:
    // A group already placed, or not in the list, is skipped.
    void Place(const CObjectPtr& group, int level) {
        const auto found = m_unplaced.find(group.Get());
        if (found == m_unplaced.end() || found->second.empty()) return;
        const std::size_t index = *found->second.begin();
        found->second.erase(found->second.begin());
        if (index != m_nHead) {
            const COCG& first = *m_entries[m_nHead];
            if (!first.GetLabel()) {
                std::set<std::size_t>& places = m_unplaced[first.GetObject().Get()];
                places.erase(m_nHead);
                places.insert(index);
            }
            std::swap(m_entries[m_nHead], m_entries[index]);
        }
        m_entries[m_nHead]->SetLevel(level);
        m_placed.push_back(std::move(m_entries[m_nHead]));
        ++m_nHead;
    }

    COCGList& m_entries;
    COCGList m_placed;
    std::size_t m_nHead = 0;
    std::unordered_map<CObject*, std::set<std::size_t>> m_unplaced;
    std::unordered_set<CObject*> m_visited;
};

enum class TPolicy { eAllOn, eAnyOn, eAllOff, eAnyOff, eSingle, eUnknown };

TPolicy ReadPolicy(const CObjectPtr& p) {
    if (p == nullptr) return TPolicy::eAnyOn;
    const char* name = p->GetName();
    if (name == nullptr) return TPolicy::eUnknown;
    if (std::strcmp(name, "AllOn") == 0) return TPolicy::eAllOn;
    if (std::strcmp(name, "AnyOn") == 0) return TPolicy::eAnyOn;
    if (std::strcmp(name, "AllOff") == 0) return TPolicy::eAllOff;
    if (std::strcmp(name, "AnyOff") == 0) return TPolicy::eAnyOff;
    return TPolicy::eUnknown;
}

std::string Expression(const std::vector<std::uint64_t>& groups, TPolicy policy) {
    const bool negated = policy == TPolicy::eAllOff || policy == TPolicy::eAnyOff;
    const char* joint = policy == TPolicy::eAllOn || policy == TPolicy::eAllOff ? " && " : " || ";
    std::string expression;
    for (std::size_t index = 0; index < groups.size(); ++index) {
        if (index != 0) expression += joint;
        if (negated) expression += '!';
        expression += std::to_string(groups[index]);
    }
    return expression;
}

}  // namespace

// --------------------------------------------------------------------- entry

COCG::COCG(const CObjectPtr& object) : m_pObject(object), m_bVisible(!IsDictionary(object)) {
    const CObjectPtr text = IsDictionary(object) ? object->GetEntry("Name") : object;
    if (text != nullptr && text->IsString()) m_name = CString(text->GetStringValue());
}

bool COCG::GetLabel() const {
    return !IsDictionary(m_pObject);
}

void TraverseOCGOrder(const CObjectPtr& order, COCGList& entries) {
    if (order == nullptr || !order->IsArray()) return;
    COrderWalk walk(entries);
    walk.Walk(order, 0);
    walk.Finish();
}

// ------------------------------------------------------------------ document

COCG* CDocument::GetOCG(int position) const {
    if (position < 0 || position >= GetOCGCount()) return nullptr;
    return m_aOCGs[static_cast<std::size_t>(position)].get();
}

void CDocument::ClearOptionalContent() {
    m_mapOCGPositions.clear();
    m_aOCGRadioGroups.clear();
    m_aOCGs.clear();
}

const std::vector<int>* CDocument::FindOCGPositions(const CObjectPtr& object) const {
    const auto found = m_mapOCGPositions.find(object.Get());
    return found != m_mapOCGPositions.end() ? &found->second : nullptr;
}

void CDocument::SetOCGStates(const CObjectPtr& groups, const std::function<void(COCG&)>& change) {
    for (const CObjectPtr& group : Elements(groups))
        if (const std::vector<int>* positions = FindOCGPositions(group))
            for (const int position : *positions) change(*m_aOCGs[static_cast<std::size_t>(position)]);
}

void CDocument::LoadOptionalContent() {
    ClearOptionalContent();
    const CObjectPtr properties = Entry(m_pCatalog, "OCProperties");
    if (!IsDictionary(properties)) return;
    const CObjectPtr groups = properties->GetEntry("OCGs");
    if (groups != nullptr && groups->IsArray())
        for (const CObjectPtr& group : Elements(groups))
            if (group != nullptr) m_aOCGs.push_back(std::make_unique<COCG>(group));
    const CObjectPtr configuration = properties->GetEntry("D");
    TraverseOCGOrder(Entry(configuration, "Order"), m_aOCGs);
    for (std::size_t position = 0; position < m_aOCGs.size(); ++position)
        if (!m_aOCGs[position]->GetLabel())
            m_mapOCGPositions[m_aOCGs[position]->GetObject().Get()].push_back(static_cast<int>(position));

    const CObjectPtr base = Entry(configuration, "BaseState");
    const char* state = configuration != nullptr && base != nullptr ? base->GetName() : nullptr;
    if (state == nullptr || std::strcmp(state, "ON") == 0 || std::strcmp(state, "OFF") == 0) {
        const bool visible = state == nullptr || std::strcmp(state, "OFF") != 0;
        for (const std::unique_ptr<COCG>& entry : m_aOCGs)
            if (!entry->GetLabel()) entry->SetVisible(visible);
    }
    if (configuration == nullptr) return;
    SetOCGStates(configuration->GetEntry("ON"), [](COCG& entry) { entry.SetVisible(true); });
    SetOCGStates(configuration->GetEntry("OFF"), [](COCG& entry) { entry.SetVisible(false); });
    SetOCGStates(configuration->GetEntry("Locked"), [](COCG& entry) { entry.SetLocked(true); });
    LoadRadioGroups(configuration->GetEntry("RBGroups"));
}

// Each radio group is the set of list positions of its members: an entry
// may belong to several, and none of them owns another.
void CDocument::LoadRadioGroups(const CObjectPtr& radioGroups) {
    if (radioGroups == nullptr || !radioGroups->IsArray()) return;
    for (const CObjectPtr& members : Elements(radioGroups)) {
        if (members == nullptr || !members->IsArray()) continue;
        std::vector<int> positions;
        for (const CObjectPtr& member : Elements(members))
            if (const std::vector<int>* found = FindOCGPositions(member))
                positions.insert(positions.end(), found->begin(), found->end());
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        if (positions.size() > 1) m_aOCGRadioGroups.push_back(std::move(positions));
    }
}

COptionalContentMembership CDocument::RetrieveOcmBlock(
    const CObjectPtr& object, const std::optional<COptionalContentMembership>& parent) const {
    COptionalContentMembership membership;
    if (m_aOCGs.empty()) return membership;
    TPolicy policy = TPolicy::eSingle;
    std::vector<CObjectPtr> members;
    const CObjectPtr type = Entry(object, "Type");
    if (type != nullptr && type->NameIs("OCMD")) {
        const CObjectPtr groups = object->GetEntry("OCGs");
        policy = ReadPolicy(object->GetEntry("P"));
        if (groups != nullptr) {
            members = Elements(groups);
            const bool named = std::any_of(members.begin(), members.end(),
                                           [](const CObjectPtr& member) { return member != nullptr; });
            if (!named || policy == TPolicy::eUnknown) return membership;
        }
    } else {
        members.push_back(object);
    }
    std::vector<std::uint64_t>& groups = membership.groups;
    std::size_t visible = 0;
    for (const CObjectPtr& member : members) {
        const std::vector<int>* positions = member != nullptr ? FindOCGPositions(member) : nullptr;
        if (positions == nullptr) continue;
        groups.push_back(static_cast<std::uint64_t>(positions->front()));
        if (m_aOCGs[static_cast<std::size_t>(positions->front())]->GetVisible()) ++visible;
    }
    if (parent && !parent->visible) {
        membership.visible = false;
    } else if (!groups.empty()) {
        switch (policy) {
            case TPolicy::eAllOn:
                membership.visible = visible == groups.size();
                break;
            case TPolicy::eAllOff:
                membership.visible = visible == 0;
                break;
            case TPolicy::eAnyOff:
                membership.visible = visible < groups.size();
                break;
            default:
                membership.visible = visible > 0;
                break;
        }
    }
    membership.expression = Expression(groups, policy);
    if (parent) {
        membership.expression = "(" + parent->expression + ") && (" + membership.expression + ")";
        groups.insert(groups.end(), parent->groups.begin(), parent->groups.end());
    }
    return membership;
}

bool CDocument::DetermineOcVisibility(const CObjectPtr& object) const {
    return RetrieveOcmBlock(object, std::nullopt).visible;
}

// Later usage-application dictionaries override earlier ones.
void CDocument::ApplyOcgUaEvent(EOcgUaEvent event) {
    const char* name = event == eOcgUaView ? "View" : event == eOcgUaPrint ? "Print" : nullptr;
    if (name == nullptr) return;
    const char* stateKey = event == eOcgUaView ? "ViewState" : "PrintState";
    const CObjectPtr applications = Entry(Entry(Entry(GetCatalog(), "OCProperties"), "D"), "AS");
    if (applications == nullptr || !applications->IsArray()) return;
    for (const CObjectPtr& application : Elements(applications)) {
        const CObjectPtr kind = Entry(application, "Event");
        if (kind == nullptr || !kind->NameIs(name)) continue;
        const CObjectPtr category = application->GetEntry("Category");
        const std::vector<CObjectPtr> categories =
            category != nullptr && category->IsArray() ? Elements(category) : std::vector<CObjectPtr>();
        if (std::none_of(categories.begin(), categories.end(),
                         [name](const CObjectPtr& c) { return c != nullptr && c->NameIs(name); }))
            continue;
        SetOCGStates(application->GetEntry("OCGs"), [&](COCG& entry) {
            const CObjectPtr state = Entry(Entry(Entry(entry.GetObject(), "Usage"), name), stateKey);
            if (state == nullptr) return;
            if (state->NameIs("ON")) entry.SetVisible(true);
            if (state->NameIs("OFF")) entry.SetVisible(false);
        });
    }
}

}  // namespace PDF
