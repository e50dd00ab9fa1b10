// The roots of the format-neutral document model: resources, the two
// sequence interfaces that carry operators, metadata, pages, resources and
// vertices, metadata entries, and objects with content.
#pragma once

#include <cstdint>

#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"

namespace DOC {

// Anything a content can use. Inherited virtually, so that one object can
// implement several resource interfaces with one reference count.
class IResource : public virtual ZAZ::IObject {
public:
    // Completes the resource's representation in its document; called before
    // the document is written.
    virtual void Finalize() = 0;
    // Whether the resource lives inside a content stream rather than as a
    // shared object; false unless an implementation says otherwise.
    virtual bool IsInline() const { return false; }

protected:
    ~IResource() = default;
};

// Hands out the items of a collection one at a time; GetNext answers an empty
// item at the end and keeps doing so until Reset starts again.
template <class T>
class IExtractor : public virtual ZAZ::IObject {
public:
    virtual ~IExtractor() = default;
    virtual void Reset() = 0;
    virtual T GetNext() = 0;
};

// The form in which a generator takes an item over: operators and metadata
// entries are handed over with their contents, other items by value.
template <class T>
struct TGeneratorItem {
    using type = T;
};

// Consumes items of type T; a content generator's output is complete when
// the generator is released.
template <class T>
class IGenerator : public virtual ZAZ::IObject {
public:
    virtual ~IGenerator() = default;
    virtual void Append(typename TGeneratorItem<T>::type item) = 0;
};

// One metadata entry: a key and a text value, or the empty entry that ends a
// sequence. Both strings are terminated UTF-16 from malloc, owned here.
class CMetadataEntryBase {
public:
    enum TKind : std::int32_t {
        eEmpty = 0,
        eText = 1,
    };

    CMetadataEntryBase() = default;
    // Copies both strings; an empty key or value stands for an absent one.
    CMetadataEntryBase(const unsigned short* key, const unsigned short* value);
    CMetadataEntryBase(CMetadataEntryBase&& other) noexcept;
    CMetadataEntryBase& operator=(CMetadataEntryBase&& other) noexcept;
    CMetadataEntryBase(const CMetadataEntryBase&) = delete;
    CMetadataEntryBase& operator=(const CMetadataEntryBase&) = delete;
    ~CMetadataEntryBase() { Free(); }

    TKind GetKind() const { return m_eKind; }
    const unsigned short* GetKey() const { return m_pKey; }
    // Null unless the kind is text.
    const unsigned short* GetValue() const { return m_eKind == eText ? m_pValue : nullptr; }

private:
    void Free() noexcept;

    unsigned short* m_pKey = nullptr;
    TKind m_eKind = eEmpty;
    unsigned short* m_pValue = nullptr;
};

// The owned form that metadata extractors return.
class CMetadataEntry : public CMetadataEntryBase {
public:
    using CMetadataEntryBase::CMetadataEntryBase;
};

// The form handed to a metadata generator: taking it over moves both strings
// and leaves the source empty.
class CTempMetadataEntry : public CMetadataEntryBase {
public:
    CTempMetadataEntry(CMetadataEntry&& entry) noexcept : CMetadataEntryBase(std::move(entry)) {}
    using CMetadataEntryBase::CMetadataEntryBase;
};

template <>
struct TGeneratorItem<CMetadataEntry> {
    using type = CTempMetadataEntry;
};

class COperator;
class CTempOperator;
class IResourceContainer;

template <>
struct TGeneratorItem<COperator> {
    using type = CTempOperator;
};

// An object with content: a page, form, tiling pattern, glyph procedure or
// transparency group.
class IContentStream : public virtual ZAZ::IObject {
public:
    // The resources the content uses.
    virtual ZAZ::CObjectPtr<IExtractor<ZAZ::CObjectPtr<IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext* context) = 0;
    // The content as operators, ending with one of kind None.
    virtual ZAZ::CObjectPtr<IExtractor<COperator> > GetContentExtractor(ZAZ::IErrorContext* context) = 0;
    // The factory of new resources of the content's document.
    virtual ZAZ::CObjectPtr<IResourceContainer> GetResourceContainer() = 0;
    // A writer that replaces the content with the operators appended to it.
    virtual ZAZ::CObjectPtr<IGenerator<COperator> > GetContentGenerator(ZAZ::IErrorContext* context) = 0;

protected:
    ~IContentStream() = default;
};

}  // namespace DOC
