/*
 * Gives a node its qualifiers and carries errors up the tree. The qualifiers live in a CStructure
 * that SetQualifier makes when it is first needed and RemoveQualifier releases once it is empty; a
 * null m_pQualifiers means there are none. As an error climbs, a node leaves its own address, key
 * and position in the error's properties, and the next level reads them there to know which child
 * the error came from.
 */
#include "cvrnxmp/xmpnode.h"

#include <utility>

#include "cvrnxmp/xmpmeta.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsestring.h"

namespace XMP {

namespace {
constexpr char kChildPtr[] = "ChildPtr";
constexpr char kChildKey[] = "ChildKey";
constexpr char kChildPosition[] = "ChildPosition";
constexpr char kXmpPath[] = "XmpPath";
}  // namespace

CNode::CNode(CMeta* root, CStructure* qualifiers) : ZAZ::CBasicErrorContext(root), m_pRoot(root) {
    // The reference taken here is given back in the destructor.
    if (qualifiers != nullptr) {
        qualifiers->OnAddRef();
        m_pQualifiers = qualifiers;
    }
}

CNode::~CNode() {
    if (m_pQualifiers != nullptr) m_pQualifiers->OnRelease();
}

CNode* CNode::GetQualifier(XML::CUri* ns, const unsigned short* name) {
    return m_pQualifiers != nullptr ? m_pQualifiers->_GetProperty(ns, name) : nullptr;
}

const CNode* CNode::GetQualifier(XML::CUri* ns, const unsigned short* name) const {
    return m_pQualifiers != nullptr ? m_pQualifiers->_GetProperty(ns, name) : nullptr;
}

CNode* CNode::SetQualifier(XML::CUri* ns, const unsigned short* name, CNode* value) {
    if (m_pQualifiers == nullptr) {
        // Without a root there is nothing to make the structure with.
        if (m_pRoot == nullptr) return nullptr;
        m_pQualifiers = m_pRoot->CreateStructure();
        m_pQualifiers->OnAddRef();
        // Makes errors of a qualifier come through this node, where OnAddContextInfo marks their
        // path with '@'.
        m_pQualifiers->SetParentContext(this);
    }
    return m_pQualifiers->_SetProperty(ns, name, value);
}

ZAZ::CObjectPtr<CNode> CNode::RemoveQualifier(XML::CUri* ns, const unsigned short* name) {
    if (m_pQualifiers == nullptr) return nullptr;
    // Held in a smart pointer because the structure may be released below and must not take the
    // removed node with it.
    ZAZ::CObjectPtr<CNode> removed = m_pQualifiers->_RemoveProperty(ns, name);
    if (m_pQualifiers->GetPropertyBegin() == m_pQualifiers->GetPropertyEnd())
        std::exchange(m_pQualifiers, nullptr)->OnRelease();
    return removed;
}

// Without qualifiers begin and end are both -1, so a loop over them ends at once.
int CNode::GetQualifierBegin() const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetPropertyBegin() : -1;
}

int CNode::GetQualifierEnd() const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetPropertyEnd() : -1;
}

int CNode::GetQualifierNext(int index) const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetPropertyNext(index) : -1;
}

CNode* CNode::GetQualifierValue(int index) const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetPropertyValue(index) : nullptr;
}

XML::CUri* CNode::GetQualifierKey(int index) const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetPropertyKey(index) : nullptr;
}

XML::CUri* CNode::GetQualifierSchema(int index) const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetSchema(index) : nullptr;
}

const unsigned short* CNode::GetQualifierName(int index) const {
    return m_pQualifiers != nullptr ? m_pQualifiers->GetName(index) : nullptr;
}

// ------------------------------------------------------------ error path

void CNode::JoinPath(ZAZ::CContextError* error, const unsigned short* component) {
    ZAZ::CErrorProperties& properties = error->GetProperties();
    // The component goes in front, since the error climbs from the leaf: with "b/c" stored and "a"
    // given, the path becomes "a/b/c".
    ZAZ::CBasicString<unsigned short> path(component);
    if (const ZAZ::CErrorProperty* old = properties.Find(kXmpPath)) {
        path += static_cast<unsigned short>('/');
        path += old->GetString();
    }
    properties.Set(kXmpPath, new ZAZ::CStrErrorProperty(static_cast<const unsigned short*>(path)));
}

const void* CNode::ChildOf(const ZAZ::CContextError* error) {
    // A null result means that no node has left its entry in the error yet, which is how
    // OnReportError recognises the node it starts at.
    const auto* child = dynamic_cast<const ZAZ::CPtrErrorProperty*>(error->GetProperties().Find(kChildPtr));
    return child != nullptr ? child->GetPointer() : nullptr;
}

XML::CUri* CNode::ChildKeyOf(const ZAZ::CContextError* error) {
    const auto* key = dynamic_cast<const ZAZ::CPtrErrorProperty*>(error->GetProperties().Find(kChildKey));
    return key != nullptr ? static_cast<XML::CUri*>(const_cast<void*>(key->GetPointer())) : nullptr;
}

int CNode::ChildPositionOf(const ZAZ::CContextError* error) {
    const ZAZ::CErrorProperty* position = error->GetProperties().Find(kChildPosition);
    return position != nullptr ? position->GetInteger() : -1;
}

void CNode::ForgetChild(ZAZ::CContextError* error) {
    ZAZ::CErrorProperties& properties = error->GetProperties();
    for (const char* name : {kChildPtr, kChildKey, kChildPosition}) properties.Remove(name);
}

// Finding a node among its siblings costs their number at every level, and a
// suppressed finding is dropped anyway: under a suppressor the error skips
// the tree's levels and leaves through the root's own context. Only the node
// an error starts at asks, so the walk to the handler is made once.
bool CNode::PathsSuppressed() {
    ZAZ::CErrorHandler* handler = ZAZ::IErrorContext::GetErrorHandler(this);
    return handler != nullptr && dynamic_cast<ZAZ::CErrorSuppressor*>(handler->GetObserver()) != nullptr;
}

void CNode::OnReportError(ZAZ::CContextError* error) {
    // An error that already has a child entry has been through a lower node, which made the check.
    if (m_pRoot != nullptr && ChildOf(error) == nullptr && PathsSuppressed()) {
        // The root is passed over as well, so the error gets no path and no child entries from the
        // tree.
        ZAZ::IErrorContext::ReportError(m_pRoot->GetParentContext(), error);
        return;
    }
    ZAZ::CBasicErrorContext::OnReportError(error);
}

void CNode::OnAddContextInfo(ZAZ::CContextError* error) {
    ZAZ::CErrorProperties& properties = error->GetProperties();
    // Has to be read before the entries are overwritten below. Both sides are CNode addresses, as
    // the stored one was, so the comparison holds even if a base class shifts the pointer. A path
    // "p/q" becomes "@p/q".
    if (m_pQualifiers != nullptr && ChildOf(error) == static_cast<const CNode*>(m_pQualifiers)) {
        if (const auto* path = dynamic_cast<const ZAZ::CStrErrorProperty*>(properties.Find(kXmpPath))) {
            static const unsigned short kAt[] = {'@', 0};
            ZAZ::CBasicString<unsigned short> qualified(kAt);
            qualified += path->GetString();
            properties.Set(kXmpPath,
                           new ZAZ::CStrErrorProperty(static_cast<const unsigned short*>(qualified)));
        }
    }
    // From here on this node is the child that the next level sees.
    properties.Set(kChildPtr, new ZAZ::CPtrErrorProperty(static_cast<const CNode*>(this)));
    properties.Set(kChildKey, new ZAZ::CPtrErrorProperty(m_pPlaceKey));
    properties.Set(kChildPosition, new ZAZ::CIntErrorProperty(m_nPlacePosition));
}

}  // namespace XMP
