// The logical structure of a split/merge copy: the root-level merge, the
// link of each copied structure element below its copied parent, the
// placement of kids, the translation of structure parents into the output
// parent tree, and the finishing of the elements kept in memory meanwhile.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_set>
#include <vector>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

// /K as an array: a single kid counts as an array of one.
CObjectPtr KidsArray(const CObjectPtr& kids) {
    if (kids == nullptr || IsArray(kids)) return kids;
    CObjectPtr array(new CArrayObject());
    array->Add(kids);
    return array;
}

bool SameObject(const CObjectPtr& a, const CObjectPtr& b) {
    if (a == nullptr || b == nullptr) return false;
    if (a.Get() == b.Get()) return true;
    const int number = a->GetObjNumber();
    return number > 0 && number == b->GetObjNumber() && a->GetType() == eIndirect &&
           b->GetType() == eIndirect;
}

CObjectPtr Integer(int value) {
    return CObjectPtr(new CIntegerObject(value));
}

}  // namespace

// ------------------------------------------------------ root-level merge

// Role-map conflicts keep the first input's mapping; keys only a later
// input has are added.
void CSplMrgCopier::MergeRoleMap(const CObjectPtr& roleMap, const CObjectPtr& root) {
    const CObjectPtr existing = root->GetEntry("RoleMap");
    if (IsDictionary(existing)) {
        const CObjectPtr input = DirectValue(roleMap);
        for (int position = input->GetBegin(); position != input->GetEnd();
             position = input->GetNext(position)) {
            const char* key = input->GetKey(position);
            if (existing->GetEntry(key) != nullptr) continue;
            if (CObjectPtr copy = Traverse(input->GetValue(position), nullptr, m_bStore); copy != nullptr)
                existing->AddEntry(key, copy);
        }
        return;
    }
    const CObjectPtr copy = Traverse(roleMap, nullptr, false);
    if (copy == nullptr) return;
    copy->Lock();
    root->AddEntry("RoleMap", copy);
}

void CSplMrgCopier::MergeLang() {
    const CObjectPtr inputLang = Entry(m_pSplMrgInput->GetCatalog(), "Lang");
    const CObjectPtr catalog = m_pSplMrgOutput->GetCatalog();
    if (inputLang == nullptr || catalog == nullptr) return;
    const CObjectPtr outputLang = catalog->GetEntry("Lang");
    if (outputLang == nullptr) {
        if (CObjectPtr copy = Traverse(inputLang, nullptr, m_bStore); copy != nullptr)
            catalog->AddEntry("Lang", copy);
        return;
    }
    if (!(outputLang->GetStringValue() == inputLang->GetStringValue()))
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Merged documents have different language identifier in catalog.");
}

// The output root is made on the first structure copy; the first input
// that brings a root entry wins it. /ClassMap is dropped, as the elements
// lose their /C.
bool CSplMrgCopier::OnCopyLogicalStructure() {
    if (!Init(m_pSplMrgInput, m_pSplMrgOutput)) return true;
    const CObjectPtr inputRoot = DirectValue(Entry(m_pSplMrgInput->GetCatalog(), "StructTreeRoot"));
    if (IsDictionary(inputRoot)) {
        CObjectPtr root = m_pSplMrgOutput->GetStructTreeRoot();
        if (root == nullptr && (root = m_pSplMrgOutput->CreateStructTreeRoot()) != nullptr) {
            m_pSplMrgOutput->SetStructTreeRoot(root);
            m_pSplMrgOutput->GetParentTree().SetExistingParentTreeRoot(root->GetEntry("ParentTree").Get());
            root->Lock();
        }
        for (int position = inputRoot->GetBegin(); root != nullptr && position != inputRoot->GetEnd();
             position = inputRoot->GetNext(position)) {
            const char* key = inputRoot->GetKey(position);
            if (KeyIs(key, "IDTree") || KeyIs(key, "ParentTree") || KeyIs(key, "ParentTreeNextKey") ||
                KeyIs(key, "K") || KeyIs(key, "ClassMap"))
                continue;
            const CObjectPtr value = inputRoot->GetValue(position);
            if (KeyIs(key, "RoleMap") && IsDictionary(value)) {
                MergeRoleMap(value, root);
            } else if (root->GetEntry(key) == nullptr) {
                if (CObjectPtr copy = Traverse(value, nullptr, m_bStore); copy != nullptr)
                    root->AddEntry(key, copy);
            }
        }
    }
    const CObjectPtr marked = Entry(Entry(m_pSplMrgInput->GetCatalog(), "MarkInfo"), "Marked");
    if (marked != nullptr && marked->GetType() == eBoolean && marked->GetBooleanValue())
        m_pSplMrgOutput->SetMarked();
    MergeLang();
    return true;
}

// ------------------------------------------------------ structure elements

// The root is the object the input catalog names, also when it lacks its
// /Type.
bool CSplMrgCopier::IsInputStructRoot(const CObjectPtr& element) const {
    if (NameIs(element->GetEntry("Type"), "StructTreeRoot")) return true;
    return SameObject(element, Entry(m_pSplMrgInput->GetCatalog(), "StructTreeRoot"));
}

// The ancestors that have no copy yet are copied from the top down, each
// linked before its child, so that no copy nests in another's: a long /P
// chain costs no stack. A chain that comes back on itself ends there.
void CSplMrgCopier::CopyAncestors(const CObjectPtr& inElem) {
    std::vector<CObjectPtr> chain;
    std::unordered_set<int> seen{inElem->GetObjNumber()};
    for (CObjectPtr parent = inElem->GetEntry("P");
         IsDictionary(parent) && parent->GetObjNumber() > 0 && !IsInputStructRoot(parent) &&
         CopyOutputAssociation(parent) == nullptr;
         parent = parent->GetEntry("P")) {
        if (!seen.insert(parent->GetObjNumber()).second) {
            if (!std::exchange(m_bLoggedParentLoop, true))
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Structural information: loop of parent elements.");
            break;
        }
        chain.push_back(parent);
    }
    for (auto ancestor = chain.rbegin(); ancestor != chain.rend(); ++ancestor)
        Traverse(*ancestor, g_aStructElem, m_bStore);
}

// Sets /P of the element's copy and places the copy among its parent's
// kids. An element its parent does not list is copied but linked nowhere.
void CSplMrgCopier::LinkStructElem(const CObjectPtr& inElem, const CObjectPtr& entries) {
    const CObjectPtr inParent = inElem != nullptr ? inElem->GetEntry("P") : CObjectPtr();
    if (!IsDictionary(inParent)) return;
    CObjectPtr outParent, outKids;
    if (IsInputStructRoot(inParent)) {
        outParent = m_pSplMrgOutput->GetStructTreeRoot();
        outKids = m_pSplMrgOutput->GetStructKids();
    } else {
        if (inParent->GetObjNumber() <= 0) return;
        CopyAncestors(inElem);
        outParent = CopyOutputAssociation(inParent);
        outKids = Entry(outParent, "K");
    }
    if (outParent == nullptr) return;
    entries->AddEntry("P", outParent);
    CObjectPtr inKids;
    const int index = KidIndex(inParent, inKids, inElem);
    if (index < 0) return;
    int hint = -1;
    InsertStructureElementKid(inParent, index, hint, CopyOutputAssociation(inElem), inKids, outKids);
}

// The first position of element among the parent's kids, -1 when it is
// not listed. A parent's kids are read and their positions indexed once: a
// flat element with many kids is met once per kid, and the input object,
// unloaded after its copy, would be read again each time.
int CSplMrgCopier::KidIndex(const CObjectPtr& inParent, CObjectPtr& inKids, const CObjectPtr& element) {
    const int parent = inParent->GetObjNumber(), number = element->GetObjNumber();
    if (parent <= 0 || number <= 0) {
        inKids = KidsArray(inParent->GetEntry("K"));
        for (int index = 0; inKids != nullptr && index < inKids->GetSize(); ++index)
            if (SameObject(inKids->GetAt(index), element)) return index;
        return -1;
    }
    auto [found, fresh] = m_inputKids.try_emplace(parent);
    CInputKids& kids = found->second;
    if (fresh) {
        kids.kids = KidsArray(inParent->GetEntry("K"));
        for (int index = kids.kids != nullptr ? kids.kids->GetSize() - 1 : -1; index >= 0; --index)
            if (const CObjectPtr kid = kids.kids->GetAt(index); kid != nullptr && kid->GetType() == eIndirect)
                kids.positions[kid->GetObjNumber()] = index;
    }
    inKids = kids.kids;
    const auto position = kids.positions.find(number);
    return position != kids.positions.end() ? position->second : -1;
}

// ------------------------------------------------------------ kid placement

// What an input neighbour's copy looks like among the output kids.
struct CSplMrgCopier::CCounterpart {
    enum { eMCID, eObject, eMCR, eOBJR } kind = eMCID;
    int mcid = 0;
    // The copy; the output page of an identifier or /MCR; the /OBJR's /Obj.
    CObjectPtr object;
    CObjectPtr stm, stmOwn;
    bool hasPg = false, hasStm = false, hasStmOwn = false;
};

namespace {

bool SameOrAbsent(bool has, const CObjectPtr& wanted, const CObjectPtr& value) {
    return !has || SameObject(wanted, value);
}

}  // namespace

bool CSplMrgCopier::Matches(const CCounterpart& counterpart, const CObjectPtr& kid) {
    switch (counterpart.kind) {
        case CCounterpart::eMCID:
            if (IsInteger(kid)) return IntegerOf(kid) == counterpart.mcid;
            return NameIs(Entry(kid, "Type"), "MCR") && SameObject(kid->GetEntry("Pg"), counterpart.object) &&
                   IntegerOf(kid->GetEntry("MCID")) == counterpart.mcid;
        case CCounterpart::eObject:
            return kid.Get() == counterpart.object.Get();
        case CCounterpart::eMCR:
            return NameIs(Entry(kid, "Type"), "MCR") &&
                   IntegerOf(kid->GetEntry("MCID")) == counterpart.mcid &&
                   SameOrAbsent(counterpart.hasPg, counterpart.object, kid->GetEntry("Pg")) &&
                   SameOrAbsent(counterpart.hasStm, counterpart.stm, kid->GetEntry("Stm")) &&
                   SameOrAbsent(counterpart.hasStmOwn, counterpart.stmOwn, kid->GetEntry("StmOwn"));
        case CCounterpart::eOBJR:
            return NameIs(Entry(kid, "Type"), "OBJR") && SameObject(kid->GetEntry("Obj"), counterpart.object);
    }
    return false;
}

// False for a neighbour whose copy cannot be recognised: one not copied, or
// content of a page, stream or object that has no copy.
bool CSplMrgCopier::FindCounterpart(const CObjectPtr& inParent, const CObjectPtr& neighbour,
                                    CCounterpart& counterpart) {
    if (neighbour == nullptr) return false;
    if (IsInteger(neighbour)) {
        counterpart.kind = CCounterpart::eMCID;
        counterpart.mcid = IntegerOf(neighbour);
        counterpart.object = CopyOutputAssociation(inParent->GetEntry("Pg"));
        return counterpart.object != nullptr;
    }
    if (neighbour->GetType() == eIndirect) {
        counterpart.kind = CCounterpart::eObject;
        counterpart.object = CopyOutputAssociation(neighbour);
        return counterpart.object != nullptr;
    }
    if (!IsDictionary(neighbour)) return false;
    const CObjectPtr type = neighbour->GetEntry("Type");
    if (NameIs(type, "OBJR")) {
        counterpart.kind = CCounterpart::eOBJR;
        counterpart.object = CopyOutputAssociation(neighbour->GetEntry("Obj"));
        return counterpart.object != nullptr;
    }
    if (!NameIs(type, "MCR")) return false;
    counterpart.kind = CCounterpart::eMCR;
    counterpart.mcid = IntegerOf(neighbour->GetEntry("MCID"));
    const CObjectPtr pg = neighbour->GetEntry("Pg"), stm = neighbour->GetEntry("Stm"),
                     stmOwn = neighbour->GetEntry("StmOwn");
    counterpart.hasPg = pg != nullptr;
    counterpart.hasStm = stm != nullptr;
    counterpart.hasStmOwn = stmOwn != nullptr;
    counterpart.object = CopyOutputAssociation(pg);
    counterpart.stm = CopyOutputAssociation(stm);
    counterpart.stmOwn = CopyOutputAssociation(stmOwn);
    if (!counterpart.hasPg && !counterpart.hasStm && !counterpart.hasStmOwn) return false;
    return (!counterpart.hasPg || counterpart.object != nullptr) &&
           (!counterpart.hasStm || counterpart.stm != nullptr) &&
           (!counterpart.hasStmOwn || counterpart.stmOwn != nullptr);
}

// The output position next to the nearest placed input neighbour, the left
// one first at each distance; -1 when none is placed. Only the input kids
// placed into outKids can have a counterpart there, so the neighbours are
// taken from the set of those, nearest first, instead of probing every
// distance; one found unusable (its copy finished with its range) leaves
// the set for good.
int CSplMrgCopier::NeighbourPosition(const CObjectPtr& inParent, int index, int hint,
                                     const CObjectPtr& inKids, const CObjectPtr& outKids,
                                     std::set<int>& placed) {
    const int n = outKids->GetSize();
    auto right = placed.upper_bound(index);
    auto left = placed.lower_bound(index);
    while (left != placed.begin() || right != placed.end()) {
        const bool useLeft =
            left != placed.begin() && (right == placed.end() || index - *std::prev(left) <= *right - index);
        const auto candidate = useLeft ? std::prev(left) : right;
        CCounterpart counterpart;
        const bool usable = FindCounterpart(inParent, inKids->GetAt(*candidate), counterpart);
        if (usable && useLeft) {
            for (int q = hint < 0 ? n - 1 : std::min(hint, n - 1); q >= 0; --q)
                if (Matches(counterpart, outKids->GetAt(q))) return q + 1;
        } else if (usable) {
            for (int q = hint < 0 ? 0 : hint; q < n; ++q)
                if (Matches(counterpart, outKids->GetAt(q))) return q;
        }
        if (useLeft) {
            left = usable ? std::prev(left) : placed.erase(std::prev(left));
        } else {
            right = usable ? std::next(right) : placed.erase(right);
        }
    }
    return -1;
}

bool CSplMrgCopier::InsertStructureElementKid(const CObjectPtr& inParent, int index, int& hint,
                                              const CObjectPtr& outKid, const CObjectPtr& inKids,
                                              const CObjectPtr& outKids) {
    if (inKids == nullptr || index < 0 || index >= inKids->GetSize() || inKids->GetAt(index) == nullptr)
        return false;
    if (outKids == nullptr) {
        hint = 0;
        return true;
    }
    const int n = outKids->GetSize();
    CPlacedKids& placedKids = m_placedKids[outKids.Get()];
    placedKids.kids = outKids;
    // The last input kid always goes to the end.
    const int position = n == 0 ? 0
                         : index == inKids->GetSize() - 1
                             ? n
                             : NeighbourPosition(inParent, index, hint, inKids, outKids, placedKids.placed);
    placedKids.placed.insert(index);
    if (position < 0) {
        hint = n;
        outKids->Add(outKid);
        return true;
    }
    hint = position;
    outKids->Insert(position);
    outKids->SetAt(position, outKid);
    return true;
}

void CSplMrgCopier::ForgetPlacedKids(int inputNumber) {
    const CObjectPtr copy = m_pOutput->GetOutputObject(m_pInput, inputNumber);
    if (copy != nullptr && copy->IsLocked())
        if (const CObjectPtr kids = copy->GetEntry("K"); kids != nullptr) m_placedKids.erase(kids.Get());
}

// -------------------------------------------------------- structure parents

CObjectPtr CSplMrgCopier::OnCopyStructParent(int key, const CObjectPtr& inObject) {
    if (!m_bBound) return CObjectPtr();
    const CObjectPtr tree = Entry(Entry(m_pSplMrgInput->GetCatalog(), "StructTreeRoot"), "ParentTree");
    int found = -1;
    const CObjectPtr entry = tree != nullptr ? m_structParents.Lookup(tree, key, found) : CObjectPtr();
    if (entry == nullptr || found != key) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Structural information: entry for StructParent {:d} missing.", key);
        return CObjectPtr();
    }
    struct CRestore {
        CSplMrgCopier& copier;
        const CContext* context;
        ~CRestore() { copier.m_pContext = context; }
    } restore{*this, std::exchange(m_pContext, g_aStructElem)};
    const CObjectPtr copy = CopyParentTreeEntry(entry, inObject);
    if (copy == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Structural information: entry for StructParent {:d} is erroneous.", key);
        return CObjectPtr();
    }
    return Integer(m_pSplMrgOutput->GetParentTree().Add(copy.Get()));
}

// A page's entry keeps every position, nulls included; an element met at
// several positions has its content items copied once.
CObjectPtr CSplMrgCopier::CopyParentTreeEntry(const CObjectPtr& entry, const CObjectPtr& holder) {
    if (IsArray(entry)) {
        CObjectPtr copies(new CArrayObject());
        std::unordered_set<const CObject*> seen;
        const int size = entry->GetSize();
        for (int index = 0; index < size; ++index) {
            const CObjectPtr element = entry->GetAt(index);
            m_pContext = g_aStructElem;
            const CObjectPtr copy = element != nullptr ? OnTraverse(element) : CObjectPtr();
            copies->Add(copy);
            if (element != nullptr && (copy == nullptr || seen.insert(copy.Get()).second))
                CopyContentItems(holder, copy, element);
        }
        return copies;
    }
    if (entry->GetType() != eIndirect || !IsDictionary(entry)) return CObjectPtr();
    const CObjectPtr copy = OnTraverse(entry);
    CopyContentItems(holder, copy, entry);
    return copy;
}

bool CSplMrgCopier::CopyContentItems(const CObjectPtr& inObject, const CObjectPtr& outElem,
                                     const CObjectPtr& inElem) {
    if (!IsDictionary(inElem) || outElem == nullptr) return true;
    const CObjectPtr inPg = inElem->GetEntry("Pg");
    const CObjectPtr inKids = KidsArray(inElem->GetEntry("K"));
    const CObjectPtr outKids = outElem->GetEntry("K");
    if (const CObjectPtr outPg = CopyOutputAssociation(inPg);
        outPg != nullptr && !SameObject(outElem->GetEntry("Pg"), outPg))
        outElem->AddEntry("Pg", outPg);
    m_pContentItemCopier->SetStructElem(inElem);
    int hint = -1;
    for (int index = 0; inKids != nullptr && index < inKids->GetSize(); ++index) {
        const CObjectPtr kid = inKids->GetAt(index);
        if (!TakesContentItem(kid, inObject, inPg)) continue;
        const CObjectPtr copy = m_pContentItemCopier->Copy(kid);
        if (copy == nullptr) continue;
        if (kid->GetType() == eIndirect) m_perRangeAssociations.push_back(kid->GetObjNumber());
        InsertStructureElementKid(inElem, index, hint, copy, inKids, outKids);
    }
    return true;
}

// Whether kid is a content item of inObject; an item of an unexpected type
// is logged.
bool CSplMrgCopier::TakesContentItem(const CObjectPtr& kid, const CObjectPtr& inObject,
                                     const CObjectPtr& inPg) {
    if (IsInteger(kid)) return SameObject(inPg, inObject);
    if (!IsDictionary(kid)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Unexpected object type of StructElem child: Expected integer or dictionary.");
        return false;
    }
    const CObjectPtr type = kid->GetEntry("Type");
    if (type == nullptr || NameIs(type, "StructElem")) return false;
    if (NameIs(type, "OBJR")) return SameObject(kid->GetEntry("Obj"), inObject);
    if (!NameIs(type, "MCR")) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unexpected 'Type' of StructElem child: {}.",
                       type->IsName() ? type->GetName() : "");
        return false;
    }
    const CObjectPtr stm = kid->GetEntry("Stm"), stmOwn = kid->GetEntry("StmOwn");
    if (stm != nullptr) return SameObject(stm, inObject) || SameObject(stmOwn, inObject);
    const CObjectPtr pg = kid->GetEntry("Pg");
    return SameObject(pg != nullptr ? pg : inPg, inObject) || SameObject(stmOwn, inObject);
}

// ---------------------------------------------------- content-item copier

CContentItemCopier::CContentItemCopier(CSplMrgCopier* copier)
    : m_pCopier(copier), m_pNext(std::exchange(copier->m_pContentItemCopier, this)) {}

CContentItemCopier::~CContentItemCopier() {
    m_pCopier->m_pContentItemCopier = m_pNext;
}

void CContentItemCopier::SetStructElem(CObjectPtr) {}

CObjectPtr CContentItemCopier::CopyMCID(int mcid) {
    return Integer(mcid);
}

CObjectPtr CContentItemCopier::Copy(CObjectPtr item) {
    if (item == nullptr) return item;
    if (IsInteger(item)) return CopyMCID(IntegerOf(item));
    const CObjectPtr type = Entry(item, "Type");
    const bool mcr = NameIs(type, "MCR");
    if (!IsDictionary(item) || (!mcr && !NameIs(type, "OBJR"))) return CObjectPtr();
    CObjectPtr result(new CDictionaryObject());
    CObjectPtr entries = result;
    if (item->GetType() == eIndirect) {
        bool created = false;
        result = m_pCopier->m_pOutput->CreateOutputObject(m_pCopier->m_pInput, item->GetObjNumber(), created,
                                                          item->GetObjStmCategory());
        if (result == nullptr || !created) return result;
        result->SetValueObject(entries);
    }
    for (int position = item->GetBegin(); position != item->GetEnd(); position = item->GetNext(position)) {
        const char* key = item->GetKey(position);
        const CObjectPtr value =
            mcr ? CopyMCRKey(key, item->GetValue(position)) : CopyOBJRKey(key, item->GetValue(position));
        if (value != nullptr) entries->AddEntry(key, value);
    }
    return result;
}

// The keys naming other objects take the copies made of them; the rest are
// copied plainly, outside any context.
CObjectPtr CContentItemCopier::CopyReferenceKey(const char*, const CObjectPtr& value, bool reference) {
    if (reference) return m_pCopier->CopyOutputAssociation(value);
    return m_pCopier->Traverse(value, nullptr, true);
}

CObjectPtr CContentItemCopier::CopyMCRKey(const char* key, CObjectPtr value) {
    return CopyReferenceKey(key, value, KeyIs(key, "Pg") || KeyIs(key, "Stm") || KeyIs(key, "StmOwn"));
}

CObjectPtr CContentItemCopier::CopyOBJRKey(const char* key, CObjectPtr value) {
    return CopyReferenceKey(key, value, KeyIs(key, "Pg") || KeyIs(key, "Obj"));
}

// --------------------------------------------------- finishing elements

namespace {

void Finish(const CObjectPtr& object) {
    object->Unlock();
    object->Store(true);
    object->Unload();
}

}  // namespace

// Walked with a stack and a set of the objects met: copied elements of a
// damaged input may reach each other in a loop, and a /K chain may be
// deeper than any call stack.
bool UnlockStructElems(CObject* obj) {
    std::vector<CObjectPtr> stack{CObjectPtr(obj)};
    std::unordered_set<const CObject*> seen;
    while (!stack.empty()) {
        const CObjectPtr object = std::move(stack.back());
        stack.pop_back();
        if (object == nullptr) continue;
        if (object->GetType() != eIndirect && IsArray(object)) {
            for (int index = object->GetSize() - 1; index >= 0; --index)
                stack.push_back(object->GetAt(index));
            continue;
        }
        if (object->GetType() != eIndirect || !seen.insert(object.Get()).second) continue;
        if (!object->IsLocked()) {
            object->Unload();
            continue;
        }
        if (const CObjectPtr kids = object->GetEntry("K"); kids != nullptr) stack.push_back(kids);
        Finish(object);
    }
    return true;
}

bool RemovePerRangeStructElems(CObject* inElem, CFile* outFile, CFile* inFile) {
    if (outFile == nullptr) return true;
    std::vector<CObjectPtr> stack{CObjectPtr(inElem)};
    std::unordered_set<int> seen;
    while (!stack.empty()) {
        const CObjectPtr input = std::move(stack.back());
        stack.pop_back();
        if (input == nullptr || input->GetType() != eIndirect || !seen.insert(input->GetObjNumber()).second)
            continue;
        const CObjectPtr output = outFile->GetOutputObject(inFile, input->GetObjNumber());
        if (output == nullptr || !output->IsLocked()) continue;
        const CObjectPtr kids = input->GetEntry("K");
        if (IsArray(kids) && kids->GetType() != eIndirect) {
            for (int index = kids->GetSize() - 1; index >= 0; --index) stack.push_back(kids->GetAt(index));
        } else if (kids != nullptr && kids->GetType() == eIndirect) {
            stack.push_back(kids);
        }
        Finish(output);
        outFile->RemoveAssociation(inFile, input->GetObjNumber());
        input->Unload();
    }
    return true;
}

}  // namespace PDF
