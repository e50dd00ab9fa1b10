#include "zidive/file/pdffilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cvrntiff/tifjpeg.h"
#include "file/pdfcryptfilter.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilterascii85.h"
#include "radeze/bsefilterasciihex.h"
#include "radeze/bsefilterccitt.h"
#include "radeze/bsefilterdct.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterjbig2.h"
#include "radeze/bsefilterjpx.h"
#include "radeze/bsefilterlzw.h"
#include "radeze/bsefilterprediction.h"
#include "radeze/bsefilterrun.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {
namespace {

enum class TFilterKind {
    eASCIIHex,
    eASCII85,
    eRunLength,
    eLZW,
    eFlate,
    eCCITTFax,
    eDCT,
    eJBIG2,
    eJPX,
    eCrypt,
    eUnknown
};

struct TFilterName {
    const char* full;
    const char* abbreviation;  // null when there is none
    TFilterKind kind;
};

// In the order names are tested.
constexpr TFilterName kFilterNames[] = {
    {"ASCIIHexDecode", "AHx", TFilterKind::eASCIIHex},
    {"ASCII85Decode", "A85", TFilterKind::eASCII85},
    {"RunLengthDecode", "RL", TFilterKind::eRunLength},
    {"LZWDecode", "LZW", TFilterKind::eLZW},
    {"FlateDecode", "Fl", TFilterKind::eFlate},
    {"CCITTFaxDecode", "CCF", TFilterKind::eCCITTFax},
    {"DCTDecode", "DCT", TFilterKind::eDCT},
    {"JBIG2Decode", nullptr, TFilterKind::eJBIG2},
    {"JPXDecode", nullptr, TFilterKind::eJPX},
    {"Crypt", nullptr, TFilterKind::eCrypt},
};

TFilterKind KindOf(const char* name) {
    for (const TFilterName& filter : kFilterNames) {
        if (std::strcmp(name, filter.full) == 0) return filter.kind;
        if (filter.abbreviation != nullptr && std::strcmp(name, filter.abbreviation) == 0) return filter.kind;
    }
    return TFilterKind::eUnknown;
}

int IntegerEntry(const CObjectPtr& dictionary, const char* key, int absent) {
    const CObjectPtr value = Entry(dictionary, key);
    return value ? value->GetIntegerValue() : absent;
}

bool BooleanEntry(const CObjectPtr& dictionary, const char* key, bool absent) {
    const CObjectPtr value = Entry(dictionary, key);
    return value ? value->GetBooleanValue() : absent;
}

// Reports to the stream object; without one the error is logged as not
// reported.
void Report(const CObjectPtr& object, ZAZ::CContextError* error) {
    object.GetProxy().ReportError(error);
}

// The image's colour-space value.
CObjectPtr ColorSpaceValue(const CObjectPtr& object) {
    const CObjectPtr value = Entry(object, "ColorSpace");
    return value ? value : Entry(object, "CS");
}

// The fax parameters; DamagedRowsBeforeError only matters for decoding.
ZAZ::CCCITTParameters FaxParameters(const CObjectPtr& parms, const CObjectPtr& object, bool decoding) {
    ZAZ::CCCITTParameters fax;
    fax.m_k = IntegerEntry(parms, "K", 0);
    fax.m_columns = IntegerEntry(parms, "Columns", 1728);
    fax.m_rows = IntegerEntry(parms, "Rows", 0);
    if (decoding) fax.m_damagedRowsBeforeError = IntegerEntry(parms, "DamagedRowsBeforeError", 0);
    fax.m_blackIs1 = BooleanEntry(parms, "BlackIs1", false);
    fax.m_encodedByteAlign = BooleanEntry(parms, "EncodedByteAlign", false);
    fax.m_endOfLine = BooleanEntry(parms, "EndOfLine", false);
    fax.m_endOfBlock = BooleanEntry(parms, "EndOfBlock", true);
    fax.m_rowAlign = false;
    fax.m_lsbFirst = false;
    // Without a fixed row count, data without an end-of-block pattern end
    // after the image's rows.
    if (fax.m_rows == 0 && !(decoding && fax.m_endOfBlock)) fax.m_rows = CImage(object).GetHeight();
    return fax;
}

// ---------------------------------------------------------------- decoding

// A prediction filter over decoded when parms name a predictor other than 1.
CByteStreamPtr WithPredictor(const CByteStreamPtr& decoded, const CObjectPtr& parms) {
    const CObjectPtr predictor = Entry(parms, "Predictor");
    if (!predictor || predictor->GetIntegerValue() == 1) return decoded;
    ZAZ::CPredictionParameters prediction;
    prediction.m_predictor = predictor->GetIntegerValue();
    if (prediction.m_predictor > 1) {
        prediction.m_bitsPerComponent = IntegerEntry(parms, "BitsPerComponent", 8);
        prediction.m_colors = IntegerEntry(parms, "Colors", 1);
        prediction.m_columns = IntegerEntry(parms, "Columns", 1);
    }
    return new ZAZ::CPredictionDecodeFilter(decoded, &prediction);
}

CByteStreamPtr DecodeLZW(IByteStream* source, const CObjectPtr& object, const CObjectPtr& parms) {
    ZAZ::CLZWParameters lzw;
    lzw.m_earlyChange = IntegerEntry(parms, "EarlyChange", 1);
    return WithPredictor(new ZAZ::CLZWDecodeFilter(source, &lzw, object.Get()), parms);
}

constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;
constexpr TPDFErrorCode kProhibitedValue = 0x80410609;
constexpr TPDFErrorCode kJPXError = 0x8041061B;
constexpr TPDFErrorCode kJPXWarning = 0x0041861B;

// The colour transform of JPEG data without an Adobe marker, from the image's
// colour space: unspecified (-1) for three components, 1 when there is no
// colour space, 0 otherwise. An image whose colour space is the image itself
// is reported. Unspecified leaves it to the data, as the viewers do: YCbCr,
// unless the components are labelled 'R', 'G', 'B' (libjpeg's reading).
int DefaultColorTransform(const CObjectPtr& object) {
    const CObjectPtr value = ColorSpaceValue(object);
    const int valueNumber = value ? value->GetObjNumber() : 0;
    // A direct colour-space value can never be the image itself.
    const bool direct = value && valueNumber == 0;
    if (!direct && valueNumber == (object ? object->GetObjNumber() : 0)) {
        Report(object, new ZAZ::CError(kInvalidColorSpace));
        return 0;
    }
    const ZAZ::CObjectPtr<CColorSpace> colorSpace(CColorSpace::Create(nullptr, value));
    const int components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
    return components == 3 ? -1 : components == 0 ? 1 : 0;
}

// What the stream object's file is being validated against, and whether
// strictly.
struct TValidation {
    CCompliance compliance;
    bool strict = false;
};

TValidation ValidationOf(const CObjectPtr& object) {
    const CFile* file = object ? object->GetFile() : nullptr;
    if (file == nullptr) return {};
    return {*file->GetValidateCompliance(), file->IsStrictValidation()};
}

constexpr TPDFErrorCode kJpegSegmentMissing = 0x0041862C;
constexpr TPDFErrorCode kJpegArithmetic = 0x8041062D;
constexpr TPDFErrorCode kJpegSegmentInvalid = 0x0342862D;
// The whole of the data is scanned, whatever its length.
constexpr unsigned long kMaxJpegScan = 0x7FFFFFFF;

// Reports JPEG data that lacks a required segment, is arithmetic-coded or
// (when strict) has a damaged segment. The data are read from their start and
// left where the decoder had them.
void CheckJpegSegments(const CByteStreamPtr& data, const CObjectPtr& object, bool strict) {
    constexpr int kRequired = TIFF::CJPEGExtractor::kStartOfImage | TIFF::CJPEGExtractor::kEndOfImage |
                              TIFF::CJPEGExtractor::kFrameHeader | TIFF::CJPEGExtractor::kQuantizationTable |
                              TIFF::CJPEGExtractor::kHuffmanTable | TIFF::CJPEGExtractor::kStartOfScan;
    const long long resume = data->Tell();
    int flags = 0;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> buffered(
            new ZAZ::CBufferedInputStream(data, true, 8192));
        if (TIFF::CJPEGExtractor(nullptr).ScanJPEG(buffered, 0, kMaxJpegScan, flags) == 0) flags = kRequired;
    }
    data->Seek(resume);
    if ((flags & kRequired) != kRequired) Report(object, new ZAZ::CError(kJpegSegmentMissing));
    if (flags & TIFF::CJPEGExtractor::kArithmeticFrame) Report(object, new ZAZ::CError(kJpegArithmetic));
    if (strict && (flags & TIFF::CJPEGExtractor::kFaultySegment))
        Report(object, new ZAZ::CError(kJpegSegmentInvalid));
}

CByteStreamPtr DecodeDCT(IByteStream* source, const CObjectPtr& object, const CObjectPtr& parms) {
    ZAZ::CDCTParameters dct;
    if (parms) {
        if (const CObjectPtr transform = Entry(parms, "ColorTransform"))
            dct.m_colorTransform = transform->GetIntegerValue();
    } else {
        dct.m_colorTransform = DefaultColorTransform(object);
    }
    dct.m_width = IntegerEntry(object, "Width", 0);
    dct.m_height = IntegerEntry(object, "Height", 0);
    const TValidation validation = ValidationOf(object);
    const bool pdfa = validation.compliance.IsPDFA();
    // The segments are checked on a second reading of the data.
    const CByteStreamPtr data = pdfa && !source->IsSeekable()
                                    ? CByteStreamPtr(new ZAZ::CCachedInputStream(CByteStreamPtr(source)))
                                    : CByteStreamPtr(source);
    dct.m_strict = validation.strict;
    CByteStreamPtr filter(new ZAZ::CDCTDecodeFilter(data, &dct, object.Get(), nullptr));
    if (pdfa && filter->IsValid()) CheckJpegSegments(data, object, validation.strict);
    return filter;
}

bool IsProhibitedGlobalsFilter(const CObjectPtr& filter) {
    const auto prohibited = [](const CObjectPtr& name) {
        return name &&
               (name->NameIs("JBIG2Decode") || name->NameIs("JPXDecode") || name->NameIs("DCTDecode"));
    };
    if (prohibited(filter)) return true;
    const int size = filter && filter->IsArray() ? filter->GetSize() : 0;
    for (int i = 0; i < size; ++i)
        if (prohibited(filter->GetAt(i))) return true;
    return false;
}

// Global segments encoded as images are refused; the report goes out only
// when the object's handler wants errors.
void RefuseGlobals(const CObjectPtr& object) {
    if (!object) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "No error context.");
        return;
    }
    const ZAZ::CErrorHandler* handler = object->GetErrorHandler();
    if (handler == nullptr || handler->GetReportThreshold() > ZAZ::CErrorHandler::kReportErrors) return;
    Report(object, new ZAZ::CError(kProhibitedValue, "key", "Filter", "val",
                                   "/JBIG2Decode, /JPXDecode, or /DCTDecode"));
}

// The decoder takes no more coded bytes than this: copying one byte more lets
// it refuse larger global segments rather than read them cut short.
constexpr long long kMaxGlobalSegmentBytes = 128ll << 20;

CByteStreamPtr DecodeJBIG2(IByteStream* source, const CObjectPtr& object, const CObjectPtr& parms) {
    ZAZ::CJBIG2Parameters jbig2;
    // The image's size bounds the page the decoder may be asked to make.
    const CImage image(object);
    jbig2.m_width = image.GetWidth();
    jbig2.m_height = image.GetHeight();
    const CObjectPtr globals = Entry(parms, "JBIG2Globals");
    if (globals && globals->IsStream()) {
        if (IsProhibitedGlobalsFilter(globals->GetEntry("Filter"))) {
            RefuseGlobals(object);
        } else if (const CByteStreamPtr decoded = globals->GetDecodedStream();
                   decoded && decoded->IsValid()) {
            const CByteStreamPtr copy(new ZAZ::CMemoryStream(0ul, 8192));
            copy->Copy(decoded, kMaxGlobalSegmentBytes + 1);
            copy->Reset();
            jbig2.m_globalSegments = copy;
        }
    }
    return new ZAZ::CJBIG2DecodeFilter(source, &jbig2, object.Get());
}

// The checks the decoder makes of the colr box besides the single one: the
// METH entry, and no CIEJab enumerated colour space.
constexpr int kJPXValidMethod = 0x02;
constexpr int kJPXNoCIEJab = 0x04;

// The checks of PDF/A from part 2 on, each finding a report of its own.
void ReportJPXConformance(const CObjectPtr& object, const ZAZ::CJPXParameters& jpx) {
    using P = ZAZ::CJPXParameters;
    const int channels = jpx.m_paletteEntries > 0 ? jpx.m_paletteColumns : jpx.m_colourChannels;
    if (channels != 1 && channels != 3 && channels != 4) {
        auto* error = new CError(0x00418613, 0);
        error->GetProperties().Add("n", channels);
        Report(object, error);
    }
    const int flags = jpx.m_flags;
    if (!(flags & P::kFlagSingleColourSpec)) Report(object, new ZAZ::CError(0x00418614));
    if (!(flags & kJPXValidMethod)) Report(object, new ZAZ::CError(0x00418615));
    if (!(flags & P::kFlagSameDepth)) Report(object, new ZAZ::CError(0x00418619));
    if (!(flags & P::kFlagDepthInRange)) Report(object, new ZAZ::CError(0x00418618));
    if (!ColorSpaceValue(object) && !(flags & kJPXNoCIEJab)) Report(object, new ZAZ::CError(0x00418617));
    if (!(flags & P::kFlagOpacity) && IntegerEntry(object, "SMaskInData", 0) != 0)
        Report(object, new ZAZ::CError(0x8041061A));
}

void ReportJPXFindings(const CObjectPtr& object, const ZAZ::CJPXParameters& jpx) {
    using P = ZAZ::CJPXParameters;
    const CCompliance& compliance = ValidationOf(object).compliance;
    const int flags = jpx.m_flags;
    if (compliance.IsPDFA() && compliance.GetPart() >= 2) {
        ReportJPXConformance(object, jpx);
    } else if (!(flags & P::kFlagSameDepth) || !(flags & P::kFlagDepthInRange) ||
               (!(flags & P::kFlagOpacity) && IntegerEntry(object, "SMaskInData", 0) != 0)) {
        Report(object, new ZAZ::CError(kJPXError));
    }
    if (flags & P::kFlagUnsupported) Report(object, new ZAZ::CError(kJPXError));
    if (flags & P::kFlagUnspecifiedChannel) Report(object, new ZAZ::CError(kJPXWarning));
}

// Gives an image dictionary without them the colour space and the bits per
// component that the data describe.
void CompleteImageDictionary(const CObjectPtr& object, const ZAZ::CJPXParameters& jpx) {
    static constexpr const char* kDeviceNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    if (!object) return;
    if (!ColorSpaceValue(object) && jpx.m_colorSpace >= ZAZ::CJPXParameters::kGray &&
        jpx.m_colorSpace <= ZAZ::CJPXParameters::kCMYK) {
        CObjectPtr device(new CNameObject(kDeviceNames[jpx.m_colorSpace]));
        if (jpx.m_paletteEntries > 0 && jpx.m_lookupTable) {
            const CObjectPtr indexed(new CArrayObject);
            indexed->Add(new CNameObject("Indexed"));
            indexed->Add(device);
            indexed->Add(new CIntegerObject(jpx.m_paletteEntries - 1));
            indexed->Add(
                new CStringObject(jpx.m_lookupTable.get(), jpx.m_paletteEntries * jpx.m_paletteColumns));
            device = indexed;
        }
        object->AddEntry("ColorSpace", device);
    }
    if (!Entry(object, "BitsPerComponent") && !Entry(object, "BPC") && jpx.m_bitsPerComponent != 0)
        object->AddEntry("BitsPerComponent", new CIntegerObject(jpx.m_bitsPerComponent));
}

CByteStreamPtr DecodeJPX(IByteStream* source, const CObjectPtr& object) {
    ZAZ::CJPXParameters jpx;
    jpx.m_flags = ZAZ::CJPXParameters::kFlagCheckColourSpec | ZAZ::CJPXParameters::kFlagCheckChannels;
    CByteStreamPtr filter(new ZAZ::CJPXDecodeFilter(source, &jpx, object.Get()));
    ReportJPXFindings(object, jpx);
    // Data that could not be read describe nothing to complete.
    if (filter->IsValid()) CompleteImageDictionary(object, jpx);
    return filter;
}

CByteStreamPtr DecodeCrypt(IByteStream* source, const CObjectPtr& parms) {
    const CObjectPtr name = Entry(parms, "Name");
    if (name && !name->NameIs("Identity")) return nullptr;
    // The identity filter undoes the decryption that every stream of an
    // encrypted file gets before its filters.
    if (auto* decrypted = dynamic_cast<CDecryptFilter*>(source)) return decrypted->GetSource();
    return source;
}

// ---------------------------------------------------------------- encoding

CByteStreamPtr EncodeDCT(IByteStream* sink, const CObjectPtr& object, const CObjectPtr& parms) {
    CImage image(object);
    const int bits = image.GetBitsPerComponent();
    if (bits != 8) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "DCT filter does not support {:d} bits per component.", bits);
        return nullptr;
    }
    CColorSpace* colorSpace = image.GetColorSpace();
    ZAZ::CDCTParameters dct;
    dct.m_width = image.GetWidth();
    dct.m_height = image.GetHeight();
    dct.m_components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
    dct.m_quality = IntegerEntry(parms, "Quality", 75);
    switch (dct.m_components) {
        case 1:
            dct.m_colorSpace = 1;
            break;
        case 3:
            dct.m_colorSpace = 2;
            dct.m_colorTransform = 1;
            break;
        case 4:
            dct.m_colorSpace = 4;
            break;
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "DCT filter does not support {:d} components.",
                           dct.m_components);
            return nullptr;
    }
    CByteStreamPtr filter(new ZAZ::CDCTEncodeFilter(sink, &dct, object.Get()));
    return filter->IsValid() ? filter : nullptr;
}

CByteStreamPtr EncodeJBIG2(IByteStream* sink, const CObjectPtr& object) {
    const CImage image(object);
    ZAZ::CJBIG2Parameters jbig2;
    jbig2.m_width = image.GetWidth();
    jbig2.m_height = image.GetHeight();
    jbig2.m_resolutionX = image.GetXDPI();
    jbig2.m_resolutionY = image.GetYDPI();
    return new ZAZ::CJBIG2EncodeFilter(sink, &jbig2, object.Get());
}

// The JPEG 2000 colour-space code of a colour space of that many components.
int JPXKindOf(const CColorSpace* colorSpace, int components) {
    switch (components) {
        case 1:
            return ZAZ::CJPXParameters::kGray;
        case 3:
            return ZAZ::CJPXParameters::kRGB;
        case 4:
            return ZAZ::CJPXParameters::kCMYK;
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Unsupported color space for JXP filter: Type={:d}, nComponents={:d}.",
                           colorSpace != nullptr ? static_cast<int>(colorSpace->GetType()) : -1, components);
            return ZAZ::CJPXParameters::kGray;
    }
}

// The a and b ranges of a Lab space; -100 to 100 where its Range lacks them.
void SetLabRange(const CColorSpace& lab, ZAZ::CJPXParameters& jpx) {
    const CObjectPtr range = Entry(lab.GetProxy()[1], "Range");
    jpx.m_labRange[0] = 0;
    jpx.m_labRange[1] = 100;
    for (int i = 0; i < 4; ++i) {
        const CObjectPtr bound = range.GetProxy()[i];
        jpx.m_labRange[2 + i] = bound ? bound->GetIntegerValue() : (i % 2 == 0 ? -100 : 100);
    }
}

// An indexed space without palette counts as no colour space.
bool HasPalette(CColorSpace* colorSpace) {
    return colorSpace != nullptr && colorSpace->GetType() == CColorSpace::eIndexed &&
           colorSpace->GetBase() != nullptr && colorSpace->GetBase()->GetComponentsPerPixel() > 0 &&
           colorSpace->GetLookup().size() > 0;
}

void SetJPXColorSpace(CColorSpace* colorSpace, ZAZ::CJPXParameters& jpx) {
    if (colorSpace != nullptr && colorSpace->GetType() == CColorSpace::eLab) {
        jpx.m_colorSpace = ZAZ::CJPXParameters::kLab;
        SetLabRange(*colorSpace, jpx);
    } else if (HasPalette(colorSpace)) {
        CColorSpace* base = colorSpace->GetBase();
        const ZAZ::CSlice<unsigned char> lookup = colorSpace->GetLookup();
        jpx.m_paletteColumns = base->GetComponentsPerPixel();
        jpx.m_paletteEntries = static_cast<int>(lookup.size()) / jpx.m_paletteColumns;
        jpx.m_lookupTable.reset(new unsigned char[lookup.size()]);
        std::copy(lookup.begin(), lookup.end(), jpx.m_lookupTable.get());
        jpx.m_colorSpace = JPXKindOf(base, jpx.m_paletteColumns);
    } else {
        jpx.m_colorSpace = JPXKindOf(colorSpace, jpx.m_components);
    }
}

CByteStreamPtr EncodeJPX(IByteStream* sink, const CObjectPtr& object, const CObjectPtr& parms) {
    CImage image(object);
    CColorSpace* colorSpace = image.GetColorSpace();
    ZAZ::CJPXParameters jpx;
    jpx.m_width = image.GetWidth();
    jpx.m_height = image.GetHeight();
    jpx.m_bitsPerComponent = image.GetBitsPerComponent();
    jpx.m_components = colorSpace != nullptr ? colorSpace->GetComponentsPerPixel() : 0;
    jpx.m_quality = IntegerEntry(parms, "Quality", 100);
    SetJPXColorSpace(colorSpace, jpx);
    return new ZAZ::CJPXEncodeFilter(sink, &jpx, object.Get());
}

}  // namespace

CByteStreamPtr CFilter::CreateDecodeFilter(IByteStream* source, const char* name, const CObjectPtr& object,
                                           const CObjectPtr& parms) {
    if (name == nullptr || !ZAZ::IsValidPointer(source) || !source->IsValid()) return nullptr;
    ZAZ::IErrorContext* context = object.Get();
    switch (KindOf(name)) {
        case TFilterKind::eASCIIHex:
            return new ZAZ::CASCIIHexDecodeFilter(source, context);
        case TFilterKind::eASCII85:
            return new ZAZ::CASCII85DecodeFilter(source, context);
        case TFilterKind::eRunLength:
            return new ZAZ::CRunLengthDecodeFilter(source, context);
        case TFilterKind::eLZW:
            return DecodeLZW(source, object, parms);
        case TFilterKind::eFlate:
            return WithPredictor(new ZAZ::CFlateDecodeFilter(source, context, false), parms);
        case TFilterKind::eCCITTFax: {
            ZAZ::CCCITTParameters fax = FaxParameters(parms, object, true);
            return new ZAZ::CCCITTFaxDecodeFilter(source, &fax, context);
        }
        case TFilterKind::eDCT:
            return DecodeDCT(source, object, parms);
        case TFilterKind::eJBIG2:
            return DecodeJBIG2(source, object, parms);
        case TFilterKind::eJPX:
            return DecodeJPX(source, object);
        case TFilterKind::eCrypt:
            return DecodeCrypt(source, parms);
        case TFilterKind::eUnknown:
            break;
    }
    return nullptr;
}

CByteStreamPtr CFilter::CreateEncodeFilter(IByteStream* sink, const char* name, const CObjectPtr& object,
                                           CObjectPtr& parms) {
    if (name == nullptr || !ZAZ::IsValidPointer(sink) || !sink->IsValid()) return nullptr;
    switch (KindOf(name)) {
        case TFilterKind::eASCIIHex:
            parms = nullptr;
            return new ZAZ::CASCIIHexEncodeFilter(sink);
        case TFilterKind::eASCII85:
            parms = nullptr;
            return new ZAZ::CASCII85EncodeFilter(sink);
        case TFilterKind::eRunLength:
            parms = nullptr;
            return new ZAZ::CRunLengthEncodeFilter(sink);
        case TFilterKind::eLZW:
            parms = nullptr;
            return new ZAZ::CLZWEncodeFilter(sink, nullptr);
        case TFilterKind::eFlate:
            parms = nullptr;
            return new ZAZ::CFlateEncodeFilter(sink, object.Get(), false, false);
        case TFilterKind::eCCITTFax: {
            ZAZ::CCCITTParameters fax = FaxParameters(parms, object, false);
            return new ZAZ::CCCITTFaxEncodeFilter(sink, &fax, object.Get());
        }
        case TFilterKind::eDCT:
            return EncodeDCT(sink, object, parms);
        case TFilterKind::eJBIG2:
            parms = nullptr;
            return EncodeJBIG2(sink, object);
        case TFilterKind::eJPX:
            return EncodeJPX(sink, object, parms);
        case TFilterKind::eCrypt:
        case TFilterKind::eUnknown:
            break;
    }
    return nullptr;
}

bool CFilter::IsAbbreviation(const char* name) {
    if (name == nullptr) return false;
    for (const TFilterName& filter : kFilterNames)
        if (filter.abbreviation != nullptr && std::strcmp(name, filter.abbreviation) == 0) return true;
    return false;
}

const char* CFilter::Abbreviate(const char* name) {
    if (name == nullptr) return name;
    for (const TFilterName& filter : kFilterNames)
        if (filter.abbreviation != nullptr && std::strcmp(name, filter.full) == 0) return filter.abbreviation;
    return name;
}

}  // namespace PDF
