#include "zidive/color/pdfsampledfunction.h"

#include <algorithm>

namespace PDF {
namespace {

constexpr int kMaxBitsPerSample = 32;
// A table may be short of data, as damaged files are, but may not claim more
// than this many times the values its data hold: a few bytes cannot make the
// reader reserve megabytes.
constexpr long long kMaxSamplesPerDataValue = 4;
// The decoded data are read in pieces of this size, so that memory follows
// the bytes that arrive rather than what the table claims.
constexpr std::size_t kReadPiece = 65536;

// Reads the pairs of array entry key (at most kMaxComponents) into the
// bounds, keeping the values of missing elements.
void ReadPairs(const CObjectPtr& object, const char* key, double* lower, double* upper) {
    const CObjectPtr pairs = object->GetEntry(key);
    if (pairs == nullptr || !pairs->IsArray()) return;
    const int count = std::min(pairs->GetSize() / 2, CFunction::kMaxComponents);
    for (int k = 0; k < count; ++k) {
        if (const CObjectPtr low = pairs->GetAt(2 * k)) lower[k] = low->GetRealValue();
        if (const CObjectPtr high = pairs->GetAt(2 * k + 1)) upper[k] = high->GetRealValue();
    }
}

// Up to count bytes of data, fewer when the data end first.
std::vector<unsigned char> ReadBytes(IByteStream& data, std::size_t count) {
    std::vector<unsigned char> bytes;
    while (bytes.size() < count) {
        const std::size_t start = bytes.size();
        const std::size_t piece = std::min(kReadPiece, count - start);
        bytes.resize(start + piece);
        const unsigned long got = data.ReadAll(bytes.data() + start, static_cast<unsigned long>(piece));
        bytes.resize(start + got);
        if (got < piece) break;
    }
    return bytes;
}

// The values of a continuous bit string, high-order bit first; bits beyond
// the data are ones, and a 32-bit value that the data end in is all ones.
void UnpackSamples(const std::vector<unsigned char>& bytes, int bits, std::vector<std::uint32_t>& samples) {
    std::size_t position = 0;
    if (bits == kMaxBitsPerSample) {
        for (std::uint32_t& value : samples) {
            if (bytes.size() - position < 4) {
                value = 0xFFFFFFFFu;
                continue;
            }
            value = std::uint32_t{bytes[position]} << 24 | std::uint32_t{bytes[position + 1]} << 16 |
                    std::uint32_t{bytes[position + 2]} << 8 | bytes[position + 3];
            position += 4;
        }
        return;
    }
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::uint64_t pending = 0;
    int pendingBits = 0;
    for (std::uint32_t& value : samples) {
        while (pendingBits < bits) {
            pending = pending << 8 | (position < bytes.size() ? bytes[position] : 0xFFu);
            ++position;
            pendingBits += 8;
        }
        pendingBits -= bits;
        value = static_cast<std::uint32_t>(pending >> pendingBits & mask);
        pending &= (std::uint64_t{1} << pendingBits) - 1;
    }
}

}  // namespace

CType0Function::CType0Function(const CObjectPtr& object, CFunctionBudget* budget) : CFunction(object) {
    CFunctionBudget own = CFunctionBudget::ForOneFunction();
    Read(object, budget != nullptr ? *budget : own);
}

void CType0Function::Read(const CObjectPtr& object, CFunctionBudget& budget) {
    m_bEvaluable = false;
    std::fill_n(m_dEncodeMin, kMaxComponents, 0.0);
    std::fill_n(m_dEncodeMax, kMaxComponents, 1.0);
    std::copy_n(m_dRangeMin, kMaxComponents, m_dDecodeMin);
    std::copy_n(m_dRangeMax, kMaxComponents, m_dDecodeMax);
    if (object == nullptr) return;
    ReadSizes(object->GetEntry("Size"));
    ReadPairs(object, "Encode", m_dEncodeMin, m_dEncodeMax);
    ReadPairs(object, "Decode", m_dDecodeMin, m_dDecodeMax);
    if (const CObjectPtr bits = object->GetEntry("BitsPerSample")) m_iBitsPerSample = bits->GetIntegerValue();
    if (m_iBitsPerSample < 1 || m_iBitsPerSample > kMaxBitsPerSample) return;

    // n times the sizes, counted no further than the budget allows.
    long long count = m_nOutputs;
    long long cornerReads = m_nOutputs;
    for (int i = 0; i < m_nInputs; ++i) {
        if (m_iSize[i] < 1 || count > CFunctionBudget::kMaxSampleValues / m_iSize[i]) return;
        count *= m_iSize[i];
        if (m_iSize[i] > 1 && (cornerReads *= 2) > kMaxCornerReads) return;
    }
    if (!budget.TakeSamples(count)) return;
    m_bEvaluable = ReadSamples(object, count);
}

void CType0Function::ReadSizes(const CObjectPtr& sizes) {
    if (sizes == nullptr || !sizes->IsArray()) return;
    const int count = std::min(sizes->GetSize(), m_nInputs);
    for (int k = 0; k < count; ++k) {
        const CObjectPtr size = sizes->GetAt(k);
        if (size == nullptr) continue;
        m_iSize[k] = size->GetIntegerValue();
        m_dEncodeMax[k] = m_iSize[k] - 1.0;
    }
}

bool CType0Function::ReadSamples(const CObjectPtr& object, long long count) {
    const CByteStreamPtr data = object->GetDecodedStream();
    if (data == nullptr || !data->IsValid()) return false;
    const std::vector<unsigned char> bytes =
        ReadBytes(*data, static_cast<std::size_t>((count * m_iBitsPerSample + 7) / 8));
    const long long held = static_cast<long long>(bytes.size()) * 8 / m_iBitsPerSample;
    if (count > kMaxSamplesPerDataValue * held) return false;
    m_samples.resize(static_cast<std::size_t>(count));
    UnpackSamples(bytes, m_iBitsPerSample, m_samples);
    return true;
}

void CType0Function::DoFunction(const double* in, double* out) const {
    if (!m_bEvaluable) return SetOutputsToRangeMin(out);
    // Only the cell around the input point counts: its lowest corner, and per
    // input that lies between two grid points the stride to the upper one
    // and the fraction of the way there.
    std::size_t corner = 0;
    std::size_t stride = m_nOutputs;
    std::size_t splitStride[kMaxComponents];
    double fraction[kMaxComponents];
    int splits = 0;
    for (int i = 0; i < m_nInputs; ++i) {
        const double x = ClipToDomain(i, in[i]);
        const double width = m_dDomainMax[i] - m_dDomainMin[i];
        const double e = width != 0.0 ? m_dEncodeMin[i] + (x - m_dDomainMin[i]) *
                                                              (m_dEncodeMax[i] - m_dEncodeMin[i]) / width
                                      : m_dEncodeMin[i];
        const int last = m_iSize[i] - 1;
        int lower = 0;
        double f = 0.0;
        if (e >= last) {
            lower = last;
        } else if (e > 0.0) {
            lower = static_cast<int>(e);
            f = e - lower;
        }
        corner += lower * stride;
        if (f > 0.0) {
            splitStride[splits] = stride;
            fraction[splits++] = f;
        }
        stride *= m_iSize[i];
    }
    // Multilinear interpolation over the 2^splits corners of the cell.
    double sum[kMaxComponents] = {};
    for (std::size_t mask = 0; mask < (std::size_t{1} << splits); ++mask) {
        double weight = 1.0;
        std::size_t index = corner;
        for (int d = 0; d < splits; ++d) {
            const bool upper = (mask >> d & 1) != 0;
            weight *= upper ? fraction[d] : 1.0 - fraction[d];
            index += upper ? splitStride[d] : 0;
        }
        for (int c = 0; c < m_nOutputs; ++c) sum[c] += weight * m_samples[index + c];
    }
    const double largest = m_iBitsPerSample == kMaxBitsPerSample
                               ? 4294967295.0
                               : double((std::uint64_t{1} << m_iBitsPerSample) - 1);
    for (int c = 0; c < m_nOutputs; ++c)
        out[c] = ClipToRange(c, m_dDecodeMin[c] + (m_dDecodeMax[c] - m_dDecodeMin[c]) * sum[c] / largest);
}

void CType0Function::DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                                unsigned char* destination,
                                const ZAZ::CSlice<const double>& destinationRanges, int count) const {
    ConvertPixels(source, sourceRanges, destination, destinationRanges, count, m_nInputs);
}

}  // namespace PDF
