#include "forms/pdfformtext.h"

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

PDF::CObject* StoreDictionary(PDF::CObject* dictionary) {
    if (dictionary->GetObjNumber() == 0) return dictionary;
    dictionary->Unlock();
    if (!dictionary->Store(true)) return nullptr;
    dictionary->Lock();
    return dictionary;
}

}  // namespace PDF
