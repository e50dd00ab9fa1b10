// The image handles: images and stencil masks written into a document being
// created from image files, painted by content generators, their samples
// read and replaced.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_handles.h"
#include "cvrndoc/docgraphics.h"
#include "zidive/image/pdfimage.h"

// An image XObject of a document, with what both kinds of image share.
struct TQlxPdfContent_ImageBase : CDocumentChild {
    TQlxPdfContent_ImageBase(TQlxPdf_Document* document, const PDF::CImage& image)
        : CDocumentChild(document), m_image(image) {}

    bool OnIsValid() const override { return m_image && IsDocumentOpen(); }
    bool DoClose() override {
        m_image = PDF::CImage(PDF::CObjectPtr());
        m_pExtracted = nullptr;
        m_pDocument = nullptr;
        return true;
    }
    // Of the image object's address.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfContent_ImageBase* other) {
        return m_image && m_image.Get() == other->m_image.Get();
    }

    PDF::CImage m_image;
    // The painted image of an image from extracted content, which alone is
    // extracted into files and tells its resolution; null for a created one.
    ZAZ::CObjectPtr<DOC::IImageBase> m_pExtracted;
};

// A placement rectangle of zero: an image created from a file has no place
// of its own.
struct TQlxPdfContent_Image : TQlxPdfContent_ImageBase {
    using TQlxPdfContent_ImageBase::TQlxPdfContent_ImageBase;

    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
};

struct TQlxPdfContent_ImageMask : TQlxPdfContent_ImageBase {
    using TQlxPdfContent_ImageBase::TQlxPdfContent_ImageBase;
};

// The samples of one image are held in memory whole, twice while they are
// redacted: more than 1 GiB of them is refused rather than allocated (a
// full-page scan at 600 dots per inch in 16-bit CMYK stays below it).
inline constexpr std::uint64_t kMaxSampleBufferBytes = std::uint64_t{1} << 30;

// Bytes of the image's samples in the sample layout, in 64 bits: rows of
// ceil(width x components x bits / 8). 0 when the image knows no colour space
// of its own (neither an entry nor data that tell it), when its size, bits or
// components are out of range, or when the buffer would pass
// kMaxSampleBufferBytes.
std::uint64_t GetBufferSize(TQlxPdfContent_Image& image);
