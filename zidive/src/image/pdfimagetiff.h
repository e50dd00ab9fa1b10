// A PDF image presented as a TIFF document of one page, so that the TIFF
// layer can take the image as the source of a page it writes
// (TIFF::CImage::Copy): the page answers the TIFF getters from the image.
//
// Only colour spaces TIFF can label are presented: DeviceGray and CalGray
// as BlackIsZero, DeviceRGB and CalRGB as RGB (class 8, LZW), DeviceCMYK
// and Separation as Separated; for any other (Indexed, Lab, ICCBased,
// DeviceN, Pattern) the document is not valid and gives no page. Pages
// other than RGB are labelled uncompressed. The page hands out the stored
// data as its compressed data only where they are in the compression it is
// labelled with (LZW data without predictor for an RGB page of 8 bits or
// less); otherwise a copy takes the decoded samples, which the TIFF layer
// stores in the file's byte order.
//
// The document keeps a copy of the image (sharing its object, colour space
// and samples); pages point to the document, which the caller keeps alive
// while it uses them. One thread at a time.
#pragma once

#include "cvrntiff/tifdocument.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

class CTiffDocument : public TIFF::CDocument {
public:
    // Copies the image and rewinds its samples for a writer to read them
    // from the start. The error context is handed to the pages (not owned).
    CTiffDocument(CImage& image, ZAZ::IErrorContext* errorContext);
    ~CTiffDocument() override;

    // The image has a valid object in a colour space TIFF can label.
    bool OnIsValid() const override;
    int GetPageCount() override { return 1; }
    // A new page of the image whatever the number (the caller takes the
    // first reference); null when the document is not valid.
    TIFF::CPage* GetPage(int number) override;
    // The document takes no pages.
    TIFF::CPage* CreatePage() override { return nullptr; }

    CImage& GetImage() { return m_image; }
    // The TIFF photometric interpretation of the image's colour space; -1
    // when TIFF cannot label it.
    int GetPhotometric() const { return m_photometric; }

private:
    CImage m_image;
    ZAZ::IErrorContext* m_errorContext;  // not owned
    int m_photometric;
};

class CTiffPage : public TIFF::CPage {
public:
    // The error context is not used: the page reports through its document,
    // which has none.
    CTiffPage(CTiffDocument* document, ZAZ::IErrorContext* errorContext);

    // Whether the document was valid when the page was made.
    bool OnIsValid() const override { return m_valid; }
    double GetXResolution() const override;
    double GetYResolution() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    int GetSamplesPerPixel() const override;
    int GetBitsPerSample() const override;
    int GetExtraSampleCount() const override { return 0; }
    int GetPhotometric() const override;
    // The image's decoded samples from their first byte (a new reference).
    ZAZ::IByteStream* GetSamples() const override;
    // PDF samples come most significant byte first.
    bool HasBigEndianSamples() const override { return true; }
    // The stored data when they are in the page's compression and hold
    // samples of at most 8 bits (a new reference), else null: wider samples
    // in them are in PDF's byte order, not in the file's.
    ZAZ::IByteStream* GetCompressedStream() const override;
    ZAZ::IByteStream* GetXMPPacket() const override { return nullptr; }
    ZAZ::IByteStream* GetICCProfile() const override { return nullptr; }

private:
    PDF::CImage& Image() const { return m_tiffDocument->GetImage(); }
    // The stored data are LZW data a TIFF reader decodes to the samples.
    bool HasTiffLZWData() const;

    CTiffDocument* m_tiffDocument;  // not owned
    bool m_valid;
};

}  // namespace PDF
