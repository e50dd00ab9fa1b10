// Image compressions seen through the format-neutral document model: which
// PDF filter encodes an image's data and with which DecodeParms, one adapter
// class per kind (JPEG, Flate or LZW, CCITT fax, JBIG2, JPEG 2000).
//
// Each adapter answers its getters from a DecodeParms dictionary, shared with
// the image it was read from or built by the document's factories with only
// the entries that differ from their PDF defaults. Absent parameters and
// entries answer the defaults; an out-of-range ColorTransform or Predictor is
// logged and read as 1. Compressions never change after construction and are
// used by one thread at a time.
#pragma once

#include "cvrndoc/docgraphics.h"
#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"

namespace PDFDOC {

class CImageCompression : public ZAZ::CObject, public virtual DOC::IImageCompression {
public:
    // Keeps parameters (may be empty) with a reference.
    explicit CImageCompression(const PDF::CObjectPtr& parameters) : m_parameters(parameters) {}

    bool OnIsValid() const override { return true; }
    // The filter name, or its inline-image abbreviation.
    virtual const char* GetFilter(bool abbreviated) const = 0;
    // Stores numbered parameters not yet written; nothing for direct ones.
    void Finalize() override;

    // The DecodeParms dictionary; empty when every value is the default.
    const PDF::CObjectPtr& GetParameters() const { return m_parameters; }

protected:
    // The entry of the parameters as a number or a flag; fallback when
    // there are no parameters or no such entry.
    int Integer(const char* key, int fallback) const;
    bool Boolean(const char* key, bool fallback) const;

private:
    PDF::CObjectPtr m_parameters;
};

class CJpegCompression : public CImageCompression, public DOC::IJpegCompression {
public:
    using CImageCompression::CImageCompression;

    const char* GetFilter(bool abbreviated) const override { return abbreviated ? "DCT" : "DCTDecode"; }
    TTransform GetTransform() const override;
};

class CGenericDataCompression : public CImageCompression, public DOC::IGenericDataCompression {
public:
    CGenericDataCompression(TType type, const PDF::CObjectPtr& parameters)
        : CImageCompression(parameters), m_eType(type) {}

    // Empty for a type that is neither Flate nor LZW.
    const char* GetFilter(bool abbreviated) const override;
    TType GetType() const override { return m_eType; }
    TPredictor GetPredictor() const override;
    int GetColors() const override { return Integer("Colors", 1); }
    int GetBitsPerComponent() const override { return Integer("BitsPerComponent", 8); }
    int GetColumns() const override { return Integer("Columns", 1); }
    // Only EarlyChange 1 (or none) is early change.
    bool IsEarlyChange() const override { return Integer("EarlyChange", 1) == 1; }

private:
    TType m_eType;
};

class CCcittFaxCompression : public CImageCompression, public DOC::ICcittFaxCompression {
public:
    using CImageCompression::CImageCompression;

    const char* GetFilter(bool abbreviated) const override { return abbreviated ? "CCF" : "CCITTFaxDecode"; }
    int GetK() const override { return Integer("K", 0); }
    TFlag GetFlags() const override;
    int GetColumns() const override { return Integer("Columns", 1728); }
};

class CJbig2Compression : public CImageCompression, public DOC::IJbig2Compression {
public:
    using CImageCompression::CImageCompression;

    // Inline images have no abbreviation for it.
    const char* GetFilter(bool) const override { return "JBIG2Decode"; }
    // The JBIG2Globals data decoded; empty without them.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetGlobals() override;
};

class CJpeg2000Compression : public CImageCompression, public DOC::IJpeg2000Compression {
public:
    CJpeg2000Compression() : CImageCompression(PDF::CObjectPtr()) {}

    const char* GetFilter(bool) const override { return "JPXDecode"; }
};

}  // namespace PDFDOC
