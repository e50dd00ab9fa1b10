/*
 * Turns PDF filter names into stream filters. KindOf maps a full or abbreviated name to a kind,
 * and CFilter then wraps a source for decoding or a sink for encoding; a null result means that no
 * filter could be built. LZW and Flate decoding may get a second stage on top that undoes a
 * predictor.
 */
#include "zidive/pdffilter.h"

#include <cstring>

#include "radeze/bsefilterascii85.h"
#include "radeze/bsefilterasciihex.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterlzw.h"
#include "radeze/bsefilterprediction.h"
#include "radeze/bsefilterrun.h"

namespace PDF {
namespace {

// Being listed here does not mean being supported: the kinds from eCCITTFax to eJPX, like
// eUnknown, end in the default branches and yield null.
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

// Ties both spellings of a filter name to one kind, so KindOf and IsAbbreviation work from the
// same table.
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

// The comparison is exact and case-sensitive, and name must not be null; the public methods check
// that first.
TFilterKind KindOf(const char* name) {
    for (const TFilterName& filter : kFilterNames) {
        if (std::strcmp(name, filter.full) == 0) return filter.kind;
        if (filter.abbreviation != nullptr && std::strcmp(name, filter.abbreviation) == 0) return filter.kind;
    }
    return TFilterKind::eUnknown;
}

CObjectPtr Entry(const CObjectPtr& dictionary, const char* key) {
    return dictionary.GetProxy()[key];
}

// Only a missing entry yields absent; an entry that is present is used whatever its value.
int IntegerEntry(const CObjectPtr& dictionary, const char* key, int absent) {
    const CObjectPtr value = Entry(dictionary, key);
    return value ? value->GetIntegerValue() : absent;
}

// ---------------------------------------------------------------- decoding

// A prediction filter over decoded when parms name a predictor other than 1.
CByteStreamPtr WithPredictor(const CByteStreamPtr& decoded, const CObjectPtr& parms) {
    const CObjectPtr predictor = Entry(parms, "Predictor");
    // Predictor 1 means no prediction, so the decoded stream is passed on without another layer.
    if (!predictor || predictor->GetIntegerValue() == 1) return decoded;
    ZAZ::CPredictionParameters prediction;
    prediction.m_predictor = predictor->GetIntegerValue();
    if (prediction.m_predictor > 1) {
        // Missing entries take the defaults of the PDF format. Predictor 12 with just Columns 5
        // gives 8 bits, 1 colour and 5 columns, thus rows of 5 data bytes.
        prediction.m_bitsPerComponent = IntegerEntry(parms, "BitsPerComponent", 8);
        prediction.m_colors = IntegerEntry(parms, "Colors", 1);
        prediction.m_columns = IntegerEntry(parms, "Columns", 1);
    }
    return new ZAZ::CPredictionDecodeFilter(decoded, &prediction);
}

CByteStreamPtr DecodeLZW(IByteStream* source, const CObjectPtr& object, const CObjectPtr& parms) {
    ZAZ::CLZWParameters lzw;
    // EarlyChange defaults to 1 in PDF, meaning that code lengths grow one code early; a wrong
    // value garbles the data from the first change of length.
    lzw.m_earlyChange = IntegerEntry(parms, "EarlyChange", 1);
    return WithPredictor(new ZAZ::CLZWDecodeFilter(source, &lzw, object.Get()), parms);
}

CByteStreamPtr DecodeCrypt(IByteStream* source, const CObjectPtr& parms) {
    // A missing Name counts as Identity, and the source itself is returned as the decoded stream.
    // Any other name gives null, which the caller sees as a filter that could not be built.
    const CObjectPtr name = Entry(parms, "Name");
    if (name && !name->NameIs("Identity")) return nullptr;
    // Streams are not decrypted before their filters yet, so there is no
    // decryption for an identity filter to undo.
    return source;
}

// ---------------------------------------------------------------- encoding

}  // namespace

CByteStreamPtr CFilter::CreateDecodeFilter(IByteStream* source, const char* name, const CObjectPtr& object,
                                           const CObjectPtr& parms) {
    if (name == nullptr || !ZAZ::IsValidPointer(source) || !source->IsValid()) return nullptr;
    // The object doubles as the error context of the filters, so decoding errors are reported
    // through it.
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
            // The predictor works on decompressed bytes, so it has to sit on top of the Flate
            // filter and not below it.
            return WithPredictor(new ZAZ::CFlateDecodeFilter(source, context, false), parms);
        case TFilterKind::eCrypt:
            return DecodeCrypt(source, parms);
        default:
            return nullptr;
    }
}

// The encoders get no predictor or other parameters from parms. It is therefore cleared whenever
// an encoder is returned, as old decode parameters would not describe the new data; when the
// result is null, parms keeps its value.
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
        default:
            return nullptr;
    }
}

// Full names give false: "LZW" is an abbreviation, "LZWDecode" is not, and JBIG2Decode, JPXDecode
// and Crypt have none.
bool CFilter::IsAbbreviation(const char* name) {
    if (name == nullptr) return false;
    for (const TFilterName& filter : kFilterNames)
        if (filter.abbreviation != nullptr && std::strcmp(name, filter.abbreviation) == 0) return true;
    return false;
}

}  // namespace PDF
