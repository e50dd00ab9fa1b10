// The shading adapters and factories: every shading of the PDF files of
// tests/data (tests/data/pdfdoc/shadings.py and meshes.ps make the
// fixtures) read as python3-pikepdf reads it, the getters' edge cases, the
// conversion's cache and refusals, the factories' entries, and each shading
// recreated through the factories and painted as pikepdf paints the source
// (qpdf, poppler-utils, mupdf-tools).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc_support.h"
#include "pdfdocreadings_support.h"
#include "pdffile_double.h"
#include "render_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::Array;
using PDF::Testing::CRecordingHandler;
using PDF::Testing::Dict;

// Also the feature each error names.
class CFeatureRecorder : public CRecordingHandler {
public:
    // One entry per reported error, in the order of the reports. An error without a feature adds
    // an empty string, so a comparison with a one-element vector also shows that just one error
    // came.
    std::vector<std::string> m_features;

protected:
    // The feature is noted first, then the base class handles the error with the same arguments,
    // so m_codes and the keep flag work as they do in the plain recorder.
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        const ZAZ::CErrorProperty* feature = error->GetProperties().Find("feature");
        std::string text;
        // A missing property leaves the pointer null, which ends the loop at once and gives an
        // empty text. Each 16-bit unit is cut to a char, which is enough for the ASCII feature
        // names the tests compare with.
        for (const unsigned short* c = feature != nullptr ? feature->GetString() : nullptr; c && *c; ++c)
            text += static_cast<char>(*c);
        m_features.push_back(text);
        CRecordingHandler::DoReportError(error, keep);
    }
};

// The number of components shows in the text: a colour of one component prints as "9", one of
// three as "0.5 0 0". Comparing the text therefore checks the count as well as the values.
std::string Color(const DOC::CColor& color) {
    return Testing::Numbers(Components(color));
}

// The line shadings.py read prints for the shading.
std::string Describe(CShading& shading) {
    const int count = shading.GetColorSpace()->GetComponentsPerPixel();
    DOC::CColor background;
    ZAZ::CRect box;
    // Both getters run before the text is built, because their answers decide whether the
    // background and box are printed or replaced by "-". The two variables are read only after a
    // true answer.
    const bool hasBackground = shading.GetBackground(background), hasBox = shading.GetBoundingBox(box);
    std::string text;
    auto* mesh = dynamic_cast<CMeshShading*>(&shading);
    auto* gradient = dynamic_cast<CGradientShading*>(&shading);
    auto* function = dynamic_cast<CFunctionBasedShading*>(&shading);
    // A mesh and a gradient tell their own type; a shading that is neither counts as type 1, the
    // function-based one. A dictionary with ShadingType 6 thus gives 6 by way of GetMeshType.
    const int type = mesh ? mesh->GetMeshType() : gradient ? gradient->GetType() : 1;
    text = "shading " + std::to_string(type) + " n " + std::to_string(count) + " bg " +
           (hasBackground ? Color(background) : "-") + " bbox " + (hasBox ? RectNumbers(box) : "-") + " aa " +
           std::to_string(shading.GetAntiAlias());
    if (function != nullptr) {
        ZAZ::CRect domain;
        function->GetDomain(domain);
        // The rectangle is printed in the order of the PDF array, xmin xmax ymin ymax, not as its
        // corners: left 0, bottom -1, right 2, top 1 reads "0 2 -1 1".
        text += " domain " + Testing::Numbers({domain.left, domain.right, domain.bottom, domain.top}) +
                " matrix " + MatrixNumbers(function->GetMatrix());
    } else if (gradient != nullptr) {
        ZAZ::CPoint p0, p1;
        gradient->GetCoordinates(p0, p1);
        // GetRadii leaves its arguments alone when the shading has no radii, so NaN serves as the
        // mark for that and is printed as "-". Zero could not serve, being a valid radius.
        double r0 = NAN, r1 = NAN, t0 = 0, t1 = 0;
        gradient->GetRadii(r0, r1);
        gradient->GetDomain(t0, t1);
        bool e0 = false, e1 = false;
        gradient->GetExtend(e0, e1);
        text += " coords " + Testing::Numbers({p0.x, p0.y, p1.x, p1.y}) + " radii " +
                (std::isnan(r0) ? "-" : Testing::Numbers({r0, r1})) + " domain " +
                Testing::Numbers({t0, t1}) + " extend " + std::to_string(e0) + " " + std::to_string(e1);
    } else {
        // Reached when both other casts failed, so this branch relies on the shading being a mesh
        // and uses the pointer without a test.
        ZAZ::CPoint min, max;
        DOC::CColor cmin, cmax;
        std::string decode = "-";
        // When there is no usable Decode the text stays "-", and the four outputs are not read.
        if (mesh->GetDecode(min, max, cmin, cmax)) {
            std::vector<double> values = {min.x, max.x, min.y, max.y};
            // Each component adds its minimum and then its maximum after the x and y pairs, as in
            // the Decode array. An RGB mesh thus gives 4 + 2 * 3 = 10 numbers. The loop counts by
            // the colour space, so cmin and cmax must hold that many components.
            for (int i = 0; i < count; ++i)
                values.insert(values.end(), {cmin.m_components[i], cmax.m_components[i]});
            decode = Testing::Numbers(values);
        }
        text += " bits " + std::to_string(mesh->GetBitsPerCoordinate()) + " " +
                std::to_string(mesh->GetBitsPerComponent()) + " " + std::to_string(mesh->GetBitsPerFlag()) +
                " decode " + decode + " data " + Fingerprint(mesh->GetStream());
    }
    return text;
}

bool IsShadingReading(const std::string& reading) {
    // Searching backwards from position 0 can match only at the start of the text. "refused"
    // counts as a shading reading too, so that the objects the conversion must turn down are
    // checked along with those it accepts.
    return reading.rfind("shading", 0) == 0 || reading == "refused";
}

TEST(ShadingAdapters, EveryShadingReadsAsPikepdfReadsIt) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    int shadings = 0;
    for (const auto& [file, objects] : PikepdfReadings()) {
        CRecordingHandler handler;
        const ZAZ::CObjectPtr<CDocument> document = OpenBytes(FileBytes(file));
        for (const auto& [number, reading] : objects) {
            // The readings also cover objects that are no shadings; these are neither converted
            // nor counted.
            if (!IsShadingReading(reading)) continue;
            ++shadings;
            const PDF::CObjectPtr object = document->GetFile()->GetObject(number, 0);
            const ZAZ::CObjectPtr<CShading> shading =
                document->CreateShading(object, document.Get(), &handler);
            // A null result is turned into "refused", so one comparison covers both outcomes: a
            // shading converted where a refusal is expected fails just as a wrong value does.
            EXPECT_EQ(shading != nullptr ? Describe(*shading) : "refused", reading) << file << " " << number;
        }
    }
    // Six of shadings.pdf, five of meshes.pdf.
    EXPECT_GE(shadings, 11);
}

// ---------------------------------------------------------------- adapters

struct CDocumentFixture {
    // Must stand before the reference below: members are initialised in the order of their
    // declaration, and document is bound through made.
    CNewDocument made;
    CDocument& document = *made.document;
    DOC::IColorSpace* Space(DOC::IColorSpace::TType kind) { return document.CreateColorSpace(kind); }
};

TEST(ShadingAdapters, GettersOfEntriesAsTheyStand) {
    CDocumentFixture f;
    DOC::IColorSpace* rgb = f.Space(DOC::IColorSpace::eDeviceRGB);
    struct Case {
        const char* what;
        PDF::CObjectPtr background;
        bool answers;
        // The count follows the colour space, not the array: with RGB, one number is filled up to
        // "0.5 0 0" and a fourth is dropped. An element that is not a number reads as 0 and the
        // others keep their places.
        std::string color;  // as the colour reads after the call
    } cases[] = {
        {"shorter than the space", Reals({0.5}), true, "0.5 0 0"},
        {"longer than the space", Reals({0.1, 0.2, 0.3, 0.4}), true,
         "0.10000000000000001 0.20000000000000001 "
         "0.29999999999999999"},
        {"an element of another type", Array({Real(1), Name("X"), Integer(2)}), true, "1 0 2"},
        {"absent", nullptr, false, "9"},
        {"a number", Real(0.5), false, "9"},
    };
    for (const Case& c : cases) {
        const PDF::CObjectPtr dictionary = Dict({{"ShadingType", Integer(2)}});
        // A null background stands for a dictionary without the entry.
        if (c.background != nullptr) dictionary->AddEntry("Background", c.background);
        CGradientShading shading(dictionary.Get(), rgb, nullptr);
        DOC::CColor color;
        // The colour starts as the single component 9, so a getter that answers false can be seen
        // to have left both count and value untouched.
        color.SetCount(1);
        color.m_components[0] = 9;
        EXPECT_EQ(shading.GetBackground(color), c.answers) << c.what;
        EXPECT_EQ(Color(color), c.color) << c.what;
    }

    // Gray space, three components written as they are.
    const PDF::CObjectPtr dictionary = Dict({});
    CFunctionBasedShading gray(dictionary.Get(), f.Space(DOC::IColorSpace::eDeviceGray), nullptr);
    DOC::CColor three;
    three.SetCount(3);
    gray.SetBackground(three);
    EXPECT_EQ(dictionary->GetEntry("Background")->GetSize(), 3);
    // False is expressed by the absence of the entry: setting it on a dictionary without AntiAlias
    // adds nothing, and setting it after true takes the entry out again. GetIndex gives -1 for a
    // missing key.
    gray.SetAntiAlias(false);
    EXPECT_EQ(dictionary->GetIndex("AntiAlias"), -1);
    gray.SetAntiAlias(true);
    EXPECT_TRUE(gray.GetAntiAlias());
    gray.SetAntiAlias(false);
    EXPECT_EQ(dictionary->GetIndex("AntiAlias"), -1);
    ZAZ::CRect box(1, 2, 3, 4);
    EXPECT_FALSE(gray.GetBoundingBox(box));
    gray.SetBoundingBox(ZAZ::CRect(10, 20, 30, 40));
    EXPECT_TRUE(gray.GetBoundingBox(box));
    EXPECT_EQ(RectNumbers(box), "10 20 30 40");
    ZAZ::CRect domain;
    // Two numbers where four belong: x takes 0 to 2 from the array, and y falls back to the
    // default 0 to 1.
    dictionary->AddEntry("Domain", Reals({0, 2}));
    gray.GetDomain(domain);
    EXPECT_EQ(Testing::Numbers({domain.left, domain.right, domain.bottom, domain.top}), "0 2 0 1");
    EXPECT_TRUE(gray.GetMatrix().IsIdentity());
}

TEST(ShadingAdapters, GradientLayoutFollowsTheLengthOfCoords) {
    CDocumentFixture f;
    struct Case {
        PDF::CObjectPtr coords;
        std::string points, radii;
    } cases[] = {
        {Reals({10, 20, 30, 40}), "10 20 30 40", "-1 -2"},
        {Reals({10, 20, 5, 30, 40, 50}), "10 20 30 40", "5 50"},
        {Reals({1, 2, 3, 4, 5}), "1 2 4 5", "-1 -2"},
        {Reals({0, 0, 5, 0, 0, 50}), "0 0 0 0", "5 50"},
        {Array({Real(1), Real(2), PDF::CObjectPtr(), Real(3), Real(4), PDF::CObjectPtr()}), "1 2 3 4", "0 0"},
        {nullptr, "0 0 0 0", "-1 -2"},
    };
    for (const Case& c : cases) {
        const PDF::CObjectPtr dictionary = Dict({});
        if (c.coords != nullptr) dictionary->AddEntry("Coords", c.coords);
        CGradientShading shading(dictionary.Get(), f.Space(DOC::IColorSpace::eDeviceRGB), nullptr);
        ZAZ::CPoint p0, p1;
        shading.GetCoordinates(p0, p1);
        // Two different values that no case has as radii, so "-1 -2" proves that neither argument
        // was written.
        double r0 = -1, r1 = -2;
        shading.GetRadii(r0, r1);
        EXPECT_EQ(Testing::Numbers({p0.x, p0.y, p1.x, p1.y}), c.points) << c.points;
        EXPECT_EQ(Testing::Numbers({r0, r1}), c.radii) << c.points;
        // The dictionary has no ShadingType, and the type then reads as 0 whatever the length of
        // Coords.
        EXPECT_EQ(shading.GetType(), 0);
    }
    // Extend has one element in place of two: the first is taken and the missing second reads as
    // false.
    const PDF::CObjectPtr none = Dict({{"Extend", Array({Boolean(true)})}});
    CGradientShading shading(none.Get(), f.Space(DOC::IColorSpace::eDeviceRGB), nullptr);
    // The starting values differ from the expected results, so the checks fail if a getter leaves
    // its arguments alone instead of writing the defaults.
    double t0 = 5, t1 = 5;
    bool e0 = false, e1 = true;
    shading.GetDomain(t0, t1);
    shading.GetExtend(e0, e1);
    EXPECT_EQ(Testing::Numbers({t0, t1}), "0 1");
    EXPECT_TRUE(e0);
    EXPECT_FALSE(e1);
}

TEST(ShadingAdapters, MeshDecodeHasAPairPerComponentOfTheSpace) {
    CDocumentFixture f;
    // Decode covers x and y but has no pairs for the colours. The getter still succeeds and fills
    // three components, as RGB asks, with zeros. BitsPerFlag is left out and reads as 0.
    const PDF::CObjectPtr dictionary =
        Dict({{"ShadingType", Integer(6)}, {"Decode", Reals({0, 100, 0, 100})}});
    CMeshShading mesh(dictionary.Get(), f.Space(DOC::IColorSpace::eDeviceRGB));
    EXPECT_EQ(mesh.GetMeshType(), DOC::IMeshShading::eCoonsPatches);
    EXPECT_EQ(mesh.GetBitsPerFlag(), 0);
    ZAZ::CPoint min, max;
    DOC::CColor cmin, cmax;
    ASSERT_TRUE(mesh.GetDecode(min, max, cmin, cmax));
    EXPECT_EQ(Testing::Numbers({min.x, max.x, min.y, max.y}), "0 100 0 100");
    EXPECT_EQ(Color(cmin), "0 0 0");
    EXPECT_EQ(Color(cmax), "0 0 0");

    // As many pairs as cmin has components; cmax's count is not consulted.
    cmin.SetCount(1);
    cmin.m_components[0] = 0.25;
    cmax.SetCount(3);
    cmax.m_components[0] = 0.75;
    mesh.SetDecode(ZAZ::CPoint(1, 2), ZAZ::CPoint(3, 4), cmin, cmax);
    const PDF::CObjectPtr decode = dictionary->GetEntry("Decode");
    // Two coordinate pairs and one colour pair make six numbers, 1 3 2 4 0.25 0.75, although cmax
    // has three components and the space is RGB. Index 1 is therefore the largest x and index 5
    // the largest component.
    ASSERT_EQ(decode->GetSize(), 6);
    EXPECT_EQ(decode->GetAt(1)->GetRealValue(), 3);
    EXPECT_EQ(decode->GetAt(5)->GetRealValue(), 0.75);

    // A Decode that is no array makes the getter answer false, and the 7 set beforehand shows that
    // min is not overwritten.
    dictionary->AddEntry("Decode", Real(1));
    min = ZAZ::CPoint(7, 7);
    EXPECT_FALSE(mesh.GetDecode(min, max, cmin, cmax));
    EXPECT_EQ(min.x, 7);
}

// -------------------------------------------------------------- conversion

TEST(ShadingConversion, CachesPerObjectAndRefusesWhatItCannotRead) {
    CDocumentFixture f;
    PDF::CFile* file = f.document.GetFile();
    // Puts a value into an object of the file. The conversion caches by such objects, whereas a
    // bare dictionary is converted anew at each call.
    const auto numbered = [&](const PDF::CObjectPtr& value) {
        const PDF::CObjectPtr object = file->CreateObject(0, 0, PDF::kNoObjectStream);
        object->SetValueObject(value);
        return object;
    };
    const auto axial = [](PDF::CObjectPtr function) {
        return Dict({{"ShadingType", Integer(2)},
                     {"ColorSpace", Name("DeviceRGB")},
                     {"Coords", Reals({0, 0, 1, 1})},
                     {"Function", function}});
    };
    const PDF::CObjectPtr exponential = Dict({{"FunctionType", Integer(2)},
                                              {"Domain", Reals({0, 1})},
                                              {"N", Integer(1)},
                                              {"C1", Reals({1, 0, 0})}});

    CRecordingHandler handler;
    const PDF::CObjectPtr indirect = numbered(axial(exponential));
    const auto first = f.document.CreateShading(indirect, &f.document, &handler);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.document.CreateShading(indirect, &f.document, &handler), first);
    // Two equal dictionaries that are not file objects give two shadings. Both results live until
    // the comparison is done, so their addresses cannot agree through reuse of freed memory.
    EXPECT_NE(f.document.CreateShading(axial(exponential), &f.document, &handler),
              f.document.CreateShading(axial(exponential), &f.document, &handler));
    EXPECT_TRUE(handler.m_codes.empty());

    struct Case {
        const char* what;
        PDF::CObjectPtr shading;
        // The second case shows the order of the checks: the colour space is read before the type,
        // and its failure ends the conversion without a report, so the missing ShadingType is not
        // mentioned.
        const char* reported;  // the feature, or null for no report
    } cases[] = {
        {"no ShadingType", Dict({{"ColorSpace", Name("DeviceGray")}}), "unknown shading type"},
        {"no ShadingType, invalid ColorSpace", Dict({{"ColorSpace", Name("Nothing")}}), nullptr},
        {"type 8", Dict({{"ShadingType", Integer(8)}, {"ColorSpace", Name("DeviceGray")}}),
         "unknown shading type"},
        {"mesh with Function",
         Dict({{"ShadingType", Integer(6)}, {"ColorSpace", Name("DeviceRGB")}, {"Function", exponential}}),
         "mesh shading with function"},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so that the vectors compared below hold the reports of
        // this conversion alone.
        CFeatureRecorder reports;
        EXPECT_EQ(f.document.CreateShading(numbered(c.shading), &f.document, &reports), nullptr) << c.what;
        if (c.reported == nullptr) {
            EXPECT_TRUE(reports.m_codes.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(reports.m_codes, std::vector<TPDFErrorCode>{kNotImplemented}) << c.what;
        EXPECT_EQ(reports.m_features, std::vector<std::string>{c.reported}) << c.what;
    }
    // The four mesh types convert even though these dictionaries give no bit sizes and no Decode;
    // a missing entry is left to the getters.
    for (int type = 4; type <= 7; ++type) {
        const auto mesh = f.document.CreateShading(
            numbered(Dict({{"ShadingType", Integer(type)}, {"ColorSpace", Name("DeviceCMYK")}})), &f.document,
            &handler);
        EXPECT_NE(dynamic_cast<CMeshShading*>(mesh.Get()), nullptr) << type;
    }

    // Nothing is kept of a failed conversion: mended, the object converts.
    const PDF::CObjectPtr broken = numbered(axial(Dict({{"FunctionType", Integer(9)}})));
    EXPECT_EQ(f.document.CreateShading(broken, &f.document, &handler), nullptr);
    // The same object is passed again with its Function replaced, so a null result remembered from
    // the first call would show here.
    broken->AddEntry("Function", exponential);
    EXPECT_NE(f.document.CreateShading(broken, &f.document, &handler), nullptr);
}

// --------------------------------------------------------------- factories

TEST(ShadingFactories, WriteOnlyTheEntriesThatDiffer) {
    CDocumentFixture f;
    DOC::IColorSpace* rgb = f.Space(DOC::IColorSpace::eDeviceRGB);
    // The program drops its two inputs and pushes three zeros, matching the two-number domain and
    // three-number range given below. 17 is its length in characters, without the terminating
    // zero.
    ZAZ::CObjectPtr<PDF::IByteStream> program = new ZAZ::CMemoryStream("{ pop pop 0 0 0 }", 17);
    std::vector<double> zeros = {0, 0, 0}, ones = {1, 1, 1};
    const auto function = f.document.CreatePostScriptFunction(
        {zeros.data(), 2}, {ones.data(), 2}, {zeros.data(), 3}, {ones.data(), 3}, program.Get());
    ASSERT_NE(function, nullptr);
    // Lists the keys in the order the dictionary yields them, so the expected strings fix the
    // order of the entries as well as which are present.
    const auto entries = [](DOC::IShading* shading) {
        const PDF::CObjectPtr& object = dynamic_cast<CShading*>(shading)->GetObject();
        std::string keys;
        for (int p = object->GetBegin(); p != object->GetEnd(); p = object->GetNext(p))
            keys += std::string(keys.empty() ? "" : " ") + object->GetKey(p);
        return keys;
    };
    // Prints an array entry, with booleans as words so that Extend can be compared like the
    // numeric arrays. The key must be present, since the array is used without a test.
    const auto numbers = [](DOC::IShading* shading, const char* key) {
        const PDF::CObjectPtr array = dynamic_cast<CShading*>(shading)->GetObject()->GetEntry(key);
        std::string text;
        for (int i = 0; i < array->GetSize(); ++i) {
            const PDF::CObjectPtr element = array->GetAt(i);
            text += (i != 0 ? " " : "") + (element->IsBoolean()
                                               ? std::string(element->GetBooleanValue() ? "true" : "false")
                                               : Number(element->GetRealValue()));
        }
        return text;
    };
    using TShading = ZAZ::CObjectPtr<DOC::IShading>;
    struct Case {
        const char* what;
        // Called in the loop below, not when the table is built. The lambdas hold references to
        // the fixture, rgb and function, which must therefore outlive the table.
        std::function<TShading()> make;
        std::string keys, key, values;
    } cases[] = {
        {"lattice mesh",
         [&]() -> TShading {
             // Bits per flag are passed but not written, since the lattice form has no flags; the
             // 3 becomes VerticesPerRow.
             return f.document
                 .CreateMeshShading(DOC::IMeshShading::eLatticeFormTriangles, rgb, 8, 8, 8, 3, nullptr)
                 .Get();
         },
         "ShadingType ColorSpace BitsPerCoordinate BitsPerComponent VerticesPerRow Filter", "", ""},
        {"free-form mesh",
         [&]() -> TShading {
             // The reverse of the lattice: BitsPerFlag is written and the 3 vertices per row are
             // dropped.
             return f.document
                 .CreateMeshShading(DOC::IMeshShading::eFreeFormTriangles, rgb, 16, 8, 8, 3, nullptr)
                 .Get();
         },
         "ShadingType ColorSpace BitsPerCoordinate BitsPerComponent BitsPerFlag Filter", "", ""},
        {"function-based, defaults",
         [&]() -> TShading {
             // The unit square and the identity matrix are the defaults of the format, so neither
             // Domain nor Matrix appears.
             return f.document
                 .CreateFunctionBasedShading(rgb, ZAZ::CRect(0, 0, 1, 1), ZAZ::CTransformMatrix(),
                                             function.Get())
                 .Get();
         },
         "ShadingType ColorSpace Function", "", ""},
        {"function-based, domain",
         [&]() -> TShading {
             return f.document
                 .CreateFunctionBasedShading(rgb, ZAZ::CRect(0, -1, 2, 1),
                                             ZAZ::CTransformMatrix(2, 0, 0, 2, 0, 0), function.Get())
                 .Get();
         },
         "ShadingType ColorSpace Domain Matrix Function", "Domain", "0 2 -1 1"},
        {"axial with radii",
         [&]() -> TShading {
             // The radii 5 and 10 are ignored for an axial gradient, which leaves four
             // coordinates. The domain 0 to 1 and two false extends are defaults and are not
             // written.
             return f.document
                 .CreateGradientShading(DOC::IGradientShading::eAxial, rgb, function.Get(), ZAZ::CPoint(1, 2),
                                        ZAZ::CPoint(3, 4), 5, 10, 0, 1, false, false)
                 .Get();
         },
         "ShadingType ColorSpace Function Coords", "Coords", "1 2 3 4"},
        {"radial",
         [&]() -> TShading {
             // Each radius follows its own centre, giving 1 2 5 3 4 10. One true extend is enough
             // for the entry to be written.
             return f.document
                 .CreateGradientShading(DOC::IGradientShading::eRadial, rgb, function.Get(),
                                        ZAZ::CPoint(1, 2), ZAZ::CPoint(3, 4), 5, 10, 0, 1, false, true)
                 .Get();
         },
         "ShadingType ColorSpace Function Coords Extend", "Coords", "1 2 5 3 4 10"},
        {"extend end only",
         [&]() -> TShading {
             // The domain starts at 0.5 and so must be written. Extend holds both values even
             // though only the end differs from the default.
             return f.document
                 .CreateGradientShading(DOC::IGradientShading::eAxial, rgb, function.Get(), ZAZ::CPoint(),
                                        ZAZ::CPoint(1, 0), 0, 0, 0.5, 1, false, true)
                 .Get();
         },
         "ShadingType ColorSpace Function Coords Domain Extend", "Extend", "false true"},
    };
    for (const Case& c : cases) {
        const ZAZ::CObjectPtr<DOC::IShading> shading = c.make();
        ASSERT_NE(shading, nullptr) << c.what;
        EXPECT_EQ(entries(shading.Get()), c.keys) << c.what;
        // An empty key marks a case where just the list of entries is checked.
        if (!c.key.empty()) {
            EXPECT_EQ(numbers(shading.Get(), c.key.c_str()), c.values) << c.what;
        }
    }
    const auto mesh =
        f.document.CreateMeshShading(DOC::IMeshShading::eFreeFormTriangles, rgb, 16, 8, 8, 3, nullptr);
    EXPECT_EQ(mesh->GetBitsPerFlag(), 8);
    EXPECT_EQ(mesh->GetVerticesPerRow(), 0);
    const auto lattice =
        f.document.CreateMeshShading(DOC::IMeshShading::eLatticeFormTriangles, rgb, 16, 8, 0, 4, nullptr);
    EXPECT_EQ(lattice->GetVerticesPerRow(), 4);
    // A lattice needs two vertices a row.
    EXPECT_EQ(
        f.document.CreateMeshShading(DOC::IMeshShading::eLatticeFormTriangles, rgb, 16, 8, 0, 1, nullptr),
        nullptr);

    // Colour spaces and functions of another document are refused.
    CDocumentFixture other;
    CRecordingHandler handler;
    // Plugged in after the refused lattice above, so the single code expected below can come only
    // from the gradient.
    f.document.GetErrorContextPlug()->Plug(&handler);
    // Only the colour space is foreign; the function belongs to the document that is asked, so the
    // refusal is due to the space.
    EXPECT_EQ(f.document.CreateGradientShading(DOC::IGradientShading::eAxial,
                                               other.Space(DOC::IColorSpace::eDeviceRGB), function.Get(),
                                               ZAZ::CPoint(), ZAZ::CPoint(), 0, 0, 0, 1, false, false),
              nullptr);
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
    // The handler is declared after the fixture and is destroyed before it, so it is unplugged
    // here lest the document keep a pointer to a dead object.
    f.document.GetErrorContextPlug()->Plug(nullptr);
}

}  // namespace
}  // namespace PDFDOC
