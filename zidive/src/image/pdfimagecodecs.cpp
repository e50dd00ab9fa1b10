// PDF images read from and written to image files through the codecs, their
// compression, and what the stored data of an image are.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/pdfimagesupport.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilterjpx.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdffilter.h"
#include "zidive/file/pdfstream.h"
#include "zidive/image/pdfimage.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

using namespace ImageSupport;

// Reading fills the image dictionary from an open codec, then either stores the codec's compressed
// bytes untouched or encodes its decoded samples, adding masks as separate image objects. Writing
// runs the other way: a TWritePlan settles the colour model, the codec is set up from it, and
// WriteRows feeds it row by row between BeginPage and EndPage, unless stored JPEG data can be
// copied directly. The later methods choose or classify filters from the same dictionary entries.
// This table is indexed by TPDFCompression, so its order must follow that enum; slot 0 is null for
// no compression.
const char* const CImage::m_szFilterName[9] = {nullptr,          "DCTDecode",      "FlateDecode",
                                               "LZWDecode",      "CCITTFaxDecode", "CCITTFaxDecode",
                                               "CCITTFaxDecode", "JBIG2Decode",    "JPXDecode"};

namespace {

// Palettes of more entries cannot be indexed by 8-bit samples, the most an
// Indexed colour space takes.
constexpr int kMaxPaletteSize = 256;

// A new numbered stream in the file of owner, kept out of object streams;
// empty without a file.
CObjectPtr NewFileObject(const CObjectPtr& owner) {
    CFile* file = owner->GetFile();
    // The PDF format does not allow a stream object inside an object stream, hence
    // kNoObjectStream: what is created here becomes a palette lookup or a mask image, both
    // streams.
    return file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
}

// Elements are added in the order given, which matters to IndexedColorSpace: a colour space array
// is read by position. Despite the name, the elements can be any objects.
CObjectPtr NameArray(std::initializer_list<CObjectPtr> elements) {
    const CObjectPtr array = new CArrayObject;
    for (const CObjectPtr& element : elements) array->Add(element);
    return array;
}

// The palette as an Indexed colour space over DeviceGray (every entry grey)
// or DeviceRGB, its lookup a new Flate-compressed stream; empty when the
// lookup cannot be made.
CObjectPtr IndexedColorSpace(const CObjectPtr& owner, const unsigned char* palette, int size) {
    // Starts true and is cleared by the first entry whose three bytes differ. The palette has
    // three bytes an entry, whatever its colours.
    bool gray = true;
    for (int i = 0; i < size; ++i)
        gray = gray && palette[3 * i] == palette[3 * i + 1] && palette[3 * i] == palette[3 * i + 2];
    std::vector<unsigned char> lookup;
    // A grey entry gives one byte, since its three are equal, and any other palette gives three.
    // Four grey entries make a lookup of 4 bytes, four coloured ones a lookup of 12.
    for (int i = 0; i < size; ++i)
        lookup.insert(lookup.end(), palette + 3 * i, palette + 3 * i + (gray ? 1 : 3));
    const CObjectPtr lookupObject = NewFileObject(owner);
    const CByteStreamPtr data =
        new ZAZ::CMemoryStream(lookup.data(), static_cast<unsigned long>(lookup.size()));
    if (lookupObject == nullptr || !lookupObject->Encode(data, "FlateDecode", CObjectPtr()))
        return CObjectPtr();
    // The third element of an Indexed space is the highest valid index, not the number of entries,
    // so a palette of 4 entries is written with 3 and a full one of 256 with 255.
    return NameArray({new CNameObject("Indexed"), new CNameObject(gray ? "DeviceGray" : "DeviceRGB"),
                      new CIntegerObject(std::min(size - 1, kMaxPaletteSize - 1)), lookupObject});
}

// The order counts: entry 0 must be black and entry 1 white, as that is how 1-bit DeviceGray reads
// 0 and 1. A palette of white then black fails the comparison and stays an Indexed space, which
// keeps its colours the right way round.
bool IsBlackAndWhite(const unsigned char* palette, int size) {
    static constexpr unsigned char kBlackWhite[] = {0, 0, 0, 255, 255, 255};
    return size == 2 && std::memcmp(palette, kBlackWhite, sizeof kBlackWhite) == 0;
}

// The device colour space of a codec's colour model; null for the models an
// image cannot take as they are.
const char* DeviceOfModel(TPDFColorSpace model) {
    switch (model) {
        case eColorGray:
        // Models with alpha map to the same space as those without, because the alpha is not part
        // of the colour samples: CImage::Read stores it as a separate soft mask.
        case eColorGrayAlpha:
            return "DeviceGray";
        case eColorRGB:
        case eColorRGBAlpha:
            return "DeviceRGB";
        case eColorCMYK:
        case eColorCMYKAlpha:
            return "DeviceCMYK";
        default:
            return nullptr;
    }
}

// Sets the dictionary entries of data a codec passed through; false for a
// compression no PDF filter decodes.
void DescribePassedThrough(CImage& image, const CCodec& codec) {
    CObject* dictionary = image.Get();
    switch (codec.GetCompression()) {
        case eCompressionDCT: {
            const int transform = codec.GetColorTransform();
            // The filter's default: YCbCr for three components only.
            if ((transform < 1) == (codec.GetComponentsPerPixel() == 3)) {
                // Written just where the data differ from the filter's default. Three components
                // with transform 0 give true == true, so 0 is written; four components with
                // transform 1 give false == false, so 1 is written; three components with
                // transform 1 need no entry.
                const CObjectPtr parameters = new CDictionaryObject;
                parameters->AddEntry("ColorTransform", new CIntegerObject(transform > 0 ? 1 : 0));
                dictionary->AddEntry("DecodeParms", parameters);
            }
            // Each pair 1 0 turns a component round, so a stored 0 reads as full ink and a stored
            // 255 as none. The four pairs stand for C, M, Y and K; without them the picture would
            // appear as its negative.
            if (codec.IsInvertedCMYK()) {
                const CObjectPtr decode = new CArrayObject;
                for (int i = 0; i < 4; ++i) {
                    decode->Add(new CRealObject(1.0));
                    decode->Add(new CRealObject(0.0));
                }
                dictionary->AddEntry("Decode", decode);
            }
            break;
        }
        case eCompressionG4: {
            // A negative K selects Group 4 coding. Columns has to be given because the filter
            // otherwise assumes 1728 pixels a row, and a decoder with the wrong width loses its
            // place in the first rows.
            const CObjectPtr parameters = new CDictionaryObject;
            parameters->AddEntry("K", new CIntegerObject(-1));
            parameters->AddEntry("Columns", new CIntegerObject(codec.GetWidth()));
            dictionary->AddEntry("DecodeParms", parameters);
            break;
        }
        default:
            break;
    }
    // The lower bound skips the null slot 0 of the name table and the upper bound keeps the index
    // within it.
    const TPDFCompression compression = codec.GetCompression();
    const bool named = compression > eCompressionNone && compression <= eCompressionJPX &&
                       compression != eCompressionG3 && compression != eCompressionG3_2D;
    if (named) dictionary->AddEntry("Filter", new CNameObject(CImage::m_szFilterName[compression]));
}

// A new image of the codec's size in the file of owner holding samples
// unfiltered; empty when it cannot be made.
CObjectPtr NewMaskImage(const CObjectPtr& owner, CDocument* document, const CCodec& codec,
                        IByteStream* samples, bool stencil) {
    const CObjectPtr object = NewFileObject(owner);
    if (object == nullptr) return object;
    CImage mask(object, document);
    mask.SetImage();
    mask.SetWidth(codec.GetWidth());
    mask.SetHeight(codec.GetHeight());
    // A stencil has one bit a pixel and gets no colour space, which the format forbids for image
    // masks. A soft mask is a DeviceGray image whose samples have the same depth as the codec's
    // colour samples.
    if (stencil) {
        mask.SetImageMask(true);
        mask.SetBitsPerComponent(1);
    } else {
        mask.SetBitsPerComponent(codec.GetBitsPerComponent());
        mask.SetColorSpace(new CNameObject("DeviceGray"));
    }
    // The stream may have been read before, so it is rewound; otherwise the mask would begin with
    // whatever row came next.
    samples->Reset();
    return mask.SetSamples(samples, nullptr, CObjectPtr()) ? object : CObjectPtr();
}

}  // namespace

// The dictionary is filled step by step, size and depth first, then colour space, data and masks.
// A false return can therefore leave entries already changed, and callers should not take the
// image as untouched.
bool CImage::Read(CCodec* codec) {
    if (!*this) return false;
    SetImage();
    // Without a codec the image is turned into an empty one of size 0 by 0 in DeviceGray, and the
    // result is still false.
    if (codec == nullptr) {
        SetWidth(0);
        SetHeight(0);
        SetBitsPerComponent(0);
        SetColorSpace(new CNameObject("DeviceGray"));
        m_xDPI = m_yDPI = 0;
        return false;
    }
    SetWidth(codec->GetWidth());
    SetHeight(codec->GetHeight());
    SetBitsPerComponent(codec->GetBitsPerComponent());
    if (const char* device = DeviceOfModel(codec->GetColorSpace())) {
        SetColorSpace(new CNameObject(device));
    } else if (codec->GetColorSpace() == eColorIndexed) {
        const int size = codec->GetPaletteSize();
        const unsigned char* palette = codec->GetPalette();
        // IndexedColorSpace and IsBlackAndWhite read the palette without checks of their own, so
        // the pointer and the range 1 to 256 are settled here.
        if (palette == nullptr || size < 1 || size > kMaxPaletteSize) return false;
        // Plain DeviceGray gives the same picture as a black and white palette at one bit, and
        // saves the lookup stream.
        if (codec->GetBitsPerComponent() == 1 && IsBlackAndWhite(palette, size)) {
            SetColorSpace(new CNameObject("DeviceGray"));
        } else {
            const CObjectPtr indexed = IndexedColorSpace(*this, palette, size);
            if (indexed == nullptr) return false;
            SetColorSpace(indexed);
        }
    } else {
        return false;
    }
    m_xDPI = codec->GetXDPI();
    m_yDPI = codec->GetYDPI();

    // A codec that offers its compressed data has them stored byte for byte, so nothing is decoded
    // and no quality is lost. The filter entries are then described from the codec, because
    // SetSamples, which is given the filter on the other path, is not called.
    if (const CByteStreamPtr passed = codec->GetCompressedStream()) {
        passed->Reset();
        if (!(*this)->SetStreamObject(new CStreamObject(passed.Get()))) return false;
        DescribePassedThrough(*this, *codec);
        // Drops the sample stream held so far, which belongs to the data just replaced.
        m_samples = nullptr;
        return true;
    }
    IByteStream* samples = codec->GetSamples();
    if (samples == nullptr) return false;
    // Samples from a PNG are stored Flate-compressed, which loses nothing; those of other codecs
    // are stored unfiltered, and Compress can pick a filter for them later.
    const char* filter = std::strcmp(codec->GetName(), "PNG") == 0 ? "FlateDecode" : nullptr;
    CColorSpace* colorSpace = GetColorSpace();
    // Taken from the colour space set above and not from the codec, whose count includes alpha. An
    // RGB image with alpha has 4 components in the codec but 3 in its colour samples, and an
    // Indexed one has 1.
    const int components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 1;
    // Rows are padded to whole bytes before they are multiplied by the height. A 1-bit gray image
    // 10 pixels wide and 5 high takes (10 + 7) / 8 = 2 bytes a row and 10 in all, not the 7 that
    // 50 bits would fill. The 64-bit arithmetic keeps the product from overflowing an int.
    const unsigned long long expected =
        (static_cast<unsigned long long>(codec->GetWidth()) * static_cast<unsigned long long>(components) *
             static_cast<unsigned long long>(codec->GetBitsPerComponent()) +
         7) /
        8 * static_cast<unsigned long long>(codec->GetHeight());
    samples->Reset();
    const CByteStreamPtr sized =
        new CImageSizeFilter(samples, (*this)->GetFile(), static_cast<unsigned long>(expected), colorSpace);
    if (!SetSamples(sized, filter, CObjectPtr())) return false;

    // Masks come after the colour samples, each as its own image object of the same size that the
    // main image refers to. If one cannot be made, the read fails rather than leaving an image
    // that has lost its transparency unnoticed.
    if (IByteStream* mask = codec->GetMask()) {
        const CObjectPtr stencil = NewMaskImage(*this, m_pDocument, *codec, mask, true);
        if (stencil == nullptr) return false;
        SetMask(stencil);
    }
    if (IByteStream* alpha = codec->GetSMask()) {
        const CObjectPtr softMask = NewMaskImage(*this, m_pDocument, *codec, alpha, false);
        if (softMask == nullptr) return false;
        // Premultiplied colours are already blended against black, and Matte tells the reader to
        // undo that. It needs one value for each colour component, so the loop starts at 1 to
        // leave out alpha: a count of 4 gives three zeros, a count of 2 gives one.
        if (codec->IsPremultipliedAlpha()) {
            const CObjectPtr matte = new CArrayObject;
            for (int i = 1; i < codec->GetComponentsPerPixel(); ++i) matte->Add(new CIntegerObject(0));
            softMask->AddEntry("Matte", matte);
        }
        SetSMask(softMask);
    }
    return true;
}

// Takes the first page of the file. The codec is chosen from the data themselves, not from a file
// name.
bool CImage::Read(ZAZ::IBasicStream<unsigned char>* file) {
    if (!*this || file == nullptr) return false;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(CByteStreamPtr(file), false, ZAZ::kNeutralBufferSize);
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec((*this)->GetFile(), input.Get());
    if (!codec || !codec->Open(input.Get())) return false;
    // Data a PDF filter decodes are stored as they are.
    codec->SetDecompress(false);
    // Close comes after Read, which takes its streams from the open codec, and it runs whether or
    // not the page could be read.
    const bool read = codec->SetPage(1) && Read(codec.get());
    codec->Close();
    return read;
}

namespace {

// Values outside 0 to 1 are clamped first, since converting an out-of-range double to a byte is
// undefined. The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
unsigned char ToByte(double value) {
    return static_cast<unsigned char>(std::clamp(value, 0.0, 1.0) * 255.0);
}

// How an image's samples become a codec page.
struct TWritePlan {
    CColorSpace* colorSpace = nullptr;
    int components = 0;    // of the image's colour space
    // When this or a soft mask is set, WriteRows works pixel by pixel on 8-bit samples; otherwise
    // stored rows go to the codec unchanged.
    bool convert = false;  // colours go to RGB
    // Set just when there is a soft mask, so a conversion without alpha goes to RGB.
    bool gray = false;     // with alpha: gray instead of RGB
    CImage softMask{CObjectPtr()};
};

// The colour space's family, that of the alternate for ICC-based spaces;
// false for an ICC-based space without alternate.
bool EffectiveType(CColorSpace* colorSpace, DOC::IColorSpace::TType& type) {
    // Only one step is taken: the alternate's own type is reported as it stands. For an ICC-based
    // space over DeviceCMYK the type is eDeviceCMYK, so callers treat it like plain CMYK.
    type = colorSpace->GetType();
    if (type != DOC::IColorSpace::eICCBased) return true;
    CColorSpace* alternate = colorSpace->GetAlternate();
    if (alternate == nullptr) return false;
    type = alternate->GetType();
    return true;
}

// Fills the codec's palette with the colours of an Indexed space; false for
// an empty palette.
bool SetCodecPalette(CCodec& codec, CColorSpace* indexed) {
    CColorSpace* base = indexed->GetBase();
    // The number of entries follows from the lookup's length: 768 bytes over a three-component
    // base make 256 entries, over a one-component base 768, cut to 256. A missing base gives 0
    // entries and avoids a division by zero.
    const int entry = base != nullptr ? base->GetComponentsPerPixel() : 0;
    const int entries =
        entry > 0 ? static_cast<int>(indexed->GetLookup().size() / static_cast<std::size_t>(entry)) : 0;
    const int size = std::min(entries, kMaxPaletteSize);
    if (size < 1) return false;
    auto palette = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size) * 3);
    for (int i = 0; i < size; ++i) {
        DOC::CColor color;
        color.SetCount(1);
        // A colour in an Indexed space is its palette index, so asking for the RGB of colour i
        // yields entry i, whatever the base space.
        color.m_components[0] = i;
        double rgb[3] = {};
        indexed->ColorToRGB(color, rgb);
        for (int c = 0; c < 3; ++c) palette[static_cast<std::size_t>(3 * i + c)] = ToByte(rgb[c]);
    }
    // Ownership of the array passes to the codec, so it must not be freed or used here afterwards.
    codec.SetPalette(palette.release());
    codec.SetPaletteSize(size);
    return true;
}

// Samples at 8 bits a component: narrowed or widened unless already so.
CByteStreamPtr EightBitSamples(IByteStream* samples, CColorSpace* colorSpace, int bits, int width,
                               int height) {
    if (bits == 8) return CByteStreamPtr(samples);
    CColorConversionParameters parameters;
    parameters.m_pColorSpace = colorSpace;
    parameters.m_bitsPerComponent = bits;
    parameters.m_width = width;
    parameters.m_height = height;
    return new CConvertTo8BPCFilter(samples, &parameters);
}

// Reads one row; the part the data lack is zero.
void ReadRow(IByteStream* samples, std::vector<unsigned char>& row) {
    // Short data are not an error: the rest of the row is cleared, which also keeps bytes of the
    // previous row in the reused buffer from showing again. Once the data end, further rows are
    // all zero.
    const unsigned long got = samples->ReadAll(row.data(), static_cast<unsigned long>(row.size()));
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), 0);
}

// Sends the image's rows to the codec, converted pixel by pixel when colours
// change or alpha joins them; false when a row is refused.
bool WriteRows(CImage& image, CCodec& codec, TWritePlan& plan) {
    // Needs a codec already set up by CImage::Write, as the output row is sized from the codec's
    // component count. Both streams are rewound first and then read in step, one row of each per
    // line.
    const int width = image.GetWidth(), height = image.GetHeight(), bits = image.GetBitsPerComponent();
    IByteStream* stored = image.GetSamples();
    if (stored == nullptr || !stored->Reset() || image.GetRowSize() == 0) return false;
    const bool perPixel = plan.convert || plan.softMask;
    const CByteStreamPtr samples =
        perPixel ? EightBitSamples(stored, plan.colorSpace, bits, width, height) : CByteStreamPtr(stored);
    CByteStreamPtr alpha;
    if (plan.softMask) {
        IByteStream* alphaStored = plan.softMask.GetSamples();
        if (alphaStored == nullptr || !alphaStored->Reset()) return false;
        alpha = EightBitSamples(alphaStored, plan.softMask.GetColorSpace(),
                                plan.softMask.GetBitsPerComponent(), width, height);
    }
    const auto pixels = static_cast<std::size_t>(width);
    const auto components = static_cast<std::size_t>(plan.components);
    // Converted samples take one byte a component, so the row is width times components. Stored
    // rows keep their own packed size: 10 pixels of 1-bit gray are 10 bytes in the first case and
    // 2 in the second.
    std::vector<unsigned char> row(perPixel ? pixels * components : image.GetRowSize());
    std::vector<unsigned char> alphaRow(alpha ? pixels : 0);
    // Counts alpha where there is one: 2 for gray with alpha, 4 for RGB with alpha, 3 for a
    // conversion without alpha.
    const std::size_t outputComponents = static_cast<std::size_t>(codec.GetComponentsPerPixel());
    std::vector<unsigned char> output(perPixel ? pixels * outputComponents : 0);
    for (int y = 0; y < height; ++y) {
        ReadRow(samples, row);
        if (!perPixel) {
            if (!codec.Encode(y, row.data())) return false;
            continue;
        }
        if (alpha) ReadRow(alpha, alphaRow);
        for (std::size_t x = 0; x < pixels; ++x) {
            DOC::CColor color;
            // Decode turns the stored bytes into a colour of the image's space, which is then
            // converted. This is also how palette indices become real colours when alpha is
            // present.
            plan.colorSpace->Decode(&row[x * components], color);
            unsigned char* pixel = &output[x * outputComponents];
            if (plan.gray) {
                double gray = 0;
                plan.colorSpace->ColorToGray(color, gray);
                pixel[0] = ToByte(gray);
            } else {
                double rgb[3] = {};
                plan.colorSpace->ColorToRGB(color, rgb);
                for (int c = 0; c < 3; ++c) pixel[c] = ToByte(rgb[c]);
            }
            // Alpha goes into the last component, index 1 after gray or index 3 after RGB, and is
            // copied without conversion.
            if (alpha) pixel[outputComponents - 1] = alphaRow[x];
        }
        if (!codec.Encode(y, output.data())) return false;
    }
    return true;
}

}  // namespace

bool CImage::Write(CCodec* codec) {
    if (!*this || codec == nullptr) return false;
    TWritePlan plan;
    plan.colorSpace = GetColorSpace();
    DOC::IColorSpace::TType type{};
    // The family decides below whether colours must be converted, so an ICC-based space that has
    // no alternate to stand for it cannot be written.
    if (plan.colorSpace == nullptr || !EffectiveType(plan.colorSpace, type)) return false;
    const char* format = codec->GetName();
    const bool holdsCMYK = std::strcmp(format, "TIFF") == 0 || std::strcmp(format, "JPEG") == 0 ||
                           std::strcmp(format, "JPEG2000") == 0;
    // Lab, Separation and DeviceN have no matching codec model here and go to RGB. CMYK stays as
    // it is for the formats listed and is converted for others, such as PNG, which cannot hold it.
    plan.convert = type == DOC::IColorSpace::eLab || type == DOC::IColorSpace::eSeparation ||
                   type == DOC::IColorSpace::eDeviceN ||
                   (type == DOC::IColorSpace::eDeviceCMYK && !holdsCMYK);
    plan.softMask = GetSMask();
    // WriteRows pairs colour and alpha pixel for pixel and does no scaling, so a soft mask of
    // another size is dropped and the image is written opaque.
    if (plan.softMask && (plan.softMask.GetWidth() != GetWidth() || plan.softMask.GetHeight() != GetHeight()))
        plan.softMask = CImage(CObjectPtr());
    plan.components = plan.colorSpace->GetComponentsPerPixel();
    const int width = GetWidth(), height = GetHeight(), bits = GetBitsPerComponent();
    const bool indexed = plan.colorSpace->GetType() == DOC::IColorSpace::eIndexed;
    codec->SetWidth(width);
    codec->SetHeight(height);
    codec->SetBitsPerComponent(bits);
    codec->SetComponentsPerPixel(plan.components);
    // Gray is the starting point that the branches below replace. A one-component image that is
    // neither indexed, converted nor masked keeps it.
    codec->SetColorSpace(eColorGray);
    if (plan.softMask) {
        // A palette's colours, not its indices, go with the alpha.
        plan.gray = plan.components == 1 && !indexed;
        codec->SetBitsPerComponent(8);
        codec->SetColorSpace(plan.gray ? eColorGrayAlpha : eColorRGBAlpha);
        // The order of the branches matters. A soft mask comes first because it overrides an
        // indexed or CMYK model, and conversion comes before the component counts, so a DeviceN
        // space of four colorants becomes RGB and is not taken for CMYK.
        codec->SetComponentsPerPixel(plan.gray ? 2 : 4);
    } else if (indexed) {
        codec->SetColorSpace(eColorIndexed);
        if (!SetCodecPalette(*codec, plan.colorSpace)) return false;
    } else if (plan.convert) {
        codec->SetColorSpace(eColorRGB);
        codec->SetBitsPerComponent(8);
        codec->SetComponentsPerPixel(3);
    } else if (plan.components == 3) {
        codec->SetColorSpace(eColorRGB);
    } else if (plan.components == 4) {
        codec->SetColorSpace(eColorCMYK);
    }
    // The page's size, depth, model and palette have to be set before this call. EndPage is
    // reached after every row was accepted.
    if (!codec->BeginPage()) return false;
    return WriteRows(*this, *codec, plan) && codec->EndPage();
}

namespace {

// Where the compression of stored data is decided: the only filter, or the
// one behind an ASCII85 stage, with its parameters.
enum class TFilterFound { eNone, eFound, eChain };

// The two output pointers are set just for eFound. A missing filter gives eNone, and an array that
// is neither one filter nor ASCII85 followed by one other gives eChain.
TFilterFound DecisiveFilter(const CObjectPtr& image, CObjectPtr& filter, CObjectPtr& parameters) {
    if (image == nullptr) return TFilterFound::eNone;
    const CObjectPtr filters = Entry(image, "Filter");
    if (filters == nullptr) return TFilterFound::eNone;
    const CObjectPtr decodeParms = Entry(image, "DecodeParms");
    if (!filters->IsArray()) {
        filter = filters;
        parameters = decodeParms;
        return TFilterFound::eFound;
    }
    int index = 0;
    if (filters->GetSize() == 2 && NameIs(filters.GetProxy()[0], "ASCII85Decode")) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: fix GetCompressionType semantics");
        index = 1;
    } else if (filters->GetSize() != 1) {
        return TFilterFound::eChain;
    }
    filter = filters.GetProxy()[index];
    // DecodeParms runs parallel to Filter, so the same index is used for both. For [ASCII85Decode
    // CCITTFaxDecode] the parameters are those at index 1.
    parameters = IsArray(decodeParms) ? decodeParms.GetProxy()[index] : CObjectPtr();
    return TFilterFound::eFound;
}

bool IsCCITT(const CObjectPtr& filter) {
    return NameIs(filter, "CCITTFaxDecode") || NameIs(filter, "CCF");
}

// The compression an extension selects: DCT for ".jpg" and ".jpeg", LZW for
// ".tif" and ".tiff" (case as written), else still to be chosen by name.
TPDFCompression CompressionOfExtension(const char* fileName) {
    // The last dot counts, so "scan.tif.jpg" selects DCT. "photo.JPG" matches nothing because the
    // comparison is case-sensitive, and the choice is left to the codec.
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr) return eCompressionByName;
    for (const char* jpeg : {".jpg", ".jpeg"})
        if (std::strcmp(dot, jpeg) == 0) return eCompressionDCT;
    for (const char* tiff : {".tif", ".tiff"})
        if (std::strcmp(dot, tiff) == 0) return eCompressionLZW;
    return eCompressionByName;
}

// The /Filter name, or the last of a /Filter array.
CObjectPtr LastFilter(const CObjectPtr& image) {
    const CObjectPtr filters = Entry(image, "Filter");
    return IsArray(filters) && filters->GetSize() > 0 ? filters.GetProxy()[filters->GetSize() - 1] : filters;
}

// Whether /Decode maps every component as stored (absent, or each pair 0 1).
bool HasDefaultDecode(CImage& image) {
    const CObjectPtr decode = image.GetDecode();
    if (decode == nullptr) return true;
    if (!decode->IsArray()) return false;
    // Even positions hold a pair's lower bound and odd ones its upper. [0 1 0 1 0 1] passes, while
    // an inverted [1 0] fails at its first number.
    for (int i = 0; i < decode->GetSize(); ++i)
        if (decode.GetProxy()[i]->GetRealValue() != (i % 2 == 0 ? 0.0 : 1.0)) return false;
    return true;
}

// Whether the DCT data decode to the same colours in a JPEG reader: the
// filter's /ColorTransform, when given, is the default of the component
// count (YCbCr for three components only), which readers assume as well.
bool HasDefaultColorTransform(const CObjectPtr& image, int components) {
    const CObjectPtr filters = Entry(image, "Filter");
    const CObjectPtr decodeParms = Entry(image, "DecodeParms");
    // The DCT filter is the last in the array, so its parameters are at the last index too: for
    // [FlateDecode DCTDecode] that is index 1.
    const CObjectPtr parameters = IsArray(filters) && IsArray(decodeParms)
                                      ? decodeParms.GetProxy()[filters->GetSize() - 1]
                                      : decodeParms;
    const CObjectPtr transform = Entry(parameters, "ColorTransform");
    return transform == nullptr || IntegerOf(transform) == (components == 3 ? 1 : 0);
}

// A direct copy carries nothing but the JPEG bytes, so anything the dictionary adds to them rules
// it out: masks, a changed Decode, or a colour transform the file does not state. The resolution
// must be 72, since the copy passes on neither m_xDPI nor m_yDPI. What fails here is decoded and
// encoded again.
bool CanCopyJPEG(CImage& image, TPDFCompression compression) {
    if (compression != eCompressionDCT || image.IsImageMask() || image.GetMask() != nullptr ||
        Entry(image, "SMask") != nullptr || !NameIs(LastFilter(image), "DCTDecode") ||
        image.GetXDPI() != 72.0 || image.GetYDPI() != 72.0 || !HasDefaultDecode(image))
        return false;
    CColorSpace* colorSpace = image.GetColorSpace();
    DOC::IColorSpace::TType type{};
    if (colorSpace == nullptr || !EffectiveType(colorSpace, type)) return false;
    // Compared by effective family, so an ICC-based space whose alternate is DeviceRGB can be
    // copied. CMYK goes through the codec.
    return (type == DOC::IColorSpace::eDeviceGray || type == DOC::IColorSpace::eDeviceRGB) &&
           HasDefaultColorTransform(image, colorSpace->GetComponentsPerPixel());
}

// Copies the stored DCT data, the filters before it undone.
bool CopyJPEG(CImage& image, IByteStream* out) {
    const CObjectPtr stored = image->GetStreamObject();
    CByteStreamPtr data = stored != nullptr ? CByteStreamPtr(stored->GetStream()) : CByteStreamPtr();
    if (data == nullptr || !data->IsValid() || !data->Reset()) return false;
    const CObjectPtr filters = Entry(image, "Filter");
    if (IsArray(filters)) {
        const CObjectPtr decodeParms = Entry(image, "DecodeParms");
        // Stops before the last filter, which is the DCT stage itself. For [ASCII85Decode
        // DCTDecode] one decoder is put in front and what comes out is the JPEG file; a lone
        // DCTDecode leaves the data as they are.
        for (int i = 0; i + 1 < filters->GetSize(); ++i) {
            data = CFilter::CreateDecodeFilter(data, NameOf(filters.GetProxy()[i]), image,
                                               decodeParms.GetProxy()[i]);
            if (data == nullptr) return false;
        }
    }
    return out != nullptr && out->IsValid() && out->Copy(data.Get());
}

// The compression Compress gives an image without filter: name and
// parameters.
const char* ChosenFilter(CImage& image, CObjectPtr& parameters) {
    CColorSpace* colorSpace =
        image.IsImageMask() || Entry(image, "ColorSpace") == nullptr ? nullptr : image.GetColorSpace();
    const int components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 1;
    const int bits = image.GetBitsPerComponent();
    // Covers stencils and every other 1-bit image of one component, an Indexed one included. Group
    // 4 coding is lossless, so its palette indices survive.
    if (bits == 1 && components == 1) {
        parameters = new CDictionaryObject;
        parameters->AddEntry("K", new CIntegerObject(-1));
        parameters->AddEntry("Columns", new CIntegerObject(image.GetWidth()));
        return "CCITTFaxDecode";
    }
    const bool indexed = colorSpace != nullptr && colorSpace->GetType() == DOC::IColorSpace::eIndexed;
    // DCT codes gray, RGB and CMYK only.
    const bool dctComponents = components == 1 || components == 3 || components == 4;
    // DCT is lossy and blurs neighbouring values, which would turn palette indices into unrelated
    // colours, so indexed images go to Flate, as do small ones. An 8-bit RGB image of 100 by 100
    // gets DCT, one of 15 by 100 gets Flate.
    if (indexed || bits != 8 || image.GetWidth() < 16 || image.GetHeight() < 16 || !dctComponents)
        return "FlateDecode";
    return "DCTDecode";
}

// Stores the samples of an image without /Filter compressed by its kind.
bool CompressSamples(CImage& image) {
    // Data that already have a filter are left alone and count as success, so calling this twice
    // does not compress twice or lose quality again.
    if (Entry(image, "Filter") != nullptr) return true;
    CObjectPtr parameters;
    const char* filter = ChosenFilter(image, parameters);
    IByteStream* samples = image.GetSamples();
    return samples != nullptr && samples->Reset() && image.SetSamples(samples, filter, parameters);
}

}  // namespace

bool CImage::Write(ZAZ::IBasicStream<unsigned char>* out, const char* fileName, TPDFCompression compression) {
    if (!*this || fileName == nullptr) return false;
    if (compression == eCompressionByName) compression = CompressionOfExtension(fileName);
    // Tried before a codec is created, because copying avoids a second lossy encoding. Its result
    // is final: a failed copy does not fall back to the codec.
    if (CanCopyJPEG(*this, compression)) return CopyJPEG(*this, out);
    const std::unique_ptr<CCodec> codec = CCodec::CreateCodec((*this)->GetFile(), fileName);
    if (!codec || !codec->Create(out)) return false;
    codec->SetCompression(compression);
    codec->SetXDPI(m_xDPI);
    codec->SetYDPI(m_yDPI);
    const bool written = Write(codec.get());
    // Close stands first so that it runs even when writing failed; both must succeed.
    return codec->Close() && written;
}

// Handles the image and then its masks, each independently of the others. The result tells whether
// there is an image at all, not whether a step changed anything.
bool CImage::Compress() {
    if (!*this) return false;
    CompressSamples(*this);
    const CObjectPtr mask = GetMask();
    // Mask can also be an array of colour key ranges, which has no samples to compress; a stream
    // is a stencil image.
    if (mask != nullptr && mask->IsStream()) {
        CImage stencil(mask, m_pDocument);
        CompressSamples(stencil);
    }
    const CObjectPtr softMask = Entry(*this, "SMask");
    // A soft mask does not go through CompressSamples, which could choose lossy DCT for 8-bit
    // gray. Flate keeps the alpha values exact.
    if (softMask != nullptr && softMask->IsStream() && Entry(softMask, "Filter") == nullptr) {
        CImage alpha(softMask, m_pDocument);
        IByteStream* samples = alpha.GetSamples();
        if (samples != nullptr && samples->Reset()) alpha.SetSamples(samples, "FlateDecode", CObjectPtr());
    }
    return true;
}

TPDFCompression CImage::GetCompressionType() const {
    CObjectPtr filter, parameters;
    switch (DecisiveFilter(*this, filter, parameters)) {
        case TFilterFound::eNone:
            return eCompressionNone;
        case TFilterFound::eChain:
            return eCompressionOther;
        case TFilterFound::eFound:
            break;
    }
    // The short names are the abbreviations PDF allows for inline images. Both forms of a name
    // give the same type.
    if (NameIs(filter, "DCTDecode") || NameIs(filter, "DCT")) return eCompressionDCT;
    if (NameIs(filter, "FlateDecode") || NameIs(filter, "Fl")) return eCompressionFlate;
    if (NameIs(filter, "LZWDecode") || NameIs(filter, "LZW")) return eCompressionLZW;
    if (NameIs(filter, "JBIG2Decode")) return eCompressionJBIG2;
    if (NameIs(filter, "JPXDecode")) return eCompressionJPX;
    if (!IsCCITT(filter)) return eCompressionOther;
    // K defaults to 0: one-dimensional Group 3.
    const CObjectPtr k = Entry(parameters, "K");
    const int kValue = IsInteger(k) ? IntegerOf(k) : 0;
    // With K of -1 the data are Group 4, with 4 they are mixed Group 3, and with 0 or no integer K
    // they are one-dimensional Group 3.
    return kValue < 0 ? eCompressionG4 : kValue > 0 ? eCompressionG3_2D : eCompressionG3;
}

// BlackIs1 is a parameter of the CCITT filter, so other filters give false, as does a chain whose
// deciding filter cannot be told. A missing entry is false too, the format's default.
bool CImage::GetBlackIsOne() const {
    CObjectPtr filter, parameters;
    if (DecisiveFilter(*this, filter, parameters) != TFilterFound::eFound || !IsCCITT(filter)) return false;
    const CObjectPtr blackIs1 = Entry(parameters, "BlackIs1");
    return blackIs1 != nullptr && blackIs1->GetBooleanValue();
}

// The outputs and the image are changed only after all checks have passed, so a false return
// leaves them as they were. Any non-zero SMaskInData is accepted.
bool CImage::GetSMaskInData(CByteStreamPtr& colors, CByteStreamPtr& alpha) {
    if (!*this || IntegerOf(Entry(*this, "SMaskInData")) == 0) return false;
    const CObjectPtr bitsEntry = Lookup("BitsPerComponent", "BPC");
    if (bitsEntry != nullptr && IntegerOf(bitsEntry) != 8) return false;
    // The data as decoded, before /Decode maps them.
    const CByteStreamPtr samples = (*this)->GetDecodedStream();
    // The outermost stage must be the JPEG 2000 decoder, since only its parameters tell which
    // channel is opacity.
    auto* decoder = dynamic_cast<ZAZ::CJPXDecodeFilter*>(samples.Get());
    if (decoder == nullptr || !decoder->IsValid()) return false;
    const ZAZ::CJPXParameters& parameters = decoder->GetParameters();
    const int channels = parameters.m_components;
    const int alphaChannel = parameters.m_opacityChannel;
    // Data naming no alpha channel have none to split off.
    if (channels < 2 || channels > kMaxImageComponents || alphaChannel < 0 || alphaChannel >= channels)
        return false;
    // JPEG 2000 data carry their own depth, so the dictionary may omit the entry; it is then
    // filled in from the data.
    if (bitsEntry == nullptr) SetBitsPerComponent(parameters.m_bitsPerComponent);
    unsigned char colorFlags[kMaxImageComponents] = {};
    unsigned char alphaFlags[kMaxImageComponents] = {};
    // The two sets of flags complement each other, so each channel goes to exactly one side. Four
    // channels with opacity in channel 3 give colour flags 1 1 1 0 and alpha flags 0 0 0 1.
    for (int channel = 0; channel < channels; ++channel) {
        const bool isAlpha = channel == alphaChannel;
        alphaFlags[channel] = isAlpha ? 1 : 0;
        colorFlags[channel] = isAlpha ? 0 : 1;
    }
    colors = new CChannelFilter(samples, colorFlags, channels);
    alpha = new CChannelFilter(samples, alphaFlags, channels);
    return true;
}

CObjectPtr CAlternateImage::GetImage() const {
    return GetProxy()["Image"];
}

bool CAlternateImage::IsDefaultForPrinting() const {
    return BooleanOf(GetProxy()["DefaultForPrinting"]);
}

}  // namespace PDF
