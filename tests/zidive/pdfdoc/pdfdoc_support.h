// What the tests of the adapter's functions and colour spaces share: files
// of tests/data, documents opened from them or created in memory, function
// adapters described as tests/data/pdfdoc/functions.py describes functions,
// and functions recreated through a document's factories.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/color/pdfnchannelcolorspace.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC::Testing {

// What the factories and readers report for what they cannot do.
inline constexpr TPDFErrorCode kNotImplemented = 0x80300050;

// The / operator of std::filesystem puts relative below the data directory; an absolute path would
// replace that directory altogether, so callers pass names such as
// "pdffiles/encrypted/aes-128.pdf".
inline std::filesystem::path DataPath(const std::string& relative) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / relative;
}

// The bytes of a file, handed over by the stream buffer at once (a character
// iterator costs a call per byte in the unoptimised test build).
inline std::string FileBytes(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on platforms that would otherwise translate line
    // ends. A file that does not open raises nothing here: the insertion below then adds no
    // characters and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // On an rvalue stream the C++20 overload of str() hands out the buffer instead of copying it;
    // bytes is not used afterwards.
    return std::move(bytes).str();
}

inline std::string DataFile(const std::string& relative) {
    return FileBytes(DataPath(relative));
}

// Opens with an empty password. Open throws PDF::CError for a file it cannot read, also when
// context is null, so a test that expects a failure has to catch it.
inline ZAZ::CObjectPtr<CDocument> OpenBytes(const std::string& bytes, ZAZ::IErrorContext* context = nullptr) {
    return CDocument::Open(PDF::Testing::Memory(bytes).Get(), PDF::CTextString(), context, false);
}

// A document written into output when it closes.
struct CNewDocument {
    // The order of the two members matters: initialisers run in the order of declaration, and
    // Create needs the stream to exist. On destruction the order is reversed, so a document that
    // was never closed can still write into output while it is being released.
    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);

    // Closes the document and answers what it wrote.
    std::string Close() {
        // The written file is complete only after the document's Close, and Reset takes the stream
        // back to its start before ReadAll. The result of the document's Close is dropped here; a
        // test that wants to check it calls document->Close() itself.
        document->Close();
        output->Reset();
        return PDF::Testing::ReadAll(output.Get());
    }
};

// A Differences table of 256 glyph names naming only code.
inline std::array<const char*, 256> OneGlyphName(int code, const char* name) {
    // The braces set all 256 pointers to null, so every code but the one named below stays without
    // a name. code has to lie in 0 to 255, since the index is not checked. The array keeps the
    // pointer and not the characters, so name must outlive it, as a string literal does.
    std::array<const char*, 256> names{};
    names[static_cast<std::size_t>(code)] = name;
    return names;
}

// Seventeen significant digits tell any two different doubles apart, so equal text means equal
// values: 1 gives "1" and 0.1 gives "0.10000000000000001". The longest result, such as
// -1.7976931348623157e+308, has 24 characters and fits the buffer.
inline std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Joins with single spaces and none at the ends: {0, 0.5, 1} gives "0 0.5 1", an empty list an
// empty string. An empty text marks the first value, which works because Number never answers an
// empty string.
inline std::string Numbers(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) text += (text.empty() ? "" : " ") + Number(value);
    return text;
}

// Both slices of a pair getter, interleaved.
template <class TGetter>
std::vector<double> Pairs(TGetter get) {
    // The getters are called twice: empty slices ask only for the count, then slices of that size
    // are filled. get must therefore answer the same count both times.
    const int count = get(ZAZ::CSlice<double>(), ZAZ::CSlice<double>());
    std::vector<double> minima(count), maxima(count), pairs;
    get(ZAZ::CSlice<double>(minima.data(), minima.size()), ZAZ::CSlice<double>(maxima.data(), maxima.size()));
    // Restores the order in which a PDF array holds such pairs: minima {0, -1} and maxima {1, 2}
    // become {0, 1, -1, 2}. The result always has an even length, which the splitting of
    // coefficients in DescribeFunction relies on.
    for (int i = 0; i < count; ++i) pairs.insert(pairs.end(), {minima[i], maxima[i]});
    return pairs;
}

// Two lower-case digits per byte without separators, so the bytes 0a ff give "0aff". A null stream
// and an empty one both give an empty string and cannot be told apart in the text.
inline std::string Hex(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >& stream) {
    std::string text;
    if (stream == nullptr) return text;
    // Reading each byte as unsigned char matters: a negative char such as 0x80 would be widened to
    // ffffff80, of which the three-byte buffer keeps only "ff".
    for (const unsigned char byte : PDF::Testing::ReadAll(stream.Get())) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Declared ahead because DescribeComponents and DescribeFunction call each other. The default
// depth belongs here, as the definition below may not repeat it.
std::string DescribeFunction(DOC::IFunction* function, int depth = 0);

// Whether the function's object has a Range with numbers.
inline bool IsRanged(DOC::IFunction* function) {
    // Looks at the Range entry of the PDF object instead of asking GetRange, so that whatever
    // GetRange answers for a function without that entry is not taken for one. A null function,
    // one that is not a CFunction, a missing entry and an empty array all answer false.
    auto* adapter = dynamic_cast<CFunction*>(function);
    const PDF::CObjectPtr range = adapter != nullptr ? adapter->GetObject()->GetEntry("Range") : nullptr;
    return range != nullptr && range->GetSize() > 0;
}

// depth is the depth of the components themselves, so callers pass their own plus one. A null
// component still gets its "none" line, and an empty array adds nothing.
inline void DescribeComponents(const ZAZ::CObjectArray<DOC::IFunction*>& components, int depth,
                               std::string& text) {
    for (int i = 0; i < components.size(); ++i) text += DescribeFunction(components[i], depth);
}

// One line per function, its components below it, as functions.py read
// prints them.
inline std::string DescribeFunction(DOC::IFunction* function, int depth) {
    // Two spaces per level. The parentheses select the constructor that repeats a character;
    // braces would build a string from the two values.
    const std::string indent(2 * depth, ' ');
    ZAZ::CObjectArray<DOC::IFunction*> components;
    // Arrays are handled before anything else, because their line shows only the number of
    // components and no domain or range. An array of two functions prints "array 2" with two lines
    // below it, each indented by two more spaces.
    if (auto* array = dynamic_cast<DOC::IArrayFunction*>(function)) {
        array->GetFunctions(components);
        std::string text = indent + "array " + std::to_string(components.size()) + "\n";
        DescribeComponents(components, depth + 1, text);
        return text;
    }
    // A null function ends here too, since dynamic_cast of a null pointer gives null.
    auto* adapter = dynamic_cast<CFunction*>(function);
    if (adapter == nullptr) return indent + "none\n";
    const auto* sampled = dynamic_cast<DOC::ISampledFunction*>(function);
    const auto* exponential = dynamic_cast<DOC::IExponentialFunction*>(function);
    const auto* stitching = dynamic_cast<DOC::IStitchingFunction*>(function);
    // The numbers are the FunctionType values of PDF, which has no type 1. Type 4 is not tested
    // for: it is what remains when the other three casts fail.
    const int type = sampled != nullptr ? 0 : exponential != nullptr ? 2 : stitching != nullptr ? 3 : 4;
    const bool ranged = IsRanged(function);
    // The dash tells a missing Range from numbers. An exponential function from 0 to 1 over the
    // domain 0 to 1 with exponent 1 gives "type 2 domain 0 1 range - c0 0 c1 1 n 1".
    std::string text =
        indent + "type " + std::to_string(type) + " domain " +
        Numbers(Pairs([&](auto a, auto b) { return function->GetDomain(a, b); })) + " range " +
        (ranged ? Numbers(Pairs([&](auto a, auto b) { return function->GetRange(a, b); })) : "-");
    if (auto* f = dynamic_cast<DOC::ISampledFunction*>(function)) {
        // GetSize follows the same two steps as the pair getters, first the count and then the
        // values, but fills a single slice.
        std::vector<int> sizes(f->GetSize(ZAZ::CSlice<int>()));
        f->GetSize(ZAZ::CSlice<int>(sizes.data(), sizes.size()));
        text += " size";
        for (const int size : sizes) text += " " + std::to_string(size);
        text += " bits " + std::to_string(f->GetBitsPerSample()) + " order " + std::to_string(f->GetOrder()) +
                " encode " + Numbers(Pairs([&](auto a, auto b) { return f->GetEncode(a, b); })) + " decode " +
                Numbers(Pairs([&](auto a, auto b) { return f->GetDecode(a, b); })) + " samples " +
                Hex(f->GetSamples());
    } else if (auto* f = dynamic_cast<DOC::IExponentialFunction*>(function)) {
        // Pairs interleaves the two coefficient lists, so they are taken apart again: C0 {0, 0.5}
        // and C1 {1, 0} arrive as {0, 1, 0.5, 0}; even places go back to c0 and odd ones to c1.
        const std::vector<double> c = Pairs([&](auto a, auto b) { return f->GetCoefficients(a, b); });
        std::vector<double> c0, c1;
        for (std::size_t i = 0; i < c.size(); i += 2) c0.push_back(c[i]), c1.push_back(c[i + 1]);
        text += " c0 " + Numbers(c0) + " c1 " + Numbers(c1) + " n " + Number(f->GetExponent());
    } else if (auto* f = dynamic_cast<DOC::IStitchingFunction*>(function)) {
        // A stitching function has one bound fewer than it has functions, so with a single
        // function the list is empty and nothing follows the word "bounds".
        std::vector<double> bounds(f->GetBounds(ZAZ::CSlice<double>()));
        f->GetBounds(ZAZ::CSlice<double>(bounds.data(), bounds.size()));
        text += " bounds " + Numbers(bounds) + " encode " +
                Numbers(Pairs([&](auto a, auto b) { return f->GetEncode(a, b); }));
        // Only collected here: the components may be printed only after this function's own line
        // has ended.
        f->GetFunctions(components);
    } else if (auto* f = dynamic_cast<DOC::IPostScriptFunction*>(function)) {
        // In hex, because a program may contain line breaks, which would spoil the rule of one
        // line per function.
        text += " program " + Hex(f->GetStream());
    }
    text += "\n";
    // components is still empty for the types that have none, so the call adds nothing for them.
    DescribeComponents(components, depth + 1, text);
    return text;
}

// Getter values into slices of the factories.
struct CPairSlices {
    // These vectors own the numbers that Min and Max point to. A slice is good only while the
    // object lives and its vectors are neither resized nor replaced.
    std::vector<double> minima, maxima;

    template <class TGetter>
    explicit CPairSlices(TGetter get) {
        // Same two calls as in Pairs, but the halves stay apart, as the factories take them. The
        // vectors get their final size before Min and Max hand out pointers into them.
        const int count = get(ZAZ::CSlice<double>(), ZAZ::CSlice<double>());
        minima.resize(count);
        maxima.resize(count);
        get(Min(), Max());
    }
    ZAZ::CSlice<double> Min() { return {minima.data(), minima.size()}; }
    ZAZ::CSlice<double> Max() { return {maxima.data(), maxima.size()}; }
};

// function (of any document) made anew in target from what its getters
// answer, components first; empty where a factory refuses.
inline ZAZ::CObjectPtr<DOC::IFunction> Recreate(CDocument& target, DOC::IFunction* function) {
    // Null gives null, so a part that a source lacks is passed on to the factory as null.
    if (function == nullptr) return nullptr;
    ZAZ::CObjectArray<DOC::IFunction*> sources, copies;
    // Works on sources as it stands at the time of the call, so GetFunctions has to run first. A
    // component whose factory refused is handed to Add as null and not skipped.
    const auto copyComponents = [&]() {
        for (int i = 0; i < sources.size(); ++i) copies.Add(Recreate(target, sources[i]).Get());
    };
    if (auto* f = dynamic_cast<DOC::IArrayFunction*>(function)) {
        f->GetFunctions(sources);
        copyComponents();
        // The returned pointer is built from the raw one before the temporary that the factory
        // returned is destroyed, so the object stays alive in between. The other branches return
        // in the same way.
        return target.CreateArrayFunction(copies).Get();
    }
    CPairSlices domain([&](auto a, auto b) { return function->GetDomain(a, b); });
    CPairSlices range([&](auto a, auto b) { return function->GetRange(a, b); });
    if (!IsRanged(function)) range = CPairSlices([](auto, auto) { return 0; });
    if (auto* f = dynamic_cast<DOC::ISampledFunction*>(function)) {
        std::vector<int> sizes(f->GetSize(ZAZ::CSlice<int>()));
        f->GetSize(ZAZ::CSlice<int>(sizes.data(), sizes.size()));
        CPairSlices encode([&](auto a, auto b) { return f->GetEncode(a, b); });
        CPairSlices decode([&](auto a, auto b) { return f->GetDecode(a, b); });
        return target
            .CreateSampledFunction(domain.Min(), domain.Max(), range.Min(), range.Max(),
                                   ZAZ::CSlice<int>(sizes.data(), sizes.size()), f->GetBitsPerSample(),
                                   f->GetOrder(), encode.Min(), encode.Max(), decode.Min(), decode.Max(),
                                   f->GetSamples().Get())
            .Get();
    }
    if (auto* f = dynamic_cast<DOC::IExponentialFunction*>(function)) {
        // The halves are not minima and maxima here: Min() carries C0 and Max() carries C1.
        CPairSlices c([&](auto a, auto b) { return f->GetCoefficients(a, b); });
        return target
            .CreateExponentialFunction(domain.Min(), domain.Max(), range.Min(), range.Max(), c.Min(), c.Max(),
                                       f->GetExponent())
            .Get();
    }
    if (auto* f = dynamic_cast<DOC::IStitchingFunction*>(function)) {
        f->GetFunctions(sources);
        // The components have to exist in target before the stitching function that is built from
        // copies.
        copyComponents();
        std::vector<double> bounds(f->GetBounds(ZAZ::CSlice<double>()));
        f->GetBounds(ZAZ::CSlice<double>(bounds.data(), bounds.size()));
        CPairSlices encode([&](auto a, auto b) { return f->GetEncode(a, b); });
        return target
            .CreateStitchingFunction(domain.Min(), domain.Max(), range.Min(), range.Max(), copies,
                                     ZAZ::CSlice<double>(bounds.data(), bounds.size()), encode.Min(),
                                     encode.Max())
            .Get();
    }
    // Reached by elimination: a function that is none of the kinds above has to be a PostScript
    // one here, as f is used without a test.
    auto* f = dynamic_cast<DOC::IPostScriptFunction*>(function);
    return target
        .CreatePostScriptFunction(domain.Min(), domain.Max(), range.Min(), range.Max(), f->GetStream().Get())
        .Get();
}

// Takes only the first GetCount() entries of m_components, the ones that belong to the colour.
inline std::vector<double> Components(const DOC::CColor& color) {
    return std::vector<double>(color.m_components, color.m_components + color.GetCount());
}

// One line per colour space, the spaces it is built on below it, as
// colorspaces.py read prints them.
inline std::string DescribeColorSpace(DOC::IColorSpace* space, int depth = 0) {
    const std::string indent(2 * depth, ' ');
    auto* pdf = dynamic_cast<PDF::CColorSpace*>(space);
    if (pdf == nullptr) return indent + "none\n";
    std::string text = indent + pdf->GetName() + " n " + std::to_string(space->GetComponentsPerPixel());
    // Nested spaces and functions gather in below while text, the line of this space, is still
    // growing; the two are joined at the end. Without this split a nested line would land in the
    // middle of its parent's.
    std::string below;
    const auto add = [&](DOC::IColorSpace* part) { below += DescribeColorSpace(part, depth + 1); };
    DOC::CColor color;
    // The casts that follow are not alternatives: a calibrated space first adds its white and
    // black points here, and then what its own kind has, such as gamma or range.
    if (auto* calibrated = dynamic_cast<DOC::ICalibratedColorSpace*>(space)) {
        calibrated->GetWhitePoint(color);
        text += " white " + Numbers(Components(color));
        calibrated->GetBlackPoint(color);
        text += " black " + Numbers(Components(color));
    }
    if (auto* lab = dynamic_cast<DOC::ILabColorSpace*>(space)) {
        const ZAZ::CSlice<double> range = lab->GetRange();
        text += " range " + Numbers(std::vector<double>(range.begin(), range.end()));
    }
    if (auto* gray = dynamic_cast<DOC::ICalGrayColorSpace*>(space)) {
        gray->GetGamma(color);
        text += " gamma " + Numbers(Components(color));
    }
    if (auto* rgb = dynamic_cast<DOC::ICalRGBColorSpace*>(space)) {
        rgb->GetGamma(color);
        // The caller provides the room for the nine numbers of the 3 by 3 matrix; GetMatrix writes
        // them through the slice.
        std::vector<double> matrix(9);
        ZAZ::CSlice<double> slice(matrix.data(), matrix.size());
        rgb->GetMatrix(slice);
        text += " gamma " + Numbers(Components(color)) + " matrix " + Numbers(matrix);
    }
    // A null alternate is shown as a "none" line, so its absence can be seen in the text.
    if (auto* icc = dynamic_cast<DOC::IICCBasedColorSpace*>(space)) add(icc->GetAlternate());
    if (auto* indexed = dynamic_cast<DOC::IIndexedColorSpace*>(space)) {
        const ZAZ::CSlice<unsigned char> lookup = indexed->GetLookup();
        const int base = indexed->GetBase()->GetComponentsPerPixel();
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> bytes(new ZAZ::CMemoryStream(lookup.data(), lookup.size()));
        // The highest index follows from the table's length: 12 bytes over a base with 3
        // components are 4 entries, so hival is 3. The cast comes before the subtraction so that
        // an empty table gives -1 and does not wrap around as an unsigned size would.
        text += " hival " + std::to_string(static_cast<int>(lookup.size()) / base - 1) + " lookup " +
                Hex(bytes.Get());
        add(indexed->GetBase());
    }
    // Unlike a null alternate, a Pattern space without an underlying space prints nothing below
    // it.
    if (pdf->GetType() == DOC::IColorSpace::ePattern && pdf->GetBase() != nullptr) add(pdf->GetBase());
    std::string name;
    if (auto* separation = dynamic_cast<DOC::ISeparationColorSpace*>(space)) {
        separation->GetName(name);
        text += " name " + name;
        add(separation->GetAlternate());
        below += DescribeFunction(separation->GetTintTransform(), depth + 1);
    }
    if (auto* deviceN = dynamic_cast<PDF::CDeviceNColorSpace*>(space)) {
        text += " names";
        // The list of names ends at the first index for which the getter answers null; no count is
        // asked for. The process names below are read in the same way.
        for (int i = 0; deviceN->GetColorantName(i) != nullptr; ++i)
            text += std::string(" ") + deviceN->GetColorantName(i);
        auto* nchannel = dynamic_cast<PDF::CNChannelColorSpace*>(space);
        if (nchannel != nullptr) {
            text += " process components";
            for (int i = 0; nchannel->GetProcessColorantName(i) != nullptr; ++i)
                text += std::string(" ") + nchannel->GetProcessColorantName(i);
        }
        add(deviceN->GetAlternate());
        below += DescribeFunction(deviceN->GetTintTransform(), depth + 1);
        // The process space comes after the alternate space and the tint transform, although its
        // component names already stand in the line above them. Expected texts depend on this
        // order.
        if (nchannel != nullptr) add(nchannel->GetProcessColorSpace());
        std::vector<std::pair<std::string, std::string> > spots;
        const auto extractor = deviceN->GetSpotColorantExtractor();
        while (const auto spot = extractor->GetNext()) {
            spot->GetName(name);
            // Described two levels down, because the "spot" line printed for it below takes the
            // level between.
            spots.emplace_back(name, DescribeColorSpace(spot.Get(), depth + 2));
        }
        // Sorting by name makes the text independent of the order in which the extractor yields
        // the spots, so two spaces that differ only in that order read the same.
        std::sort(spots.begin(), spots.end());
        for (const auto& [key, description] : spots) below += indent + "  spot " + key + "\n" + description;
    }
    return text + "\n" + below;
}

// colorSpace (of any document) made anew in target from what its getters
// answer, the spaces and functions it is built on first; empty where a
// factory refuses and for Pattern spaces, which no factory makes.
inline ZAZ::CObjectPtr<DOC::IColorSpace> RecreateColorSpace(CDocument& target, DOC::IColorSpace* space) {
    // Null and spaces that are not PDF spaces give null. The calls for alternate and base spaces
    // below rely on this when the source has none.
    auto* pdf = dynamic_cast<PDF::CColorSpace*>(space);
    if (pdf == nullptr) return nullptr;
    DOC::CColor white, black, gamma;
    // Fetched once for the three calibrated kinds below; for other spaces both colours stay
    // unused.
    if (auto* calibrated = dynamic_cast<DOC::ICalibratedColorSpace*>(space)) {
        calibrated->GetWhitePoint(white);
        calibrated->GetBlackPoint(black);
    }
    if (auto* device = dynamic_cast<DOC::IDeviceColorSpace*>(space))
        return target.CreateDeviceColorSpace(device->GetDeviceType()).Get();
    if (auto* gray = dynamic_cast<DOC::ICalGrayColorSpace*>(space)) {
        gray->GetGamma(gamma);
        return target.CreateCalGrayColorSpace(white, black, gamma).Get();
    }
    if (auto* rgb = dynamic_cast<DOC::ICalRGBColorSpace*>(space)) {
        rgb->GetGamma(gamma);
        std::vector<double> matrix(9);
        // The slice points into matrix, which therefore has to live until the factory has been
        // called.
        ZAZ::CSlice<double> slice(matrix.data(), matrix.size());
        rgb->GetMatrix(slice);
        return target.CreateCalRGBColorSpace(slice, white, black, gamma).Get();
    }
    if (auto* lab = dynamic_cast<DOC::ILabColorSpace*>(space))
        return target.CreateLabColorSpace(white, black, lab->GetRange()).Get();
    // Profile and recreated alternate are temporaries that last until the whole expression has
    // ended, so the raw pointers taken from them are good during the factory call.
    if (auto* icc = dynamic_cast<DOC::IICCBasedColorSpace*>(space))
        return target
            .CreateICCBasedColorSpace(icc->GetProfile().Get(),
                                      RecreateColorSpace(target, icc->GetAlternate()).Get())
            .Get();
    // The lookup table is passed on as the source holds it, while its base is made anew, so that
    // the new space rests on a space of target.
    if (auto* indexed = dynamic_cast<DOC::IIndexedColorSpace*>(space))
        return target
            .CreateIndexedColorSpace(indexed->GetLookup(),
                                     RecreateColorSpace(target, indexed->GetBase()).Get())
            .Get();
    std::string name;
    if (auto* separation = dynamic_cast<DOC::ISeparationColorSpace*>(space)) {
        separation->GetName(name);
        return target
            .CreateSeparationColorSpace(name.c_str(),
                                        RecreateColorSpace(target, separation->GetAlternate()).Get(),
                                        Recreate(target, separation->GetTintTransform()).Get())
            .Get();
    }
    auto* deviceN = dynamic_cast<PDF::CDeviceNColorSpace*>(space);
    // What is left and is not a DeviceN space, a Pattern space for example, has no factory and
    // gives null.
    if (deviceN == nullptr) return nullptr;
    // These vectors hold pointers to names that the source space owns; nothing is copied before
    // the factory call.
    std::vector<const char*> names, process;
    for (int i = 0; deviceN->GetColorantName(i) != nullptr; ++i) names.push_back(deviceN->GetColorantName(i));
    for (int i = 0; deviceN->GetProcessColorantName(i) != nullptr; ++i)
        process.push_back(deviceN->GetProcessColorantName(i));
    const ZAZ::CObjectPtr<DOC::IColorSpace> processSpace =
        RecreateColorSpace(target, deviceN->GetProcessColorSpace());
    // One factory serves DeviceN spaces with and without process colorants; without them the last
    // slice is empty.
    const auto copy = target.CreateNChannelColorSpace(
        {names.data(), names.size()}, RecreateColorSpace(target, deviceN->GetAlternate()).Get(),
        Recreate(target, deviceN->GetTintTransform()).Get(), processSpace.Get(),
        {process.data(), process.size()});
    // The factory has no argument for spot colorants, so they are added one by one to the finished
    // copy. Each is recreated as a space of its own and cast back to the separation interface that
    // AddSpotColorant takes. If the factory refused, nothing is added and null is returned.
    const auto extractor = deviceN->GetSpotColorantExtractor();
    while (const auto spot = extractor->GetNext()) {
        const ZAZ::CObjectPtr<DOC::IColorSpace> spotCopy = RecreateColorSpace(target, spot.Get());
        if (copy != nullptr) copy->AddSpotColorant(dynamic_cast<DOC::ISeparationColorSpace*>(spotCopy.Get()));
    }
    return copy.Get();
}

}  // namespace PDFDOC::Testing
