// Stream data decoded the way a PDF stream is: through the filter factory,
// from filter names and decode parameters as a stream dictionary holds them,
// for an image dictionary the image filters read. The first byte chooses one
// or two filter names (full, abbreviated or unknown), the next three the
// decode parameters (predictor, colours, columns, early change, fax options,
// colour transform, where the JBIG2 global segments end) and the image (size
// and colour space, and whether the image belongs to a file validated against
// PDF/A); the rest is the stored data. The decoded bytes are read
// to the end (at most kMaxFilterOutput), then encoded again with the last
// filter. Anything the sanitizers see aborts, and so does a result that
// breaks the factory's promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filters_fuzz.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdffilter.h"
#include "zidive/file/pdfstream.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

// Encoded again at most: enough for every coder's buffers and rows.
constexpr unsigned long kMaxReencoded = 1ul << 16;

constexpr const char* kFilterNames[16] = {
    "ASCIIHexDecode",
    "A85",
    "RL",
    "LZWDecode",
    "Fl",
    "FlateDecode",
    "CCITTFaxDecode",
    "DCT",
    "JBIG2Decode",
    "JPXDecode",
    "Crypt",
    "AHx",
    "LZW",
    "XYZDecode",
    "CCF",
    "DCTDecode",
};

// The parameter bytes in front of the stored data. The filters byte names
// the first filter in its low half and, when not 0, the second in its high
// half.
struct StreamInput {
    std::uint8_t filters = 0, a = 0, b = 0, c = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

inline CObjectPtr Integer(int value) {
    return new CIntegerObject(value);
}

inline CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

inline CObjectPtr Array(std::initializer_list<CObjectPtr> elements) {
    const CObjectPtr array(new CArrayObject);
    for (const CObjectPtr& element : elements) array->Add(element);
    return array;
}

// The image the stream belongs to: up to 256 × 256 in one of a few colour
// spaces, or none.
inline CObjectPtr MakeImage(const StreamInput& in) {
    const CObjectPtr image(new CDictionaryObject);
    image->AddEntry("Width", Integer(1 + in.c % 16 * 16));
    image->AddEntry("Height", Integer(1 + in.c / 16 * 16));
    image->AddEntry("BitsPerComponent", Integer(in.b & 0x10 ? 16 : 8));
    const unsigned char lookup[6] = {0, 0, 0, 255, 255, 255};
    const CObjectPtr colorSpaces[] = {
        Name("DeviceGray"),
        Name("DeviceRGB"),
        Name("DeviceCMYK"),
        nullptr,
        Array({Name("Indexed"), Name("DeviceRGB"), Integer(1), new CStringObject(lookup, 6)}),
        Array({Name("Lab"), CObjectPtr(new CDictionaryObject)}),
        Array({Name("DeviceN"), Array({Name("Cyan"), Name("Black")}), Name("DeviceCMYK"), nullptr}),
        Name("Pattern"),
    };
    image->AddEntry("ColorSpace", colorSpaces[in.a >> 5]);
    return image;
}

// Decode parameters of every filter at once, or another kind of value.
inline CObjectPtr MakeParameters(const StreamInput& in) {
    static constexpr int kPredictors[] = {1, 2, 10, 12, 15, 0, -3, 11};
    switch (in.b >> 6) {
        case 0:
            return nullptr;
        case 1:
            return Integer(in.b);
        default:
            break;
    }
    const CObjectPtr parms(new CDictionaryObject);
    parms->AddEntry("Predictor", Integer(kPredictors[in.a & 7]));
    parms->AddEntry("Colors", Integer(1 + (in.a >> 3 & 3)));
    parms->AddEntry("BitsPerComponent", Integer(1 << (in.b & 3)));
    // Narrow columns for the predictors, wide ones for the fax rows.
    parms->AddEntry("Columns", Integer(in.c < 64 ? 1 + in.c : 64 * (in.c - 63)));
    parms->AddEntry("EarlyChange", Integer(in.b >> 2 & 1));
    parms->AddEntry("K", Integer((in.b >> 2 & 3) - 1));
    parms->AddEntry("EndOfBlock", new CBooleanObject(in.b & 0x20));
    parms->AddEntry("BlackIs1", new CBooleanObject(in.a & 0x40));
    parms->AddEntry("ColorTransform", Integer(in.b & 1));
    if (in.b & 0x08) parms->AddEntry("Name", Name(in.b & 1 ? "Identity" : "StdCF"));
    // With the fourth bit, the data before the split are the global segments.
    if (in.b & 0x04) {
        const unsigned long split = in.c < in.size ? in.c : static_cast<unsigned long>(in.size);
        const CByteStreamPtr globals(new ZAZ::CMemoryStream(in.data, split));
        parms->AddEntry("JBIG2Globals", new CEncodedStreamObject(globals, "FlateDecode", nullptr, nullptr));
    }
    return parms;
}

inline int FuzzStreamDecoding(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const StreamInput in{data[0], data[1], data[2], data[3], data + 4, size - 4};
    // With the second bit of the parameters byte the image is a numbered
    // object of a file validated against PDF/A, strictly with the first.
    ZAZ::Fuzzing::CFormattingHandler handler;
    CFile file(&handler);
    file.SetValidateCompliance(in.b & 0x02 ? ePDFA2b : ePDFUnknown, in.b & 0x01);
    CObjectPtr image = MakeImage(in);
    if (in.b & 0x02) {
        const CObjectPtr numbered = file.CreateObject(0, 0, kNoObjectStream);
        numbered->SetValueObject(image);
        image = numbered;
    }
    const CObjectPtr parms = MakeParameters(in);
    std::vector<const char*> names{kFilterNames[in.filters & 0x0F]};
    if (in.filters >> 4) names.push_back(kFilterNames[in.filters >> 4]);

    CByteStreamPtr decoded(new ZAZ::CMemoryStream(in.data, static_cast<unsigned long>(in.size)));
    for (const char* name : names) {
        decoded = CFilter::CreateDecodeFilter(decoded, name, image, parms);
        if (!decoded) return 0;
    }
    std::vector<unsigned char> first;
    ZAZ::Fuzzing::ReadUnits(*decoded, 4096, ZAZ::Fuzzing::kMaxFilterOutput, &first);

    CObjectPtr encodeParms = parms;
    const CByteStreamPtr stored(new ZAZ::CMemoryStream);
    if (const CByteStreamPtr encoder =
            CFilter::CreateEncodeFilter(stored, names.back(), image, encodeParms)) {
        encoder->Write(first.data(),
                       static_cast<unsigned long>(std::min<std::size_t>(first.size(), kMaxReencoded)));
        if (encodeParms && encodeParms != parms) std::abort();  // only emptied, never replaced
    }
    return 0;
}

}  // namespace PDF::Fuzzing
