// Function adapters: every getter against pikepdf's reading of the
// functions of tests/data/pdfdoc/functions.pdf, one adapter per function
// object, the unknown type; the factories: functions recreated from their
// getters evaluate bit for bit as their sources and pass qpdf, the optional
// entries written only when they differ from their defaults, and the
// arguments refused.
#include "zidive/pdfdoc/pdfdocfunction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "python_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/color/pdffunction.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CRecordingHandler;
using namespace PDFDOC::Testing;

// Points per pair of functions in ExpectSameValues.
constexpr int kEvaluatedPoints = 1000;

// Relative to the test data; DataFile takes it to give the bytes, DataPath to give the path for
// the script.
const std::string kFixture = "pdfdoc/functions.pdf";

// <</FunctionType 2 /Domain [0 1] /N 1>>, direct.
PDF::CObjectPtr ExponentialDictionary() {
    // Each call builds a new dictionary and Domain array, so two results are equal in content but
    // separate objects, and a test may change an entry of one without touching another.
    const PDF::CObjectPtr domain(new PDF::CArrayObject());
    domain->Add(PDF::CIntegerObject::Shared(0));
    domain->Add(PDF::CIntegerObject::Shared(1));
    const PDF::CObjectPtr dictionary(new PDF::CDictionaryObject());
    dictionary->AddEntry("FunctionType", PDF::CIntegerObject::Shared(2));
    dictionary->AddEntry("Domain", domain);
    dictionary->AddEntry("N", PDF::CIntegerObject::Shared(1));
    return dictionary;
}

// functions.py's reading (mode read) or optional entries (mode keys).
std::string Pikepdf(const char* mode, const std::filesystem::path& file) {
    // The single quotes keep a path with blanks in one argument. The result is the text the script
    // prints, which the tests compare as a whole.
    return PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                DataPath("pdfdoc/functions.py").string() + "' " + mode + " '" +
                                file.string() + "'");
}

// The adapters of the catalog's Fixtures, in order.
std::vector<ZAZ::CObjectPtr<CFunction> > ReadFixtures(CDocument& document, ZAZ::IErrorContext* context) {
    // Tests pick functions by their place in this array: 8 is a cubic sampled function, 11 the
    // plain component, 12 the inner and 13 the outer stitching function.
    const PDF::CObjectPtr fixtures = document.GetCatalog()->GetEntry("Fixtures");
    std::vector<ZAZ::CObjectPtr<CFunction> > functions;
    // A function that cannot be made leaves a null at its place, so the later positions do not
    // shift.
    for (int i = 0; i < fixtures->GetSize(); ++i)
        functions.push_back(document.CreateFunction(fixtures->GetAt(i), context));
    return functions;
}

std::string Describe(const std::vector<ZAZ::CObjectPtr<CFunction> >& functions) {
    std::string text;
    // The texts are joined without a separator, in the order of the array, to match the script's
    // output for the same file.
    for (const auto& function : functions) text += DescribeFunction(function.Get());
    return text;
}

// The outputs of both at the same points, spread over the domain and a
// little beyond it, compared bit for bit.
void ExpectSameValues(const PDF::CFunction& source, const PDF::CFunction& copy, const std::string& name) {
    // A failed ASSERT returns from this helper alone. It has to come first, because the loops
    // below use the counts of the source for both functions.
    ASSERT_EQ(source.GetInputCount(), copy.GetInputCount()) << name;
    ASSERT_EQ(source.GetOutputCount(), copy.GetOutputCount()) << name;
    // The fixed seed gives the same points in each run, so a reported point number can be
    // reproduced.
    std::mt19937 random(7);
    for (int point = 0; point < kEvaluatedPoints; ++point) {
        double in[PDF::CFunction::kMaxComponents], a[PDF::CFunction::kMaxComponents] = {},
                                                   b[PDF::CFunction::kMaxComponents] = {};
        for (int i = 0; i < source.GetInputCount(); ++i) {
            const double low = source.GetDomainMin(i), high = source.GetDomainMax(i);
            // The random quotient runs from 0 to 1, so a domain of [0 1] is sampled from -0.1 to
            // 1.1. Points outside the domain also compare how both functions treat inputs beyond
            // its ends.
            in[i] = low - 0.1 * (high - low) + 1.2 * (high - low) * (random() / double(random.max()));
        }
        source.DoFunction(in, a);
        copy.DoFunction(in, b);
        // Comparing bytes is stricter than comparing doubles: 0.0 and -0.0 would count as
        // different, while two NaNs with the same bits count as equal.
        ASSERT_EQ(std::memcmp(a, b, sizeof(double) * source.GetOutputCount()), 0)
            << name << " point " << point;
    }
}

// What pikepdf reads is what every getter answers, defaults included;
// components come with their stitching functions and arrays.
TEST(FunctionAdapters, EveryGetterAnswersWhatPikepdfReads) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    CRecordingHandler handler;
    // The handler is passed on opening too, so the final check covers reports from opening as well
    // as from reading the functions.
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile(kFixture), &handler);
    const std::string expected = Pikepdf("read", DataPath(kFixture));
    // An empty text would mean that the script printed nothing, which is no reading to compare
    // with.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Describe(ReadFixtures(*document, &handler)), expected);
    EXPECT_TRUE(handler.m_codes.empty());
}

// One indirect function object gives one adapter, also as a component
// shared by several functions; two equal direct dictionaries give two. An
// unknown type is reported and gives none.
TEST(FunctionAdapters, OneAdapterPerFunctionObject) {
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile(kFixture), &handler);
    const PDF::CObjectPtr fixtures = document->GetCatalog()->GetEntry("Fixtures");
    const std::vector<ZAZ::CObjectPtr<CFunction> > first = ReadFixtures(*document, &handler);
    // Read again while the first adapters are still held, so equal pointers mean that the same
    // adapter was given twice.
    const std::vector<ZAZ::CObjectPtr<CFunction> > again = ReadFixtures(*document, &handler);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], again[i]) << i;

    // The nested stitching function: [inner plain inner], inner = [plain x].
    auto* outer = dynamic_cast<DOC::IStitchingFunction*>(first[13].Get());
    ASSERT_NE(outer, nullptr);
    // GetFunctions fills these arrays with the component adapters.
    ZAZ::CObjectArray<DOC::IFunction*> members, innerMembers;
    outer->GetFunctions(members);
    ASSERT_EQ(members.size(), 3);
    // The inner function is listed twice in the outer one, and both places must give one adapter.
    EXPECT_EQ(members[0], members[2]);
    // The cast brings the adapter to the interface type the members have. The component must be
    // the very adapter made for the catalog entry, not one of its own.
    EXPECT_EQ(members[0], static_cast<DOC::IFunction*>(first[12].Get()));
    EXPECT_EQ(members[1], static_cast<DOC::IFunction*>(first[11].Get()));
    dynamic_cast<DOC::IStitchingFunction*>(members[0])->GetFunctions(innerMembers);
    // The plain function is reached here by a third way, as a component of a component, and is
    // still the same adapter.
    EXPECT_EQ(innerMembers[0], members[1]);

    // Checked before the requests that are meant to fail, so the two codes expected at the end can
    // come from nothing else.
    EXPECT_TRUE(handler.m_codes.empty());

    const PDF::CObjectPtr one = ExponentialDictionary(), other = ExponentialDictionary();
    const ZAZ::CObjectPtr<CFunction> a = document->CreateFunction(one, &handler);
    ASSERT_NE(a, nullptr);
    // Identity of the object decides here, not its content: the same dictionary finds its adapter,
    // while the equal one in other gets a new adapter. Soft masks behave differently, where equal
    // direct dictionaries share one.
    EXPECT_EQ(document->CreateFunction(one, &handler), a);
    EXPECT_NE(document->CreateFunction(other, &handler), a);

    const PDF::CObjectPtr unknown = ExponentialDictionary();
    // Replaces the type 2 of this copy; the rest stays a valid exponential function, so the type
    // alone is the reason for the refusal.
    unknown->AddEntry("FunctionType", PDF::CIntegerObject::Shared(1));
    EXPECT_EQ(document->CreateFunction(unknown, &handler), nullptr);
    // A null object is refused in the same way, with a report of the same code.
    EXPECT_EQ(document->CreateFunction(PDF::CObjectPtr(), &handler), nullptr);
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>(2, kNotImplemented));
}

// Empty slices ask for the counts only; an Order other than 1 and 3 reads
// as linear.
TEST(FunctionAdapters, CountsAndOrder) {
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile(kFixture));
    const std::vector<ZAZ::CObjectPtr<CFunction> > functions = ReadFixtures(*document, nullptr);
    auto* outer = dynamic_cast<DOC::IStitchingFunction*>(functions[13].Get());
    // Three components have two bounds between them, and the empty slice leaves no place to write
    // either.
    EXPECT_EQ(outer->GetBounds(ZAZ::CSlice<double>()), 2);
    // One encode pair for each of the three components; minima and maxima go to separate slices.
    EXPECT_EQ(outer->GetEncode(ZAZ::CSlice<double>(), ZAZ::CSlice<double>()), 3);
    // The starting value is none of the bounds, so it shows whether the getter wrote.
    double one[1] = {-7};
    // A slice shorter than the data gets what fits, here the first bound, while the result is
    // still the full count of 2.
    EXPECT_EQ(outer->GetBounds(ZAZ::CSlice<double>(one, 1)), 2);
    EXPECT_EQ(one[0], -0.5);

    auto* sampled = dynamic_cast<DOC::ISampledFunction*>(functions[8].Get());
    // The fixture states cubic order, so the answer below must come from the changed entry and not
    // from a default.
    EXPECT_EQ(sampled->GetOrder(), DOC::ISampledFunction::eCubic);
    // The entry is changed under an adapter that already exists. Its getter must follow, which
    // shows that it reads the dictionary when asked.
    functions[8]->GetObject()->AddEntry("Order", PDF::CIntegerObject::Shared(2));
    EXPECT_EQ(sampled->GetOrder(), DOC::ISampledFunction::eLinear);
}

// Recreated from their getters in a new document, the functions evaluate as
// their sources at a thousand points each, qpdf finds the file sound, and
// pikepdf reads in it what it reads in the source; the optional entries
// are those of the source but what sources state as their defaults (an
// Order 1, a C0 of 0 and a C1 of 1).
TEST(FunctionFactories, RecreatedFunctionsMatchTheirSources) {
    const ZAZ::CObjectPtr<CDocument> source = OpenBytes(DataFile(kFixture));
    const std::vector<ZAZ::CObjectPtr<CFunction> > functions = ReadFixtures(*source, nullptr);
    CRecordingHandler handler;
    CNewDocument target;
    // Plugged before any function is created, so a report from a factory during the copying is
    // recorded.
    target.document->GetErrorContextPlug()->Plug(&handler);
    target.document->AppendNewPage(ZAZ::CRect(0, 0, 10, 10))->Finalize();
    const PDF::CObjectPtr fixtures(new PDF::CArrayObject());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const ZAZ::CObjectPtr<DOC::IFunction> copy = Recreate(*target.document, functions[i].Get());
        // Casting a null copy gives null again, so the assertion below catches a refused function
        // as well as one of another type.
        auto* adapter = dynamic_cast<CFunction*>(copy.Get());
        ASSERT_NE(adapter, nullptr) << i;
        // The copy has to belong to the new document, not to the one its getters were read from.
        EXPECT_EQ(adapter->GetOwner(), target.document.Get());
        EXPECT_EQ(DescribeFunction(copy.Get()), DescribeFunction(functions[i].Get())) << i;
        // Equal getters do not prove equal evaluation, so the outputs are compared too. The index
        // names the pair in a failure.
        ExpectSameValues(functions[i]->GetPDFFunction(), adapter->GetPDFFunction(), std::to_string(i));
        // Added in the order of the source array, because both files are later compared as whole
        // texts.
        fixtures->Add(adapter->GetObject());
    }
    // The catalog must name the array before Close, or the script would not find the functions in
    // the written file.
    target.document->GetCatalog()->AddEntry("Fixtures", fixtures);
    // The handler hears nothing after this, so the check below covers the copying and not the
    // closing of the file.
    target.document->GetErrorContextPlug()->Plug(nullptr);
    EXPECT_TRUE(handler.m_codes.empty());

    // qpdf and the script take a path, so the bytes go through a temporary file that is removed at
    // the end.
    const std::filesystem::path written =
        std::filesystem::path(::testing::TempDir()) / "recreated-functions.pdf";
    const std::string bytes = target.Close();
    PDF::Testing::SaveFile(written, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + written.string() + "'"));
    // Without pikepdf the comparisons in the process and the qpdf check have still been made.
    if (PDF::Testing::HasPython("pikepdf")) {
        EXPECT_EQ(Pikepdf("read", written), Pikepdf("read", DataPath(kFixture)));
        std::string keys = Pikepdf("keys", DataPath(kFixture));
        // The line breaks on both sides match a line made of Order alone; a line that lists it
        // with other keys is not found.
        const std::size_t statedOrder = keys.find("\nOrder\n");
        ASSERT_NE(statedOrder, std::string::npos);
        // Skips the leading line break and removes the five letters of Order. Both line breaks
        // stay, so the function keeps its line, now empty, as one without optional entries.
        keys.erase(statedOrder + 1, 5);
        // The last line ending in C0 C1 is the one that states the defaults; rfind leaves earlier
        // ones alone. The five characters erased are C0 C1 without the line break, which keeps the
        // number of lines.
        const std::size_t statedDefaults = keys.rfind("C0 C1\n");
        keys.erase(statedDefaults, 5);
        EXPECT_EQ(Pikepdf("keys", written), keys);
    }
    std::filesystem::remove(written);
}

// One request for a sampled function together with the optional entries its dictionary must then
// have.
struct CSampledCase {
    const char* name;
    // Pairs of minimum and maximum one after the other, as the arrays stand in a PDF file; empty
    // means that nothing is given.
    std::vector<double> encode, decode;
    DOC::ISampledFunction::TInterpolationOrder order;
    bool writesEncode, writesDecode, writesOrder;
};

// Encode, Decode and Order are written only when they differ from their
// defaults, C0 and C1 only when they are not the single default value, and
// Range only when one is given.
TEST(FunctionFactories, OptionalEntriesOnlyWhenTheyDiffer) {
    CNewDocument target;
    CDocument& document = *target.document;
    // The first row holds the minima and the second the maxima. The two outputs thus range over 0
    // to 1 and -1 to 1.
    double domain[2][1] = {{0}, {1}}, range[2][2] = {{0, -1}, {1, 1}};
    // With 256 samples the default Encode is 0 to 255, and the default Decode equals Range, 0 1 -1
    // 1. The cases depart from these numbers.
    int size[1] = {256};
    const CSampledCase cases[] = {
        {"defaults", {0, 255}, {0, 1, -1, 1}, DOC::ISampledFunction::eLinear, false, false, false},
        {"one encode value off", {0, 254}, {0, 1, -1, 1}, DOC::ISampledFunction::eLinear, true, false, false},
        {"decode off", {0, 255}, {0, 1, -1, 0.5}, DOC::ISampledFunction::eCubic, false, true, true},
        {"nothing given", {}, {}, DOC::ISampledFunction::eCubic, false, false, true},
    };
    for (const CSampledCase& c : cases) {
        // The factory takes minima and maxima as separate slices, so the pairs are split here: 0 1
        // -1 1 becomes minima 0 -1 and maxima 1 1.
        std::vector<double> encodeMin, encodeMax, decodeMin, decodeMax;
        for (std::size_t i = 0; i < c.encode.size(); i += 2)
            encodeMin.push_back(c.encode[i]), encodeMax.push_back(c.encode[i + 1]);
        for (std::size_t i = 0; i < c.decode.size(); i += 2)
            decodeMin.push_back(c.decode[i]), decodeMax.push_back(c.decode[i + 1]);
        // 256 samples of two outputs at 8 bits need exactly 512 bytes.
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> samples(
            new ZAZ::CMemoryStream(std::string(512, 'x').data(), 512UL));
        const auto function = document.CreateSampledFunction(
            {domain[0], 1}, {domain[1], 1}, {range[0], 2}, {range[1], 2}, {size, 1}, 8, c.order,
            {encodeMin.data(), encodeMin.size()}, {encodeMax.data(), encodeMax.size()},
            {decodeMin.data(), decodeMin.size()}, {decodeMax.data(), decodeMax.size()}, samples.Get());
        ASSERT_NE(function, nullptr) << c.name;
        const PDF::CObjectPtr& object = dynamic_cast<CFunction*>(function.Get())->GetObject();
        // An empty Encode counts as the default, so it is left out just like a stated 0 255.
        EXPECT_EQ(object->GetEntry("Encode") != nullptr, c.writesEncode) << c.name;
        EXPECT_EQ(object->GetEntry("Decode") != nullptr, c.writesDecode) << c.name;
        // Order depends on the interpolation alone: cubic writes it, linear is the default and
        // does not.
        EXPECT_EQ(object->GetEntry("Order") != nullptr, c.writesOrder) << c.name;
        // Domain is written as reals even for whole values such as 0 and 1, Size as integers.
        EXPECT_TRUE(object->GetEntry("Domain")->GetAt(0)->IsReal()) << c.name;
        EXPECT_TRUE(object->GetEntry("Size")->GetAt(0)->IsInteger()) << c.name;
    }

    // The length counts as well as the values. Two zeros are not the default, since the default is
    // a single 0.0 and the array also tells the number of outputs; an empty array differs from the
    // default too and is written.
    const struct {
        const char* name;
        std::vector<double> c0, c1;
        bool writesC0, writesC1;
    } exponentials[] = {
        {"single defaults", {0.0}, {1.0}, false, false},
        {"two values", {0.0, 0.0}, {1.0, 1.0}, true, true},
        {"empty", {}, {}, true, true},
        {"other value", {0.5}, {1.0}, true, false},
    };
    for (const auto& c : exponentials) {
        // The slices take pointers to changeable doubles, and the case is const, so the values are
        // copied first.
        std::vector<double> c0 = c.c0, c1 = c.c1;
        const auto function = document.CreateExponentialFunction(
            {domain[0], 1}, {domain[1], 1}, {}, {}, {c0.data(), c0.size()}, {c1.data(), c1.size()}, 2);
        ASSERT_NE(function, nullptr) << c.name;
        const PDF::CObjectPtr& object = dynamic_cast<CFunction*>(function.Get())->GetObject();
        EXPECT_EQ(object->GetEntry("C0") != nullptr, c.writesC0) << c.name;
        EXPECT_EQ(object->GetEntry("C1") != nullptr, c.writesC1) << c.name;
        // Empty range slices mean that the function has no Range, which an exponential function
        // may lack.
        EXPECT_EQ(object->GetEntry("Range"), nullptr) << c.name;
        // The exponent 2 is written as a real, though it is a whole number.
        EXPECT_TRUE(object->GetEntry("N")->IsReal()) << c.name;
    }
}

// Arguments that do not fit together give no function and one report each,
// and write no object.
TEST(FunctionFactories, RefuseInconsistentArguments) {
    CRecordingHandler handler;
    // The second document makes the function that the first must not accept as a component.
    CNewDocument target, other;
    CDocument& document = *target.document;
    document.GetErrorContextPlug()->Plug(&handler);
    std::vector<double> zeros(40, 0.0), ones(40, 1.0);
    // Cuts a slice of any length from the long vectors, so minima and maxima can be given
    // different lengths. A count of 0 gives an empty slice.
    const auto slice = [](std::vector<double>& values, std::size_t count) {
        return ZAZ::CSlice<double>(values.data(), count);
    };
    int sizes[40];
    // Each size is 2, so a refusal comes from the number of sizes and not from a size that is
    // itself invalid.
    std::fill(std::begin(sizes), std::end(sizes), 2);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data(new ZAZ::CMemoryStream(std::string(64, 'x').data(), 64UL));
    // Takes lengths instead of values and answers whether a function was made. For example, 2
    // inputs with domainMax 1 pass two minima but one maximum. Encode and decode are given as
    // pairs, equally long on both sides.
    const auto sampled = [&](std::size_t inputs, std::size_t domainMax, std::size_t outputs, std::size_t size,
                             std::size_t encode, std::size_t decode) {
        return document.CreateSampledFunction(
                   slice(zeros, inputs), slice(ones, domainMax), slice(zeros, outputs), slice(ones, outputs),
                   {sizes, size}, 8, DOC::ISampledFunction::eLinear, slice(zeros, encode),
                   slice(ones, encode), slice(zeros, decode), slice(ones, decode), data.Get()) != nullptr;
    };
    // Made in the other document, whose error context is not plugged, so the handler stays empty.
    const ZAZ::CObjectPtr<DOC::IFunction> foreign =
        other.document->CreateExponentialFunction(slice(zeros, 1), slice(ones, 1), {}, {}, {}, {}, 1).Get();
    ZAZ::CObjectArray<DOC::IFunction*> foreignMembers, emptyMember;
    foreignMembers.Add(foreign.Get());
    // The array has one member, which is null; it is not an array without members.
    emptyMember.Add(nullptr);
    const struct {
        const char* name;
        // True when a function was made, so each case expects false.
        std::function<bool()> create;
    } cases[] = {
        {"short domain maxima", [&] { return sampled(2, 1, 1, 2, 0, 0); }},
        {"fewer sizes than inputs", [&] { return sampled(2, 2, 1, 1, 0, 0); }},
        {"more encode pairs than sizes", [&] { return sampled(1, 1, 1, 1, 2, 0); }},
        {"more decode pairs than outputs", [&] { return sampled(1, 1, 1, 1, 1, 2); }},
        {"40 inputs", [&] { return sampled(40, 40, 1, 40, 0, 0); }},
        {"40 outputs",
         [&] {
             // An exponential function takes its inputs from the domain, here one, so the 40 range
             // pairs are what does not fit.
             return document.CreateExponentialFunction(slice(zeros, 1), slice(ones, 1), slice(zeros, 40),
                                                       slice(ones, 40), {}, {}, 1) != nullptr;
         }},
        {"short range maxima",
         [&] {
             return document.CreatePostScriptFunction(slice(zeros, 1), slice(ones, 1), slice(zeros, 2),
                                                      slice(ones, 1), data.Get()) != nullptr;
         }},
        {"short encode maxima",
         [&] {
             // One encode minimum without a maximum; components and bounds are empty as well.
             return document.CreateStitchingFunction(slice(zeros, 1), slice(ones, 1), {}, {}, {}, {},
                                                     slice(zeros, 1), slice(ones, 0)) != nullptr;
         }},
        {"stitching over another document's function",
         [&] {
             // One component needs no bounds and one encode pair, so the lengths fit and the owner
             // of the component is what remains to refuse.
             return document.CreateStitchingFunction(slice(zeros, 1), slice(ones, 1), {}, {}, foreignMembers,
                                                     {}, slice(zeros, 1), slice(ones, 1)) != nullptr;
         }},
        {"array with an empty member", [&] { return document.CreateArrayFunction(emptyMember) != nullptr; }},
        {"array over another document's function",
         [&] { return document.CreateArrayFunction(foreignMembers) != nullptr; }},
    };
    // Counted after the setup, so any growth comes from the refused requests.
    const int objects = document.GetFile()->GetXRefTable().GetSize();
    for (const auto& c : cases) {
        // Cleared for each case, so exactly one report per refusal is required and not just one in
        // total.
        handler.m_codes.clear();
        EXPECT_FALSE(c.create()) << c.name;
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented}) << c.name;
    }
    // The checks must come before the factories create their object; otherwise a refused request
    // would leave an entry in the table.
    EXPECT_EQ(document.GetFile()->GetXRefTable().GetSize(), objects);
    document.GetErrorContextPlug()->Plug(nullptr);
}

// Bytes a stream delivers from its start.
long long CountBytes(ZAZ::IBasicStream<unsigned char>& stream) {
    // Reading in blocks of 1 MiB counts long data without holding them whole. The end is a Read
    // that delivers 0 bytes; a short block does not end the loop.
    std::vector<unsigned char> block(1 << 20);
    long long read = 0;
    for (unsigned long got; (got = stream.Read(block.data(), block.size())) != 0;) read += got;
    return read;
}

// Function data decoding far beyond what a function can use (Flate bombs of
// blanks and zeros) are handed out no further than that: the copy of a
// function reads them whole. Samples beyond any table are read by no
// function, so a table copies without them; a program text longer than the
// bound is refused, as its copy would be another program.
TEST(FunctionAdapters, DataAreReadNoFurtherThanAFunctionCanUse) {
    // Four bytes per value is the widest sample a PDF allows, 32 bits, so no table within the
    // budget needs more data than this.
    constexpr long long kMaxSampleDataBytes = PDF::CFunctionBudget::kMaxSampleValues * 4;
    constexpr long long kMaxProgramTextBytes = 16LL << 20;
    // 16 MiB of zeros beyond the bound, which Flate packs into a small stream.
    const std::string samples =
        PDF::Testing::Deflated(std::string(static_cast<std::size_t>(kMaxSampleDataBytes + (16 << 20)), '\0'));
    // The text decodes to 16 MiB and 10 bytes: two in front of the blanks, eight after them. A
    // reading cut at the bound ends among the blanks and loses 1 add and the closing brace.
    const std::string program = PDF::Testing::Deflated(
        "{ " + std::string(static_cast<std::size_t>(kMaxProgramTextBytes), ' ') + " 1 add }");
    // An empty result means that the compression failed, and the file built from it would test
    // nothing.
    ASSERT_FALSE(samples.empty());
    ASSERT_FALSE(program.empty());
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // Size 2 at 8 bits with one output needs two bytes, although the stream decodes to far more.
    pdf.Stream(3,
               "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Filter /FlateDecode",
               samples);
    pdf.Stream(4, "/FunctionType 4 /Domain [0 1] /Range [0 1] /Filter /FlateDecode", program);
    // Size 5 covers object 0 and the four objects above.
    pdf.XRefTable("/Size 5 /Root 1 0 R");
    const ZAZ::CObjectPtr<CDocument> source = OpenBytes(pdf.Text());
    ASSERT_NE(source, nullptr);
    // Looks up the object by its number in the source file and asks for its adapter without an
    // error context.
    const auto function = [&](int number) {
        return source->CreateFunction(source->GetFile()->GetObject(number, 0), nullptr);
    };
    const ZAZ::CObjectPtr<CFunction> sampled = function(3), calculator = function(4);
    // GetSamples and GetStream are asked of the concrete adapter classes, so each result is cast
    // to its type.
    auto* table = dynamic_cast<CSampledFunction*>(sampled.Get());
    auto* text = dynamic_cast<CPostScriptFunction*>(calculator.Get());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(text, nullptr);
    // The stream ends exactly at the bound, well before the end of the decoded data.
    EXPECT_EQ(CountBytes(*table->GetSamples()), kMaxSampleDataBytes);
    EXPECT_EQ(CountBytes(*text->GetStream()), kMaxProgramTextBytes);

    CRecordingHandler handler;
    CNewDocument target;
    target.document->GetErrorContextPlug()->Plug(&handler);
    EXPECT_NE(Recreate(*target.document, table), nullptr);
    // Checked before the program text is tried, so the single code expected afterwards belongs to
    // that refusal.
    EXPECT_TRUE(handler.m_codes.empty());
    // The data handed out reach the bound, so the factory cannot take them for a complete program
    // and gives no function.
    EXPECT_EQ(Recreate(*target.document, text), nullptr);
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
    target.document->GetErrorContextPlug()->Plug(nullptr);
}

}  // namespace
}  // namespace PDFDOC
