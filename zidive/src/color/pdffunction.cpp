/*
 * Builds function objects from their PDF definitions and runs them over rows of byte pixels.
 * Create picks a class from the type or, for an array, builds each member through Create again;
 * one CFunctionBudget passes through the nested calls and limits depth, function count and
 * samples. Failures end in a logged error and nullptr, so a caller receives only functions that
 * report themselves evaluable. For pixels, ConvertPixels decodes bytes to numbers, calls the
 * virtual DoFunction and encodes the results.
 */
#include "zidive/color/pdffunction.h"

#include <algorithm>
#include <cstring>

#include "radeze/bselog.h"
#include "zidive/color/pdfcalculatorfunction.h"
#include "zidive/color/pdfexponentialfunction.h"
#include "zidive/color/pdfsampledfunction.h"
#include "zidive/color/pdfstitchingfunction.h"
#include "zidive/object/pdfcontent.h"

namespace PDF {
namespace {

// These bounds stand wherever Domain or Range gives none, so clipping still has limits to work
// with.
constexpr double kDefaultLowerBound = -100000.0;
constexpr double kDefaultUpperBound = 100000.0;
// Domain and Range pairs fill tables of kMaxComponents entries: 31 pairs and
// an odd number leave the last entry unused.
constexpr int kMaxBoundNumbers = 63;
// Converting 256 byte values once costs less than converting a longer row of
// one-input pixels one by one.
constexpr int kTableThreshold = 256;
constexpr int kByteValues = 256;

// Reads the pairs of array entry key into the bounds; count becomes the
// number of pairs. Throws 1 for more than kMaxBoundNumbers numbers.
void ReadBounds(const CObjectPtr& object, const char* key, int& count, double* lower, double* upper) {
    const CObjectPtr bounds = object->GetEntry(key);
    if (bounds == nullptr || !bounds->IsArray()) return;
    const int size = bounds->GetSize();
    // Checked before anything is written to the bounds; CFunction::Create catches the int and
    // returns nullptr.
    if (size > kMaxBoundNumbers) throw 1;
    // An odd last number is dropped: five numbers make two pairs.
    count = size / 2;
    for (int i = 0; i < count; ++i) {
        // A missing element keeps the default that the constructor filled in.
        if (const CObjectPtr low = bounds->GetAt(2 * i)) lower[i] = low->GetRealValue();
        if (const CObjectPtr high = bounds->GetAt(2 * i + 1)) upper[i] = high->GetRealValue();
    }
}

// Byte 0 gives lower and byte 255 gives upper. For the range [-1, 1], byte 51 gives -1 + 51 * 2 /
// 255 = -0.6.
double ByteToValue(unsigned char byte, double lower, double upper) {
    return lower + byte * (upper - lower) / 255.0;
}

// The output byte of y for the range [lower, upper]: the position truncated
// toward zero and clamped, so values beyond the range (and values that are no
// number, and an empty range) give its ends instead of wrapped bytes.
unsigned char ValueToByte(double y, double lower, double upper) {
    // The width may be negative, which inverts the scale: for lower 1 and upper 0, y = 0.25 gives
    // -0.75 / -1 * 255 = 191.25, so byte 191.
    const double width = upper - lower;
    if (width == 0.0) return 0;
    const double position = (y - lower) / width * 255.0;
    // Written as a negation so that NaN, which fails every comparison, also returns here and never
    // reaches the cast.
    if (!(position > 0.0)) return 0;
    if (position >= 255.0) return 255;
    return static_cast<unsigned char>(position);
}

// FunctionType, or the type the entries suggest; -1 when there is none.
int FunctionTypeOf(const CObjectPtr& object) {
    const CObjectPtr type = object->GetEntry("FunctionType");
    const int declared = type != nullptr ? type->GetIntegerValue() : -1;
    if (declared != -1) return declared;
    // Without a declared type, a stream with a Size array counts as sampled and other streams as
    // calculator functions. A non-stream is judged by N first, then by Functions.
    if (object->IsStream()) {
        const CObjectPtr size = object->GetEntry("Size");
        return size != nullptr && size->IsArray() ? 0 : 4;
    }
    const CObjectPtr n = object->GetEntry("N");
    if (n != nullptr && n->IsInteger()) return 2;
    const CObjectPtr functions = object->GetEntry("Functions");
    return functions != nullptr && functions->IsArray() ? 3 : -1;
}

std::unique_ptr<CFunction> BuildArray(const CObjectPtr& array, CFunctionBudget& budget) {
    const int size = array->GetSize();
    // Rejects an empty array before members[0] is used, and an oversized one before any member is
    // built.
    if (size == 0 || size > CFunctionArray::kMaxMembers) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid function array element {:d}.",
                       size == 0 ? 0 : CFunctionArray::kMaxMembers);
        return nullptr;
    }
    std::vector<std::unique_ptr<CFunction>> members;
    for (int j = 0; j < size; ++j) {
        const CObjectPtr element = array->GetAt(j);
        std::unique_ptr<CFunction> member;
        if (element != nullptr && element->IsDictionary() && !element->IsStream())
            member.reset(CFunction::Create(element, budget));
        // Each member gives the output of its place.
        if (member != nullptr && member->GetOutputCount() < 1) member.reset();
        // One bad member fails the whole array, since outputs are matched to members by position.
        // The members built so far are freed with the vector.
        if (member == nullptr) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid function array element {:d}.", j);
            return nullptr;
        }
        // The array passes the same input values to each member, so their input counts have to
        // agree with the first one's.
        if (j > 0 && member->GetInputCount() != members[0]->GetInputCount()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Functions in array not consistent: {:d} vs. {:d} inputs.",
                           members[0]->GetInputCount(), member->GetInputCount());
            return nullptr;
        }
        members.push_back(std::move(member));
    }
    const int inputs = members[0]->GetInputCount();
    return std::make_unique<CFunctionArray>(array, std::move(members), inputs);
}

std::unique_ptr<CFunction> BuildTyped(const CObjectPtr& object, CFunctionBudget& budget) {
    const int type = FunctionTypeOf(object);
    switch (type) {
        case 0:
            // Types 0 and 3 receive the shared budget as well, so what they draw from it counts
            // against the same limits as the rest of the tree.
            return std::make_unique<CType0Function>(object, &budget);
        case 2:
            return std::make_unique<CType2Function>(object);
        case 3:
            return std::make_unique<CType3Function>(object, &budget);
        case 4:
            return std::make_unique<CType4Function>(object);
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown function type {:d}", type);
            return nullptr;
    }
}

}  // namespace

bool CFunctionBudget::Enter() {
    // A refused call changes neither counter, so Leave belongs only after a successful Enter.
    if (m_nDepth >= kMaxDepth || m_nFunctions >= kMaxFunctions) return false;
    ++m_nDepth;
    ++m_nFunctions;
    return true;
}

bool CFunctionBudget::TakeSamples(long long count) {
    // Comparing with the remaining allowance avoids the sum m_nSamples + count, which could
    // overflow for a huge count. A refused request takes nothing.
    if (count < 0 || count > kMaxSampleValues - m_nSamples) return false;
    m_nSamples += count;
    return true;
}

CFunction* CFunction::Create(const CObjectPtr& object) {
    // Each outermost call starts a fresh budget. Code that builds nested functions has to use the
    // other overload, or the limits would start again at each level.
    CFunctionBudget budget;
    return Create(object, budget);
}

CFunction* CFunction::Create(const CObjectPtr& object, CFunctionBudget& budget) {
    if (object == nullptr) return nullptr;
    // A function met again while it is being built contains itself.
    if (object->IsLocked() || !budget.Enter()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error creating function.");
        return nullptr;
    }
    std::unique_ptr<CFunction> function;
    {
        // The lock lasts for this block only. While it is held, a nested Create that reaches the
        // same object finds it locked and gives up, which ends a cycle; afterwards the object can
        // be used for another function.
        const CObjectLockGuard building(object, false);
        try {
            function = object->IsArray() ? BuildArray(object, budget) : BuildTyped(object, budget);
        } catch (int) {
            function.reset();
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error creating function.");
        }
    }
    // Reached after a caught int too, so the depth stays balanced when a constructor throws.
    budget.Leave();
    if (function != nullptr && !function->IsEvaluable()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error creating function.");
        return nullptr;
    }
    // The caller takes ownership of the returned function.
    return function.release();
}

CFunction::CFunction(const CObjectPtr& object) : CTypedObject(object) {
    // The defaults go in first because ReadBounds overwrites only the entries it finds.
    std::fill_n(m_dDomainMin, kMaxComponents, kDefaultLowerBound);
    std::fill_n(m_dDomainMax, kMaxComponents, kDefaultUpperBound);
    std::fill_n(m_dRangeMin, kMaxComponents, kDefaultLowerBound);
    std::fill_n(m_dRangeMax, kMaxComponents, kDefaultUpperBound);
    // An array has no Domain or Range of its own; CFunctionArray sets its counts from its members.
    if (object == nullptr || object->IsArray()) return;
    ReadBounds(object, "Domain", m_nInputs, m_dDomainMin, m_dDomainMax);
    // An empty Range bounds nothing, as an absent one: functions without
    // range are written with an empty one. (An empty Domain is a function
    // of no inputs.)
    const CObjectPtr range = object->GetEntry("Range");
    if (range == nullptr || range->GetSize() > 0)
        ReadBounds(object, "Range", m_nOutputs, m_dRangeMin, m_dRangeMax);
}

void CFunction::SetOutputsToRangeMin(double* out) const {
    std::copy_n(m_dRangeMin, m_nOutputs, out);
}

void CFunction::ConvertPixels(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                              unsigned char* destination, const ZAZ::CSlice<const double>& destinationRanges,
                              int count, int inputsPerPixel) const {
    const int outputs = m_nOutputs;
    // Each input and each output needs a lower and an upper bound, so three outputs need six
    // numbers. When a slice is too short, the destination is left untouched.
    if (sourceRanges.size() < 2 * static_cast<std::size_t>(inputsPerPixel) ||
        destinationRanges.size() < 2 * static_cast<std::size_t>(outputs)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid decode or encode range.");
        return;
    }
    double in[kMaxComponents] = {};
    double out[kMaxComponents] = {};
    // Converts one pixel through the in and out buffers, which are reused from pixel to pixel.
    const auto convert = [&](const unsigned char* pixel, unsigned char* result) {
        for (int i = 0; i < inputsPerPixel; ++i)
            in[i] = ByteToValue(pixel[i], sourceRanges[2 * i], sourceRanges[2 * i + 1]);
        DoFunction(in, out);
        for (int j = 0; j < outputs; ++j)
            result[j] = ValueToByte(out[j], destinationRanges[2 * j], destinationRanges[2 * j + 1]);
    };
    // A single byte has only 256 possible values, so a row of 1000 pixels costs 256 evaluations
    // plus copies instead of 1000 evaluations.
    if (inputsPerPixel == 1 && count > kTableThreshold) {
        unsigned char table[kByteValues * kMaxComponents];
        for (int byte = 0; byte < kByteValues; ++byte) {
            const unsigned char value = static_cast<unsigned char>(byte);
            // Results are packed by output count: with three outputs, those for byte 7 start at
            // offset 21.
            convert(&value, table + byte * outputs);
        }
        for (int p = 0; p < count; ++p, destination += outputs)
            std::memcpy(destination, table + source[p] * outputs, outputs);
        return;
    }
    for (int p = 0; p < count; ++p, source += inputsPerPixel, destination += outputs)
        convert(source, destination);
}

CFunctionArray::CFunctionArray(const CObjectPtr& object, std::vector<std::unique_ptr<CFunction>> members,
                               int inputs)
    : CFunction(object), m_functions(std::move(members)) {
    // The base constructor reads no counts from an array, so they are set here: the members share
    // the inputs, and each adds one output.
    m_nInputs = inputs;
    m_nOutputs = static_cast<int>(m_functions.size());
    m_bEvaluable = m_nOutputs >= 1 && m_nOutputs <= kMaxMembers && inputs <= kMaxComponents;
}

void CFunctionArray::DoFunction(const double* in, double* out) const {
    // Members may give more than one output: only the first is used.
    double memberOut[kMaxComponents];
    for (std::size_t i = 0; i < m_functions.size(); ++i) {
        // Members write to a scratch buffer because one with several outputs would otherwise
        // overwrite its neighbours' places in out.
        m_functions[i]->DoFunction(in, memberOut);
        out[i] = memberOut[0];
    }
}

void CFunctionArray::DoFunction(const unsigned char* source, const ZAZ::CSlice<const double>& sourceRanges,
                                unsigned char* destination,
                                const ZAZ::CSlice<const double>& destinationRanges, int count) const {
    // A pixel has as many source bytes as the members have inputs, so the lookup table serves only
    // arrays of one-input functions.
    ConvertPixels(source, sourceRanges, destination, destinationRanges, count, m_nInputs);
}

}  // namespace PDF
