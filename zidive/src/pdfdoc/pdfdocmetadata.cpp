#include "pdfdoc/pdfdocmetadata.h"

#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsecharset.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {

namespace {

using TText = ZAZ::CBasicString<unsigned short>;

const unsigned short kEmptyText[] = {0};

// A key that is no valid UTF-8 keeps its bytes, one unit each, rather than
// becoming an empty key.
TText KeyText(const char* key) {
    TText text;
    const unsigned long size = UTF8_to_UTF16(key, ~0ul, nullptr, 0);
    if (size > 1) {
        text.EnsureCapacity(size);
        UTF8_to_UTF16(key, ~0ul, text, size);
        text.AdjustLength(size - 1);
        return text;
    }
    for (; *key != 0; ++key) text += static_cast<unsigned short>(static_cast<unsigned char>(*key));
    return text;
}

}  // namespace

CMetadataExtractor::CMetadataExtractor(PDF::CMetadata* metadata, ZAZ::IErrorContext*)
    : m_pMetadata(metadata) {
    Reset();
}

void CMetadataExtractor::Reset() {
    if (m_pMetadata == nullptr) return;
    const PDF::CObjectPtr info = m_pMetadata->GetInfo(false);
    m_position = info != nullptr ? info->GetBegin() : 0;
}

DOC::CMetadataEntry CMetadataExtractor::GetNext() {
    if (m_pMetadata == nullptr) return DOC::CMetadataEntry();
    const PDF::CObjectPtr info = m_pMetadata->GetInfo(false);
    if (info == nullptr) return DOC::CMetadataEntry();
    // An entry removed since the last call leaves a hole at its position.
    for (; m_position < info->GetEnd(); m_position = info->GetNext(m_position)) {
        const char* key = info->GetKey(m_position);
        if (key == nullptr) continue;
        const PDF::CObjectPtr value = info->GetValue(m_position);
        PDF::CTextString text;
        if (value != nullptr && value->IsString()) text = value->GetStringValue();
        const unsigned short* units = text;
        DOC::CMetadataEntry entry(KeyText(key), units != nullptr ? units : kEmptyText);
        m_position = info->GetNext(m_position);
        return entry;
    }
    return DOC::CMetadataEntry();
}

void CMetadataGenerator::Append(DOC::CTempMetadataEntry entry) {
    // The entry is freed with the parameter, whichever way Append ends.
    const unsigned short* key = entry.GetKey();
    if (entry.GetKind() != DOC::CMetadataEntryBase::eText || key == nullptr || key[0] == 0)
        ThrowFatal("invalid metadata entry type");
    if (m_pMetadata == nullptr) ThrowFatal("cannot add metadata");
    const unsigned short* value = entry.GetValue() != nullptr ? entry.GetValue() : kEmptyText;
    if (m_pMetadata->SetInfoEntry(key, value)) return;
    // The name object converts the key to UTF-8 (none for an unpaired
    // surrogate).
    const PDF::CObjectPtr name = new PDF::CNameObject(key);
    const PDF::CObjectPtr info = m_pMetadata->GetInfo(true);
    if (info != nullptr && name->GetName() != nullptr && name->GetName()[0] != 0)
        info->AddEntry(name->GetName(), new PDF::CStringObject(PDF::CTextString(value)));
}

}  // namespace PDFDOC
