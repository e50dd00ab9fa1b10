// Colour spaces written by the creating document: the entries each
// definition gets, the spaces chosen for device colour under each
// conformance and output intent (ghostscript's ICC profiles, Debian
// libgs-common), and definitions converted for PDF/A, also when they reach
// themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document_support.h"
#include "hang_bound.h"
#include "pdfbuilder.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfdevicecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using TType = DOC::IColorSpace::TType;

// The text isn't copied: the result points into the literal's own storage, which outlives every
// document made here. The cast relies on both types being 16 bits wide.
const unsigned short* Text(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// The trailing slash matters, as file names are appended directly. Tests that read from this
// folder first check that a profile exists and skip otherwise.
const std::string kProfiles = "/usr/share/color/icc/ghostscript/";

// Each call loads the file again into a separate stream, so reading one leaves the position of
// another alone.
CByteStreamPtr Profile(const std::string& name) {
    const std::vector<unsigned char> bytes = Testing::LoadFile(kProfiles + name);
    return Testing::Memory(std::string(bytes.begin(), bytes.end()));
}

// What a resource names space by: its definition, else its family name.
CObjectPtr Definition(CColorSpace* space) {
    // The space converts to a reference to its definition object. A device space may hold none,
    // and a page resource then has to name it by its family, such as /DeviceRGB.
    const CObjectPtr& definition = *space;
    return definition != nullptr ? definition : CObjectPtr(new CNameObject(space->GetName()));
}

// The parameter dictionary of a [/Family << ... >>] definition.
CObjectPtr Parameters(CColorSpace* space) {
    // Element 0 is the family name, so the dictionary is element 1. The space must have an array
    // definition; one known only by its name can't be passed here.
    return static_cast<const CObjectPtr&>(*space)->GetAt(1);
}

// The stream is rewound first because it may have been read before. A missing stream, a failed
// rewind and truly empty data all give an empty string, so a test expecting content fails on each
// of them.
std::string Decoded(const CObjectPtr& stream) {
    const CByteStreamPtr data = stream->GetDecodedStream();
    return data != nullptr && data->Reset() ? Testing::ReadAll(data.Get()) : std::string();
}

// Optional entries are looked up in the definitions themselves. The families differ over
// BlackPoint: CalRGB and Lab write it once one component is non-zero, CalGray only when none of
// the three is zero.
TEST(CreateColorSpace, CIEParametersWrittenOnlyWhenTheyTell) {
    Testing::CNewDocument made;
    CCreator& creator = made.creator;
    static constexpr double kWhite[3] = {0.9505, 1, 1.089};
    static constexpr double kMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static constexpr double kGamma[3] = {1.8, 1.8, 1.8};
    static constexpr double kZeros[3] = {0, 0, 0};
    // Only the middle value is non-zero, which separates the two BlackPoint rules: the CalRGB and
    // Lab rows with it expect the entry, the CalGray row doesn't.
    static constexpr double kOneZero[3] = {0, 0.1, 0};
    static constexpr double kNoZero[3] = {0.1, 0.1, 0.1};
    // These are the limits PDF assumes for a* and b* when Range is absent, so writing them would
    // tell a reader nothing new.
    static constexpr double kDefaultRange[4] = {-100, 100, -100, 100};
    static constexpr double kWideRange[4] = {-128, 127, -128, 127};
    // The spaces are created while the table is initialised, all in one document. Some rows are
    // used again by position after the loop, so a new row belongs at the end.
    const struct {
        const char* what;
        CColorSpace* space;
        const char* key;
        bool written;
    } cases[] = {
        {"CalRGB zeros", creator.CreateCalibratedColorSpace(kMatrix, kWhite, kZeros, kGamma), "BlackPoint",
         false},
        {"CalRGB one", creator.CreateCalibratedColorSpace(kMatrix, kWhite, kOneZero, kGamma), "BlackPoint",
         true},
        {"CalRGB none", creator.CreateCalibratedColorSpace(kMatrix, kWhite, nullptr, kGamma), "BlackPoint",
         false},
        {"CalGray one", creator.CreateCalGrayColorSpace(kWhite, kOneZero, 1), "BlackPoint", false},
        {"CalGray all", creator.CreateCalGrayColorSpace(kWhite, kNoZero, 1), "BlackPoint", true},
        {"CalGray gamma 1", creator.CreateCalGrayColorSpace(kWhite, nullptr, 1), "Gamma", true},
        {"Lab default", creator.CreateLabColorSpace(kWhite, nullptr, kDefaultRange), "Range", false},
        {"Lab wide", creator.CreateLabColorSpace(kWhite, kOneZero, kWideRange), "Range", true},
        {"Lab black", creator.CreateLabColorSpace(kWhite, kOneZero, nullptr), "BlackPoint", true},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.space, nullptr) << c.what;
        const CObjectPtr& definition = *c.space;
        // A positive object number means the definition is an indirect object, which several pages
        // can refer to.
        EXPECT_GT(definition->GetObjNumber(), 0) << c.what;
        EXPECT_EQ(Parameters(c.space)->GetEntry(c.key) != nullptr, c.written) << c.what;
    }
    // Rows 1, 5 and 7 are "CalRGB one", "CalGray gamma 1" and "Lab wide". Here the values are
    // checked, where the loop only asked whether the key exists.
    EXPECT_EQ(Parameters(cases[1].space)->GetEntry("Matrix")->GetSize(), 9);
    // Gamma is written even at 1, the value PDF assumes without it, unlike a default Range, which
    // is left out.
    EXPECT_DOUBLE_EQ(Parameters(cases[5].space)->GetEntry("Gamma")->GetRealValue(), 1.0);
    EXPECT_DOUBLE_EQ(Parameters(cases[7].space)->GetEntry("Range")->GetAt(0)->GetRealValue(), -128.0);

    CCalRGBColorSpace* sRGB = creator.CreateCalsRGBSpace();
    ASSERT_NE(sRGB, nullptr);
    // Matrix lists X, Y and Z of red, then green, then blue, so element 4 is the Y of green, the
    // largest share of sRGB luminance.
    EXPECT_DOUBLE_EQ(Parameters(sRGB)->GetEntry("Matrix")->GetAt(4)->GetRealValue(), 0.7152);
    EXPECT_EQ(Parameters(sRGB)->GetEntry("BlackPoint"), nullptr);
    CCalGrayColorSpace* gray = creator.CreateCalsGraySpace();
    ASSERT_NE(gray, nullptr);
    EXPECT_DOUBLE_EQ(Parameters(gray)->GetEntry("Gamma")->GetRealValue(), 2.2);
    EXPECT_TRUE(Testing::QpdfAccepts(made.Written()));
}

// Follows the arguments of each creating call into the array it writes, then checks which names
// give a space and which give null.
TEST(CreateColorSpace, IndexedSeparationDeviceNAndDeviceNames) {
    Testing::CNewDocument made;
    CCreator& creator = made.creator;
    CColorSpace* rgb = creator.CreateDeviceColorSpace("DeviceRGB");
    // Asking by name and asking by type must give the same object, not two equal ones.
    ASSERT_EQ(rgb, creator.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
    std::vector<unsigned char> lookup(768);
    // The table holds 256 entries of 3 bytes. The product wraps at 256, so byte 37 is 259 - 256 =
    // 3; the changing pattern makes a shifted or shortened table show up in the comparison below.
    for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = static_cast<unsigned char>(i * 7);
    CIndexedColorSpace* indexed = creator.CreateIndexedColorSpace(256, lookup.data(), rgb);
    ASSERT_NE(indexed, nullptr);
    const CObjectPtr& array = *indexed;
    EXPECT_TRUE(array->GetAt(1)->NameIs("DeviceRGB"));
    // The call takes the number of entries, but the definition stores the highest index, one less:
    // 256 becomes 255.
    EXPECT_EQ(array->GetAt(2)->GetIntegerValue(), 255);
    EXPECT_EQ(Decoded(array->GetAt(3)), std::string(lookup.begin(), lookup.end()));
    EXPECT_TRUE(array->GetAt(3)->GetEntry("Filter")->NameIs("FlateDecode"));

    // A colour with three components is refused with null; the CMYK colour below is accepted.
    CColor threeInks;
    threeInks.m_count = 3;
    EXPECT_EQ(creator.CreateSeparationColorSpace(Text(u"Gold"), threeInks), nullptr);
    CColor gold;
    // Components are bytes here, while the function in the definition holds fractions: yellow 200
    // becomes 200 / 255, about 0.784, in C1.
    gold.SetCMYK(0, 40, 200, 20);
    CSeparationColorSpace* separation = creator.CreateSeparationColorSpace(Text(u"Spot Gold"), gold);
    ASSERT_NE(separation, nullptr);
    const CObjectPtr& spot = *separation;
    EXPECT_STREQ(spot->GetAt(1)->GetName(), "Spot Gold");
    EXPECT_TRUE(spot->GetAt(2)->NameIs("DeviceCMYK"));
    // Type 2 is exponential interpolation between C0 and C1, enough to run from no ink to the full
    // colour without a sampled table.
    EXPECT_EQ(spot->GetAt(3)->GetEntry("FunctionType")->GetIntegerValue(), 2);
    EXPECT_NEAR(spot->GetAt(3)->GetEntry("C1")->GetAt(2)->GetRealValue(), 200 / 255.0, 1e-9);
    const unsigned char full = 255;
    unsigned char inks[4] = {};
    // One pixel of full tint must come back as the colour the separation was made from. One level
    // of leeway allows for rounding on the way through the tint function.
    ASSERT_TRUE(separation->ColorToAlternate(&full, inks, 1));
    EXPECT_NEAR(inks[1], 40, 1);
    EXPECT_NEAR(inks[2], 200, 1);

    const unsigned short* names[] = {Text(u"Cyan"), Text(u"Orange")};
    CColorSpace* deviceN = creator.CreateDeviceNColorSpace(
        2, names, creator.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK), spot->GetAt(3));
    ASSERT_NE(deviceN, nullptr);
    EXPECT_EQ(deviceN->GetType(), DOC::IColorSpace::eDeviceN);
    const CObjectPtr& nArray = *deviceN;
    // The four elements are the family, the colorant names, the alternate and the tint function;
    // no attributes dictionary is appended.
    EXPECT_EQ(nArray->GetSize(), 4);
    EXPECT_STREQ(nArray->GetAt(1)->GetAt(1)->GetName(), "Orange");

    // The short names PDF allows in inline images work too. Case matters, and a family that needs
    // parameters can't be made from its name alone. Where made is false, kind is a filler that is
    // never compared.
    const struct {
        const char* name;
        bool made;
        TType kind;
    } names2[] = {
        {"DeviceGray", true, DOC::IColorSpace::eDeviceGray},
        {"G", true, DOC::IColorSpace::eDeviceGray},
        {"CMYK", true, DOC::IColorSpace::eDeviceCMYK},
        {"Pattern", true, DOC::IColorSpace::ePattern},
        {"devicergb", false, DOC::IColorSpace::eDeviceRGB},
        {"Separation", false, DOC::IColorSpace::eDeviceRGB},
    };
    for (const auto& c : names2) {
        CColorSpace* space = creator.CreateDeviceColorSpace(c.name);
        EXPECT_EQ(space != nullptr, c.made) << c.name;
        if (space != nullptr) {
            EXPECT_EQ(space->GetType(), c.kind) << c.name;
        }
    }
    EXPECT_TRUE(Testing::QpdfAccepts(made.Written()));
}

// The caller may leave out the alternate for RGB and CMYK profiles, where the matching device
// space is filled in, but not for a gray one.
TEST(CreateColorSpace, ICCBasedTakesItsAlternateFromTheProfileOrTheCaller) {
    if (!std::filesystem::exists(kProfiles + "default_gray.icc")) GTEST_SKIP() << "no ICC profiles";
    Testing::CNewDocument made;
    CCreator& creator = made.creator;
    EXPECT_EQ(creator.CreateICCColorSpace(Profile("default_gray.icc").Get(), nullptr), nullptr);
    // Bytes that aren't an ICC profile give null rather than a space with a useless stream.
    EXPECT_EQ(creator.CreateICCColorSpace(Testing::Memory("no profile").Get(), nullptr), nullptr);
    // Only the gray row passes an alternate; the null rows expect one derived from the profile's 3
    // or 4 components.
    const struct {
        const char* profile;
        CColorSpace* alternate;
        int n;
        const char* name;
    } cases[] = {
        {"default_gray.icc", creator.CreateColorSpace(DOC::IColorSpace::eDeviceGray), 1, "DeviceGray"},
        {"srgb.icc", nullptr, 3, "DeviceRGB"},
        {"ps_cmyk.icc", nullptr, 4, "DeviceCMYK"},
    };
    for (const auto& c : cases) {
        const CByteStreamPtr profile = Profile(c.profile);
        CICCBasedColorSpace* space = creator.CreateICCColorSpace(profile.Get(), c.alternate);
        ASSERT_NE(space, nullptr) << c.profile;
        const CObjectPtr stream = static_cast<const CObjectPtr&>(*space)->GetAt(1);
        EXPECT_EQ(stream->GetEntry("N")->GetIntegerValue(), c.n) << c.profile;
        EXPECT_TRUE(stream->GetEntry("Alternate")->NameIs(c.name)) << c.profile;
        // Creating the space may have left the stream at its end. Without the rewind the
        // comparison could read nothing, although the profile was embedded byte for byte.
        profile->Reset();
        EXPECT_EQ(Decoded(stream), Testing::ReadAll(profile.Get())) << c.profile;
        EXPECT_EQ(space->GetComponentsPerPixel(), c.n) << c.profile;
    }
}

// The kinds chosen for device gray, RGB and CMYK.
std::vector<TType> AptKinds(CCreator& creator) {
    std::vector<TType> kinds;
    for (TType kind :
         {DOC::IColorSpace::eDeviceGray, DOC::IColorSpace::eDeviceRGB, DOC::IColorSpace::eDeviceCMYK}) {
        CColorSpace* space = creator.CreateAptDeviceColorSpace(kind);
        // A null space is recorded as YCbCr, a kind no expected list contains, so a refusal shows
        // up as a mismatch instead of a crash.
        kinds.push_back(space != nullptr ? space->GetType() : DOC::IColorSpace::eYCbCr);
    }
    return kinds;
}

// A document that needn't conform keeps device colour. Under PDF/A a device space stays only if
// the output intent covers it; otherwise a calibrated or ICC-based space takes its place.
TEST(CreateColorSpace, AptDeviceSpacesFollowConformanceAndOutputIntent) {
    if (!std::filesystem::exists(kProfiles + "ps_cmyk.icc")) GTEST_SKIP() << "no ICC profiles";
    using D = DOC::IColorSpace;
    // A CMYK intent covers gray and CMYK, so only RGB is replaced; an RGB intent covers gray and
    // RGB, so only CMYK is. Without an intent all three are replaced.
    const struct {
        TPDFCompliance compliance;
        const char* intent;
        std::vector<TType> kinds;
    } cases[] = {
        {ePDF17, nullptr, {D::eDeviceGray, D::eDeviceRGB, D::eDeviceCMYK}},
        {ePDFA2b, nullptr, {D::eCalGray, D::eCalRGB, D::eICCBased}},
        {ePDFA2b, "ps_cmyk.icc", {D::eDeviceGray, D::eCalRGB, D::eDeviceCMYK}},
        {ePDFA1b, "srgb.icc", {D::eDeviceGray, D::eDeviceRGB, D::eICCBased}},
    };
    for (const auto& c : cases) {
        Testing::CNewDocument made(c.compliance);
        if (c.intent != nullptr) {
            // The intent has to be set before AptKinds runs, because the first request for a kind
            // settles the choice.
            ASSERT_TRUE(made.creator.SetOutputIntent((kProfiles + c.intent).c_str()) != nullptr);
        }
        EXPECT_EQ(AptKinds(made.creator), c.kinds) << c.compliance << " " << (c.intent ? c.intent : "");
        // Only device kinds have a substitute; asking for one for Lab gives null.
        EXPECT_EQ(made.creator.CreateAptDeviceColorSpace(D::eLab), nullptr);
        // Chosen once: an intent added later changes nothing.
        CColorSpace* rgb = made.creator.CreateAptDeviceColorSpace(D::eDeviceRGB);
        // This bites in the PDF/A row without an intent: RGB is already CalRGB there, and a fresh
        // choice under an sRGB intent could fall on DeviceRGB, as in the last row. Pages written
        // earlier may already use the first choice.
        made.creator.SetOutputIntent((kProfiles + "srgb.icc").c_str());
        EXPECT_EQ(made.creator.CreateAptDeviceColorSpace(D::eDeviceRGB), rgb);
        EXPECT_TRUE(Testing::QpdfAccepts(made.Written()));
    }
    // The ICC-based CMYK space holds the library's CMYK profile.
    Testing::CNewDocument made(ePDFA2b);
    CColorSpace* cmyk = made.creator.CreateAptDeviceColorSpace(D::eDeviceCMYK);
    ASSERT_NE(cmyk, nullptr);
    const CObjectPtr stream = static_cast<const CObjectPtr&>(*cmyk)->GetAt(1);
    EXPECT_EQ(stream->GetEntry("N")->GetIntegerValue(), 4);
    EXPECT_TRUE(stream->GetEntry("Alternate")->NameIs("DeviceCMYK"));
}

// Names are exchanged for the document's substitute definitions, while arrays are edited in place
// and returned as the same object. The checks therefore compare pointers, not contents.
TEST(CreateColorSpace, ConvertReplacesDeviceSpacesInsideDefinitions) {
    Testing::CNewDocument made(ePDFA2b);
    CCreator& creator = made.creator;
    // Conversion must hand out these very objects. That can be tested because each kind is chosen
    // once per document, so fetching them first doesn't alter the outcome.
    const CObjectPtr calRGB = *creator.CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceRGB);
    const CObjectPtr calGray = *creator.CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceGray);
    auto name = [](const char* text) { return CObjectPtr(new CNameObject(text)); };
    auto array = [](std::vector<CObjectPtr> elements) {
        const CObjectPtr made(new CArrayObject());
        for (const CObjectPtr& element : elements) made->Add(element);
        return made;
    };
    // Null passes through as null, so a caller may convert an absent entry.
    EXPECT_EQ(creator.ConvertColorSpace(CObjectPtr()), nullptr);
    EXPECT_EQ(creator.ConvertColorSpace(name("DeviceRGB")).Get(), calRGB.Get());
    EXPECT_EQ(creator.ConvertColorSpace(name("G")).Get(), calGray.Get());
    const CObjectPtr pattern = name("Pattern");
    // A bare Pattern names no underlying space, so nothing in it needs replacing.
    EXPECT_EQ(creator.ConvertColorSpace(pattern).Get(), pattern.Get());
    // A one-element array means the same as the name inside it and is replaced whole, not edited.
    EXPECT_EQ(creator.ConvertColorSpace(array({name("DeviceRGB")})).Get(), calRGB.Get());

    // Here the array itself survives and only its base, element 1, changes. Anything else that
    // refers to the array sees the new base too.
    const CObjectPtr indexed = array({name("Indexed"), name("DeviceRGB"), CIntegerObject::Shared(255),
                                      CObjectPtr(new CStringObject(CString("lookup")))});
    EXPECT_EQ(creator.ConvertColorSpace(indexed).Get(), indexed.Get());
    EXPECT_EQ(indexed->GetAt(1).Get(), calRGB.Get());

    // The empty dictionary stands where a tint function would be, in both definitions; replacing
    // the alternates doesn't need a working function.
    const CObjectPtr tint(new CDictionaryObject());
    const CObjectPtr colorants(new CDictionaryObject());
    // This Separation can be reached only through the DeviceN attributes and their Colorants
    // dictionary. Its DeviceGray would stay behind if conversion stopped at the DeviceN alternate.
    colorants->AddEntry("Gold", array({name("Separation"), name("Gold"), name("DeviceGray"), tint}));
    const CObjectPtr attributes(new CDictionaryObject());
    attributes->AddEntry("Colorants", colorants);
    const CObjectPtr deviceN =
        array({name("DeviceN"), array({name("Gold")}), name("DeviceRGB"), tint, attributes});
    EXPECT_EQ(creator.ConvertColorSpace(deviceN).Get(), deviceN.Get());
    EXPECT_EQ(deviceN->GetAt(2).Get(), calRGB.Get());
    EXPECT_EQ(colorants->GetEntry("Gold")->GetAt(2).Get(), calGray.Get());

    // With a second element, a Pattern space carries the underlying space of uncoloured tiling
    // patterns, and that one has to be converted.
    const CObjectPtr uncolored = array({name("Pattern"), name("DeviceGray")});
    creator.ConvertColorSpace(uncolored);
    EXPECT_EQ(uncolored->GetAt(1).Get(), calGray.Get());
    // Lab is device independent already, so both the array and its length stay as they were.
    const CObjectPtr lab = array({name("Lab"), CObjectPtr(new CDictionaryObject())});
    EXPECT_EQ(creator.ConvertColorSpace(lab).Get(), lab.Get());
    EXPECT_EQ(lab->GetSize(), 2);
}

// A file whose definitions 7 and 8 reach themselves, and whose Indexed
// definitions 10 to 39 nest thirty deep over DeviceRGB, opened for update
// as a PDF/A-2b document.
std::string HostileDefinitions() {
    // Object 7 is its own base, while 8 and 9 are each other's alternate, so a check that only
    // compares a definition with its direct child would miss the second loop.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    builder.Object(7, "[/Indexed 7 0 R 255 <00>]");
    builder.Object(8, "[/Separation /A 9 0 R << >>]");
    builder.Object(9, "[/Separation /B 8 0 R << >>]");
    // Object 10 has 11 as its base, 11 has 12, and so on until 39 names DeviceRGB. The chain ends,
    // so it tests a limit on depth rather than the detection of loops.
    for (int number = 10; number < 40; ++number)
        builder.Object(number,
                       "[/Indexed " +
                           (number == 39 ? std::string("/DeviceRGB") : std::to_string(number + 1) + " 0 R") +
                           " 1 <0000000000FF>]");
    // Size is one more than the highest object number, 39.
    builder.XRefTable("/Root 1 0 R /Size 40");
    return builder.Text();
}

// Counts asserted: one refusal for each definition that reaches itself, none
// for the shallow one; the time is a hang bound only.
TEST(CreateColorSpace, ConvertEndsOnDefinitionsThatReachThemselves) {
    const std::string bytes = HostileDefinitions();
    // Writing leaves the stream at its end, so it is rewound before the creator opens it.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    stream->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    stream->Reset();
    // Declared before the creator that reports to it, so it is destroyed after it.
    Testing::CRecordingHandler errors;
    CCreator creator(&errors);
    ASSERT_TRUE(creator.Open(stream.Get(), CTextString(), true));
    // Set before the first conversion, as the substitutes depend on the conformance.
    creator.SetCompliance(ePDFA2b);
    const auto started = std::chrono::steady_clock::now();
    for (int number : {7, 8, 10}) {
        // Cleared on each round so that the codes counted below belong to one definition.
        errors.m_codes.clear();
        const CObjectPtr definition = creator.GetFile()->GetObject(number, 0);
        // Even a refused definition is returned itself, not null, so the caller still has a colour
        // space to write.
        EXPECT_EQ(creator.ConvertColorSpace(definition).Get(), definition.Get()) << number;
        // Comparing the whole list checks the number of reports as well as the code: a refusal
        // deep inside isn't reported again by each level above it. The deep chain from 10 gives
        // the same code as the two loops.
        EXPECT_EQ(errors.m_codes, std::vector<TPDFErrorCode>{0x83410617}) << number;
    }
    // Too deep to reach: the innermost DeviceRGB stays.
    EXPECT_TRUE(creator.GetFile()->GetObject(39, 0)->GetAt(1)->NameIs("DeviceRGB"));
    // Not too deep: replaced.
    errors.m_codes.clear();
    // From 35 only five definitions lead to DeviceRGB. Object 39 is shared with the long chain, so
    // the check that it was untouched has to come before this conversion changes it.
    const CObjectPtr shallow = creator.GetFile()->GetObject(35, 0);
    creator.ConvertColorSpace(shallow);
    EXPECT_TRUE(errors.m_codes.empty());
    EXPECT_FALSE(creator.GetFile()->GetObject(39, 0)->GetAt(1)->IsName());
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(started));
}

// What transicc (liblcms2-utils) makes of values in the input profile, in
// sRGB bytes, relative colorimetric with black-point compensation, as the
// renderers convert.
std::vector<int> Transicc(const std::string& profile, const std::vector<double>& values) {
    // The values go to transicc's standard input on one line, in the units it uses for the
    // profile's colour space.
    std::string input;
    for (const double value : values) input += std::to_string(value) + " ";
    // The single quotes keep the shell from expanding the star in built-in profile names such as
    // *sRGB.
    const std::string answer = Testing::Output("echo '" + input + "' | transicc -i '" + profile +
                                               "' -o '*sRGB' -t 1 -b 2>/dev/null");
    double r = -1, g = -1, b = -1;
    // The search runs from the end, so that any earlier text in the output isn't taken for the
    // result.
    const std::size_t at = answer.rfind("R=");
    // Missing or unreadable output gives an empty vector; callers must check for three values
    // before indexing.
    if (at == std::string::npos || std::sscanf(answer.c_str() + at, "R=%lf G=%lf B=%lf", &r, &g, &b) != 3)
        return {};
    return {static_cast<int>(r + 0.5), static_cast<int>(g + 0.5), static_cast<int>(b + 0.5)};
}

// A type 2 function from 0 to the colour c1 of the alternate.
CObjectPtr TintToward(std::vector<double> c1) {
    // With N = 1 the function is linear: for a component of 0.7, tint 0.5 gives 0 + 0.5 * 0.7 =
    // 0.35, and tint 1 gives 0.7 itself. C0 gets one zero for each value of c1, as both arrays
    // must be as long as the alternate has components.
    const CObjectPtr function(new CDictionaryObject());
    const CObjectPtr zero(new CArrayObject()), full(new CArrayObject()), domain(new CArrayObject());
    for (const double value : c1) {
        zero->Add(CObjectPtr(new CRealObject(0.0)));
        full->Add(CObjectPtr(new CRealObject(value)));
    }
    domain->Add(CObjectPtr(new CRealObject(0.0)));
    domain->Add(CObjectPtr(new CRealObject(1.0)));
    function->AddEntry("FunctionType", CIntegerObject::Shared(2));
    function->AddEntry("Domain", domain);
    function->AddEntry("C0", zero);
    function->AddEntry("C1", full);
    function->AddEntry("N", CIntegerObject::Shared(1));
    return function;
}

// Each space is written to a file, filled over a page by an outside renderer, and compared with
// LittleCMS's own conversion of the same colour. A wrong definition thus shows even if this
// library would read it back as intended.
TEST(CreateColorSpace, FilledPagesDrawAsLittleCmsConverts) {
    // Debian's mutool is built without ICC support: it draws Lab and
    // ICC-based colours through stand-ins, so pdftoppm draws those pages.
    constexpr auto kMutool = Testing::TRenderer::eMutool;
    constexpr auto kPoppler = Testing::TRenderer::ePoppler;
    if (!Testing::HasRenderer(kMutool) || !Testing::HasRenderer(kPoppler) ||
        !Testing::Succeeds("command -v transicc") || !std::filesystem::exists(kProfiles + "default_cmyk.icc"))
        GTEST_SKIP() << "mutool, pdftoppm, transicc or the ICC profiles are missing";
    // LittleCMS takes Lab values relative to D50, so the Lab space is given that white to make
    // both sides mean the same colour.
    static constexpr double kD50[3] = {0.9642, 1, 0.8249};
    static constexpr double kD65[3] = {0.9505, 1.0, 1.089};
    // Two RGB entries; index 1 selects the second, 250 120 0.
    static constexpr unsigned char kPalette[6] = {10, 200, 30, 250, 120, 0};
    const std::string cmyk = kProfiles + "default_cmyk.icc", rgb = kProfiles + "srgb.icc";
    // The temporary stream lives until the whole call has returned, so the raw pointer is valid
    // while the space is made.
    auto iccCMYK = [](CCreator& c) {
        return c.CreateICCColorSpace(Profile("default_cmyk.icc").Get(), nullptr);
    };
    auto iccRGB = [](CCreator& c) { return c.CreateICCColorSpace(Profile("srgb.icc").Get(), nullptr); };
    // Operands and values state one colour in two scales. RGB and gray fractions are multiplied by
    // 255 (0.8 becomes 204, 0.25 becomes about 64), CMYK fractions become percentages (0.7 becomes
    // 70), and Lab numbers are the same in both.
    const struct {
        const char* what;
        std::function<CColorSpace*(CCreator&)> make;
        std::string operands;  // of sc
        std::string profile;   // transicc's input, and its values
        std::vector<double> values;
        Testing::TRenderer renderer;
    } cases[] = {
        {"CalRGB",
         [](CCreator& c) { return c.CreateCalsRGBSpace(); },
         "0.8 0.4 0.2",
         "*sRGB",
         {204, 102, 51},
         kMutool},
        {"CalGray", [](CCreator& c) { return c.CreateCalsGraySpace(); }, "0.5", "*Gray22", {128}, kMutool},
        {"CalGray D65",
         [](CCreator& c) { return c.CreateCalGrayColorSpace(kD65, nullptr, 2.2); },
         "0.25",
         "*Gray22",
         {64},
         kMutool},
        {"Lab",
         [](CCreator& c) { return c.CreateLabColorSpace(kD50, nullptr, nullptr); },
         "50 20 -30",
         "*Lab2",
         {50, 20, -30},
         kPoppler},
        {"Indexed",
         [](CCreator& c) {
             return c.CreateIndexedColorSpace(2, kPalette, c.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
         },
         "1",
         "*sRGB",
         {250, 120, 0},
         kMutool},
        {"ICCBased RGB", iccRGB, "0.1 0.6 0.9", rgb, {25.5, 153, 229.5}, kMutool},
        {"ICCBased CMYK", iccCMYK, "0.1 0.7 0.2 0.05", cmyk, {10, 70, 20, 5}, kPoppler},
        {"Separation",
         [&](CCreator& c) {
             // Full tint yields exactly the colour given here, so the expected values are those of
             // the ICCBased CMYK row.
             return c.CreateSeparationColorSpace(Text(u"Ink"), iccCMYK(c), TintToward({0.1, 0.7, 0.2, 0.05}));
         },
         "1",
         cmyk,
         {10, 70, 20, 5},
         kPoppler},
        {"DeviceN",
         [&](CCreator& c) {
             const unsigned short* names[] = {Text(u"A"), Text(u"B")};
             // The inputs 0.2 0.9 lie on the stack with 0.9 on top. The swap leaves 0.9 0.2 and
             // the constant is pushed after them, giving RGB 0.9 0.2 0.3, or 229.5 51 76.5 on the
             // 255 scale. Without the swap, red and green would trade places.
             const std::string program = "{ exch 0.3 }";
             return c.CreateDeviceNColorSpace(
                 2, names, iccRGB(c),
                 c.CreatePostScriptFunction(2, 3, nullptr, nullptr, Testing::Memory(program).Get()));
         },
         "0.2 0.9",
         rgb,
         {229.5, 51, 76.5},
         kPoppler},
    };
    for (const auto& c : cases) {
        // A fresh document for each row keeps the spaces of one case out of another's file.
        Testing::CNewDocument made;
        CColorSpace* space = c.make(made.creator);
        ASSERT_NE(space, nullptr) << c.what;
        // The rectangle covers the whole page, so the pixel sampled below lies well inside the
        // fill, clear of blended edges.
        Testing::AddDrawnPage(made.creator, 20, 20, "ColorSpace", {{"CS0", Definition(space)}},
                              "/CS0 cs " + c.operands + " sc 0 0 20 20 re f\n");
        const std::string written = made.Written();
        EXPECT_TRUE(Testing::QpdfAccepts(written)) << c.what;
        const auto drawn = Testing::Render(c.renderer, written);
        const std::vector<int> expected = Transicc(c.profile, c.values);
        // Checked before the loop indexes either side, since a renderer or transicc that fails
        // gives nothing to index.
        ASSERT_TRUE(drawn.has_value() && expected.size() == 3) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(drawn->At(10, 10)[i], expected[i], 2) << c.what << " channel " << i;
    }
}

// A 20 × 20 point page filled by colour in space, as mutool draws it.
std::optional<Testing::CRaster> DrawnFill(TPDFCompliance compliance,
                                          const std::function<CColorSpace*(CCreator&)>& space,
                                          const std::string& operands) {
    // The space is made through a callback because it has to belong to this function's own
    // document.
    Testing::CNewDocument made(compliance);
    CColorSpace* colorSpace = space(made.creator);
    // No value means that either the space or the drawing failed; the caller treats both as a
    // failed test.
    if (colorSpace == nullptr) return std::nullopt;
    Testing::AddDrawnPage(made.creator, 20, 20, "ColorSpace", {{"CS0", Definition(colorSpace)}},
                          "/CS0 cs " + operands + " sc 0 0 20 20 re f\n");
    return Testing::Render(Testing::TRenderer::eMutool, made.Written());
}

// Someone who asks for device colour should see the same colour under PDF/A as without it,
// although the file then holds a different space.
TEST(CreateColorSpace, AptSpacesDrawAsTheirDeviceSpaces) {
    if (!Testing::HasRenderer(Testing::TRenderer::eMutool)) GTEST_SKIP() << "mutool is missing";
    const struct {
        TType kind;
        std::string operands;
        int tolerance;
    } cases[] = {
        {DOC::IColorSpace::eDeviceGray, "0.5", 2},
        {DOC::IColorSpace::eDeviceRGB, "0.8 0.4 0.2", 2},
        {DOC::IColorSpace::eDeviceCMYK, "0.1 0.7 0.2 0.05", 2},
    };
    for (const auto& c : cases) {
        // Made under PDF/A-2b without an output intent, so all three kinds are replaced. The other
        // page uses PDF 1.7 and the plain device space with equal operands, and the same renderer
        // draws both, so its own idea of device colour affects the two alike.
        const auto apt = DrawnFill(
            ePDFA2b, [&](CCreator& creator) { return creator.CreateAptDeviceColorSpace(c.kind); },
            c.operands);
        const auto device = DrawnFill(
            ePDF17, [&](CCreator& creator) { return creator.CreateColorSpace(c.kind); }, c.operands);
        ASSERT_TRUE(apt.has_value() && device.has_value()) << c.kind;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(apt->At(10, 10)[i], device->At(10, 10)[i], c.tolerance) << c.kind << " channel " << i;
    }
}

}  // namespace
}  // namespace PDF
