// Colour spaces of PDF documents.
//
// A CColorSpace stands for one colour-space definition of a document: a name
// (DeviceRGB, the inline abbreviations G, RGB, CMYK, Pattern), an array
// ([/ICCBased s], [/Indexed base hival lookup], ...) or, in damaged files, a
// bare ICC profile stream. It is at once a pointer to that definition and a
// format-neutral colour space that decodes samples and converts colours
// through the document's colour-management engine.
//
// Create shares colour spaces within a document: a numbered object always
// yields the colour space first built for it, equal direct definitions yield
// one colour space through their resource key (GetHash), names yield the
// document's per-kind colour spaces. The document holds every colour space it
// hands out until it closes; callers borrow them, and a caller that keeps one
// takes a reference of its own and never uses it after its document is gone.
//
// Definitions come from untrusted files: a definition that reaches itself
// again while it is being built (an Indexed base, an ICC Alternate, a
// Separation alternate, a Pattern's underlying space pointing back), or that
// nests deeper than kMaxColorSpaceNesting, gets no colour space at the point
// where it goes too far. Colour spaces are used by one thread at a time.
#pragma once

#include <cstddef>

#include "cvrndoc/doccolorspaceimpl.h"
#include "radeze/bseobject.h"
#include "zidive/object/pdfsemantic.h"

namespace PDF {

class CDocument;

// Definitions built on others nest this deep at most. Real definitions need
// four levels (a Pattern over an Indexed over an ICC-based space over its
// alternate); the bound keeps hostile chains from exhausting the stack and
// from building thousands of spaces for one request.
inline constexpr int kMaxColorSpaceNesting = 8;

class CColorSpace : public CPtrSemanticObject, public virtual DOC::CColorSpace {
public:
    // Bytes of a resource key, with its terminating zero.
    static constexpr std::size_t kKeySize = 256;

    // The document's colour space for definition (a name, an array, a stream
    // or a numbered object holding one); null when it describes none. An
    // invalid definition that still yields a colour space ([/DeviceRGB /X], a
    // bare ICC stream) is reported to the document's file as 0x83410617.
    // Without a document nothing is shared or reported: the result is a new
    // colour space (or null) that the caller owns by taking a reference, and
    // its device spaces have no engine, so they convert nothing.
    static CColorSpace* Create(CDocument* document, const CObjectPtr& definition);
    // DeviceGray or G, DeviceRGB or RGB, DeviceCMYK or CMYK, and Pattern (no
    // underlying space): the document's colour space of that kind; null for
    // any other name. Without a document as above.
    static CColorSpace* Create(CDocument* document, const char* name);
    // Writes the resource key of definition into buffer: equal keys stand
    // for interchangeable definitions. False when the definition has no key
    // or the key does not fit into size bytes with its terminating zero.
    static bool GetHash(const CObjectPtr& definition, char* buffer, unsigned long size);

    ~CColorSpace() override;

    // The colour space used in place of this one, and the one it indexes or
    // patterns; both null unless the family has one.
    CColorSpace* GetAlternate() const override { return nullptr; }
    CColorSpace* GetBase() const override { return nullptr; }
    // Stores the definition, when it is a numbered object, with what it
    // refers to.
    void Finalize() override;

    // Null for a colour space made without a document.
    CDocument* GetDocument() const { return m_pDocument; }

    // The definition [/Separation /name process function] of one process
    // colorant: function maps a tint onto component index of process (a
    // colour-space definition of this colour space's document). Everything
    // is direct and belongs to no file. Empty without a document.
    CObjectPtr CreateProcessColorant(const CName& name, int index, const CObjectPtr& process);

protected:
    CColorSpace(CDocument* document, const CObjectPtr& definition);

    // The engine of document (null without document), made there on first
    // request.
    static DOC::CCMS* EngineOf(CDocument* document);
    // Reports an invalid definition (0x83410617) to the file of document;
    // nothing without document.
    static void ReportInvalid(CDocument* document);
    // Bytes of count pixels of components bytes each, computed without
    // overflow for a count that is not negative.
    static std::size_t PixelBytes(int count, int components) {
        return static_cast<std::size_t>(count) * static_cast<std::size_t>(components);
    }
    // A colour space this one is built on. With a document the document
    // holds it; without one this colour space does.
    CColorSpace* CreatePart(const CObjectPtr& definition);
    // Element index of the definition array; empty when absent.
    CObjectPtr Element(int index) const;
    // Element index when it is present and is not the definition itself.
    CObjectPtr OtherElement(int index) const;

private:
    static CColorSpace* Build(CDocument* document, const CObjectPtr& definition, char* key);
    static CColorSpace* BuildFamily(CDocument* document, const CObjectPtr& definition, char* key);
    static CColorSpace* Share(CDocument* document, const CObjectPtr& definition, const char* key,
                              CColorSpace* colorSpace);

    CDocument* m_pDocument;
    // What CreatePart made without a document.
    ZAZ::CObjectArray<CColorSpace*> m_aDetachedParts;
};

}  // namespace PDF
