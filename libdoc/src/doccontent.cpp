/*
 * Gives metadata entries and page operators their ownership rules: both own heap data, give it up
 * when moved from, and free it through one helper. An entry holds malloc'd UTF-16 copies of its
 * key and value. An operator holds an untyped record pointer beside a tag, and that tag alone
 * decides which type the record is copied or destroyed as. The extractor at the end pulls
 * operators from an inner source and hands on those its filter accepts.
 */
#include "cvrndoc/doccontent.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace DOC {

namespace {

// A malloc'd copy of a terminated UTF-16 text; null for an absent one.
unsigned short* CopyText(const unsigned short* text) {
    if (!text) return nullptr;
    std::size_t length = 0;
    while (text[length]) ++length;
    // Counts the terminator as well: a two-unit text gives length 2 and a 6-byte copy where
    // unsigned short is two bytes.
    const std::size_t size = (length + 1) * sizeof(unsigned short);
    auto* copy = static_cast<unsigned short*>(std::malloc(size));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

// ------------------------------------------------------------ metadata entries

CMetadataEntryBase::CMetadataEntryBase(const unsigned short* key, const unsigned short* value)
    : m_pKey(CopyText(key)), m_eKind(eText) {
    try {
        m_pValue = CopyText(value);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the key copied in the
        // initializer list has to be released here.
        Free();
        throw;
    }
}

CMetadataEntryBase::CMetadataEntryBase(CMetadataEntryBase&& other) noexcept
    : m_pKey(std::exchange(other.m_pKey, nullptr)),
      m_eKind(std::exchange(other.m_eKind, eEmpty)),
      m_pValue(std::exchange(other.m_pValue, nullptr)) {}

CMetadataEntryBase& CMetadataEntryBase::operator=(CMetadataEntryBase&& other) noexcept {
    // Without this test a self-move would free both texts before taking them over.
    if (this != &other) {
        Free();
        m_pKey = std::exchange(other.m_pKey, nullptr);
        m_eKind = std::exchange(other.m_eKind, eEmpty);
        m_pValue = std::exchange(other.m_pValue, nullptr);
    }
    return *this;
}

void CMetadataEntryBase::Free() noexcept {
    // Swapping in null before freeing makes a second call harmless.
    std::free(std::exchange(m_pKey, nullptr));
    std::free(std::exchange(m_pValue, nullptr));
    m_eKind = eEmpty;
}

// ------------------------------------------------------------ operators

COperator::COperator(std::unique_ptr<ZAZ::CTransformMatrix> matrix)
    : COperator(eModifyTransform, eMatrixParams, matrix.release()) {}
// In each of these constructors the tag must name the type of the released pointer, since the type
// is lost once the pointer is stored as void*.
COperator::COperator(std::unique_ptr<CPaintPathParams> params)
    : COperator(ePaintPath, ePaintPathParams, params.release()) {}
COperator::COperator(std::unique_ptr<CPaintImageParams> params)
    : COperator(ePaintImage, ePaintImageParams, params.release()) {}
COperator::COperator(std::unique_ptr<CPaintImageMaskParams> params)
    : COperator(ePaintImageMask, ePaintImageMaskParams, params.release()) {}
COperator::COperator(std::unique_ptr<CPaintGroupParams> params)
    : COperator(ePaintGroup, ePaintGroupParams, params.release()) {}
COperator::COperator(std::unique_ptr<CPaintShadingParams> params)
    : COperator(ePaintShading, ePaintShadingParams, params.release()) {}
COperator::COperator(std::unique_ptr<CPaintTextParams> params)
    : COperator(ePaintText, ePaintTextParams, params.release()) {}

// The source keeps its kind and tag but loses its record, so a tag does not prove that a record is
// present.
COperator::COperator(COperator&& other) noexcept
    : m_eKind(other.m_eKind), m_eTag(other.m_eTag), m_pParams(std::exchange(other.m_pParams, nullptr)) {}

COperator& COperator::operator=(COperator&& other) noexcept {
    if (this != &other) {
        FreeParams();
        m_eKind = other.m_eKind;
        m_eTag = other.m_eTag;
        m_pParams = std::exchange(other.m_pParams, nullptr);
    }
    return *this;
}

namespace {

// A new record copied from params, typed by the tag; null for tags that
// carry none.
template <class T>
void* CopyRecord(const void* params) {
    return params ? new T(*static_cast<const T*>(params)) : nullptr;
}

template <class T>
void DeleteRecord(void* params) {
    // The cast restores the real type, so the right destructor runs; deleting through void* would
    // be undefined.
    delete static_cast<T*>(params);
}

// What one tag's record is, for copying and destroying it.
struct TRecordOps {
    void* (*copy)(const void*);
    void (*destroy)(void*);
};

template <class T>
constexpr TRecordOps kOpsOf{&CopyRecord<T>, &DeleteRecord<T>};

// Maps a tag to its copy and destroy functions. A record type missing from this switch would be
// neither cloned nor freed.
const TRecordOps* RecordOps(COperator::TParamTag tag) {
    switch (tag) {
        case COperator::eMatrixParams:
            return &kOpsOf<ZAZ::CTransformMatrix>;
        case COperator::ePaintPathParams:
            return &kOpsOf<CPaintPathParams>;
        case COperator::ePaintImageParams:
            return &kOpsOf<CPaintImageParams>;
        case COperator::ePaintImageMaskParams:
            return &kOpsOf<CPaintImageMaskParams>;
        case COperator::ePaintGroupParams:
            return &kOpsOf<CPaintGroupParams>;
        case COperator::ePaintShadingParams:
            return &kOpsOf<CPaintShadingParams>;
        case COperator::ePaintTextParams:
            return &kOpsOf<CPaintTextParams>;
        default:
            return nullptr;
    }
}

}  // namespace

COperator COperator::Clone() const {
    const TRecordOps* ops = RecordOps(m_eTag);
    // The clone gets its own record. A moved-from operator clones to one with the same tag and a
    // null record.
    return COperator(m_eKind, m_eTag, ops ? ops->copy(m_pParams) : nullptr);
}

void COperator::FreeParams() noexcept {
    if (const TRecordOps* ops = RecordOps(m_eTag); ops && m_pParams) ops->destroy(m_pParams);
    m_pParams = nullptr;
}

namespace Filter {

COperator CExtractor<COperator>::GetNext() {
    for (;;) {
        COperator op = m_pInner->GetNext();
        // The end marker eNone bypasses Filter; a filter rejecting it would keep the loop running
        // past the end. Filter gets a modifiable reference, so its changes reach the caller.
        if (op.GetKind() == COperator::eNone || Filter(op)) return op;
    }
}

bool CExtractor<COperator>::Filter(COperator&) {
    return true;
}

}  // namespace Filter

}  // namespace DOC
