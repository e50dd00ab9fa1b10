// Arrays of the XMP data model: items in order, one reference each, at
// 0-based positions; ordered (CSeq), unordered (CBag) and alternatives
// (CAlt). A position may be empty; reading it, or any position outside the
// array, gives none.
#pragma once

#include "cvrnxmp/xmpnode.h"

namespace XMP {

class CLiteral;

class CArray : public CNode, public ZAZ::CObjectArray<CNode*> {
public:
    explicit CArray(CMeta* root) : CNode(root, nullptr) {}

    // Appends item, which reports to the array from now on; none is ignored.
    void Add(CNode* item);
    // Replaces the item at an existing position, as Add does; other
    // positions and none change nothing.
    void SetAt(int index, CNode* item);

protected:
    // "*[position]" of the item the error came from.
    void OnAddContextInfo(ZAZ::CContextError* error) override;
};

class CSeq : public CArray {
public:
    using CArray::CArray;
    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }
};

class CBag : public CArray {
public:
    using CArray::CArray;
    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }
};

class CAlt : public CArray {
public:
    using CArray::CArray;
    void Accept(IVisitor& visitor) override { visitor.Visit(*this); }

    // The first literal whose language is exactly language (case counts,
    // "x-default" is no fallback); none when there is none.
    CLiteral* GetValueForLang(const unsigned short* language) const;
    // The text of that literal, or none.
    const unsigned short* _GetTextForLang(const unsigned short* language) const;
    const unsigned short* GetTextForLang(const unsigned short* language) const {
        return ZAZ::IsValidPointer(this) ? _GetTextForLang(language) : nullptr;
    }
};

}  // namespace XMP
