// A PDF image: an image XObject (a stream whose dictionary has /Subtype
// /Image) or the dictionary of an inline image, with typed access to its
// attributes and their defaults, its decoded samples, its colour space, the
// resolution of one occurrence on a page, the replacement of its samples and
// its conversions into other colour spaces and depths.
//
// Attributes read the full key first and, only when it is absent, the
// abbreviation of inline images ("Width", then "W"). An image over an empty
// pointer answers every default and ignores every setter.
//
// The colour space is resolved in the document given at construction; an
// image without document makes its colour spaces itself (they convert
// nothing) and holds them. Colour spaces of a document belong to it: the
// image only points to them.
//
// Samples are rows from the top, each padded to whole bytes, packed from the
// most significant bit, components in the colour space's order, with /Decode
// already applied (see GetSamples). Nothing here reports errors; data that
// cannot be decoded surface as a short or empty samples stream.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "radeze/bsegraphics.h"
#include "radeze/bsememorystream.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/image/pdfcodec.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CColor;
class CColorSpace;
class CDocument;

// Sides of an image are at most this many samples long. The largest page
// (200 inches) at 2400 dots per inch needs 480,000; the bound keeps the row
// and image sizes of hostile dictionaries far inside 64 bits, so a reader of
// inline data can trust them.
inline constexpr int kMaxImageSide = 1 << 24;
// A colour has at most this many components: the most a DeviceN space may
// name, and the room of a colour value.
inline constexpr int kMaxImageComponents = 32;

// How 8-bit gray samples are reduced to one bit a pixel (1 = light).
enum TPDFDithering : std::int32_t {
    // Threshold at 128.
    ePDFDitherNone = 0,
    // Error diffusion to the right and the next row, left to right.
    ePDFDitherFloydSteinberg = 1,
    // The mean of 4 × 4 blocks against a 4 × 4 Bayer matrix.
    ePDFDitherBlockBayer = 2,
    // Each pixel against a 4 × 4 Bayer matrix.
    ePDFDitherBayer = 3,
    // Thresholds 63 and 190 with a 4 × 4 spiral matrix between them; both
    // codes dither alike.
    ePDFDitherClusteredDot = 4,
    ePDFDitherClusteredDot2 = 5,
    // Error diffusion of three quarters of the error over two rows.
    ePDFDitherAtkinson = 6,
};

class CImage : public CTypedObject {
public:
    // Wraps object (may be empty); its colour space is resolved in document,
    // or made by the image when there is none.
    explicit CImage(const CObjectPtr& object, CDocument* document = nullptr);
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage() override;

    // /Subtype is the name Image.
    bool IsImage() const;
    // Sets /Type /XObject and /Subtype /Image.
    void SetImage();

    // "Width" (else "W"), "Height" (else "H"): 0 when absent.
    int GetWidth() const;
    int GetHeight() const;
    // "BitsPerComponent" (else "BPC"): 1 when absent.
    int GetBitsPerComponent() const;
    // "ImageMask" (else "IM"), "Interpolate": false when absent.
    bool IsImageMask() const;
    bool GetInterpolate() const;
    // The entries "Decode" (else "D"), "Mask", "Alternates"; empty when absent.
    CObjectPtr GetDecode() const;
    CObjectPtr GetMask() const;
    CObjectPtr GetAlternates() const;
    // The image of "SMask", over an empty pointer when absent; in the same
    // document.
    CImage GetSMask() const;
    // The numbers of a "Matte" array (0 for an element that is no number)
    // into values, which has room for kMaxImageComponents: at most that many
    // are written, and count says how many. False, outputs untouched, when
    // "Matte" is absent or no array.
    bool GetMatte(double* values, int& count) const;
    // The name of "Filter" when it is one name; empty when it is an array or
    // absent.
    const char* GetFilterName() const;

    double GetXDPI() const { return m_xDPI; }
    double GetYDPI() const { return m_yDPI; }
    const std::optional<int>& GetMCID() const { return m_mcid; }
    const std::optional<ZAZ::CQuadPoints>& GetPageQuad() const { return m_pageQuad; }

    // The colour space of "ColorSpace" (else "CS"); DeviceGray for a stencil
    // mask and for an image without one or with one that describes no colour
    // space. A JPXDecode image without entry takes the one its data describe.
    // Null only without document when no colour space can be made.
    CColorSpace* GetColorSpace();
    // The decoded samples with /Decode applied: a decode array whose every
    // pair reverses the component's default range complements the samples,
    // any other mapping maps each component's samples linearly, and the
    // default leaves them as stored. Borrowed: valid until SetSamples or the
    // image's end, and shared by every reader (not rewound between them);
    // null when the image is no stream.
    ZAZ::IBasicStream<unsigned char>* GetSamples();
    // Bytes of one row, (width × components × bits + 7) / 8 in 64 bits; 0
    // when the width is not 1 to kMaxImageSide, the bits not 1 to 16 or the
    // components not 1 to kMaxImageComponents.
    unsigned long long GetRowSize();
    // GetRowSize() × height; 0 when the height is not 1 to kMaxImageSide.
    unsigned long long GetImageSize();
    // One bit and one component (or no colour space).
    bool IsBitonal();
    // More than one bit and a monochrome or colour colour space.
    bool IsMonochrome();
    bool IsColor();

    // Dots per inch of the image painted under transform (its unit square
    // mapped onto the page, 72 points an inch); with includeMasks the larger
    // sizes of a /Mask stream or /SMask image count. A degenerate transform
    // gives infinite or undefined results.
    void ComputeDPI(const CTransformMatrix& transform, double& xDPI, double& yDPI, bool includeMasks) const;
    // The smaller of ComputeDPI's two, masks included.
    double GetResolution(const ZAZ::CTransformMatrix& transform) const;

    void SetWidth(int width);
    void SetHeight(int height);
    void SetBitsPerComponent(int bits);
    void SetInterpolate(bool interpolate);
    // Also removes "ColorSpace"; the resolved colour space stays cached.
    void SetImageMask(bool mask);
    // Stores definition under "ColorSpace"; the next GetColorSpace resolves
    // it anew.
    void SetColorSpace(const CObjectPtr& definition);
    void SetMask(const CObjectPtr& mask);
    void SetSMask(const CObjectPtr& softMask);
    void SetMatte(const CObjectPtr& matte);
    void SetOPI(const CObjectPtr& opi);
    void SetIntent(const char* intent);
    // Appends to "Alternates", made as an empty array first when absent.
    void AddAlternate(const CObjectPtr& alternate);
    void SetXDPI(double dpi) { m_xDPI = dpi; }
    void SetYDPI(double dpi) { m_yDPI = dpi; }
    void SetMCID(const std::optional<int>& mcid) { m_mcid = mcid; }
    void SetPageQuad(const std::optional<ZAZ::CQuadPoints>& quad) { m_pageQuad = quad; }
    // Removes "Decode" and makes data, encoded with filter (none for null)
    // and decodeParms, the stream's data; false, data unchanged, when the
    // image is no numbered stream. The next GetSamples reads the new data.
    bool SetSamples(ZAZ::IBasicStream<unsigned char>* data, const char* filter,
                    const CObjectPtr& decodeParms);

    // Conversions of a document's image; each answers false and leaves the
    // image as it was without document, without colour space, without
    // samples, for a depth it cannot read, or when the colour space cannot
    // convert.
    //
    // New samples in DeviceGray, DeviceRGB or DeviceCMYK at 8 bits without
    // /Decode; ConvertToRGB also drops /ImageMask. True without change for
    // an image in the target at 8 bits.
    bool ConvertToGray();
    bool ConvertToRGB();
    bool ConvertToCMYK();
    // An Indexed image expanded into its base colour space at 8 bits, into
    // DeviceGray when the palette is grey; at 1 bit a black-and-white palette
    // only becomes DeviceGray (white-and-black complementing the samples).
    // True without change for other images; false for a base that is no
    // device space.
    bool ConvertToBaseColorSpace();
    // The palette of an Indexed image converted into DeviceGray, DeviceRGB
    // or DeviceCMYK; samples, depth and /Decode stay. True without change
    // when the base is the target; false for other images.
    bool ConvertToGrayIndexed();
    bool ConvertToRGBIndexed();
    bool ConvertToCMYKIndexed();

    // What an image's colours can be reduced to.
    enum TColorComplexity : std::int32_t {
        eOneColor = 0,
        eTwoColors = 1,
        // More than two colours, all grey.
        eGrayColors = 2,
        // More than two colours, one of them not grey (or more than two
        // indices of an Indexed image).
        eManyColors = 3,
        // Colour space or depth not analysed, or samples that end early.
        eNotAnalysable = 4,
    };
    // A 1-bit DeviceGray image dithered by method from the image's gray
    // samples (converted first unless it is 8-bit DeviceGray). A 1-bit image
    // stays as it is, except that an Indexed one whose palette is black,
    // white becomes DeviceGray. False, image unchanged, when it has no
    // dictionary or the gray conversion or the dithering cannot be made.
    bool ConvertToBitonal(TPDFDithering method);
    // Scans the samples once: 1-bit images without colour space or with one
    // component, and 8-bit images in a device space or an Indexed space over
    // one. For one colour, first (when given) gets it; for two colours of an
    // 8-bit image, first and second (when given) get them; nothing is written
    // otherwise. The samples stream is rewound at the end.
    TColorComplexity ComputeColorComplexity(CColor* first, CColor* second);
    // Rewrites the image after ComputeColorComplexity (its answer in result):
    // one colour becomes a 1 × 1 image of that colour (an Indexed image the
    // palette entry in the base space), black and white a bitonal image
    // (threshold), grey colours of a colour space a gray image. True when the
    // image was rewritten.
    bool ReduceColorComplexity(TColorComplexity& result);

    // Shrinks the image by the factors (above 1 taken as 1) to the nearest
    // whole size by box averaging, dithering a bitonal image back to one
    // bit by method; the resolutions scale by the factors the new size
    // makes. True without change when the size stays; false, unchanged,
    // when neither factor is below 1, for a stencil mask, an Indexed or
    // DeviceN image (logged), or a new side of 1 pixel.
    bool Resample(double horizontalFactor, double verticalFactor, TPDFDithering method);
    // A 1-bit image of one component made an 8-bit DeviceGray image factor
    // times smaller (rounded up), each pixel the share of light pixels in its
    // block. False, unchanged, for other images, stencil masks, Indexed
    // images whose palette is not black, white, and factors below 1.
    bool Antialias(int factor);

    // Keeps the pixels left <= x < right, bottom <= y < top of an 8-bit
    // image (y counting rows up from the bottom edge; equal sides keep one
    // column or row, the first or the bottom one) as its samples and size.
    // The rectangle is cut to the image; a row the data end in is filled
    // with 255 and the data end there. False, unchanged, for the whole image,
    // other depths and an empty rectangle.
    bool Clip(int left, int top, int bottom, int right);
    // Blackens left <= x < right, bottom <= y < top (cut to the image) in
    // samples, the caller's copy of the image's decoded samples, which the
    // caller stores back: zero samples (the first palette entry of Indexed,
    // no colorant of DeviceN), full black of CMYK. In the image, the same
    // place of its soft mask becomes opaque and of its stencil mask painted
    // (a mask that cannot take new samples is removed), and /Alternates and
    // /OPI, which show the original, are removed. False, nothing changed,
    // for a buffer of another size or a colour space of another family
    // (Separation, Pattern).
    bool Redact(int top, int bottom, int left, int right, std::vector<unsigned char>& samples);
    // 8-bit pixels of width × height turned upright from the Exif or TIFF
    // orientation (1 to 8; other codes copy), as a new stream for which the
    // caller takes the first reference; width and height become the
    // output's. Null for other depths, sides below 1 or components outside 1
    // to kMaxImageComponents.
    static ZAZ::CMemoryStream* ChangeOrientation(const unsigned char* pixels, int& width, int& height,
                                                 int bitsPerComponent, int components,
                                                 ZAZ::CTransformMatrix::TOrientation orientation);
    // Stores the complement of the decoded samples, which shows the
    // negative; false without object or samples.
    bool Invert();

    // Image files through codecs. Reading fills a numbered stream of a
    // document's file (usually new and empty) from the codec's current page:
    // the dictionary, an Indexed colour space for a palette, the samples
    // (PNG rows Flate-compressed) or the file's data passed through with
    // their filter, a stencil mask and a soft mask as new objects of the
    // file. False for a page of a colour model it cannot map (CMYK with
    // alpha and the other models, palettes of more than 256 entries), the
    // dictionary then partly filled. The codec stays the caller's, open.
    bool Read(CCodec* codec);
    // Reads the first page of the file, its format told by its content.
    bool Read(ZAZ::IBasicStream<unsigned char>* file);
    // Writes the image as one page to a codec created on an output stream:
    // colours the format cannot hold go to RGB, a soft mask of the image's
    // size becomes alpha. False when nothing can be written, a row is
    // refused or the page cannot be finished. The caller closes the codec.
    bool Write(CCodec* codec);
    // Writes the image to out in the format the file name's extension
    // selects. DCT data of a gray or RGB image at 72 dots per inch without
    // masks, default /Decode and a colour transform that does not differ
    // from the data's go out as stored when compression is DCT (or chosen
    // by an extension ".jpg" or ".jpeg").
    bool Write(ZAZ::IBasicStream<unsigned char>* out, const char* fileName, TPDFCompression compression);
    // Compresses an image without /Filter by its kind (CCITT for one bit and
    // one component, Flate for palettes, other depths and small images, DCT
    // for gray, RGB and CMYK), its /Mask the same way and its soft mask with
    // Flate. True.
    bool Compress();
    // The compression of the stored data; 0 without filter, 10 for a filter
    // it does not know or a chain of filters.
    TPDFCompression GetCompressionType() const;
    // /BlackIs1 of CCITT-compressed data.
    bool GetBlackIsOne() const;
    // For JPEG 2000 data that carry their alpha (/SMaskInData): the colour
    // channels and the alpha channel as two streams over the samples. False
    // for other images and data that name no alpha channel.
    bool GetSMaskInData(CByteStreamPtr& colors, CByteStreamPtr& alpha);

    // Filter names of the compressions 0 to 8; null for none.
    static const char* const m_szFilterName[9];

private:
    // A device family as DOC::IColorSpace numbers it (gray 0, RGB 1, CMYK 2).
    bool ConvertToDevice(int family);
    bool ConvertPalette(int family);
    // Samples at 1 bit whose palette (read through its base) is black and
    // white become DeviceGray; false, nothing done, for another palette.
    bool RelabelTwoColors(CColorSpace* indexed);
    // New samples, depth 8 and colour space definition at once; false when
    // the image does not take the samples.
    bool Replace(ZAZ::IBasicStream<unsigned char>* samples, const CObjectPtr& colorSpace);

    // The value of key, else of the abbreviated key of inline images.
    CObjectPtr Lookup(const char* key, const char* abbreviation) const;
    void SetEntry(const char* key, const CObjectPtr& value);
    // The last filter stage is JPXDecode.
    bool IsJPX() const;
    // A colour space of definition, the document's or the image's own.
    CColorSpace* MakeColorSpace(const CObjectPtr& definition);
    CColorSpace* DeviceGray();
    // The samples stream with /Decode applied to decoded.
    CByteStreamPtr ApplyDecode(const CByteStreamPtr& decoded);

    CDocument* m_pDocument;
    CColorSpace* m_pColorSpace = nullptr;
    // Colour spaces made without document, which the image holds.
    ZAZ::CObjectPtr<CColorSpace> m_ownColorSpace;
    ZAZ::CObjectPtr<CColorSpace> m_ownGray;
    CByteStreamPtr m_samples;
    double m_xDPI = 72.0;
    double m_yDPI = 72.0;
    std::optional<int> m_mcid;
    std::optional<ZAZ::CQuadPoints> m_pageQuad;
};

// One entry of an image's /Alternates array.
class CAlternateImage : public CTypedObject {
public:
    explicit CAlternateImage(const CObjectPtr& alternate) : CTypedObject(alternate) {}
    ~CAlternateImage() override = default;

    // "Image"; empty when absent.
    CObjectPtr GetImage() const;
    // "DefaultForPrinting"; false when absent.
    bool IsDefaultForPrinting() const;
};

}  // namespace PDF
