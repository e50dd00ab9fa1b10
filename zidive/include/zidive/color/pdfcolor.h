// Colour spaces built from PDF colour-space values.
//
// Only what the filters need exists yet: the family, the number of components
// per pixel, the base and lookup table of an indexed space and the defining
// value. Create answers null for a value that is no colour space of a known
// family or lacks what the family needs (an ICC stream without N of 1, 3 or
// 4, an indexed space without base or lookup table), and for Pattern spaces,
// which have no components of their own.
#pragma once

#include <vector>

#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CDocument;

class CColorSpace : public ZAZ::CObject {
public:
    // The kind of a colour space.
    enum TType : int {
        eDeviceGray = 0,
        eDeviceRGB = 1,
        eDeviceCMYK = 2,
        eCalGray = 3,
        eCalRGB = 4,
        eLab = 5,
        eICCBased = 6,
        eIndexed = 7,
        ePattern = 9,
        eSeparation = 10,
        eDeviceN = 11,
    };

    // The colour space that value (a name, an array, or a numbered object
    // holding one) describes, made for document (may be null); null when it
    // describes none.
    static ZAZ::CObjectPtr<CColorSpace> Create(CDocument* document, const CObjectPtr& value);
    // The number of components per pixel of the colour space that value
    // describes, without a document; 0 when it describes none.
    static int CountComponents(const CObjectPtr& value);

    bool OnIsValid() const override { return true; }

    TType GetType() const { return m_type; }
    // The family name ("Lab" for a Lab space).
    const char* GetName() const;
    int GetComponentsPerPixel() const { return m_components; }
    // The family's dictionary (of a CIE-based space: Range, WhitePoint, ...),
    // or empty.
    CObjectPtr GetDictionary() const;
    // Of an indexed space: its base and its lookup table (entries × base
    // components bytes); null and empty for the other families.
    CColorSpace* GetBase() const { return m_base.Get(); }
    const std::vector<unsigned char>& GetLookup() const { return m_lookup; }

private:
    CColorSpace(TType type, int components, const CObjectPtr& definition)
        : m_type(type), m_components(components), m_definition(definition) {}

    static ZAZ::CObjectPtr<CColorSpace> CreateIndexed(CDocument* document, const CObjectPtr& definition);

    TType m_type;
    int m_components;
    CObjectPtr m_definition;
    ZAZ::CObjectPtr<CColorSpace> m_base;
    std::vector<unsigned char> m_lookup;
};

}  // namespace PDF
