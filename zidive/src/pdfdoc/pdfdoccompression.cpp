// The adapter's image compressions: the getters over DecodeParms, the
// document's factories, which write only entries that differ from their
// defaults, and the mapping of an image's filter chain back to a compression.
#include "zidive/pdfdoc/pdfdoccompression.h"

#include <cstring>

#include "file/pdfindirect.h"
#include "pdfdoc/pdfdocfailures.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

using TStreamPtr = ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >;

// The PDF defaults of the parameters the factories leave out.
constexpr int kDefaultCcittFlags = DOC::ICcittFaxCompression::eEndOfBlock;
// A width of 1728 is left out of the dictionary, and a reader of the file then assumes that same
// number, so this value has to stay equal to the format's own default.
constexpr int kDefaultCcittColumns = 1728;

// Accepts a null dictionary, so the getters can look up a key without first testing whether the
// compression has parameters.
PDF::CObjectPtr Entry(const PDF::CObjectPtr& dictionary, const char* key) {
    return dictionary != nullptr ? dictionary->GetEntry(key) : PDF::CObjectPtr();
}

// The parameters the factories build, made at the first entry.
class CParameters {
public:
    void Integer(const char* key, int value) { Add(key, new PDF::CIntegerObject(value)); }
    void Boolean(const char* key, bool value) { Add(key, new PDF::CBooleanObject(value)); }
    // Keeps an existing dictionary and its entries, so it can be called before each entry.
    // Factories call it directly when a dictionary has to exist whatever entries follow.
    void Make() {
        if (m_dictionary == nullptr) m_dictionary = new PDF::CDictionaryObject();
    }
    // Null until Make or a first entry has run. A factory whose arguments are all defaults thus
    // hands on a null pointer, and the getters answer with their fallbacks.
    const PDF::CObjectPtr& Get() const { return m_dictionary; }

private:
    // Takes a newly made object and wraps it in a counted pointer here; the callers keep no
    // reference. Make has to come first, because m_dictionary is null before the first entry.
    void Add(const char* key, PDF::CObject* value) {
        Make();
        m_dictionary->AddEntry(key, PDF::CObjectPtr(value));
    }

    PDF::CObjectPtr m_dictionary;
};

// Compares a non-null name with both spellings of a filter. A null abbreviation means the filter
// has just its full name, as for JPXDecode and JBIG2Decode.
bool IsName(const char* name, const char* full, const char* abbreviation) {
    return std::strcmp(name, full) == 0 || (abbreviation != nullptr && std::strcmp(name, abbreviation) == 0);
}

// One decoding stage of image's filter chain over stream; empty when the
// filter cannot be made.
TStreamPtr DecodeStage(PDF::CImage& image, const char* filter, PDF::CObject* parms,
                       const TStreamPtr& stream) {
    // Decode is called on the indirect object, so an image held by another kind of object yields
    // an empty stream here.
    auto* object = dynamic_cast<PDF::CIndirectObject*>(image.Get());
    // The stream may be the empty result of an earlier stage; testing it here lets a failure pass
    // down the chain.
    if (object == nullptr || stream == nullptr || filter == nullptr) return TStreamPtr();
    return TStreamPtr(object->Decode(filter, parms, stream.Get()).Get());
}

}  // namespace

// ---------------------------------------------------------------- getters

void CImageCompression::Finalize() {
    // A compression made with defaults alone has no dictionary, and then there is nothing to
    // store.
    if (m_parameters != nullptr) m_parameters->Store(true);
}

// The fallback covers both a missing dictionary and a missing key. A value that is present comes
// back without a range check, so getters that cast it to an enumeration test it first.
int CImageCompression::Integer(const char* key, int fallback) const {
    const PDF::CObjectPtr value = Entry(m_parameters, key);
    return value != nullptr ? value->GetIntegerValue() : fallback;
}

bool CImageCompression::Boolean(const char* key, bool fallback) const {
    const PDF::CObjectPtr value = Entry(m_parameters, key);
    return value != nullptr ? value->GetBooleanValue() : fallback;
}

// The fallback matches the value CreateJpegCompression leaves out, so a missing entry reads back
// as eColorTransform. A number that is neither of the two transforms is logged and also read as
// eColorTransform, which keeps the cast within the enumeration.
DOC::IJpegCompression::TTransform CJpegCompression::GetTransform() const {
    const int transform = Integer("ColorTransform", eColorTransform);
    if (transform == eNoTransform || transform == eColorTransform) return static_cast<TTransform>(transform);
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid JPEG transform value {:d}", transform);
    return eColorTransform;
}

// Both spellings are among those CreateImageCompression recognises, so a filter written under
// either name maps back to the same type.
const char* CGenericDataCompression::GetFilter(bool abbreviated) const {
    switch (m_eType) {
        case eFlate:
            return abbreviated ? "Fl" : "FlateDecode";
        case eLZW:
            return abbreviated ? "LZW" : "LZWDecode";
    }
    return "";
}

// The PNG predictors form one unbroken range, so two comparisons cover them. In PDF numbering they
// are 10 to 15: 12 is returned as it is, while 7 is logged and read as no predictor.
DOC::IGenericDataCompression::TPredictor CGenericDataCompression::GetPredictor() const {
    const int predictor = Integer("Predictor", eNoPredictor);
    if (predictor == eNoPredictor || predictor == eTiffPredictor2 ||
        (predictor >= ePngNone && predictor <= ePngOptimum))
        return static_cast<TPredictor>(predictor);
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid predictor value {:d}", predictor);
    return eNoPredictor;
}

// Each fallback is the entry's PDF default. Without a dictionary the result is eEndOfBlock alone,
// which equals kDefaultCcittFlags, so what CreateCcittFaxCompression leaves out reads back
// unchanged.
DOC::ICcittFaxCompression::TFlag CCcittFaxCompression::GetFlags() const {
    int flags = 0;
    if (Boolean("EndOfLine", false)) flags |= eEndOfLine;
    if (Boolean("EncodedByteAlign", false)) flags |= eEncodedByteAlign;
    if (Boolean("EndOfBlock", true)) flags |= eEndOfBlock;
    if (Boolean("BlackIs1", false)) flags |= eBlackIs1;
    return static_cast<TFlag>(flags);
}

// Empty when there are no parameters, no globals entry, or an entry that is not a stream.
// Otherwise the caller gets the globals with their own filters already removed.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CJbig2Compression::GetGlobals() {
    const PDF::CObjectPtr globals = Entry(GetParameters(), "JBIG2Globals");
    if (globals == nullptr || !globals->IsStream()) return TStreamPtr();
    return TStreamPtr(globals->GetDecodedStream().Get());
}

// -------------------------------------------------------------- factories

CDocument::Ptr<DOC::IJpegCompression> CDocument::CreateJpegCompression(
    DOC::IJpegCompression::TTransform transform) {
    CParameters parameters;
    // For eColorTransform no dictionary is made at all, and the compression gets a null pointer.
    if (transform != DOC::IJpegCompression::eColorTransform) parameters.Integer("ColorTransform", transform);
    return new CJpegCompression(parameters.Get());
}

CDocument::Ptr<DOC::IGenericDataCompression> CDocument::CreateGenericDataCompression(
    DOC::IGenericDataCompression::TType type, DOC::IGenericDataCompression::TPredictor predictor, int colors,
    int bitsPerComponent, int columns, bool earlyChange) {
    CParameters parameters;
    // Colors, BitsPerComponent and Columns describe rows to a predictor, so without one they are
    // dropped whatever the caller passed. With a predictor, 3 colors, 8 bits and 100 columns write
    // Predictor, Colors 3 and Columns 100; the 8 bits are the default.
    if (predictor != DOC::IGenericDataCompression::eNoPredictor) {
        parameters.Integer("Predictor", predictor);
        if (colors != 1) parameters.Integer("Colors", colors);
        if (bitsPerComponent != 8) parameters.Integer("BitsPerComponent", bitsPerComponent);
        if (columns != 1) parameters.Integer("Columns", columns);
    }
    // EarlyChange belongs to LZW alone and defaults to 1. Just the false case is written, as the
    // integer 0, since the format defines this entry as a number and not a boolean.
    if (type == DOC::IGenericDataCompression::eLZW && !earlyChange) parameters.Integer("EarlyChange", 0);
    return new CGenericDataCompression(type, parameters.Get());
}

CDocument::Ptr<DOC::ICcittFaxCompression> CDocument::CreateCcittFaxCompression(
    int k, DOC::ICcittFaxCompression::TFlag flags, int columns) {
    CParameters parameters;
    // Flags that differ only in bits without meaning still make a dictionary.
    if (flags != kDefaultCcittFlags || columns != kDefaultCcittColumns || k != 0) parameters.Make();
    // For example, k of -1 with 2480 columns and eEndOfBlock writes K and Columns and no boolean
    // entry.
    if (k != 0) parameters.Integer("K", k);
    if (columns != kDefaultCcittColumns) parameters.Integer("Columns", columns);
    if ((flags & DOC::ICcittFaxCompression::eEndOfLine) != 0) parameters.Boolean("EndOfLine", true);
    if ((flags & DOC::ICcittFaxCompression::eEncodedByteAlign) != 0)
        parameters.Boolean("EncodedByteAlign", true);
    // Tested the other way round from its neighbours because its default is true: leaving the
    // entry out would switch the flag on again.
    if ((flags & DOC::ICcittFaxCompression::eEndOfBlock) == 0) parameters.Boolean("EndOfBlock", false);
    if ((flags & DOC::ICcittFaxCompression::eBlackIs1) != 0) parameters.Boolean("BlackIs1", true);
    return new CCcittFaxCompression(parameters.Get());
}

// The globals become an object of the file of their own, which every image
// using them names.
CDocument::Ptr<DOC::IJbig2Compression> CDocument::CreateJbig2Compression(TStream* globals) {
    // Missing globals are no failure: the result is a compression without parameters, whose
    // GetGlobals is empty. An empty result from this factory means that no file object could be
    // made.
    if (globals == nullptr) return new CJbig2Compression(PDF::CObjectPtr());
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object == nullptr) return Ptr<DOC::IJbig2Compression>();
    // The caller may have read the stream already, so it goes back to the start before Encode
    // consumes it.
    globals->Reset();
    object->Encode(globals, "FlateDecode", PDF::CObjectPtr());
    CParameters parameters;
    // The entry below is added straight to the dictionary, because it is an existing object and
    // not a new integer or boolean. That bypasses Add, so the dictionary has to be made here.
    parameters.Make();
    parameters.Get()->AddEntry("JBIG2Globals", object);
    return new CJbig2Compression(parameters.Get());
}

CDocument::Ptr<DOC::IJpeg2000Compression> CDocument::CreateJpeg2000Compression() {
    return new CJpeg2000Compression();
}

// --------------------------------------------------------------- mapping

ZAZ::CObjectPtr<CImageCompression> CResources::CreateImageCompression(PDF::CImage& image, TStreamPtr& stream,
                                                                      ZAZ::IErrorContext* context) {
    // The long keys win; the short ones, used by inline images, are looked up when the long key is
    // missing.
    PDF::CObjectPtr filter = Entry(image, "Filter");
    if (filter == nullptr) filter = Entry(image, "F");
    PDF::CObjectPtr parms = Entry(image, "DecodeParms");
    if (parms == nullptr) parms = Entry(image, "DP");
    // The stream is an output that starts as the image's raw data and is replaced by each decoding
    // stage. When a compression is returned, the stream still carries that encoding; without a
    // filter it stays raw.
    stream = image != nullptr ? TStreamPtr(image->GetStream()) : TStreamPtr();
    if (filter == nullptr) return ZAZ::CObjectPtr<CImageCompression>();
    if (filter->IsName()) return CreateImageCompression(image, filter, parms, stream, context);
    const int count = filter->IsArray() ? filter->GetSize() : 0;
    if (count == 0) return ZAZ::CObjectPtr<CImageCompression>();
    const bool parmsArray = parms != nullptr && parms->IsArray();
    // Pairs parameters with filters by index. Without a parameter array every stage gets an empty
    // pointer.
    const auto parmsAt = [&](int index) { return parmsArray ? parms->GetAt(index) : PDF::CObjectPtr(); };
    // Decodes each filter but the last. For ASCII85Decode followed by DCTDecode, one pass removes
    // the ASCII85 layer, and the call after the loop returns a JPEG compression over the remaining
    // JPEG data.
    for (int i = 0; i + 1 < count; ++i) {
        stream = DecodeStage(image, filter->GetAt(i)->GetName(), parmsAt(i).Get(), stream);
        // When a stage fails, both the result and the stream are empty.
        if (stream == nullptr) return ZAZ::CObjectPtr<CImageCompression>();
    }
    return CreateImageCompression(image, filter->GetAt(count - 1), parmsAt(count - 1), stream, context);
}

ZAZ::CObjectPtr<CImageCompression> CResources::CreateImageCompression(PDF::CImage& image,
                                                                      const PDF::CObjectPtr& filter,
                                                                      const PDF::CObjectPtr& parms,
                                                                      TStreamPtr& stream,
                                                                      ZAZ::IErrorContext*) {
    const char* name = filter != nullptr ? filter->GetName() : nullptr;
    if (name == nullptr) return ZAZ::CObjectPtr<CImageCompression>();
    // From here on a recognised image filter returns without touching the stream, which leaves the
    // data encoded for the returned compression to describe.
    if (IsName(name, "DCTDecode", "DCT")) return new CJpegCompression(parms);
    if (IsName(name, "FlateDecode", "Fl"))
        return new CGenericDataCompression(DOC::IGenericDataCompression::eFlate, parms);
    if (IsName(name, "LZWDecode", "LZW"))
        return new CGenericDataCompression(DOC::IGenericDataCompression::eLZW, parms);
    if (IsName(name, "CCITTFaxDecode", "CCF")) return new CCcittFaxCompression(parms);
    if (IsName(name, "JPXDecode", nullptr)) return new CJpeg2000Compression();
    if (IsName(name, "JBIG2Decode", nullptr)) {
        // The globals object serves as the key, so images that name the same globals share one
        // compression.
        PDF::CObject* globals = Entry(parms, "JBIG2Globals").Get();
        if (CJbig2Compression* shared = m_jbig2Compressions.Get(globals)) return shared;
        ZAZ::CObjectPtr<CImageCompression> compression = new CJbig2Compression(parms);
        // The cast is valid because the object was created as a CJbig2Compression just above.
        m_jbig2Compressions.Set(globals, static_cast<CJbig2Compression*>(compression.Get()));
        return compression;
    }
    // Not an image compression: the caller gets the data decoded.
    stream = DecodeStage(image, name, parms.Get(), stream);
    return ZAZ::CObjectPtr<CImageCompression>();
}

}  // namespace PDFDOC
