#include "forms/pdfformtext.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "object/pdfvalueaccess.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

TFieldText FieldText(const CObjectPtr& value) {
    if (value == nullptr || !value->IsString()) return TFieldText();
    CTextString text;
    text = value->GetStringValue();
    return TFieldText(static_cast<const unsigned short*>(text));
}

CObjectPtr FieldTextObject(const TFieldText& text) {
    const CTextString bytes(static_cast<const unsigned short*>(text));
    return new CStringObject(bytes);
}

bool ReplaceText(TFieldText& name, const unsigned short* text) {
    if (text == nullptr) {
        if (name.empty()) return false;
        name = TFieldText();
    } else {
        if (name == text) return false;
        name = text;
    }
    return true;
}

bool IsFieldIdentifier(const unsigned short* text) {
    if (text == nullptr || *text == 0) return false;
    for (; *text != 0; ++text)
        if (*text == '.') return false;
    return true;
}

bool SameObject(const CObjectPtr& value, const PDF::CObject* object) {
    if (value == nullptr || object == nullptr) return false;
    if (value.Get() == object) return true;
    return value->GetObjNumber() != 0 && value->GetObjNumber() == object->GetObjNumber();
}

bool IsSelfNamedWidget(const CObjectPtr& kid, const CObjectPtr& field) {
    const CObjectPtr name = Entry(kid, "T"), own = Entry(field, "T");
    if (name == nullptr || own == nullptr || !name->IsString() || !own->IsString()) return false;
    if (!NameIs(kid->GetEntry("Subtype"), "Widget") || kid->GetEntry("Kids") != nullptr) return false;
    return kid->GetEntry("V") == nullptr &&
           FieldText(name) == static_cast<const unsigned short*>(FieldText(own));
}

bool IsNamedKid(const CObjectPtr& kid, const CObjectPtr& field) {
    const CObjectPtr name = Entry(kid, "T");
    return IsDictionary(kid) && name != nullptr && name->IsString() && !IsSelfNamedWidget(kid, field);
}

bool IsNamelessNode(const CObjectPtr& kid) {
    if (!IsDictionary(kid) || NameIs(kid->GetEntry("Subtype"), "Widget")) return false;
    const CObjectPtr name = kid->GetEntry("T");
    return (name == nullptr || !name->IsString()) && IsArray(kid->GetEntry("Kids"));
}

bool HasFieldBelow(const CObjectPtr& node) {
    std::vector<std::pair<CObjectPtr, int>> pending{{node, 0}};
    std::unordered_set<int> seen;
    while (!pending.empty()) {
        const auto [current, depth] = std::move(pending.back());
        pending.pop_back();
        const CObjectPtr kids = current->GetEntry("Kids");
        for (int index = 0; IsArray(kids) && index < kids->GetSize(); ++index) {
            const CObjectPtr kid = kids->GetAt(index);
            if (IsNamedKid(kid, current)) return true;
            if (!IsNamelessNode(kid) || depth >= kMaxFormDepth) continue;
            if (const int number = kid->GetObjNumber(); number == 0 || seen.insert(number).second)
                pending.emplace_back(kid, depth + 1);
        }
    }
    return false;
}

PDF::CObject* StoreDictionary(PDF::CObject* dictionary) {
    if (dictionary->GetObjNumber() == 0) return dictionary;
    dictionary->Unlock();
    if (!dictionary->Store(true)) return nullptr;
    dictionary->Lock();
    return dictionary;
}

}  // namespace PDF
