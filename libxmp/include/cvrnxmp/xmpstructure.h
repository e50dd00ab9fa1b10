// A structure of the XMP data model: fields keyed by the URI of their
// namespace text followed by their local name, interned through the root's
// namespace pool, which remembers the split. Fields keep the order in which
// their keys were first set; positions are stable ints.
#pragma once

#include "cvrnxmp/xmpnode.h"
#include "radeze/bsecoll.h"

namespace XMP {

class CStructure : public CNode, private ZAZ::CValueKeyPtrMap<XML::CUri*, CNode*> {
    using TFields = ZAZ::CValueKeyPtrMap<XML::CUri*, CNode*>;

public:
    explicit CStructure(CMeta* root) : CNode(root, nullptr) {}
    ~CStructure() override;

    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }

    // Interns the key even on a lookup; none when absent.
    CNode* _GetProperty(XML::CUri* ns, const unsigned short* name);
    const CNode* _GetProperty(XML::CUri* ns, const unsigned short* name) const;
    CNode* _GetProperty(XML::CUri* key) const { return (*this)[key]; }

    // Stores node under the namespace and name and answers it. The first
    // field's namespace becomes the common one; a field in another namespace
    // clears it. None when the root cannot form the key (a name too long, or
    // a text already split otherwise), or without node; node is then not
    // taken.
    CNode* _SetProperty(XML::CUri* ns, const unsigned short* name, CNode* node);
    // node under key, in the key's old place when it had one; none for none.
    CNode* _SetProperty(XML::CUri* key, CNode* node);

    // The removed node with the reference the structure held; empty when
    // absent. The node reports to the root again.
    ZAZ::CObjectPtr<CNode> _RemoveProperty(XML::CUri* ns, const unsigned short* name);
    ZAZ::CObjectPtr<CNode> _RemoveProperty(XML::CUri* key);

    CNode* GetProperty(XML::CUri* ns, const unsigned short* name) {
        return ZAZ::IsValidPointer(this) ? _GetProperty(ns, name) : nullptr;
    }
    CNode* GetProperty(XML::CUri* key) const {
        return ZAZ::IsValidPointer(this) ? _GetProperty(key) : nullptr;
    }
    CNode* SetProperty(XML::CUri* ns, const unsigned short* name, CNode* node) {
        return ZAZ::IsValidPointer(this) ? _SetProperty(ns, name, node) : nullptr;
    }
    ZAZ::CObjectPtr<CNode> RemoveProperty(XML::CUri* ns, const unsigned short* name) {
        return ZAZ::IsValidPointer(this) ? _RemoveProperty(ns, name) : nullptr;
    }

    // A new node of the root's factory with text and no language: a literal,
    // or an array holding one such literal; SetPropertyAltLang gives the
    // literal the language "x-default". Whether it was stored.
    bool SetPropertyLiteral(XML::CUri* ns, const unsigned short* name, const unsigned short* text);
    bool SetPropertySeq(XML::CUri* ns, const unsigned short* name, const unsigned short* text);
    bool SetPropertyBag(XML::CUri* ns, const unsigned short* name, const unsigned short* text);
    bool SetPropertyAlt(XML::CUri* ns, const unsigned short* name, const unsigned short* text);
    bool SetPropertyAltLang(XML::CUri* ns, const unsigned short* name, const unsigned short* text);

    // The namespace all fields share, or none.
    XML::CUri* GetNamespace() const { return m_pNamespace; }
    // Makes ns the common namespace; fields of other namespaces move into it
    // under their local names, to the end of the order.
    void SetNamespace(XML::CUri* ns);

    // Namespace and local name of the field at a position; none outside.
    XML::CUri* GetSchema(int index) const;
    const unsigned short* GetName(int index) const;
    // Position of the field whose value is node, -1 when none.
    int Find(const CNode* node) const;

    int GetPropertyBegin() const { return GetBegin(); }
    int GetPropertyEnd() const { return GetEnd(); }
    int GetPropertyNext(int index) const { return GetNext(index); }
    CNode* GetPropertyValue(int index) const { return GetValue(index); }
    XML::CUri* GetPropertyKey(int index) const { return GetKey(index); }

protected:
    // The key of namespace and name through the root's pool; none without
    // root or when the pool cannot form it.
    XML::CUri* KeyOf(XML::CUri* ns, const unsigned short* name) const;
    // The field's prefix and name, "prefix:name" or the name alone.
    void AddPathStep(ZAZ::CContextError* error);
    void OnAddContextInfo(ZAZ::CContextError* error) override;

private:
    template <class TArray>
    bool SetPropertyArray(XML::CUri* ns, const unsigned short* name, TArray* array,
                          const unsigned short* text, const unsigned short* language);
    bool StoreNew(XML::CUri* ns, const unsigned short* name, CNode* node);

    XML::CUri* m_pNamespace = nullptr;
};

}  // namespace XMP
