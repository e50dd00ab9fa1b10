// The XMP data model: a tree of reference-counted nodes under one metadata
// root (CMeta). Literals hold text with an optional language, structures hold
// fields keyed by interned URIs, and arrays hold items in order; every node
// may carry qualifiers, a structure of its own.
//
// Containers own their contents by reference; keys and namespaces live in the
// root's namespace pool; every upward pointer (the root, the parent error
// context) is plain, so the root must outlive every node made for it. Nodes
// are made by the root's factory with the count 0.
//
// Each node is an error context. An error reported on a node travels up
// through its containers to the root and on to the root's own context; each
// level adds its step to the error property "XmpPath" ("dc:title/*[0]",
// "xmp:Identifier/*[1]/@xmpidq:Scheme"). While a suppressor drops the
// findings of the handler behind the tree, no path is built.
//
// The forms without leading underscore answer none, false or an empty pointer
// for an object pointer below 4096 and otherwise call the implementation. A
// tree is used by one thread at a time.
#pragma once

#include "cvrnxml/xmluri.h"
#include "radeze/bsedate.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"

namespace XMP {

class CMeta;
class CStructure;
class CSeq;
class CBag;
class CAlt;
class CLiteral;

// Accept calls the visit of the node's own class.
class IVisitor {
public:
    virtual void Visit(CMeta& meta) = 0;
    virtual void Visit(CStructure& structure) = 0;
    virtual void Visit(CSeq& seq) = 0;
    virtual void Visit(CBag& bag) = 0;
    virtual void Visit(CAlt& alt) = 0;
    virtual void Visit(CLiteral& literal) = 0;

protected:
    ~IVisitor() = default;
};

class CNode : public ZAZ::CObject, public ZAZ::CBasicErrorContext {
public:
    // qualifiers, when given, is referenced. The parent context is the root.
    CNode(CMeta* root, CStructure* qualifiers);
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    ~CNode() override;

    bool OnIsValid() const override { return m_pRoot != nullptr; }

    virtual void Accept(IVisitor& visitor) = 0;
    virtual const unsigned short* _GetTextContent() const { return nullptr; }
    virtual XML::CUri* _GetUriContent() const { return nullptr; }
    virtual bool _GetDateContent(ZAZ::CDate*) const { return false; }

    const unsigned short* GetTextContent() const {
        return ZAZ::IsValidPointer(this) ? _GetTextContent() : nullptr;
    }
    XML::CUri* GetUriContent() const { return ZAZ::IsValidPointer(this) ? _GetUriContent() : nullptr; }
    bool GetDateContent(ZAZ::CDate* date) const { return ZAZ::IsValidPointer(this) && _GetDateContent(date); }

    CMeta* GetMetaObject() const { return m_pRoot; }

    // Qualifiers by namespace and local name, as the fields of a structure.
    bool IsQualified() const { return m_pQualifiers != nullptr; }
    CNode* GetQualifier(XML::CUri* ns, const unsigned short* name);
    const CNode* GetQualifier(XML::CUri* ns, const unsigned short* name) const;
    // Makes the qualifier structure on first use; returns value.
    CNode* SetQualifier(XML::CUri* ns, const unsigned short* name, CNode* value);
    // Removing the last qualifier drops the qualifier structure.
    ZAZ::CObjectPtr<CNode> RemoveQualifier(XML::CUri* ns, const unsigned short* name);

    // Positions in the qualifier structure; -1 for all three when unqualified.
    int GetQualifierBegin() const;
    int GetQualifierEnd() const;
    int GetQualifierNext(int index) const;
    // None outside the entries or when unqualified.
    CNode* GetQualifierValue(int index) const;
    XML::CUri* GetQualifierKey(int index) const;
    XML::CUri* GetQualifierSchema(int index) const;
    const unsigned short* GetQualifierName(int index) const;

    void SetParentContext(ZAZ::IErrorContext* context) { m_pParent = context; }
    ZAZ::IErrorContext* GetParentContext() const { return m_pParent; }

protected:
    // Joins component to the error's "XmpPath" ("component/old path").
    static void JoinPath(ZAZ::CContextError* error, const unsigned short* component);
    // The node the error came from ("ChildPtr"), or none.
    static const void* ChildOf(const ZAZ::CContextError* error);
    // Where that node said it was stored, key or position, so that its
    // container finds it without a search; a node moved since answers a
    // place that no longer holds it.
    static XML::CUri* ChildKeyOf(const ZAZ::CContextError* error);
    static int ChildPositionOf(const ZAZ::CContextError* error);
    // Removes the child and its place from the error, which leaves the tree.
    static void ForgetChild(ZAZ::CContextError* error);
    // Containers tell each node they store where it is.
    static void SetPlace(CNode& node, XML::CUri* key, int position) {
        node.m_pPlaceKey = key;
        node.m_nPlacePosition = position;
    }

    void OnReportError(ZAZ::CContextError* error) override;
    // "@" before the path from the qualifiers, then this node as "ChildPtr"
    // with its place ("ChildKey", "ChildPosition").
    void OnAddContextInfo(ZAZ::CContextError* error) override;

private:
    friend class CMeta;

    bool PathsSuppressed();

    CMeta* m_pRoot;
    CStructure* m_pQualifiers = nullptr;  // one reference
    // Key or position in the container that stored the node last.
    XML::CUri* m_pPlaceKey = nullptr;
    int m_nPlacePosition = -1;
};

}  // namespace XMP
