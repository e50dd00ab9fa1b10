// PDF images and stencil masks seen through the format-neutral document
// model: an image XObject or an inline image of a content stream, answered
// from its dictionary through the image layer, written out as an image file,
// and changed in its decode ranges, rendering intent and samples.
//
// Adapters are made by the adapter document: read from PDF images once per
// image object (CResources::CreateImage, CreateImageMask) or created as new
// images (CDocument::CreateImage, CreateImageMask). They hold their image
// object, data stream, compression, colour space and mask with a reference,
// but not their document, and are used by one thread at a time. Failures are
// answers and error-level records of the "zidive" logger; nothing is
// reported to error contexts.
#pragma once

#include <map>
#include <string>

#include "cvrndoc/docgraphics.h"
#include "radeze/bseobject.h"
#include "zidive/image/pdfimage.h"
#include "zidive/pdfdoc/pdfdoccompression.h"

namespace PDFDOC {

class CImageBase : public ZAZ::CObject, public virtual DOC::IImageBase {
public:
    // image's object, data (may be null: the encoded data of compression, or
    // the plain samples without) and compression (may be null) are kept with
    // a reference.
    CImageBase(const PDF::CImage& image, ZAZ::IBasicStream<unsigned char>* data,
               CImageCompression* compression, bool isInline);

    bool OnIsValid() const override { return true; }
    // Width (else W), Height (else H): 0 when absent.
    int GetWidth() const override { return m_image.GetWidth(); }
    int GetHeight() const override { return m_image.GetHeight(); }
    bool GetInterpolate() const override { return m_image.GetInterpolate(); }
    // Borrowed.
    DOC::IImageCompression* GetCompression() override { return m_pCompression.Get(); }
    // The lower of the two resolutions of the image painted under matrix,
    // its masks' sizes included.
    double GetResolution(const ZAZ::CTransformMatrix& matrix) const override;
    // The decoded samples with Decode applied, owned by the adapter; null
    // when the image has no data.
    ZAZ::IBasicStream<unsigned char>* GetSamples() override { return m_image.GetSamples(); }
    // The data as the compression encodes them; borrowed, may be null.
    ZAZ::IBasicStream<unsigned char>* GetStream() override { return m_pData.Get(); }
    // Stores an image XObject not yet written; nothing for inline images.
    void Finalize() override;
    // Writes the image as a file of the type into output; false for a type
    // outside the enumeration and when the image layer cannot write it.
    // eImageNative gives JPEG for DCT and JPEG 2000 data, a Flate TIFF else.
    bool ExtractImage(ZAZ::IBasicStream<unsigned char>* output, TImageType type) override;
    bool IsInline() const override { return m_bInline; }

    // The image dictionary's object: an image XObject, or the numberless
    // object of an inline image.
    const PDF::CObjectPtr& GetObject() const { return m_image; }

    // The compression code of one filter name with its DecodeParms (may be
    // null); names compare exactly.
    static PDF::TPDFCompression GetCompressionType(const char* filter, PDF::CObject* parms);

    // samples (read from their start) encoded by filter (none: samples
    // themselves) as the dictionary of image describes them, into a new
    // stream; parameters come in as the compression's and go out as those
    // the data must carry. Empty when the filter cannot be made or the
    // samples cannot be read.
    static ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > EncodeSamples(
        const PDF::CObjectPtr& image, ZAZ::IBasicStream<unsigned char>* samples, const char* filter,
        PDF::CObjectPtr& parameters);

protected:
    // The image layer's wrapper, whose getters read through the colour
    // space it resolves.
    PDF::CImage& Image() const { return m_image; }
    // New data and compression (either may be null), kept with a reference.
    void ReplaceData(ZAZ::IBasicStream<unsigned char>* data, CImageCompression* compression);
    // The first and second value of Decode (else D); false without it.
    bool GetDecodePair(double& first, double& second) const;

private:
    mutable PDF::CImage m_image;
    bool m_bInline;
    ZAZ::CObjectPtr<CImageCompression> m_pCompression;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > m_pData;
};

class CImage : public CImageBase, public DOC::IImage {
public:
    // colorSpace (may be null) and mask (may be null) are kept with a
    // reference.
    CImage(const PDF::CImage& image, ZAZ::IBasicStream<unsigned char>* data, CImageCompression* compression,
           DOC::IColorSpace* colorSpace, DOC::CMask* mask, bool isInline);

    DOC::IColorSpace* GetColorSpace() override { return m_pColorSpace.Get(); }
    // BitsPerComponent (else BPC).
    int GetBitsPerComponent() const override { return Image().GetBitsPerComponent(); }
    DOC::CMask* GetMask() const override { return m_pMask.Get(); }
    // The Matte array of the soft mask's image; false without soft mask and
    // when its Matte is absent or no array (a placeholder not yet filled).
    bool GetMatte(DOC::CColor& matte) const override;
    // A pair of values for each component of the colour space from Decode
    // (else D), an element not there reading 0; false, both untouched,
    // without Decode and without colour space.
    bool GetDecode(DOC::CColor& minima, DOC::CColor& maxima) const override;
    // Decode of the pairs of minima's count of components.
    void SetDecode(const DOC::CColor& minima, const DOC::CColor& maxima) override;
    // The Intent name; false, intent untouched, without one and (logged) for
    // a name that is none of the four.
    bool GetIntent(DOC::TRenderingIntent& intent) override;
    // Nothing for a value outside the four intents.
    void SetIntent(DOC::TRenderingIntent intent) override;
    // Replaces the image's data with size bytes of samples, Flate-encoded,
    // without Decode; the compression and data stream become the new ones.
    // False for no bytes and when the image takes no new data.
    bool SetSamples(const unsigned char* samples, unsigned long size) override;
    // The image layer's redaction of top > y >= bottom, left <= x < right
    // (rows counted up from the bottom edge) in samples, the caller's copy
    // of the decoded samples; false for a buffer of another size and colour
    // families redaction does not cover.
    bool Redact(int top, int bottom, int left, int right, std::vector<unsigned char>& samples) override;

    // The object to write as SMask of an image that uses this one as its
    // soft mask with matte (may be null): this image's own object, its Matte
    // set to matte's components (into the placeholder of a created gray
    // image, stored at once) or, without matte, its Matte array removed.
    // One image serves with one matte only: null, logged, for another.
    // Borrowed.
    PDF::CObject* AsSMask(const DOC::CColor* matte);

private:
    // The placeholder's value, or the image's own Matte entry.
    void WriteMatte(const DOC::CColor& matte);

    ZAZ::CObjectPtr<DOC::IColorSpace> m_pColorSpace;
    ZAZ::CObjectPtr<DOC::CMask> m_pMask;
    // The object that serves as soft mask under each matte key (the
    // components as text, empty for none); one key at most.
    std::map<std::string, PDF::CObjectPtr> m_softMaskVariants;
};

class CImageMask : public CImageBase, public DOC::IImageMask {
public:
    using CImageBase::CImageBase;

    // The first Decode value above the second (an element not there reading
    // 0); false without Decode.
    bool IsInverted() const override;
};

}  // namespace PDFDOC
