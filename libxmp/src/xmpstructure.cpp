/*
 * Keeps the fields of a structure in a map whose key is the URI that the root's namespace pool
 * forms from a namespace and a local name, so access by name needs a root object. Calls that give
 * a namespace and name turn them into a key with KeyOf and pass on to the overloads that take a
 * key. The structure owns one reference on each stored node and acts as its parent context.
 * m_pNamespace holds the namespace the fields share, or null once they differ. When an error
 * climbs through the structure, the name of the field it came from is added to its path.
 */
#include "cvrnxmp/xmpstructure.h"

#include <vector>

#include "cvrnxmp/xmpmeta.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"

namespace XMP {

namespace {
// Path components are cut to this many units, so that a hostile name of any
// length adds no more than this to each finding's path.
constexpr unsigned long kMaxPathComponent = 63;

// Cut to at most limit units, never between the halves of a surrogate pair.
void Shorten(ZAZ::CBasicString<unsigned short>& text, unsigned long limit) {
    if (text.size() <= limit) return;
    unsigned long length = limit;
    // With a limit of 63, a high surrogate in unit 62 has its low half in unit 63, which is cut,
    // so 62 units are kept. The limit must be at least 1, since the last kept unit is read.
    if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    text.Set(static_cast<const unsigned short*>(text), length);
}
}  // namespace

CStructure::~CStructure() {
    // Gives back the references taken in _SetProperty. This has to come before Clear, after which
    // the nodes can no longer be reached through the map.
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) GetValue(i)->OnRelease();
    Clear();
}

// Gives null without a root, which the callers have to expect. A null namespace is passed on as
// null, for a name that belongs to none.
XML::CUri* CStructure::KeyOf(XML::CUri* ns, const unsigned short* name) const {
    CMeta* root = GetMetaObject();
    if (root == nullptr) return nullptr;
    RDF::CUriNamespacePool* pool = root->GetNamespacePool();
    return pool->UriRefFromNsLocalName(ns != nullptr ? pool->Import(ns) : nullptr, name);
}

CNode* CStructure::_GetProperty(XML::CUri* ns, const unsigned short* name) {
    return _GetProperty(KeyOf(ns, name));
}

const CNode* CStructure::_GetProperty(XML::CUri* ns, const unsigned short* name) const {
    return _GetProperty(KeyOf(ns, name));
}

CNode* CStructure::_SetProperty(XML::CUri* ns, const unsigned short* name, CNode* node) {
    XML::CUri* key = KeyOf(ns, name);
    if (key == nullptr || node == nullptr) return nullptr;
    XML::CUri* imported = GetMetaObject()->GetNamespacePool()->GetNamespace(key);
    // Judged before the insertion, while the count still tells whether this is the first field.
    // Adding fields of namespaces A, A and B leaves A, A and then null, and null stays while
    // fields remain, unless SetNamespace sets it anew.
    if (GetCount() == 0)
        m_pNamespace = imported;
    else if (m_pNamespace != imported)
        m_pNamespace = nullptr;
    return _SetProperty(key, node);
}

// Leaves m_pNamespace alone, so whoever stores by key directly must keep it right.
CNode* CStructure::_SetProperty(XML::CUri* key, CNode* node) {
    if (node == nullptr) return nullptr;
    node->SetParentContext(this);
    SetPlace(*node, key, -1);
    // Taken before the old node is released: storing a node again under its own key moves its
    // count from 1 to 2 and back to 1, rather than through 0.
    node->OnAddRef();
    const int index = GetIndex(key);
    if (index >= 0) {
        CNode* old = GetValue(index);
        AddEntry(key, node);
        old->OnRelease();
    } else {
        try {
            AddEntry(key, node);
        } catch (...) {
            // The entry was not made, so nothing else would give this reference back.
            node->OnRelease();
            throw;
        }
    }
    return node;
}

ZAZ::CObjectPtr<CNode> CStructure::_RemoveProperty(XML::CUri* ns, const unsigned short* name) {
    return _RemoveProperty(KeyOf(ns, name));
}

ZAZ::CObjectPtr<CNode> CStructure::_RemoveProperty(XML::CUri* key) {
    ZAZ::CObjectPtr<CNode> removed;
    if (key == nullptr || GetIndex(key) < 0) return removed;
    // The map's reference passes to the returned pointer, so no count changes here. The node then
    // gets the root as its context and no longer points to this structure.
    removed.Attach(Delete(key));
    removed->SetParentContext(GetMetaObject());
    return removed;
}

bool CStructure::StoreNew(XML::CUri* ns, const unsigned short* name, CNode* node) {
    // While held has one reference, _SetProperty adds the structure's own, so a stored node
    // outlives this call.
    const ZAZ::CObjectPtr<CNode> held(node);  // freed when it cannot be stored
    return _SetProperty(ns, name, node) != nullptr;
}

bool CStructure::SetPropertyLiteral(XML::CUri* ns, const unsigned short* name, const unsigned short* text) {
    CMeta* root = GetMetaObject();
    return root != nullptr && StoreNew(ns, name, root->CreateLiteral(text, nullptr));
}

template <class TArray>
bool CStructure::SetPropertyArray(XML::CUri* ns, const unsigned short* name, TArray* array,
                                  const unsigned short* text, const unsigned short* language) {
    // Holding the array first frees it if creating the literal throws. The root is used untested
    // here, so callers must have checked it.
    const ZAZ::CObjectPtr<TArray> held(array);
    array->Add(GetMetaObject()->CreateLiteral(text, language));
    return StoreNew(ns, name, array);
}

bool CStructure::SetPropertySeq(XML::CUri* ns, const unsigned short* name, const unsigned short* text) {
    CMeta* root = GetMetaObject();
    return root != nullptr && SetPropertyArray(ns, name, root->CreateSeq(), text, nullptr);
}

bool CStructure::SetPropertyBag(XML::CUri* ns, const unsigned short* name, const unsigned short* text) {
    CMeta* root = GetMetaObject();
    return root != nullptr && SetPropertyArray(ns, name, root->CreateBag(), text, nullptr);
}

bool CStructure::SetPropertyAlt(XML::CUri* ns, const unsigned short* name, const unsigned short* text) {
    CMeta* root = GetMetaObject();
    return root != nullptr && SetPropertyArray(ns, name, root->CreateAlt(), text, nullptr);
}

bool CStructure::SetPropertyAltLang(XML::CUri* ns, const unsigned short* name, const unsigned short* text) {
    // In XMP, x-default marks the default item of a language alternative.
    static const unsigned short kDefault[] = {'x', '-', 'd', 'e', 'f', 'a', 'u', 'l', 't', 0};
    CMeta* root = GetMetaObject();
    return root != nullptr && SetPropertyArray(ns, name, root->CreateAlt(), text, kDefault);
}

void CStructure::SetNamespace(XML::CUri* ns) {
    CMeta* root = GetMetaObject();
    if (root == nullptr) return;
    XML::CUri* imported = ns != nullptr ? root->GetNamespacePool()->Import(ns) : nullptr;
    // The keys are gathered first because removing and adding fields during the walk would change
    // the map under the iteration.
    std::vector<XML::CUri*> moving;
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i))
        if (GetSchema(i) != imported) moving.push_back(GetKey(i));
    // Set here because the loop below stores by key, which does not update it.
    m_pNamespace = imported;
    for (XML::CUri* key : moving) {
        // The local name lives in the pool, which outlives the removal.
        const unsigned short* name = root->GetNamespacePool()->GetLocalName(key);
        // Keeps the node alive between its removal and its return under the new key. If the target
        // namespace already has a field of that name, the moved node replaces it.
        const ZAZ::CObjectPtr<CNode> node = _RemoveProperty(key);
        XML::CUri* moved = KeyOf(imported, name);
        if (moved != nullptr) _SetProperty(moved, node);
    }
}

XML::CUri* CStructure::GetSchema(int index) const {
    CMeta* root = GetMetaObject();
    XML::CUri* key = GetKey(index);
    return root != nullptr && key != nullptr ? root->GetNamespacePool()->GetNamespace(key) : nullptr;
}

const unsigned short* CStructure::GetName(int index) const {
    CMeta* root = GetMetaObject();
    XML::CUri* key = GetKey(index);
    return root != nullptr && key != nullptr ? root->GetNamespacePool()->GetLocalName(key) : nullptr;
}

int CStructure::Find(const CNode* node) const {
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i))
        if (GetValue(i) == node) return i;
    return -1;
}

void CStructure::AddPathStep(ZAZ::CContextError* error) {
    // A finding that starts at the structure has no step here.
    const auto* child = static_cast<const CNode*>(ChildOf(error));
    if (child == nullptr) return;
    // The key recorded in the error gives a quick lookup, but it counts only if this very node is
    // still stored under it. Otherwise the node is searched for by identity, and one that is no
    // longer here adds no step.
    int index = GetIndex(ChildKeyOf(error));
    if (index < 0 || GetValue(index) != child) index = Find(child);
    CMeta* root = GetMetaObject();
    if (index < 0 || root == nullptr) return;
    ZAZ::CBasicString<unsigned short> component;
    // Gives a step such as dc:title, or just title when the namespace has no prefix.
    if (const unsigned short* prefix = root->GetPrefix(GetSchema(index))) {
        component = prefix;
        component += static_cast<unsigned short>(':');
    }
    component += GetName(index);
    Shorten(component, kMaxPathComponent);
    JoinPath(error, component);
}

void CStructure::OnAddContextInfo(ZAZ::CContextError* error) {
    AddPathStep(error);
    CNode::OnAddContextInfo(error);
}

}  // namespace XMP
