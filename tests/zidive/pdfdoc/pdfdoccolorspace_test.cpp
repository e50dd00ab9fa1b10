// The adapter document's colour spaces: the device spaces, the entries the
// calibrated, Lab, Indexed, ICC-based, Separation and NChannel factories
// write and the arguments they refuse; the preparation of colour spaces read
// from PDF, with their tint transforms as adapters, profile-less ICC spaces
// replaced by their alternates and the spaces that lead back to themselves
// cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfnchannelcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CRecordingHandler;
using namespace PDFDOC::Testing;

// The code expected when preparation cuts a space, either because it is met again inside itself or
// because it lies beyond the nesting limit.
constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;
// The ICC tests read Gray.icc and sRGB.icc from this system directory, so those profiles have to
// be installed.
const std::string kProfiles = "/usr/share/color/icc/";

// The vector's length becomes the component count, so Color({0.95, 1}) is a colour of two
// components and Color({}) one of none. The factory tests use this to pass short and empty
// calibration colours. The count is set before the components are filled in.
DOC::CColor Color(std::vector<double> components) {
    DOC::CColor color;
    color.SetCount(static_cast<int>(components.size()));
    for (std::size_t i = 0; i < components.size(); ++i) color.m_components[i] = components[i];
    return color;
}

// The definition of a colour space of the adapter.
PDF::CObjectPtr DefinitionOf(DOC::IColorSpace* space) {
    // The space must be non-null and derive from PDF::CColorSpace, as the cast is dereferenced at
    // once; callers assert the factory's result first. The object pointer that comes out can still
    // be null, which the recreation test handles for spaces that are just a name.
    return *dynamic_cast<PDF::CColorSpace*>(space);
}

// A null array gives an empty list, so a missing dictionary entry can be compared with {}
// directly. An entry that is present but empty reads the same way.
std::vector<double> NumbersOf(const PDF::CObjectPtr& array) {
    std::vector<double> values;
    // The null test belongs to the loop condition, so a missing array is not asked for its size.
    for (int i = 0; array != nullptr && i < array->GetSize(); ++i)
        values.push_back(array->GetAt(i)->GetRealValue());
    return values;
}

// The length is passed along with the data, so sample bytes of value zero do not end the stream
// early.
ZAZ::CObjectPtr<ZAZ::CMemoryStream> Stream(const std::string& bytes) {
    return new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// A document created in memory that reports to handler.
struct CTarget : CNewDocument {
    // This member is destroyed before the document, which belongs to the base class. The
    // destructor therefore unplugs it; otherwise the document would hold a pointer to a dead
    // handler while it is torn down.
    CRecordingHandler handler;
    CTarget() { document->GetErrorContextPlug()->Plug(&handler); }
    ~CTarget() { document->GetErrorContextPlug()->Plug(nullptr); }

    // Exponential function with one input on [0 1], zeros at one end, ones at the other and
    // exponent 1, so each output equals the input: 0.25 gives 0.25 in every component. The vectors
    // are locals because the slices only point into them during the call.
    ZAZ::CObjectPtr<DOC::IFunction> Tint(int outputs) {
        std::vector<double> zero(outputs, 0.0), one(outputs, 1.0), low{0}, high{1};
        return document
            ->CreateExponentialFunction({low.data(), 1}, {high.data(), 1}, {}, {}, {zero.data(), zero.size()},
                                        {one.data(), one.size()}, 1)
            .Get();
    }
    // Takes the wider colour space type rather than the device type, so the tests can also get the
    // Pattern space from it.
    PDF::CColorSpace* Device(DOC::IColorSpace::TType type) { return document->CreateColorSpace(type); }
};

TEST(ColorSpaceFactories, DeviceSpacesAreTheDocumentsOwn) {
    CTarget target;
    // Asking twice for the same type has to give the same object, which the pointer comparison at
    // the end of the loop checks.
    for (const auto type :
         {DOC::IDeviceColorSpace::eGray, DOC::IDeviceColorSpace::eRGB, DOC::IDeviceColorSpace::eCMYK}) {
        const auto space = target.document->CreateDeviceColorSpace(type);
        ASSERT_NE(space, nullptr) << type;
        EXPECT_EQ(space->GetDeviceType(), type);
        EXPECT_EQ(target.document->CreateDeviceColorSpace(type), space);
    }
    // Values cast into the enum that stand for no device space give null.
    for (const int type : {8, 3, -1})
        EXPECT_EQ(
            target.document->CreateDeviceColorSpace(static_cast<DOC::IDeviceColorSpace::TDeviceType>(type)),
            nullptr)
            << type;
    // An unknown device type is turned down silently, unlike the bad arguments in the tests below,
    // which each leave a kNotImplemented.
    EXPECT_TRUE(target.handler.m_codes.empty());
}

// The Lab range by its length, the CalRGB matrix only when it is nine long,
// and no calibrated space without a white point of three components.
TEST(ColorSpaceFactories, CalibratedEntriesByTheirLengths) {
    CTarget target;
    CDocument& document = *target.document;
    // The black point has no components at all and is still accepted; only the white point's
    // length decides whether a space is made.
    const DOC::CColor white = Color({0.9505, 1, 1.089}), black = Color({}), gamma = Color({2.2, 1.8, 1.8});
    // Six values are read as L*, a* and b* pairs and the first pair is dropped, so {0, 100, -128,
    // 127, -128, 127} is written as the last four. A range of -100 to 100 twice is the PDF default
    // and is left out. Four values are taken as they are, and other lengths such as three leave
    // Range out without failing the call.
    const struct {
        const char* name;
        std::vector<double> range;
        std::vector<double> written;  // empty: no Range
    } labs[] = {
        {"six values", {0, 100, -128, 127, -128, 127}, {-128, 127, -128, 127}},
        {"six defaults", {0, 100, -100, 100, -100, 100}, {}},
        {"four values", {-50, 50, -60, 60}, {-50, 50, -60, 60}},
        {"three values", {0, 100, -128}, {}},
        {"none", {}, {}},
    };
    for (const auto& c : labs) {
        const auto lab = document.CreateLabColorSpace(white, black, {c.range.data(), c.range.size()});
        ASSERT_NE(lab, nullptr) << c.name;
        // Element 1 of a calibrated space's array is its parameter dictionary, after the family
        // name.
        EXPECT_EQ(NumbersOf(DefinitionOf(lab.Get())->GetAt(1)->GetEntry("Range")), c.written) << c.name;
    }
    std::vector<double> matrix{0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
    // Both lengths give a colour space. With three values the Matrix entry is simply missing,
    // while Gamma is written either way.
    for (const std::size_t length : {9, 3}) {
        const auto rgb = document.CreateCalRGBColorSpace({matrix.data(), length}, white, black, gamma);
        ASSERT_NE(rgb, nullptr) << length;
        const PDF::CObjectPtr parameters = DefinitionOf(rgb.Get())->GetAt(1);
        EXPECT_EQ(NumbersOf(parameters->GetEntry("Matrix")).size(), length == 9 ? 9u : 0u);
        EXPECT_EQ(NumbersOf(parameters->GetEntry("Gamma")), std::vector<double>({2.2, 1.8, 1.8}));
    }
    // Checked before the refusals below, so that the codes counted at the end come from those
    // three calls alone.
    EXPECT_TRUE(target.handler.m_codes.empty());

    // Two components instead of three. Each of the three factories refuses it and reports once.
    const DOC::CColor shortWhite = Color({0.95, 1});
    EXPECT_EQ(document.CreateCalGrayColorSpace(shortWhite, black, gamma), nullptr);
    EXPECT_EQ(document.CreateCalRGBColorSpace({matrix.data(), 9}, shortWhite, black, gamma), nullptr);
    // The empty range was accepted above, so the white point is what gets this call refused.
    EXPECT_EQ(document.CreateLabColorSpace(shortWhite, black, {}), nullptr);
    EXPECT_EQ(target.handler.m_codes, std::vector<TPDFErrorCode>(3, kNotImplemented));
}

// Entries are whole colours of the base, at most 256; a base without
// components, of more than 32 or of another document is refused.
TEST(ColorSpaceFactories, IndexedEntriesAndBases) {
    CTarget target, other;
    CDocument& document = *target.document;
    // One buffer serves all cases, each taking a slice of its own length. The content is uniform
    // because only lengths are compared.
    const std::string bytes(100000, '\x7f');
    const ZAZ::CSlice<const unsigned char> lookup(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  bytes.size());
    // The highest index is the smaller of 256 and the count of whole colours, less one. Over RGB
    // 770 bytes hold 256 colours with 2 bytes left over, giving 255; over gray 100,000 bytes are
    // capped at 256 entries; over CMYK 10 bytes hold 2 colours, giving 1.
    const struct {
        const char* name;
        DOC::IColorSpace* base;
        std::size_t length;
        int hival;
    } cases[] = {
        {"770 bytes over RGB", target.Device(DOC::IColorSpace::eDeviceRGB), 770, 255},
        {"100,000 bytes over gray", target.Device(DOC::IColorSpace::eDeviceGray), 100000, 255},
        {"10 bytes over CMYK", target.Device(DOC::IColorSpace::eDeviceCMYK), 10, 1},
    };
    for (const auto& c : cases) {
        const auto indexed = document.CreateIndexedColorSpace({lookup.data(), c.length}, c.base);
        ASSERT_NE(indexed, nullptr) << c.name;
        // The array is family, base, highest index, lookup, so element 2 is the highest index.
        EXPECT_EQ(DefinitionOf(indexed.Get())->GetAt(2)->GetIntegerValue(), c.hival) << c.name;
        // The lookup is cut to the entries that count: 768 bytes for RGB, 256 for gray and 8 for
        // CMYK, where the last 2 of the 10 bytes are dropped.
        EXPECT_EQ(indexed->GetLookup().size(), (c.hival + 1u) * c.base->GetComponentsPerPixel()) << c.name;
    }
    EXPECT_TRUE(target.handler.m_codes.empty());

    // A DeviceN of 40 colorants has no components.
    std::string names;
    for (int i = 0; i < 40; ++i) names += "/C" + std::to_string(i) + " ";
    const PDF::CObjectPtr wide = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
    // The array has to be the object's value before the elements are added to it.
    wide->SetValueObject(new PDF::CArrayObject());
    wide->Add(new PDF::CNameObject("DeviceN"));
    const PDF::CObjectPtr colorants(new PDF::CArrayObject());
    // The colorants get different names, C0 to C39, so their number is the 40 that the refusal is
    // about.
    for (int i = 0; i < 40; ++i) colorants->Add(new PDF::CNameObject(("C" + std::to_string(i)).c_str()));
    wide->Add(colorants);
    wide->Add(new PDF::CNameObject("DeviceGray"));
    const struct {
        const char* name;
        DOC::IColorSpace* base;
    } refused[] = {
        {"Pattern", target.Device(DOC::IColorSpace::ePattern)},
        {"40 colorants", PDF::CColorSpace::Create(target.document.Get(), wide)},
        {"another document's", other.Device(DOC::IColorSpace::eDeviceRGB)},
        {"none", nullptr},
    };
    for (const auto& c : refused) {
        // Cleared for each case, so that the comparison below proves exactly one report per
        // refused base.
        target.handler.m_codes.clear();
        // 300 bytes would make 100 RGB entries, so the lookup is long enough and the base alone is
        // the reason for the refusal.
        EXPECT_EQ(document.CreateIndexedColorSpace({lookup.data(), 300}, c.base), nullptr) << c.name;
        EXPECT_EQ(target.handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented}) << c.name;
    }
}

// Without alternate of its own a profile gets the device space of its
// colour space, gray included; data that is no profile gives nothing.
TEST(ColorSpaceFactories, IccProfilesGetAlternates) {
    // The second document only supplies an alternate that does not belong to the target. Here that
    // does not refuse the call: the colour space is still made and its alternate is gray.
    CTarget target, other;
    const struct {
        const char* name;
        std::string profile;
        DOC::IColorSpace* alternate;
        int expected;  // device type of the alternate, -1 for no colour space
    } cases[] = {
        {"gray", FileBytes(kProfiles + "Gray.icc"), nullptr, DOC::IDeviceColorSpace::eGray},
        {"gray with another document's alternate", FileBytes(kProfiles + "Gray.icc"),
         other.Device(DOC::IColorSpace::eDeviceGray), DOC::IDeviceColorSpace::eGray},
        {"RGB", FileBytes(kProfiles + "sRGB.icc"), nullptr, DOC::IDeviceColorSpace::eRGB},
        {"RGB with its own alternate", FileBytes(kProfiles + "sRGB.icc"),
         target.Device(DOC::IColorSpace::eDeviceRGB), DOC::IDeviceColorSpace::eRGB},
        {"no profile", "not a profile at all", nullptr, -1},
    };
    for (const auto& c : cases) {
        // A null alternate asks the factory to choose one from the profile's own colour space.
        const auto icc = target.document->CreateICCBasedColorSpace(Stream(c.profile).Get(), c.alternate);
        if (c.expected < 0) {
            EXPECT_EQ(icc, nullptr) << c.name;
            continue;
        }
        // Shows that the profile was really read from the system before the result is judged. It
        // comes after the branch for the text that is no profile, since that text is shorter than
        // 100 bytes.
        ASSERT_GT(c.profile.size(), 100u) << c.name;
        ASSERT_NE(icc, nullptr) << c.name;
        // The cast gives null for an alternate that is no device space, which the next assertion
        // turns into a failure.
        auto* alternate = dynamic_cast<DOC::IDeviceColorSpace*>(icc->GetAlternate());
        ASSERT_NE(alternate, nullptr) << c.name;
        EXPECT_EQ(alternate->GetDeviceType(), c.expected) << c.name;
    }
}

TEST(ColorSpaceFactories, SeparationAndNChannelArrays) {
    CTarget target, other;
    CDocument& document = *target.document;
    PDF::CColorSpace* cmyk = target.Device(DOC::IColorSpace::eDeviceCMYK);
    // Four outputs, one for each component of the DeviceCMYK alternate.
    const ZAZ::CObjectPtr<DOC::IFunction> tint = target.Tint(4);
    const auto separation = document.CreateSeparationColorSpace("Spot Orange", cmyk, tint.Get());
    ASSERT_NE(separation, nullptr);
    const PDF::CObjectPtr array = DefinitionOf(separation.Get());
    ASSERT_EQ(array->GetSize(), 4);
    EXPECT_STREQ(array->GetAt(0)->GetName(), "Separation");
    EXPECT_STREQ(array->GetAt(1)->GetName(), "Spot Orange");
    EXPECT_STREQ(array->GetAt(2)->GetName(), "DeviceCMYK");
    // The array refers to the tint function's own object, not to a copy, and the getter below
    // returns the same adapter that was passed in.
    EXPECT_EQ(array->GetAt(3).Get(), dynamic_cast<CFunction*>(tint.Get())->GetObject().Get());
    EXPECT_EQ(separation->GetTintTransform(), tint.Get());
    // A positive number means the array is an indirect object, which other objects can refer to.
    EXPECT_GT(array->GetObjNumber(), 0);

    // Cyan and Spot onto C, M, Y, K = 0, 0, cyan, spot.
    std::vector<double> zeros(4, 0.0), ones(4, 1.0);
    // Traced on the stack: cyan spot becomes cyan spot 0 0, and rolling the four by two moves the
    // zeros below, leaving 0 0 cyan spot. The zero and one vectors are four long for the outputs,
    // and the two inputs use their first two values.
    const ZAZ::CObjectPtr<DOC::IFunction> tint2 =
        document
            .CreatePostScriptFunction({zeros.data(), 2}, {ones.data(), 2}, {zeros.data(), 4},
                                      {ones.data(), 4}, Stream("{ 0 0 4 2 roll }").Get())
            .Get();
    const char* const names[] = {"Cyan", "Spot"};
    const char* const process[] = {"Cyan"};
    // With neither process space nor process components the array ends after the tint transform
    // and carries no attributes dictionary.
    const auto plain = document.CreateNChannelColorSpace({names, 2}, cmyk, tint2.Get(), nullptr, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(DefinitionOf(plain.Get())->GetSize(), 4);
    const auto nchannel =
        document.CreateNChannelColorSpace({names, 2}, cmyk, tint2.Get(), cmyk, {process, 1});
    ASSERT_NE(nchannel, nullptr);
    // The attributes are the optional fifth element, present here because a process space was
    // passed.
    const PDF::CObjectPtr attributes = DefinitionOf(nchannel.Get())->GetAt(4);
    ASSERT_NE(attributes, nullptr);
    EXPECT_STREQ(attributes->GetEntry("Subtype")->GetName(), "NChannel");
    EXPECT_STREQ(attributes->GetEntry("Process")->GetEntry("ColorSpace")->GetName(), "DeviceCMYK");
    EXPECT_STREQ(attributes->GetEntry("Process")->GetEntry("Components")->GetAt(0)->GetName(), "Cyan");
    // Spot is not among the process components, yet no Colorants entry is written for it.
    EXPECT_EQ(attributes->GetEntry("Colorants"), nullptr);
    EXPECT_NE(dynamic_cast<PDF::CNChannelColorSpace*>(nchannel.Get()), nullptr);
    // The accepted calls must leave no report, so that the four codes at the end belong to the
    // four refusals.
    EXPECT_TRUE(target.handler.m_codes.empty());

    // Alternate, tint transform and process space must each belong to the target document. The
    // calls below pass a foreign one in each of those places, and one null colorant name.
    const ZAZ::CObjectPtr<DOC::IFunction> foreignTint = other.Tint(4);
    EXPECT_EQ(
        document.CreateSeparationColorSpace("S", other.Device(DOC::IColorSpace::eDeviceCMYK), tint.Get()),
        nullptr);
    EXPECT_EQ(document.CreateSeparationColorSpace("S", cmyk, foreignTint.Get()), nullptr);
    EXPECT_EQ(document.CreateSeparationColorSpace(nullptr, cmyk, tint.Get()), nullptr);
    EXPECT_EQ(document.CreateNChannelColorSpace({names, 2}, cmyk, tint2.Get(),
                                                other.Device(DOC::IColorSpace::eDeviceCMYK), {process, 1}),
              nullptr);
    EXPECT_EQ(target.handler.m_codes, std::vector<TPDFErrorCode>(4, kNotImplemented));
}

// Colour spaces of a file: numbered objects 3 on.
std::string ColorSpaceFile() {
    // Objects 1 to 13 are numbered without gaps, and Size is the highest number plus one. The
    // tests address the spaces by these numbers, so renumbering an object means changing the tests
    // as well.
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.Object(3, "[/ICCBased 4 0 R]");
    // The stream's content is no profile, so the space can only be used through its alternate.
    // Objects 10 and 11 refer to it as base and as process space.
    pdf.Stream(4, "/N 3 /Alternate /DeviceRGB", "no profile here");
    pdf.Object(5, "[/Separation /Spot /DeviceCMYK 6 0 R]");
    // Tint 0.5 gives half of C1, that is 0, 0.3, 0.45, 0 in CMYK.
    pdf.Object(6, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 0.9 0] /N 1 >>");
    // PDF defines the function types 0, 2, 3 and 4, so type 1 cannot be turned into a function.
    pdf.Object(7, "[/Separation /Odd /DeviceGray << /FunctionType 1 /Domain [0 1] >>]");
    // Spot has a Separation of its own in Colorants, while Gray is given a bare device space
    // there.
    pdf.Object(
        8, "[/DeviceN [/Spot /Gray] /DeviceCMYK 9 0 R << /Colorants << /Spot 5 0 R /Gray /DeviceGray >> >>]");
    pdf.Stream(9, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ 0 0 4 2 roll }");
    // The lookup holds two RGB entries, blue and green, which agrees with the highest index 1 and
    // the three components of object 3.
    pdf.Object(10, "[/Indexed 3 0 R 1 <0000ff00ff00>]");
    pdf.Object(
        11,
        "[/DeviceN [/Cyan /Spot] /DeviceCMYK 9 0 R << /Subtype /NChannel /Process << /ColorSpace 3 0 R "
        "/Components [/Cyan] >> /Colorants << /Spot 5 0 R >> >>]");
    // The Colorants entry for Self refers back to object 12, so following it without a check would
    // not end.
    pdf.Object(12, "[/DeviceN [/Self] /DeviceGray 13 0 R << /Colorants << /Self 12 0 R >> >>]");
    // C0 and C1 are left out and default to 0 and 1, which makes this the identity.
    pdf.Object(13, "<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    pdf.XRefTable("/Size 14 /Root 1 0 R");
    return pdf.Text();
}

struct CReadSpaces {
    // Declared before the document, which gets its address on opening and is destroyed first, so
    // the handler outlives it.
    CRecordingHandler handler;
    ZAZ::CObjectPtr<CDocument> document = OpenBytes(ColorSpaceFile(), &handler);

    // Reading the same number again gives the same object, which the tests use to compare a
    // prepared space with the one read.
    PDF::CColorSpace* Read(int number) {
        return PDF::CColorSpace::Create(document.Get(), document->GetFile()->GetObject(number, 0));
    }
    // Passes the read space through the document's preparation, which changes the space in place
    // and returns either that same space or a replacement for it.
    ZAZ::CObjectPtr<PDF::CColorSpace> Prepare(int number) {
        return document->CreateColorSpace(Read(number), &handler);
    }
    // Gives the document's adapter for a function object. As one object has one adapter, a tint
    // transform can be checked by comparing pointers.
    ZAZ::CObjectPtr<CFunction> Function(int number) {
        return document->CreateFunction(document->GetFile()->GetObject(number, 0), &handler);
    }
};

std::vector<std::string> SpotNames(PDF::CDeviceNColorSpace& deviceN) {
    std::vector<std::string> names;
    const auto spots = deviceN.GetSpotColorantExtractor();
    std::string name;
    // The extractor ends with null and passes over colorants that have no colour space, so the
    // result can be shorter than the colorant map.
    while (const auto spot = spots->GetNext()) {
        spot->GetName(name);
        names.push_back(name);
    }
    return names;
}

// Tint transforms become the document's adapters of their function
// objects, ICC spaces without profile give their alternates (also as bases
// and process spaces), and a colorant whose space is no Separation keeps its
// name without colour space.
TEST(ColorSpacePreparation, TintsBecomeAdaptersAndProfilelessSpacesTheirAlternates) {
    CReadSpaces file;
    // No space in gives no space out, without a report; the empty code list at the end of the test
    // covers this call too.
    EXPECT_EQ(file.document->CreateColorSpace(nullptr, &file.handler), nullptr);

    const auto icc = file.Prepare(3);
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(icc->GetType(), DOC::IColorSpace::eDeviceRGB);

    const auto separation = file.Prepare(5);
    // A Separation is prepared in place, so the result is the very object that Read gives.
    ASSERT_EQ(separation.Get(), file.Read(5));
    EXPECT_EQ(dynamic_cast<PDF::CSeparationColorSpace*>(separation.Get())->GetTintTransform(),
              static_cast<DOC::IFunction*>(file.Function(6).Get()));

    const auto deviceN = file.Prepare(8);
    ASSERT_NE(deviceN, nullptr);
    auto* spots = dynamic_cast<PDF::CDeviceNColorSpace*>(deviceN.Get());
    EXPECT_EQ(spots->GetTintTransform(), static_cast<DOC::IFunction*>(file.Function(9).Get()));
    const ZAZ::CIObjectMap<char*>& colorants = spots->GetSpotColorants();
    // Both names stay in the map, but only Spot has a space behind it.
    ASSERT_EQ(colorants.GetCount(), 2);
    EXPECT_EQ(colorants["Spot"], static_cast<ZAZ::IObject*>(file.Read(5)));
    // The index is checked first because a null value alone would not tell a kept name from a
    // missing one.
    ASSERT_GE(colorants.GetIndex("Gray"), 0);
    EXPECT_EQ(colorants["Gray"], nullptr);
    EXPECT_EQ(SpotNames(*spots), std::vector<std::string>{"Spot"});

    const auto indexed = file.Prepare(10);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->GetBase()->GetType(), DOC::IColorSpace::eDeviceRGB);

    const auto nchannel = file.Prepare(11);
    auto* process = dynamic_cast<PDF::CNChannelColorSpace*>(nchannel.Get());
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetProcessColorSpace()->GetType(), DOC::IColorSpace::eDeviceRGB);
    // Objects 8 and 11 share function 9, and both have to end up with its one adapter.
    EXPECT_EQ(process->GetTintTransform(), static_cast<DOC::IFunction*>(file.Function(9).Get()));
    // Replacing a space without profile by its alternate counts as normal and is not reported, nor
    // is the colorant left without a space.
    EXPECT_TRUE(file.handler.m_codes.empty());
}

// A Separation whose transform is of no known type prepares to nothing,
// with the report of the unknown function.
TEST(ColorSpacePreparation, UnknownTintTypeGivesNothing) {
    CReadSpaces file;
    // The space can still be read, so the failure below comes from its preparation.
    ASSERT_NE(file.Read(7), nullptr);
    EXPECT_EQ(file.Prepare(7), nullptr);
    EXPECT_EQ(file.handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
}

// A colorant that leads back to its DeviceN space, in the file or put
// there since, keeps its name without colour space; met again while it is
// prepared, it is reported.
TEST(ColorSpacePreparation, SpacesLeadingBackToThemselvesAreCut) {
    CReadSpaces file;
    auto* self = dynamic_cast<PDF::CDeviceNColorSpace*>(file.Read(12));
    ASSERT_NE(self, nullptr);
    // The space itself survives the cut; just the colorant's reference to it is dropped, so the
    // extractor finds no spots.
    EXPECT_EQ(file.Prepare(12).Get(), self);
    EXPECT_TRUE(SpotNames(*self).empty());

    // Rebuilds the loop on a space that has been prepared once already, so the second preparation
    // has to walk the colorants again.
    self->SetSpotColorant("Self", self);
    // Drops whatever the reading and the first preparation reported, leaving the code of the
    // second preparation to be compared.
    file.handler.m_codes.clear();
    EXPECT_EQ(file.Prepare(12).Get(), self);
    EXPECT_EQ(file.handler.m_codes, std::vector<TPDFErrorCode>{kInvalidColorSpace});
    const ZAZ::CIObjectMap<char*>& colorants = self->GetSpotColorants();
    ASSERT_GE(colorants.GetIndex("Self"), 0);
    EXPECT_EQ(colorants["Self"], nullptr);
    // Failed expectations do not stop a test, so the loop is broken here by hand in case the cut
    // did not happen.
    self->SetSpotColorant("Self", nullptr);
}

// NChannel spaces whose process spaces are put into a chain nine long are
// prepared eight deep: the space beyond is cut and reported.
TEST(ColorSpacePreparation, ChainsEndAtTheNestingLimit) {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.Object(3, "<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    // One more than the limit. With a limit of eight the objects are 4 to 12 and Size is 13.
    const int length = CResources::kMaxPreparedNesting + 1;
    // Each space starts with DeviceGray as its process space, so it is read as an NChannel space
    // before the chain is built.
    for (int i = 0; i < length; ++i)
        pdf.Object(4 + i, "[/DeviceN [/Ink" + std::to_string(i) +
                              "] /DeviceGray 3 0 R << /Subtype /NChannel /Process << /ColorSpace /DeviceGray "
                              "/Components [/Gray] >> >>]");
    pdf.XRefTable("/Size " + std::to_string(4 + length) + " /Root 1 0 R");
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(pdf.Text(), &handler);
    std::vector<PDF::CNChannelColorSpace*> chain;
    for (int i = 0; i < length; ++i) {
        chain.push_back(dynamic_cast<PDF::CNChannelColorSpace*>(
            PDF::CColorSpace::Create(document.Get(), document->GetFile()->GetObject(4 + i, 0))));
        ASSERT_NE(chain.back(), nullptr) << i;
    }
    // Linked only after all the spaces exist. The last one keeps its DeviceGray process space.
    for (int i = 0; i + 1 < length; ++i) chain[i]->SetProcessColorSpace(chain[i + 1]);
    EXPECT_EQ(document->CreateColorSpace(chain[0], &handler).Get(), chain[0]);
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kInvalidColorSpace});
    // With nine spaces, links 0 to 6 stay as they were set. Space 7 is the eighth and last one
    // prepared, and its link to space 8 is what gets cut, once and with one report.
    for (int i = 0; i + 2 < length; ++i) EXPECT_EQ(chain[i]->GetProcessColorSpace(), chain[i + 1]) << i;
    EXPECT_EQ(chain[length - 2]->GetProcessColorSpace(), nullptr);
}

std::string PikepdfReading(const std::filesystem::path& file) {
    // The paths are put in single quotes so that spaces in them do not split the command.
    return PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                DataPath("pdfdoc/colorspaces.py").string() + "' read '" + file.string() +
                                "'");
}

// Every colour space of the fixture, prepared, answers through its getters
// what pikepdf reads in its definition, defaults included; recreated
// through the factories (all but the Pattern space, which no factory
// makes), the copies answer the same, qpdf finds the file sound and pikepdf
// reads in it what it reads in the source.
TEST(ColorSpaceAdapters, EveryGetterAnswersWhatPikepdfReads) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    const std::string fixture = "pdfdoc/colorspaces.pdf";
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CDocument> source = OpenBytes(DataFile(fixture), &handler);
    const PDF::CObjectPtr fixtures = source->GetCatalog()->GetEntry("Fixtures");
    CTarget target;
    const PDF::CObjectPtr copies(new PDF::CArrayObject());
    // Two texts are collected: read covers the whole fixture and is compared with the source file,
    // while expected leaves out the Pattern space and is compared with the recreated file.
    std::string read, expected;
    for (int i = 0; i < fixtures->GetSize(); ++i) {
        const ZAZ::CObjectPtr<PDF::CColorSpace> space =
            source->CreateColorSpace(PDF::CColorSpace::Create(source.Get(), fixtures->GetAt(i)), &handler);
        ASSERT_NE(space, nullptr) << i;
        const std::string description = DescribeColorSpace(space.Get());
        read += description;
        if (space->GetType() == DOC::IColorSpace::ePattern) continue;
        expected += description;
        const ZAZ::CObjectPtr<DOC::IColorSpace> copy = RecreateColorSpace(*target.document, space.Get());
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_EQ(DescribeColorSpace(copy.Get()), description) << i;
        // A space without a definition object is written as its bare name, as PDF does for device
        // spaces.
        copies->Add(DefinitionOf(copy.Get()) != nullptr
                        ? DefinitionOf(copy.Get())
                        : PDF::CObjectPtr(
                              new PDF::CNameObject(dynamic_cast<PDF::CColorSpace*>(copy.Get())->GetName())));
    }
    EXPECT_EQ(read, PikepdfReading(DataPath(fixture)));
    EXPECT_TRUE(handler.m_codes.empty());
    EXPECT_TRUE(target.handler.m_codes.empty());

    target.document->AppendNewPage(ZAZ::CRect(0, 0, 10, 10))->Finalize();
    // Has to happen before Close, which gives the finished bytes. The entry has the same name as
    // in the fixture, so one reading script serves both files.
    target.document->GetCatalog()->AddEntry("Fixtures", copies);
    const std::filesystem::path written =
        std::filesystem::path(::testing::TempDir()) / "recreated-colorspaces.pdf";
    const std::string bytes = target.Close();
    PDF::Testing::SaveFile(written, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + written.string() + "'"));
    EXPECT_EQ(PikepdfReading(written), expected);
    std::filesystem::remove(written);
}

// The numbered colour-space arrays of a file of tests/data, prepared,
// answer what pikepdf reads in them; the DeviceN space whose tint transform
// does not fit its colorants prepares to none.
TEST(ColorSpaceAdapters, SpacesOfDataFilesAnswerWhatPikepdfReads) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "python3-pikepdf is not installed";
    const std::string file = "images/images.pdf";
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<CDocument> document = OpenBytes(DataFile(file), &handler);
    PDF::CFile& pdf = *document->GetFile();
    const char* const families[] = {"CalGray", "CalRGB",  "Lab",        "ICCBased",
                                    "Indexed", "Pattern", "Separation", "DeviceN"};
    std::string read;
    int spaces = 0;
    // Object 0 heads the free list of a PDF cross-reference table, so the search starts at 1.
    for (int number = 1; number < pdf.GetXRefTable().GetSize(); ++number) {
        const PDF::CObjectPtr object = pdf.GetObject(number, 0);
        const char* family = object->IsArray() ? object->GetAt(0)->GetName() : nullptr;
        // Arrays that do not begin with one of these names, such as rectangles or number lists,
        // are skipped. The names are compared by content, not by pointer.
        if (family == nullptr || std::none_of(std::begin(families), std::end(families),
                                              [&](const char* name) { return std::string(name) == family; }))
            continue;
        const ZAZ::CObjectPtr<PDF::CColorSpace> space =
            document->CreateColorSpace(PDF::CColorSpace::Create(document.Get(), object), &handler);
        // The space may be null here, for the DeviceN space that prepares to none; its description
        // still takes part in the comparison.
        read += DescribeColorSpace(space.Get());
        ++spaces;
    }
    // A fixed count, so that a search that finds too few spaces cannot pass unnoticed. Adding
    // colour spaces to the data file changes it.
    EXPECT_EQ(spaces, 13);
    EXPECT_EQ(read, PikepdfReading(DataPath(file)));
}

// Tint transforms of one or two inputs onto an alternate of outputs
// components, sampled (8-bit grid values, decoded into range) and as a
// calculator program.
struct CTintCase {
    // Used in failure messages; the actual alternate is matched by its position in the test's
    // list.
    const char* alternate;
    // Minimum and maximum in turn for each output, so half its length is the number of outputs.
    std::vector<double> range;
    // The outputs of a grid point lie together and the first input varies fastest: the points of
    // the second grid are (0,0), (1,0), (0,1), (1,1).
    std::vector<unsigned char> one, two;  // Size [2] and Size [2 2] grids
    // A program need not equal its grid, as the two are not compared with each other. At full tint
    // the Lab grid gives an a* of 72, the program 60.
    const char* oneProgram;
    const char* twoProgram;
};

// The domain [0 1] of each input and the range of the case as slices.
struct CTintBounds {
    // Kept as vectors because slices only point at their data; an object of this type has to live
    // until the factory call returns.
    std::vector<double> zeros, ones, minima, maxima;

    // A range of {0, 100, -128, 127} splits into minima {0, -128} and maxima {100, 127}.
    CTintBounds(const CTintCase& c, int inputs) : zeros(inputs, 0.0), ones(inputs, 1.0) {
        for (std::size_t i = 0; i < c.range.size(); i += 2)
            minima.push_back(c.range[i]), maxima.push_back(c.range[i + 1]);
    }
};

ZAZ::CObjectPtr<DOC::IFunction> SampledTint(CDocument& document, const CTintCase& c, int inputs) {
    CTintBounds b(c, inputs);
    // Two grid points per input, so the samples number two or four times the outputs: 8 or 16
    // bytes for CMYK.
    std::vector<int> sizes(inputs, 2);
    const std::vector<unsigned char>& grid = inputs == 1 ? c.one : c.two;
    const auto samples = Stream(std::string(grid.begin(), grid.end()));
    // Without a Decode the bytes are spread over the range. Over [0 1] the byte 51 gives 0.2, and
    // over [-128 127] the byte 128 gives 0.
    return document
        .CreateSampledFunction({b.zeros.data(), b.zeros.size()}, {b.ones.data(), b.ones.size()},
                               {b.minima.data(), b.minima.size()}, {b.maxima.data(), b.maxima.size()},
                               {sizes.data(), sizes.size()}, 8, DOC::ISampledFunction::eLinear, {}, {}, {},
                               {}, samples.Get())
        .Get();
}

ZAZ::CObjectPtr<DOC::IFunction> CalculatorTint(CDocument& document, const CTintCase& c, int inputs) {
    CTintBounds b(c, inputs);
    return document
        .CreatePostScriptFunction({b.zeros.data(), b.zeros.size()}, {b.ones.data(), b.ones.size()},
                                  {b.minima.data(), b.minima.size()}, {b.maxima.data(), b.maxima.size()},
                                  Stream(inputs == 1 ? c.oneProgram : c.twoProgram).Get())
        .Get();
}

// Separation and two-colorant NChannel spaces over DeviceCMYK, an ICC-based
// RGB space (sRGB of icc-profiles-free) and Lab, each with a sampled and a
// calculator tint transform: a page of five patches per space renders in
// pdftoppm within 2 of ghostscript in every channel, and the CMYK ones in
// each renderer within 2 of the DeviceCMYK colours their tints give.
TEST(ColorSpaceFactories, TintSpacesRenderAsGhostscriptRendersThem) {
    using PDF::Testing::TRenderer;
    // Both renderers are needed, since each serves as the measure of the other.
    if (!PDF::Testing::HasRenderer(TRenderer::ePoppler) ||
        !PDF::Testing::HasRenderer(TRenderer::eGhostscript))
        GTEST_SKIP() << "pdftoppm or ghostscript is missing";
    CTarget target;
    CDocument& document = *target.document;
    const DOC::CColor d50 = Color({0.9642, 1, 0.8249}), none = Color({});
    const std::vector<double> labRange{0, 100, -128, 127, -128, 127};
    // In the same order as the cases below, which are paired with these by index. DeviceCMYK must
    // stay first, because the pixel comparison takes the first rows to be the CMYK ones.
    const ZAZ::CObjectPtr<DOC::IColorSpace> alternates[] = {
        document.CreateDeviceColorSpace(DOC::IDeviceColorSpace::eCMYK).Get(),
        document.CreateICCBasedColorSpace(Stream(FileBytes(kProfiles + "sRGB.icc")).Get(), nullptr).Get(),
        document.CreateLabColorSpace(d50, none, {labRange.data(), labRange.size()}).Get(),
    };
    // The second CMYK program turns 0.25 0.75 into 0 0 0.25 0.75, and the Lab one turns the same
    // inputs into 75 15 37.5.
    const CTintCase tints[] = {
        {"DeviceCMYK",
         {0, 1, 0, 1, 0, 1, 0, 1},
         {0, 0, 0, 0, 51, 179, 77, 26},
         {0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 255},
         "{ dup 0.2 mul exch dup 0.7 mul exch dup 0.3 mul exch 0.1 mul }",
         "{ 0 0 4 2 roll }"},
        {"ICCBased",
         {0, 1, 0, 1, 0, 1},
         {255, 255, 255, 40, 120, 200},
         {255, 255, 128, 0, 255, 128, 255, 0, 128, 0, 0, 128},
         "{ dup 0.8 mul 1 exch sub exch dup 0.5 mul 1 exch sub exch 0.2 mul 1 exch sub }",
         "{ 1 exch sub exch 1 exch sub exch 0.5 }"},
        {"Lab",
         labRange,
         {255, 128, 128, 128, 200, 60},
         {191, 128, 128, 191, 188, 128, 191, 128, 178, 191, 188, 178},
         "{ dup -50 mul 100 add exch dup 60 mul exch 40 mul }",
         "{ 50 mul exch 60 mul exch 75 3 1 roll }"},
    };
    // The ends hit grid points of the sampled functions; the three values between them have to be
    // interpolated.
    const double steps[] = {0, 0.25, 0.5, 0.75, 1};
    const PDF::CObjectPtr resources(new PDF::CDictionaryObject());
    std::string content;
    // Adds one filled square of 10 by 10 points, with rows counted upwards from the bottom of the
    // page as PDF coordinates run.
    const auto patch = [&content](const std::string& colour, int row, int column) {
        content +=
            colour + " " + std::to_string(10 * column) + " " + std::to_string(10 * row) + " 10 10 re f\n";
    };
    // The DeviceCMYK colours the CMYK tints give, by row.
    std::vector<std::pair<int, std::vector<std::string> > > cmykRows;
    // Counts the rows drawn and also numbers the resource names, so space n is CSn and fills row
    // n.
    int rows = 0;
    const char* const colorants[] = {"Spot A", "Spot B"};
    for (int a = 0; a < 3; ++a) {
        ASSERT_NE(alternates[a], nullptr) << tints[a].alternate;
        // Three alternates, two kinds of function and one or two inputs make 12 rows, the first
        // four of them over DeviceCMYK.
        for (const bool sampled : {true, false}) {
            for (const int inputs : {1, 2}) {
                const auto tint = sampled ? SampledTint(document, tints[a], inputs)
                                          : CalculatorTint(document, tints[a], inputs);
                ASSERT_NE(tint, nullptr) << tints[a].alternate << sampled << inputs;
                // The two factories return different pointer types, so both results are wrapped in
                // the common one for the conditional operator.
                const ZAZ::CObjectPtr<DOC::IColorSpace> space =
                    inputs == 1
                        ? ZAZ::CObjectPtr<DOC::IColorSpace>(
                              document.CreateSeparationColorSpace("Spot A", alternates[a].Get(), tint.Get())
                                  .Get())
                        : ZAZ::CObjectPtr<DOC::IColorSpace>(
                              document
                                  .CreateNChannelColorSpace({colorants, 2}, alternates[a].Get(), tint.Get(),
                                                            nullptr, {})
                                  .Get());
                ASSERT_NE(space, nullptr) << tints[a].alternate << sampled << inputs;
                const std::string name = "CS" + std::to_string(rows);
                resources->AddEntry(name.c_str(), DefinitionOf(space.Get()));
                std::vector<std::string> cmyk;
                for (int column = 0; column < 5; ++column) {
                    // The second input runs against the first, so the two-colorant patches go from
                    // (0, 1) to (1, 0). With one input it is not used.
                    const double in[2] = {steps[column], 1 - steps[column]};
                    patch("/" + name + " cs " + Number(in[0]) + (inputs == 2 ? " " + Number(in[1]) : "") +
                              " scn",
                          rows, column);
                    double out[4];
                    // Evaluates the same tint outside the renderers, to get the plain CMYK colour
                    // that the patch should look like.
                    dynamic_cast<CFunction*>(tint.Get())->GetPDFFunction().DoFunction(in, out);
                    cmyk.push_back(Numbers({out[0], out[1], out[2], out[3]}) + " k");
                }
                if (a == 0) cmykRows.emplace_back(rows, cmyk);
                ++rows;
            }
        }
    }
    // Taken before the reference rows are added: it ends the rows of the tint spaces, here 12, and
    // is the offset of the first reference row.
    const int spaceRows = rows;
    for (const auto& [row, colours] : cmykRows) {
        for (int column = 0; column < 5; ++column) patch(colours[column], rows, column);
        ++rows;
    }
    // Created once the row count is final: 12 space rows and 4 reference rows make a page of 50 by
    // 160 points.
    const ZAZ::CObjectPtr<DOC::IPage> page = document.AppendNewPage(ZAZ::CRect(0, 0, 50, 10 * rows));
    auto* pdfPage = dynamic_cast<CPage*>(page.Get());
    const PDF::CObjectPtr pageResources = *pdfPage->GetResources(true);
    pageResources->AddEntry("ColorSpace", resources);
    ASSERT_TRUE(pdfPage->SetContent(PDF::Testing::Memory(content).Get()));
    page->Finalize();
    EXPECT_TRUE(target.handler.m_codes.empty());
    const std::string bytes = target.Close();
    ASSERT_TRUE(PDF::Testing::QpdfAccepts(bytes));

    const auto poppler = PDF::Testing::Render(TRenderer::ePoppler, bytes);
    const auto ghostscript = PDF::Testing::Render(TRenderer::eGhostscript, bytes);
    ASSERT_TRUE(poppler.has_value() && ghostscript.has_value());
    // One pixel per point is what the pixel positions below rely on, so the size is asserted
    // before any pixel is read.
    for (const auto* raster : {&*poppler, &*ghostscript}) {
        ASSERT_EQ(raster->width, 50);
        ASSERT_EQ(raster->height, 10 * rows);
    }
    // Takes the centre of a patch, away from blended edges, and turns the row around because
    // rasters count from the top. With 16 rows, row 0 is read at y 155 and row 15 at y 5.
    const auto pixel = [rows](const PDF::Testing::CRaster& raster, int row, int column) {
        return raster.At(10 * column + 5, 10 * (rows - row) - 5);
    };
    // The largest difference of all comparisons, kept for the test report even when everything is
    // within the tolerance.
    int worst = 0;
    const auto expectNear = [&worst](const unsigned char* a, const unsigned char* b,
                                     const std::string& what) {
        // Rasters are compared as RGB, so there are three channels for CMYK and Lab alternates
        // too.
        for (int channel = 0; channel < 3; ++channel) {
            const int difference = std::abs(a[channel] - b[channel]);
            worst = std::max(worst, difference);
            EXPECT_LE(difference, 2) << what << " channel " << channel << ": " << int(a[channel]) << " vs "
                                     << int(b[channel]);
        }
    };
    // The renderers turn DeviceCMYK into RGB each its own way: a CMYK
    // alternate's patches are compared with the same renderer's DeviceCMYK
    // patches of the colours the tints give.
    for (std::size_t k = 0; k < cmykRows.size(); ++k)
        for (int column = 0; column < 5; ++column)
            for (const auto* raster : {&*poppler, &*ghostscript})
                expectNear(pixel(*raster, cmykRows[k].first, column), pixel(*raster, spaceRows + k, column),
                           "CMYK row " + std::to_string(k) + " patch " + std::to_string(column));
    // Starts after the CMYK rows, which the loop above compares within one renderer. The ICC-based
    // and Lab rows, 4 to 11, are compared between the two.
    for (int row = static_cast<int>(cmykRows.size()); row < spaceRows; ++row)
        for (int column = 0; column < 5; ++column)
            expectNear(pixel(*poppler, row, column), pixel(*ghostscript, row, column),
                       "row " + std::to_string(row) + " patch " + std::to_string(column));
    RecordProperty("worst", worst);
}

}  // namespace
}  // namespace PDFDOC
