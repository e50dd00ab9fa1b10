/*
 * Keeps the items of an XMP array informed of their parent and place, names them in error paths,
 * and finds an alternative by its language.
 */
#include "cvrnxmp/xmparray.h"

#include "cvrnxmp/xmpliteral.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"

namespace XMP {

void CArray::Add(CNode* item) {
    if (item == nullptr) return;
    item->SetParentContext(this);
    // Set before the item goes in, while size() is still the index it will get.
    SetPlace(*item, nullptr, size());
    ZAZ::CObjectArray<CNode*>::Add(item);
}

void CArray::SetAt(int index, CNode* item) {
    if (item == nullptr || index < 0 || index >= size()) return;
    item->SetParentContext(this);
    SetPlace(*item, nullptr, index);
    ZAZ::CObjectArray<CNode*>::SetAt(index, item);
}

void CArray::OnAddContextInfo(ZAZ::CContextError* error) {
    if (const void* child = ChildOf(error)) {
        auto* item = const_cast<CNode*>(static_cast<const CNode*>(child));
        int index = ChildPositionOf(error);
        // The position noted with the error can be out of date, so it is checked against the
        // child, which is searched for if it does not fit. The third item gives *[2]; one not
        // found adds nothing.
        if ((*this)[index] != item) index = ZAZ::CObjectArray<CNode*>::Find(item);
        if (index >= 0) {
            unsigned short component[24] = {};
            static const unsigned short kItem[] = {'*', '[', '%', 'd', ']', 0};
            zaz_swprintf(component, 23, kItem, index);
            JoinPath(error, component);
        }
    }
    CNode::OnAddContextInfo(error);
}

CLiteral* CAlt::GetValueForLang(const unsigned short* language) const {
    for (int i = 0; i < size(); ++i) {
        auto* literal = dynamic_cast<CLiteral*>((*this)[i]);
        if (literal != nullptr && zaz_wcscmp(literal->GetLanguage(), language) == 0) return literal;
    }
    return nullptr;
}

const unsigned short* CAlt::_GetTextForLang(const unsigned short* language) const {
    const CLiteral* literal = GetValueForLang(language);
    return literal != nullptr ? literal->_GetTextContent() : nullptr;
}

}  // namespace XMP
