/*
 * Puts adapters around PDF functions, both those read from a file and those a caller builds from
 * numbers and streams. When reading, CreateFunction looks in the cache by object, and Wrap picks
 * the adapter by the function's dynamic type and wraps the members of stitching functions and
 * arrays through CreateComponents. When building, the Create methods of CDocument check the
 * arguments first, then fill a new file object, and only then construct the PDF function from that
 * object. Each adapter records its owner, which AreOwnComponents later uses to keep members of
 * another document out. Getters answer the full count even when the caller's slices are shorter.
 */
#include "zidive/pdfdoc/pdfdocfunction.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcalculatorfunction.h"
#include "zidive/color/pdfexponentialfunction.h"
#include "zidive/color/pdffunction.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfboundedstream.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

// A Domain or Range of more than 63 numbers is refused when read, so no
// function has more inputs or outputs.
constexpr std::size_t kMaxFunctionComponents = 31;
constexpr const char* kInconsistentArguments = "inconsistent function arguments";
// No table holds more values than a function tree's budget, each of at most
// 32 bits: a function reads no sample data beyond this, and a copy takes
// none.
constexpr long long kMaxSampleDataBytes = PDF::CFunctionBudget::kMaxSampleValues * 4;
// Real calculator programs take a few kilobytes, and the calculator keeps
// no more than 65,536 items: 16 MiB leave each 256 bytes of number text,
// blanks and comments. A longer text is not copied.
constexpr long long kMaxProgramTextBytes = 16LL << 20;

// Copies value(i) into the first min(slice length, count) places of slice;
// answers count.
template <class T, class TValue>
int CopyOut(ZAZ::CSlice<T> slice, int count, TValue value) {
    // A short slice is filled as far as it goes: with 3 places and a count of 5, three values are
    // written and 5 is answered. A caller can thus pass an empty slice to learn the size. The
    // count must not be negative, since the cast would turn it into a huge number and the limit
    // would be lost.
    const std::size_t copied = std::min(slice.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < copied; ++i) slice[i] = value(static_cast<int>(i));
    return count;
}

// Positions are kept one to one, so entry i of the result belongs to member i of the function,
// with null where the list holds null.
void CopyComponents(const TFunctionComponents& components, ZAZ::CObjectArray<DOC::IFunction*>& functions) {
    functions.SetSize(components.size());
    for (int i = 0; i < components.size(); ++i) functions.SetAt(i, components[i]);
}

PDF::CObjectPtr Real(double value) {
    return PDF::CObjectPtr(new PDF::CRealObject(value));
}

PDF::CObjectPtr Reals(ZAZ::CSlice<double> values) {
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    for (const double value : values) array->Add(Real(value));
    return array;
}

// minima[0], maxima[0], minima[1], ...: as many pairs as there are minima.
PDF::CObjectPtr Pairs(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    // Minima {0, 0} with maxima {1, 255} become the array 0 1 0 255. The loop goes by the minima
    // and reads maxima at the same index, so callers must have checked Paired first.
    for (std::size_t i = 0; i < minima.size(); ++i) {
        array->Add(Real(minima[i]));
        array->Add(Real(maxima[i]));
    }
    return array;
}

// Whether every minimum has its maximum.
bool Paired(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    // Extra maxima do no harm, because Pairs and AnyDiffers never look past the number of minima.
    return maxima.size() >= minima.size();
}

// Domain and range as a function can hold them.
bool Bounded(ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima,
             ZAZ::CSlice<double> rangeMinima, ZAZ::CSlice<double> rangeMaxima) {
    // Only the counts are tested here, not the values. The maxima need no upper limit of their
    // own, since those beyond the minima are not used.
    return Paired(domainMinima, domainMaxima) && Paired(rangeMinima, rangeMaxima) &&
           domainMinima.size() <= kMaxFunctionComponents && rangeMinima.size() <= kMaxFunctionComponents;
}

// The rest of data in memory, where the function reads it and the file
// writes it later, each from its start; empty when data cannot be read.
ZAZ::CObjectPtr<ZAZ::CMemoryStream> Buffered(ZAZ::IBasicStream<unsigned char>* data) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> buffer(new ZAZ::CMemoryStream());
    // The stream is read from where it stands, so a caller that has already taken part of it gets
    // only the remainder stored.
    if (!buffer->Copy(data) || !buffer->Reset()) return nullptr;
    return buffer;
}

// The decoded data of object from its start, read no further than limit;
// empty without stream.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > DataOf(const PDF::CObjectPtr& object, long long limit) {
    if (object == nullptr) return nullptr;
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >(
        PDF::BoundedDecodedStream(*object, limit).Get());
}

// Data that a read through a bound cut short.
bool WasCut(ZAZ::IBasicStream<unsigned char>* data) {
    // A stream of another type carries no bound and counts as whole. Exceeded can tell only about
    // reading already done, so the question makes sense after the data has been copied, not
    // before.
    const auto* bounded = dynamic_cast<const PDF::CBoundedStream*>(data);
    return bounded != nullptr && bounded->Exceeded();
}

// The comparison is exact, which suits its use: an entry may be left out only when a reader's
// default gives the very same number.
bool IsSingle(ZAZ::CSlice<double> values, double value) {
    return values.size() == 1 && values[0] == value;
}

// Whether a pair differs from the default of its index.
template <class TDefault>
bool AnyDiffers(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima, TDefault defaults) {
    // An empty list differs from nothing, so its entry is left out of the file. The defaults are
    // asked for each index below the number of minima, and the caller must make sure they exist
    // that far.
    for (std::size_t i = 0; i < minima.size(); ++i) {
        const auto [minimum, maximum] = defaults(i);
        if (minima[i] != minimum || maxima[i] != maximum) return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ adapters

CFunction::CFunction(PDF::CFunction* function, const CResources* owner)
    : m_pFunction(function), m_pOwner(owner) {}

CFunction::~CFunction() = default;

// The two slices are filled independently, each up to its own length. The answer is the number of
// inputs, whatever was copied.
int CFunction::GetDomain(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    const PDF::CFunction& f = *m_pFunction;
    const int m = f.GetInputCount();
    CopyOut(minima, m, [&](int i) { return f.GetDomainMin(i); });
    return CopyOut(maxima, m, [&](int i) { return f.GetDomainMax(i); });
}

// Counts by outputs, where GetDomain counts by inputs.
int CFunction::GetRange(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    const PDF::CFunction& f = *m_pFunction;
    const int n = f.GetOutputCount();
    CopyOut(minima, n, [&](int i) { return f.GetRangeMin(i); });
    return CopyOut(maxima, n, [&](int i) { return f.GetRangeMax(i); });
}

void CFunction::Finalize() {
    const PDF::CObjectPtr& object = GetObject();
    object->Store(true);
}

const PDF::CType0Function& CSampledFunction::Function() const {
    // The cast is unchecked and rests on how the adapter is made: Wrap passes a function it has
    // just identified by dynamic_cast, and CreateSampledFunction passes a new CType0Function.
    return static_cast<const PDF::CType0Function&>(*m_pFunction);
}

int CSampledFunction::GetSize(ZAZ::CSlice<int> sizes) {
    const PDF::CType0Function& f = Function();
    return CopyOut(sizes, f.GetInputCount(), [&](int i) { return f.GetSize(i); });
}

DOC::ISampledFunction::TInterpolationOrder CSampledFunction::GetOrder() {
    // Read from the object itself. A missing entry means linear, the default that
    // CreateSampledFunction also relies on when it leaves Order out.
    const PDF::CObjectPtr order = GetObject()->GetEntry("Order");
    const int value = order != nullptr ? order->GetIntegerValue() : eLinear;
    // The enumerators have the numbers used in the file, so a known value is cast as it is. Any
    // other, such as 7, is logged and treated as linear, so the caller still gets a usable order.
    if (value == eLinear || value == eCubic) return static_cast<TInterpolationOrder>(value);
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid interpolation order {:d}", value);
    return eLinear;
}

int CSampledFunction::GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    const PDF::CType0Function& f = Function();
    const int m = f.GetInputCount();
    CopyOut(minima, m, [&](int i) { return f.GetEncodeMin(i); });
    return CopyOut(maxima, m, [&](int i) { return f.GetEncodeMax(i); });
}

// Decode belongs to the outputs and Encode to the inputs: for a function of 1 input and 3 outputs,
// GetEncode answers 1 and this answers 3.
int CSampledFunction::GetDecode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    const PDF::CType0Function& f = Function();
    const int n = f.GetOutputCount();
    CopyOut(minima, n, [&](int i) { return f.GetDecodeMin(i); });
    return CopyOut(maxima, n, [&](int i) { return f.GetDecodeMax(i); });
}

// Decodes the object's data again instead of using samples the function has already read. The
// stream ends at the bound even if the data goes on.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CSampledFunction::GetSamples() {
    return DataOf(GetObject(), kMaxSampleDataBytes);
}

CExponentialFunction::CExponentialFunction(PDF::CType2Function* function, const CResources* owner)
    : CFunction(function, owner) {}

const PDF::CType2Function& CExponentialFunction::Function() const {
    return static_cast<const PDF::CType2Function&>(*m_pFunction);
}

// Both lists are as long as the number of outputs, taken from the function and not from the arrays
// in the file.
int CExponentialFunction::GetCoefficients(ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1) {
    const PDF::CType2Function& f = Function();
    const int n = f.GetOutputCount();
    CopyOut(c0, n, [&](int i) { return f.GetC0(i); });
    return CopyOut(c1, n, [&](int i) { return f.GetC1(i); });
}

double CExponentialFunction::GetExponent() {
    return Function().GetN();
}

// The components are the adapters of the members in the order of the function. They are kept so
// that GetFunctions gives the same adapters at each call.
CStitchingFunction::CStitchingFunction(PDF::CType3Function* function, const CResources* owner,
                                       TFunctionComponents components)
    : CFunction(function, owner), m_components(std::move(components)) {}

const PDF::CType3Function& CStitchingFunction::Function() const {
    return static_cast<const PDF::CType3Function&>(*m_pFunction);
}

void CStitchingFunction::GetFunctions(ZAZ::CObjectArray<DOC::IFunction*>& functions) {
    CopyComponents(m_components, functions);
}

int CStitchingFunction::GetBounds(ZAZ::CSlice<double> bounds) {
    const PDF::CType3Function& f = Function();
    // Functions number k meet at k - 1 inner limits. Three functions with bounds 0.3 and 0.7 give
    // 2 here, and the limits are read at 1 and 2, since limit 0 is not an inner one. Without the
    // max, a function count of 0 would pass -1 to CopyOut.
    const int inner = std::max(f.GetFunctionCount() - 1, 0);
    return CopyOut(bounds, inner, [&](int i) { return f.GetLimit(i + 1); });
}

// One pair for each member function, not for each input as in a sampled function.
int CStitchingFunction::GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) {
    const PDF::CType3Function& f = Function();
    const int k = f.GetFunctionCount();
    CopyOut(minima, k, [&](int i) { return f.GetEncodeMin(i); });
    return CopyOut(maxima, k, [&](int i) { return f.GetEncodeMax(i); });
}

CPostScriptFunction::CPostScriptFunction(PDF::CType4Function* function, const CResources* owner)
    : CFunction(function, owner) {}

// Gives the program as text, decoded from the object. The result may be a stream with a bound,
// which CreatePostScriptFunction recognises through WasCut when it is passed there as a program.
ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > CPostScriptFunction::GetStream() {
    return DataOf(GetObject(), kMaxProgramTextBytes);
}

CArrayFunction::CArrayFunction(PDF::CFunctionArray* function, const CResources* owner,
                               TFunctionComponents components)
    : CFunction(function, owner), m_components(std::move(components)) {}

void CArrayFunction::GetFunctions(ZAZ::CObjectArray<DOC::IFunction*>& functions) {
    CopyComponents(m_components, functions);
}

// ------------------------------------------------------------------ reading

TFunctionComponents CResources::CreateComponents(const PDF::CFunction& function,
                                                 ZAZ::IErrorContext* context) {
    TFunctionComponents components;
    // A member that is missing or cannot be wrapped is added as null and not skipped; otherwise
    // later members would move up and no longer match their bounds and encode pairs.
    const auto add = [&](const PDF::CFunction* member) {
        const ZAZ::CObjectPtr<CFunction> adapter =
            member != nullptr ? CreateFunction(*member, context) : ZAZ::CObjectPtr<CFunction>();
        components.Add(adapter.Get());
    };
    // Stitching functions and arrays are the only kinds with members; for others the list stays
    // empty. Members may have members of their own, which are wrapped on the way through
    // CreateFunction and Wrap.
    if (const auto* stitching = dynamic_cast<const PDF::CType3Function*>(&function))
        for (int i = 0; i < stitching->GetFunctionCount(); ++i) add(stitching->GetFunction(i));
    if (const auto* array = dynamic_cast<const PDF::CFunctionArray*>(&function))
        for (int i = 0; i < array->GetFunctionCount(); ++i) add(array->GetFunction(i));
    return components;
}

// Takes ownership of function in every case. A null function, or one of a type not listed here,
// gives null.
ZAZ::CObjectPtr<CFunction> CResources::Wrap(PDF::CFunction* function, ZAZ::IErrorContext* context) {
    // Holds the function while the adapter is being made, so it is deleted if no type fits or if
    // wrapping the members throws.
    std::unique_ptr<PDF::CFunction> owned(function);
    CFunction* adapter = nullptr;
    if (auto* sampled = dynamic_cast<PDF::CType0Function*>(function))
        adapter = new CSampledFunction(sampled, this);
    else if (auto* exponential = dynamic_cast<PDF::CType2Function*>(function))
        adapter = new CExponentialFunction(exponential, this);
    else if (auto* calculator = dynamic_cast<PDF::CType4Function*>(function))
        adapter = new CPostScriptFunction(calculator, this);
    else if (auto* stitching = dynamic_cast<PDF::CType3Function*>(function))
        adapter = new CStitchingFunction(stitching, this, CreateComponents(*function, context));
    else if (auto* array = dynamic_cast<PDF::CFunctionArray*>(function))
        adapter = new CArrayFunction(array, this, CreateComponents(*function, context));
    // From here on the adapter owns the function; without the release it would be deleted twice.
    if (adapter != nullptr) owned.release();
    return adapter;
}

ZAZ::CObjectPtr<CFunction> CResources::CreateFunction(const PDF::CObjectPtr& object,
                                                      ZAZ::IErrorContext* context) {
    PDF::CObject* key = object.Get();
    // The cache goes by the identity of the object, so two equal function objects get an adapter
    // each, while repeated calls for one object get the same adapter.
    if (CFunction* cached = key != nullptr ? m_functions.Get(key) : nullptr) return cached;
    const ZAZ::CObjectPtr<CFunction> adapter = Wrap(PDF::CFunction::Create(object), context);
    // A failure is not remembered: the next call for the same object reads it again and reports
    // again.
    if (adapter == nullptr) {
        ReportNotImplemented(context, "unknown function type");
        return adapter;
    }
    m_functions.Set(key, adapter.Get());
    return adapter;
}

// ------------------------------------------------------------------ creation

PDF::CObjectPtr CDocument::NewFunctionObject(int type, ZAZ::CSlice<double> domainMinima,
                                             ZAZ::CSlice<double> domainMaxima,
                                             ZAZ::CSlice<double> rangeMinima,
                                             ZAZ::CSlice<double> rangeMaxima) {
    // Null when the document has no file or the file gives no object. The callers pass this on as
    // null without a report, as the arguments are not at fault.
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object == nullptr) return object;
    object->AddEntry("FunctionType", PDF::CIntegerObject::Shared(type));
    // Pairs reads a maximum for every minimum, so Bounded must have been checked by the caller
    // before it comes here.
    object->AddEntry("Domain", Pairs(domainMinima, domainMaxima));
    // An empty Range would declare a function of no outputs, which readers
    // take at its word; a function without a range has no Range at all.
    if (rangeMinima.size() != 0) object->AddEntry("Range", Pairs(rangeMinima, rangeMaxima));
    return object;
}

void CDocument::ReportInconsistentFunction() {
    // Refused arguments are reported under one message whichever Create method was called; the
    // caller learns of the refusal from the null result.
    ReportNotImplemented(m_pPlug.Get(), kInconsistentArguments);
}

bool CDocument::AreOwnComponents(const ZAZ::CObjectArray<DOC::IFunction*>& functions,
                                 TFunctionComponents& components) {
    for (int i = 0; i < functions.size(); ++i) {
        // A null entry, or an implementation of the interface from elsewhere, fails the cast and
        // is refused. So is an adapter of another document, because its object would be placed in
        // an array of this document's file. On failure components may already hold the earlier
        // members, so callers drop it.
        auto* component = dynamic_cast<CFunction*>(functions[i]);
        if (component == nullptr || component->GetOwner() != this) {
            ReportInconsistentFunction();
            return false;
        }
        components.Add(component);
    }
    return true;
}

CDocument::Ptr<DOC::ISampledFunction> CDocument::CreateSampledFunction(
    ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
    ZAZ::CSlice<double> rangeMaxima, ZAZ::CSlice<int> sizes, int bitsPerSample,
    DOC::ISampledFunction::TInterpolationOrder order, ZAZ::CSlice<double> encodeMinima,
    ZAZ::CSlice<double> encodeMaxima, ZAZ::CSlice<double> decodeMinima, ZAZ::CSlice<double> decodeMaxima,
    TStream* samples) {
    // The comparisons of counts protect the reads below: the default for Encode takes sizes[i] for
    // every encode pair, and the default for Decode takes rangeMinima[i] and rangeMaxima[i] for
    // every decode pair. There must also be a size for each input.
    const bool consistent = Bounded(domainMinima, domainMaxima, rangeMinima, rangeMaxima) &&
                            Paired(encodeMinima, encodeMaxima) && Paired(decodeMinima, decodeMaxima) &&
                            sizes.size() >= domainMinima.size() && encodeMinima.size() <= sizes.size() &&
                            decodeMinima.size() <= rangeMinima.size() && ZAZ::IsValidPointer(samples);
    // The samples are read before the file object is created, so a stream that fails leaves no
    // half-filled object in the file. Unreadable data is reported in the same way as counts that
    // do not fit.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data = consistent ? Buffered(samples) : nullptr;
    if (data == nullptr) {
        ReportInconsistentFunction();
        return nullptr;
    }
    const PDF::CObjectPtr object = NewFunctionObject(0, domainMinima, domainMaxima, rangeMinima, rangeMaxima);
    if (object == nullptr) return nullptr;
    const PDF::CObjectPtr size(new PDF::CArrayObject());
    for (const int value : sizes) size->Add(PDF::CIntegerObject::Shared(value));
    object->AddEntry("Size", size);
    object->AddEntry("BitsPerSample", PDF::CIntegerObject::Shared(bitsPerSample));
    if (order != DOC::ISampledFunction::eLinear)
        object->AddEntry("Order", PDF::CIntegerObject::Shared(order));
    // The default maps an input onto the whole table: a size of 256 gives 0 and 255. Pairs equal
    // to that are not written.
    const auto encodeDefault = [&](std::size_t i) { return std::pair<double, double>(0, sizes[i] - 1.0); };
    if (AnyDiffers(encodeMinima, encodeMaxima, encodeDefault))
        object->AddEntry("Encode", Pairs(encodeMinima, encodeMaxima));
    // Without a Decode entry samples are mapped onto the range, so pairs that repeat the range are
    // left out.
    const auto decodeDefault = [&](std::size_t i) { return std::pair(rangeMinima[i], rangeMaxima[i]); };
    if (AnyDiffers(decodeMinima, decodeMaxima, decodeDefault))
        object->AddEntry("Decode", Pairs(decodeMinima, decodeMaxima));
    // Entries and data must be in place before the CType0Function is made, because it is built
    // from this object.
    object->Encode(data.Get(), "FlateDecode", PDF::CObjectPtr());
    return new CSampledFunction(new PDF::CType0Function(object), this);
}

CDocument::Ptr<DOC::IExponentialFunction> CDocument::CreateExponentialFunction(
    ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
    ZAZ::CSlice<double> rangeMaxima, ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1, double exponent) {
    if (!Bounded(domainMinima, domainMaxima, rangeMinima, rangeMaxima)) {
        ReportInconsistentFunction();
        return nullptr;
    }
    const PDF::CObjectPtr object = NewFunctionObject(2, domainMinima, domainMaxima, rangeMinima, rangeMaxima);
    if (object == nullptr) return nullptr;
    // The defaults hold a single number, so only {0} for C0 and {1} for C1 can be left out. With
    // two outputs, {0, 0} is written, as a reader would otherwise assume one value.
    if (!IsSingle(c0, 0.0)) object->AddEntry("C0", Reals(c0));
    if (!IsSingle(c1, 1.0)) object->AddEntry("C1", Reals(c1));
    // The exponent has no default, so it is written even when it is 1.
    object->AddEntry("N", Real(exponent));
    return new CExponentialFunction(new PDF::CType2Function(object), this);
}

CDocument::Ptr<DOC::IStitchingFunction> CDocument::CreateStitchingFunction(
    ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
    ZAZ::CSlice<double> rangeMaxima, const ZAZ::CObjectArray<DOC::IFunction*>& functions,
    ZAZ::CSlice<double> bounds, ZAZ::CSlice<double> encodeMinima, ZAZ::CSlice<double> encodeMaxima) {
    const bool consistent =
        Bounded(domainMinima, domainMaxima, rangeMinima, rangeMaxima) && Paired(encodeMinima, encodeMaxima);
    if (!consistent) {
        ReportInconsistentFunction();
        return nullptr;
    }
    TFunctionComponents components;
    // Checked before the new object is created, so a foreign member leaves nothing behind in the
    // file. AreOwnComponents has already reported the refusal.
    if (!AreOwnComponents(functions, components)) return nullptr;
    const PDF::CObjectPtr object = NewFunctionObject(3, domainMinima, domainMaxima, rangeMinima, rangeMaxima);
    if (object == nullptr) return nullptr;
    object->AddEntry("Bounds", Reals(bounds));
    const PDF::CObjectPtr members(new PDF::CArrayObject());
    // The array takes the objects the members already have, so a function used in several places
    // is not copied. The indexing needs every component to be set, which AreOwnComponents ensures
    // by turning down null.
    for (int i = 0; i < components.size(); ++i) members->Add(components[i]->GetObject());
    object->AddEntry("Functions", members);
    // Unlike in a sampled function, Encode has no default here and is written in every case.
    object->AddEntry("Encode", Pairs(encodeMinima, encodeMaxima));
    // The components are moved only now, after the loop above has read their objects.
    return new CStitchingFunction(new PDF::CType3Function(object), this, std::move(components));
}

CDocument::Ptr<DOC::IPostScriptFunction> CDocument::CreatePostScriptFunction(ZAZ::CSlice<double> domainMinima,
                                                                             ZAZ::CSlice<double> domainMaxima,
                                                                             ZAZ::CSlice<double> rangeMinima,
                                                                             ZAZ::CSlice<double> rangeMaxima,
                                                                             TStream* program) {
    const bool consistent =
        Bounded(domainMinima, domainMaxima, rangeMinima, rangeMaxima) && ZAZ::IsValidPointer(program);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> text = consistent ? Buffered(program) : nullptr;
    // The order of the two tests matters. A program pointer that is not valid leaves text null, so
    // WasCut is not reached with it; and the bound shows as exceeded only once Buffered has read
    // the stream. A program cut at its bound is refused, since its first part alone would be a
    // different function or none.
    if (text == nullptr || WasCut(program)) {
        ReportInconsistentFunction();
        return nullptr;
    }
    const PDF::CObjectPtr object = NewFunctionObject(4, domainMinima, domainMaxima, rangeMinima, rangeMaxima);
    if (object == nullptr) return nullptr;
    object->Encode(text.Get(), "FlateDecode", PDF::CObjectPtr());
    return new CPostScriptFunction(new PDF::CType4Function(object), this);
}

// An array function has no dictionary and so no Domain or Range of its own: the object is simply
// the list of the members' objects.
CDocument::Ptr<DOC::IArrayFunction> CDocument::CreateArrayFunction(
    const ZAZ::CObjectArray<DOC::IFunction*>& functions) {
    TFunctionComponents components;
    if (!AreOwnComponents(functions, components)) return nullptr;
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object == nullptr) return nullptr;
    for (int i = 0; i < components.size(); ++i) object->Add(components[i]->GetObject());
    // The general reader builds the function, so its type has to be confirmed. If it is not a
    // CFunctionArray, or null, the method answers null and the unique_ptr deletes what was built.
    std::unique_ptr<PDF::CFunction> built(PDF::CFunction::Create(object));
    auto* array = dynamic_cast<PDF::CFunctionArray*>(built.get());
    if (array == nullptr) return nullptr;
    // Ownership passes to the adapter made in the next line, which holds the same function through
    // array.
    built.release();
    return new CArrayFunction(array, this, std::move(components));
}

}  // namespace PDFDOC
