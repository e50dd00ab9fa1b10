// The decode filters that read stream data of untrusted files, as
// filters_fuzzer feeds them and the regression test replays them. The first
// byte chooses the filter, the next three its parameters (predictor, colours,
// bits, columns, early change, piece size, where the JBIG2 globals or the
// JPEG tables end), the rest is the encoded data. The output is read to the
// end in pieces (at most kMaxFilterOutput bytes, so a bomb costs bounded
// time), then the filter is reset, skipped, sought and synchronised. A broken
// promise aborts: more samples than the image holds, other bytes after a
// successful reset or seek, a position other than the one sought. So does
// anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilterascii85.h"
#include "radeze/bsefilterasciihex.h"
#include "radeze/bsefilterbyteorder.h"
#include "radeze/bsefiltercharset.h"
#include "radeze/bsefilterdct.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterjbig2.h"
#include "radeze/bsefilterlzw.h"
#include "radeze/bsefilterprediction.h"
#include "radeze/bsefilterrun.h"
#include "radeze/bsememorystream.h"

namespace ZAZ::Fuzzing {

// Decoded bytes read at most from one filter.
constexpr unsigned long long kMaxFilterOutput = 8u << 20;
// Decoded bytes kept to compare with what a reset or a seek delivers again.
constexpr std::size_t kComparedPrefix = 1u << 16;
// Largest read offered; rows of wider images are read with a larger buffer.
constexpr unsigned long kMaxFilterPiece = 1u << 20;

// Takes every report and formats it, as an application showing it would.
class CFormattingHandler : public CErrorHandler {
public:
    CFormattingHandler() { SetReportThreshold(kReportAll); }

protected:
    void OnReport(TPDFErrorCode, va_list) override {}
    void DoReportError(CContextError* error, bool& keep) override {
        unsigned short text[256];
        error->FormatMessage(text, 256);
        keep = false;
    }
};

// The parameter bytes in front of the encoded data.
struct FilterInput {
    std::uint8_t kind = 0;
    std::uint8_t a = 0, b = 0, c = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    unsigned long SplitPoint() const {
        return static_cast<unsigned long>(std::min<std::size_t>(size, std::size_t(b) << 8 | c));
    }
    CObjectPtr<IByteStream> Stream(std::size_t from, std::size_t to) const {
        return CObjectPtr<IByteStream>(new CMemoryStream(data + from, static_cast<unsigned long>(to - from)));
    }
    CObjectPtr<IByteStream> Whole() const { return Stream(0, size); }
};

// Reads up to `limit` units in pieces of `piece`, keeping the first
// kComparedPrefix of them; the number of units read.
template <class T>
unsigned long long ReadUnits(IBasicStream<T>& stream, unsigned long piece, unsigned long long limit,
                             std::vector<T>* prefix) {
    std::vector<T> buffer(piece);
    unsigned long long total = 0;
    while (total < limit) {
        const unsigned long got = stream.Read(buffer.data(), piece);
        if (got == 0) break;
        if (got > piece) std::abort();
        if (prefix && prefix->size() < kComparedPrefix)
            prefix->insert(prefix->end(), buffer.begin(),
                           buffer.begin() + std::min<std::size_t>(got, kComparedPrefix));
        total += got;
    }
    return total;
}

// What a filter delivers again after a reset, a seek or a skip agrees with
// what it delivered the first time.
template <class T>
void CheckRepeatable(IBasicStream<T>& stream, unsigned long piece, const std::vector<T>& first,
                     std::uint8_t choice) {
    std::vector<T> again;
    if (stream.Reset()) {
        ReadUnits(stream, piece, first.size(), &again);
        again.resize(std::min(again.size(), first.size()));
        if (!std::equal(again.begin(), again.end(), first.begin())) std::abort();
    }
    if (first.empty()) return;
    const std::size_t target = choice % first.size();
    if (stream.Seek(static_cast<long long>(target))) {
        if (stream.Tell() != static_cast<long long>(target)) std::abort();
        T unit{};
        if (stream.Read(&unit, 1) == 1 && unit != first[target]) std::abort();
    }
    if (stream.Reset() && stream.Skip(static_cast<unsigned long>(target))) {
        again.clear();
        const unsigned long long got = ReadUnits(stream, piece, piece, &again);
        const std::size_t compared = std::min<std::size_t>(got, first.size() - target);
        if (!std::equal(again.begin(), again.begin() + compared, first.begin() + target)) std::abort();
    }
}

// Reads the filter to the end (or the cap), then reads it again the other ways;
// the decoded bytes read first.
inline unsigned long long ExerciseFilter(IByteStream& filter, unsigned long piece, std::uint8_t choice) {
    std::vector<unsigned char> first;
    const unsigned long long total = ReadUnits(filter, piece, kMaxFilterOutput, &first);
    CheckRepeatable(filter, piece, first, choice);
    // Only data read to their end within the cap are consumed once more.
    auto* decoder = total < kMaxFilterOutput ? dynamic_cast<CDecodeFilter*>(&filter) : nullptr;
    if (decoder) {
        decoder->Reset();
        decoder->Synchronize();
        decoder->Skip(kSkipToEnd);
    }
    return total;
}

// A piece size from 1 up to a few thousand bytes, so reads cross every
// boundary of the decoders' buffers.
inline unsigned long PieceOf(std::uint8_t choice) {
    static constexpr unsigned long kPieces[] = {1, 2, 3, 7, 64, 333, 4096, 8192};
    return kPieces[choice % 8];
}

inline void DecodePredicted(const FilterInput& in, IByteStream* decoded) {
    static constexpr int kPredictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
    static constexpr int kBits[] = {1, 2, 4, 8, 16, 8, 8, 3};
    CPredictionParameters parameters;
    parameters.m_predictor = kPredictors[in.a & 7];
    parameters.m_bitsPerComponent = kBits[in.a >> 3 & 7];
    parameters.m_colors = 1 + (in.a >> 6) + (in.b >> 7) * 28;  // 1 to 4, or beyond any colour space
    parameters.m_columns = 1 + (((in.b & 0x7F) << 8 | in.c) % 5000);
    const CObjectPtr<CPredictionDecodeFilter> filter(new CPredictionDecodeFilter(decoded, &parameters));
    ExerciseFilter(*filter, PieceOf(in.c), in.c >> 3);
}

inline void DecodeFlate(const FilterInput& in, CFormattingHandler& handler) {
    const CObjectPtr<CFlateDecodeFilter> flate(new CFlateDecodeFilter(in.Whole(), &handler, in.kind & 1));
    if (in.kind & 2)
        DecodePredicted(in, flate);
    else
        ExerciseFilter(*flate, PieceOf(in.a), in.b);
}

inline void DecodeLZW(const FilterInput& in, CFormattingHandler& handler) {
    CLZWParameters parameters;
    parameters.m_earlyChange = in.kind & 1;
    parameters.m_literalBits = in.kind & 2 ? 1 + in.c % 9 : 8;
    const CObjectPtr<CLZWDecodeFilter> lzw(new CLZWDecodeFilter(in.Whole(), &parameters, &handler));
    if (in.kind & 4)
        DecodePredicted(in, lzw);
    else
        ExerciseFilter(*lzw, PieceOf(in.a), in.b);
}

inline void DecodeText(const FilterInput& in, CFormattingHandler& handler) {
    CObjectPtr<IByteStream> filter;
    switch (in.kind % 3) {
        case 0:
            filter = new CASCII85DecodeFilter(in.Whole(), &handler);
            break;
        case 1:
            filter = new CASCIIHexDecodeFilter(in.Whole(), &handler);
            break;
        default:
            filter = new CRunLengthDecodeFilter(in.Whole(), &handler);
    }
    ExerciseFilter(*filter, PieceOf(in.a), in.b);
}

// Pieces of whole rows, as a reader of the image asks for them.
inline unsigned long RowPiece(IByteStream& filter, std::uint8_t choice) {
    const unsigned long row = std::max(1ul, filter.GetPreferredBufferSize());
    return std::min(kMaxFilterPiece, row * (1 + choice % 3));
}

inline void DecodeDCT(const FilterInput& in, CFormattingHandler& handler) {
    CDCTParameters parameters;
    parameters.m_colorTransform = in.a % 3 - 1;
    parameters.m_strict = in.a & 4;
    // With tables, the data before the split point are a tables stream.
    const unsigned long split = in.kind & 1 ? in.SplitPoint() : 0;
    const CObjectPtr<IByteStream> tables = split ? in.Stream(0, split) : CObjectPtr<IByteStream>();
    const CObjectPtr<CDCTDecodeFilter> filter(
        new CDCTDecodeFilter(in.Stream(split, in.size), &parameters, &handler, tables));
    if (!filter->IsValid()) return;
    const unsigned long long total = ExerciseFilter(*filter, RowPiece(*filter, in.a >> 4), in.c);
    const unsigned long long image = static_cast<unsigned long long>(parameters.m_width) *
                                     parameters.m_components *
                                     static_cast<unsigned long long>(parameters.m_height);
    if (total > image) std::abort();
}

inline void DecodeJBIG2(const FilterInput& in, CFormattingHandler& handler) {
    CJBIG2Parameters parameters;
    const unsigned long split = in.kind & 1 ? in.SplitPoint() : 0;
    if (split) parameters.m_globalSegments = in.Stream(0, split);
    const CObjectPtr<CJBIG2DecodeFilter> filter(
        new CJBIG2DecodeFilter(in.Stream(split, in.size), &parameters, &handler));
    if (!filter->IsValid()) return;
    const unsigned long long total = ExerciseFilter(*filter, RowPiece(*filter, in.a), in.c);
    const unsigned long long image = (static_cast<unsigned long long>(parameters.m_width) + 7) / 8 *
                                     static_cast<unsigned long long>(parameters.m_height);
    if (total > image) std::abort();
}

template <class T>
void DecodeUnits(const FilterInput& in, CFormattingHandler& handler) {
    const auto order = static_cast<TByteOrder>(1 + (in.kind & 1));
    const CObjectPtr<CByteOrderDecodeReader<T>> reader =
        CByteOrderDecodeReader<T>::Create(order, in.Whole(), &handler);
    std::vector<T> first;
    ReadUnits<T>(*reader, PieceOf(in.a), kMaxFilterOutput, &first);
    CheckRepeatable<T>(*reader, PieceOf(in.a), first, in.b);
}

// Transcodes between the encodings a text stream may have, detected or not.
inline void Transcode(const FilterInput& in, CFormattingHandler& handler) {
    static constexpr unsigned short kEncodings[] = {0x0000, 0x0002, 0x0103, 0x0203,
                                                    0x0104, 0x0204, 0x0003, 0x0004};
    const CObjectPtr<IByteStream> text = TranscodeStream(
        in.Whole(), kEncodings[in.a & 7], kEncodings[in.a >> 3 & 7], kEncodings[in.a >> 6 & 3], &handler);
    if (text) ReadUnits<unsigned char>(*text, std::max(4ul, PieceOf(in.b)), kMaxFilterOutput, nullptr);
}

// Predicted Flate, the commonest image coding of all.
inline void DecodePredictedFlate(const FilterInput& in, CFormattingHandler& handler) {
    FilterInput predicted = in;
    predicted.kind |= 2;
    DecodeFlate(predicted, handler);
}

// By the low half of the first byte.
using TFilterDecoder = void (*)(const FilterInput&, CFormattingHandler&);
constexpr TFilterDecoder kFilterDecoders[16] = {
    DecodeFlate,
    DecodeFlate,
    DecodeLZW,
    DecodeLZW,
    DecodeText,
    DecodeDCT,
    DecodeDCT,
    DecodeJBIG2,
    DecodeJBIG2,
    DecodeUnits<unsigned short>,
    DecodeUnits<wchar_t>,
    Transcode,
    DecodePredictedFlate,
    DecodePredictedFlate,
    DecodePredictedFlate,
    DecodePredictedFlate,
};

inline int FuzzFilterDecoding(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    FilterInput in;
    in.kind = data[0] >> 4;
    in.a = data[1];
    in.b = data[2];
    in.c = data[3];
    in.data = data + 4;
    in.size = size - 4;
    CFormattingHandler handler;
    kFilterDecoders[data[0] & 0x0F](in, handler);
    return 0;
}

}  // namespace ZAZ::Fuzzing
