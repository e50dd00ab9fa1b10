/*
 * Loads, builds, saves and applies ICC colour profiles with Little CMS. The library is reached
 * through detail::Lcms2(), so LoadLcms2 has to succeed first, and work shares one context that
 * GetContext starts on first use. Profiles come from files, streams, built-in data or white point,
 * matrix and gamma numbers, and a profile object owns its Little CMS handle until it is destroyed.
 * CreateTransform joins two profiles into a transform, whose TransformColor then converts pixels.
 * The library's error messages are dropped, so failures show up as null or false results.
 */
#include "cvrndoc/doclcms.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "doccmscommon.h"
#include "doclcmsapi.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselog.h"

namespace DOC {

namespace {

// Little CMS pixel types, indexed by CCMS::TColorFormat 0 to 6.
constexpr cmsUInt32Number g_iFormat[] = {TYPE_GRAY_8, TYPE_GRAY_8,  TYPE_RGB_8, TYPE_BGRA_8,
                                         TYPE_CMYK_8, TYPE_LabV2_8, TYPE_XYZ_16};
// ICC intents, indexed by CCMS::TRenderingIntent.
constexpr cmsUInt32Number g_iRenderingIntent[] = {INTENT_ABSOLUTE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC,
                                                  INTENT_SATURATION, INTENT_PERCEPTUAL};

// The built-in CMYK profile: the Neugebauer profile of the built-in table
// (tools/make_builtin_cmyk.cpp writes this file).
constexpr unsigned char g_cmyk_profile[] = {
#include "docbuiltincmyk.inc"
};

// Null until OnInitialize has succeeded and again after OnDestroy. The release store there pairs
// with the acquire load in GetContext, so a thread that sees the pointer also sees the finished
// context behind it.
std::atomic<cmsContext> g_context{nullptr};

// First bytes of a stream without length; doubled whenever full.
constexpr std::size_t kFirstBlockBytes = 8192;
// Creation date and time written into the header of saved built-in profiles
// (header bytes 24 to 35: year, month, day, hour, minute, second, each a
// big-endian 16-bit number), so that they are the same bytes every time.
constexpr unsigned short kFixedDate[] = {2021, 7, 7, 14, 13, 15};
constexpr std::size_t kDateOffset = 24;
// Bytes of an ICC header; a serialised profile is never shorter.
constexpr std::size_t kHeaderBytes = 128;

// Goes through GetContext rather than reading g_context, so that whichever function needs the
// context first also starts the library. The result is null when the start failed.
cmsContext Context() {
    return static_cast<cmsContext>(Clcms::GetContext());
}

// Reads up to `count` bytes, looping over short reads; the bytes read.
std::size_t ReadFully(ZAZ::IBasicStream<unsigned char>* stream, unsigned char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const unsigned long got = stream->Read(buffer + done, static_cast<unsigned long>(count - done));
        // A read of zero bytes ends the loop, whether the data ended or the read failed; the
        // caller can tell just from a count below the one it asked for.
        if (got == 0) break;
        done += got;
    }
    return done;
}

// The data of a stream without length, growing the block by doubling up to
// the limit; false when the data pass the limit.
bool ReadUnknownLength(ZAZ::IBasicStream<unsigned char>* stream, std::vector<unsigned char>& data) {
    data.resize(kFirstBlockBytes);
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) {
            if (size > ClcmsProfile::kMaxProfileBytes) return false;
            // The block may grow to one byte past the limit, and that byte tells the two cases
            // apart: data of exactly the limit leave it unfilled and are accepted, while longer
            // data fill it and are refused on the next pass.
            data.resize(std::min(size * 2, ClcmsProfile::kMaxProfileBytes + 1));
        }
        const std::size_t got = ReadFully(stream, data.data() + size, data.size() - size);
        size += got;
        // ReadFully stops short only when the stream gives nothing more, so a block that is not
        // full means the end was reached.
        if (size < data.size()) break;
    }
    if (size > ClcmsProfile::kMaxProfileBytes) return false;
    data.resize(size);
    // Gives back memory when less than half the block is used: 3000 bytes in the first block of
    // 8192 fall below 4096 and are moved to a smaller one, while 5000 bytes stay where they are.
    if (size < data.capacity() / 2) data.shrink_to_fit();
    return true;
}

// The ICC data of a stream from its start; false when there are none, the
// stream cannot be rewound or the data pass the limit.
bool ReadProfileData(ZAZ::IBasicStream<unsigned char>* stream, std::vector<unsigned char>& data) {
    if (!stream->Reset()) return false;
    const long long length = stream->GetLength();
    // A length of -1 stands for unknown and must be handled before the next test, which refuses
    // zero, other negative lengths and anything over the limit before memory is allocated for it.
    if (length == -1) return ReadUnknownLength(stream, data);
    if (length <= 0 || static_cast<unsigned long long>(length) > ClcmsProfile::kMaxProfileBytes) return false;
    data.resize(static_cast<std::size_t>(length));
    // Cuts the block to what was really read, so a stream that ends before its stated length
    // yields the shorter data and leaves the judgement to the profile parser.
    data.resize(ReadFully(stream, data.data(), data.size()));
    return !data.empty();
}

// The high byte goes first whatever the byte order of the machine: 2021 is 0x07E5 and is stored as
// 07 E5.
void PutBigEndian16(unsigned char* target, unsigned short value) {
    target[0] = static_cast<unsigned char>(value >> 8);
    target[1] = static_cast<unsigned char>(value & 0xFF);
}

// Chromaticity of a white point with the luminance given.
cmsCIExyY Chromaticity(const double white[3], double luminance) {
    // The sum must not be zero, so callers pass the white point through SanitizeWhitePoint first.
    // For D50, 0.9642 + 1 + 0.8249 = 2.7891, which gives x = 0.3457 and y = 0.3585.
    const double sum = white[0] + white[1] + white[2];
    return cmsCIExyY{white[0] / sum, white[1] / sum, luminance};
}

// Takes over the handle in every case: the new profile closes it in its destructor, and if no
// profile can be allocated it is closed here. A null handle gives a null profile, so the result of
// a Little CMS call can be passed in unchecked.
ClcmsProfile* Wrap(cmsHPROFILE handle, bool fixedDate) {
    if (handle == nullptr) return nullptr;
    ClcmsProfile* profile = new (std::nothrow) ClcmsProfile(static_cast<void*>(handle));
    if (profile == nullptr) {
        detail::Lcms2().cmsCloseProfile(handle);
        return nullptr;
    }
    if (fixedDate) profile->SetFixedDate();
    return profile;
}

// The built-in profile from `make`, with its description and fixed date.
ClcmsProfile* BuiltIn(cmsHPROFILE handle, const char* description) {
    // A built-in profile without its description is refused, because IsEqual compares profiles by
    // that text. The handle is closed here as no profile object owns it yet; a null handle falls
    // through to Wrap.
    if (handle != nullptr && !cmsSetTextTags(handle, description)) {
        detail::Lcms2().cmsCloseProfile(handle);
        return nullptr;
    }
    return Wrap(handle, true);
}

// Needed for its return type: the loaders take a pointer to a function returning CColorProfile*,
// and C++ does not convert a pointer to one returning the derived ClcmsProfile*. BuiltInCMYK
// exists for the same reason.
CColorProfile* BuiltInsRGB() {
    return ClcmsProfile::CreatesRGBProfile();
}

CColorProfile* BuiltInCMYK() {
    return ClcmsProfile::CreateCMYKProfile();
}

// A pure power curve as a tone-reproduction tag.
bool WritePowerCurve(cmsHPROFILE profile, cmsTagSignature tag, double gamma) {
    cmsToneCurve* curve =
        detail::Lcms2().cmsBuildGamma(detail::Lcms2().cmsGetProfileContextID(profile), gamma);
    if (curve == nullptr) return false;
    const bool written = detail::Lcms2().cmsWriteTag(profile, tag, curve);
    // cmsWriteTag stores its own copy of the curve, so this one is freed whether or not the write
    // succeeded.
    detail::Lcms2().cmsFreeToneCurve(curve);
    return written;
}

}  // namespace

Clcms::CLibraryHandle Clcms::m_handle;

// The order matters: the functions must be loaded before the first call through Lcms2(), and the
// error handler is installed before the context is published, so no other thread can use the
// context without it. On failure g_context stays null.
bool Clcms::CLibraryHandle::OnInitialize() {
    if (!detail::LoadLcms2()) return false;
    cmsContext context = detail::Lcms2().cmsCreateContext(nullptr, nullptr);
    if (context == nullptr) return false;
    detail::Lcms2().cmsSetLogErrorHandlerTHR(context,
                                             [](cmsContext context, cmsUInt32Number code, const char* text) {
                                                 Clcms::cmsLogErrorHandlerFunction(context, code, text);
                                             });
    g_context.store(context, std::memory_order_release);
    return true;
}

void Clcms::CLibraryHandle::OnDestroy() {
    // The exchange takes the pointer out in one step, so the context is deleted at most once even
    // if this runs again, and later calls of GetContext no longer find it.
    if (cmsContext context = g_context.exchange(nullptr, std::memory_order_acq_rel))
        detail::Lcms2().cmsDeleteContext(context);
}

void* Clcms::GetContext() {
    if (!m_handle.IsStarted()) ZAZ::CLibrary::GetInstance()->Initialize(&m_handle);
    return g_context.load(std::memory_order_acquire);
}

// Deliberately empty: it replaces the library's handler for this context, so messages go nowhere
// and callers learn of a failure from return values.
void Clcms::cmsLogErrorHandlerFunction(void*, std::uint32_t, const char*) {}

Clcms::Clcms(const char* sRGBProfilePath, const char* cmykProfilePath) {
    GetContext();
    // Keeps a path only if the file can be opened for reading now. A null, empty or unreadable
    // path leaves the member empty, which later selects the built-in profile; the file's contents
    // are not looked at yet.
    auto remember = [](ZAZ::CBasicString<char>& target, const char* path) {
        if (path == nullptr || *path == 0) return;
        const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
            new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, nullptr));
        if (file->IsValid()) target = path;
    };
    remember(m_sRGBProfilePath, sRGBProfilePath);
    remember(m_CMYKProfilePath, cmykProfilePath);
    m_pGrayProfile = ClcmsProfile::CreateGrayProfile();
    // A readable file that holds no profile gives null here rather than the built-in one, and
    // IsValid then reports the engine as unusable.
    m_pRGBProfile = LoadEngineProfile(m_sRGBProfilePath, &BuiltInsRGB);
    m_pCMYKProfile = LoadEngineProfile(m_CMYKProfilePath, &BuiltInCMYK);
    m_pXYZProfile = ClcmsProfile::CreateXYZProfile();
}

// The engine's own profile: from its file when one was given (no fallback
// when the file holds no profile), else built in.
CColorProfile* Clcms::LoadEngineProfile(const ZAZ::CBasicString<char>& path, CColorProfile* (*builtIn)()) {
    if (path.empty()) return builtIn();
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(static_cast<const char*>(path), ZAZ::CFileStream::eRead, nullptr));
    ClcmsProfile* profile = new ClcmsProfile(file.Get());
    // The constructor cannot report failure by itself, so an object without a usable profile is
    // deleted and null returned in its place.
    if (profile->IsValid()) return profile;
    delete profile;
    return nullptr;
}

// Opens the file anew on each call, so the caller gets a separate profile object and not the one
// the engine keeps for itself.
CColorProfile* Clcms::CreateFromPathOr(const ZAZ::CBasicString<char>& path, CColorProfile* (*builtIn)()) {
    if (path.empty()) return builtIn();
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(static_cast<const char*>(path), ZAZ::CFileStream::eRead, nullptr));
    return CreateProfile(file.Get());
}

// Just the RGB and CMYK profiles decide, the two that may come from files; a missing gray or XYZ
// profile does not make the engine invalid.
bool Clcms::IsValid() const {
    return m_pRGBProfile != nullptr && m_pCMYKProfile != nullptr;
}

CColorProfile* Clcms::CreateGrayProfile() {
    return ClcmsProfile::CreateGrayProfile();
}

CColorProfile* Clcms::CreatesRGBProfile() {
    return CreateFromPathOr(m_sRGBProfilePath, &BuiltInsRGB);
}

CColorProfile* Clcms::CreateCMYKProfile() {
    return CreateFromPathOr(m_CMYKProfilePath, &BuiltInCMYK);
}

CColorProfile* Clcms::CreateXYZProfile() {
    return ClcmsProfile::CreateXYZProfile();
}

CColorProfile* Clcms::CreateProfile(ZAZ::IBasicStream<unsigned char>* stream) {
    GetContext();
    ClcmsProfile* profile = new ClcmsProfile(stream);
    if (profile->IsValid()) return profile;
    delete profile;
    return nullptr;
}

CColorProfile* Clcms::CreateCalGrayProfile(double* whitePoint, double gamma) {
    if (!detail::LoadLcms2()) return nullptr;
    double white[3];
    detail::SanitizeWhitePoint(whitePoint, white);
    gamma = detail::SanitizeGamma(gamma);
    const cmsCIExyY chromaticity = Chromaticity(white, white[1]);
    cmsToneCurve* curve = detail::Lcms2().cmsBuildGamma(Context(), gamma);
    if (curve == nullptr) return nullptr;
    cmsHPROFILE profile = detail::Lcms2().cmsCreateGrayProfileTHR(Context(), &chromaticity, curve);
    // The gray profile holds a copy of the curve, so the curve is freed before the test for null
    // and neither path leaks it.
    detail::Lcms2().cmsFreeToneCurve(curve);
    if (profile == nullptr) return nullptr;
    // The parameters go into the description, which is what IsEqual compares: gammas 2.2 and 2.4
    // read "2.200" and "2.400", so the two profiles differ. Values that agree to three decimals
    // give the same text.
    char description[256];
    std::snprintf(description, sizeof description,
                  "CalGray: WhitePoint [%5.3lf, %5.3lf, %5.3lf], Gamma %5.3lf", white[0], white[1], white[2],
                  gamma);
    cmsSetTextTags(profile, description);
    return Wrap(profile, false);
}

namespace {

// Grid points per axis of the table that takes Lab relative to a white point
// to Lab relative to D50: the mapping is smooth, so trilinear interpolation
// between 33 points stays well below a unit of 8-bit output.
constexpr cmsUInt32Number kLabAdaptationGrid = 33;

// Whites closer than this to D50 in each of X, Y and Z are D50, as the
// D50 of the ICC (Z 0.8249) and of other sources (0.8251) are.
constexpr double kD50Tolerance = 1e-3;

// The white point of a table and which way it converts.
struct TLabAdaptation {
    cmsCIEXYZ white;
    // True for the AToB0 table, which leads from the profile's own Lab to the connection space,
    // and false for BToA0, which leads back.
    bool toD50;
};

// Lab relative to one white to Lab relative to the other: through XYZ,
// adapted by Bradford, from the cargo's white to D50 or back. Both sides in
// the 16-bit Lab encoding of version 4.
cmsInt32Number AdaptLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* adaptation = static_cast<const TLabAdaptation*>(cargo);
    const cmsCIEXYZ* from = adaptation->toD50 ? &adaptation->white : detail::Lcms2().cmsD50_XYZ();
    const cmsCIEXYZ* to = adaptation->toD50 ? detail::Lcms2().cmsD50_XYZ() : &adaptation->white;
    cmsCIELab lab;
    cmsCIEXYZ xyz, adapted;
    detail::Lcms2().cmsLabEncoded2Float(&lab, in);
    detail::Lcms2().cmsLab2XYZ(from, &xyz, &lab);
    detail::Lcms2().cmsAdaptToIlluminant(&adapted, from, to, &xyz);
    detail::Lcms2().cmsXYZ2Lab(to, &lab, &adapted);
    detail::Lcms2().cmsFloat2LabEncoded(out, &lab);
    // A nonzero result tells the sampler to go on; zero would stop it and make the table fail.
    return TRUE;
}

// Writes the table of one way under tag; false when it cannot be made.
bool WriteAdaptation(cmsContext context, cmsHPROFILE profile, cmsTagSignature tag,
                     const TLabAdaptation& adaptation) {
    cmsPipeline* pipeline = detail::Lcms2().cmsPipelineAlloc(context, 3, 3);
    cmsStage* table = detail::Lcms2().cmsStageAllocCLut16bit(context, kLabAdaptationGrid, 3, 3, nullptr);
    // The chain stops at the first failure, so a null pipeline or table is never used. The sampler
    // fills the table before it is inserted, and it has finished with the cargo when it returns,
    // so a temporary adaptation is enough.
    bool made = pipeline != nullptr && table != nullptr &&
                detail::Lcms2().cmsStageSampleCLut16bit(table, AdaptLab,
                                                        const_cast<TLabAdaptation*>(&adaptation), 0) &&
                detail::Lcms2().cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    if (made) table = nullptr;  // the pipeline owns it
    made = made && detail::Lcms2().cmsWriteTag(profile, tag, pipeline);
    // Still set only if the pipeline did not take the table over; freeing it after a successful
    // insertion would free it twice. The pipeline itself is freed either way, since cmsWriteTag
    // keeps a copy.
    if (table != nullptr) detail::Lcms2().cmsStageFree(table);
    if (pipeline != nullptr) detail::Lcms2().cmsPipelineFree(pipeline);
    return made;
}

// A Lab profile whose colours are relative to white: D50 itself is the
// identity profile, any other white a table each way between it and D50.
cmsHPROFILE LabProfile(cmsContext context, const double white[3]) {
    const cmsCIEXYZ* d50 = detail::Lcms2().cmsD50_XYZ();
    // A D65 white has X near 0.9505 against 0.9642 for D50, a difference of about 0.014, so it
    // fails this test and gets the tables. Whites that pass need no tables and so lose nothing to
    // interpolation.
    if (std::fabs(white[0] - d50->X) < kD50Tolerance && std::fabs(white[1] - d50->Y) < kD50Tolerance &&
        std::fabs(white[2] - d50->Z) < kD50Tolerance)
        return detail::Lcms2().cmsCreateLab2ProfileTHR(context, detail::Lcms2().cmsD50_xyY());
    cmsHPROFILE profile = detail::Lcms2().cmsCreateProfilePlaceholder(context);
    if (profile == nullptr) return nullptr;
    // Must come before the tags are written: cmsWriteTag chooses the stored type of a table by the
    // profile version, and the version 4 type goes with the version 4 Lab encoding that AdaptLab
    // reads and writes.
    detail::Lcms2().cmsSetProfileVersion(profile, 4.3);
    detail::Lcms2().cmsSetDeviceClass(profile, cmsSigColorSpaceClass);
    detail::Lcms2().cmsSetColorSpace(profile, cmsSigLabData);
    detail::Lcms2().cmsSetPCS(profile, cmsSigLabData);
    detail::Lcms2().cmsSetHeaderRenderingIntent(profile, INTENT_RELATIVE_COLORIMETRIC);
    // The media white tag is scaled to a luminance of 1, whereas the tables work with the white
    // point as given.
    const cmsCIExyY chromaticity = Chromaticity(white, 1.0);
    cmsCIEXYZ media;
    detail::Lcms2().cmsxyY2XYZ(&media, &chromaticity);
    const cmsCIEXYZ whiteXYZ{white[0], white[1], white[2]};
    if (detail::Lcms2().cmsWriteTag(profile, cmsSigMediaWhitePointTag, &media) &&
        WriteAdaptation(context, profile, cmsSigAToB0Tag, {whiteXYZ, true}) &&
        WriteAdaptation(context, profile, cmsSigBToA0Tag, {whiteXYZ, false}))
        return profile;
    // Reached when any of the three tags could not be written; a profile with a table in one
    // direction only is not handed out.
    detail::Lcms2().cmsCloseProfile(profile);
    return nullptr;
}

}  // namespace

// Lab values are relative to their white point: the profile takes them to
// the connection space through XYZ, adapted to D50, so that D65 and D50 Lab
// of the same numbers are different colours.
CColorProfile* Clcms::CreateLabProfile(double* whitePoint) {
    if (!detail::LoadLcms2()) return nullptr;
    double white[3];
    detail::SanitizeWhitePoint(whitePoint, white);
    cmsHPROFILE profile = LabProfile(Context(), white);
    if (profile == nullptr) return nullptr;
    char description[256];
    std::snprintf(description, sizeof description, "Lab: WhitePoint [%5.3lf, %5.3lf, %5.3lf]", white[0],
                  white[1], white[2]);
    cmsSetTextTags(profile, description);
    return Wrap(profile, false);
}

CColorProfile* Clcms::CreateCalRGBProfile(double* whitePoint, double* matrix, double* gamma) {
    if (!detail::LoadLcms2()) return nullptr;
    if (matrix == nullptr || gamma == nullptr) return nullptr;
    double white[3];
    detail::SanitizeWhitePoint(whitePoint, white);
    const double gammas[3] = {detail::SanitizeGamma(gamma[0]), detail::SanitizeGamma(gamma[1]),
                              detail::SanitizeGamma(gamma[2])};
    cmsHPROFILE profile = detail::NewProfile(Context(), cmsSigDisplayClass, cmsSigRgbData, cmsSigXYZData);
    if (profile == nullptr) return nullptr;
    // Each colorant adapted to D50 as the profile connection space expects,
    // with the Bradford transform that standard RGB profiles use too, so a
    // calibrated space of their primaries converts as they do.
    const cmsCIEXYZ source{white[0], white[1], white[2]};
    // The two arrays run in step with the matrix and the gammas: index 0 is red, 1 is green and 2
    // is blue in all of them.
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int i = 0; i < 3; ++i) {
        // The matrix holds the XYZ of one colorant after the other: for i = 1, green takes entries
        // 3, 4 and 5.
        const cmsCIEXYZ stated{matrix[3 * i], matrix[3 * i + 1], matrix[3 * i + 2]};
        cmsCIEXYZ colorant;
        // If the adaptation cannot be computed, the colorant is written as stated, so that the tag
        // always gets a defined value.
        if (!detail::Lcms2().cmsAdaptToIlluminant(&colorant, &source, detail::Lcms2().cmsD50_XYZ(), &stated))
            colorant = stated;
        detail::Lcms2().cmsWriteTag(profile, colorants[i], &colorant);
        WritePowerCurve(profile, curves[i], gammas[i]);
    }
    char description[256];
    std::snprintf(description, sizeof description,
                  "CalRGB: Matrix [%5.3lf, %5.3lf, %5.3lf, %5.3lf, %5.3lf, %5.3lf, %5.3lf, %5.3lf, %5.3lf], "
                  "WhitePoint [%5.3lf, %5.3lf, %5.3lf], Gamma %5.3lf",
                  matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5], matrix[6], matrix[7],
                  matrix[8], white[0], white[1], white[2], gammas[0]);
    cmsSetTextTags(profile, description);
    return Wrap(profile, false);
}

CColorTransform* Clcms::CreateTransform(CColorProfile* input, CColorProfile* output, TColorFormat inputFormat,
                                        TColorFormat outputFormat, TRenderingIntent intent,
                                        bool blackPointCompensation, bool optimize) {
    if (!detail::LoadLcms2()) return nullptr;
    if (input == nullptr || output == nullptr) return nullptr;
    // Defaults are resolved before the range check, so the check also covers what GetDefaultFormat
    // returned for a profile with an unknown colour space.
    if (inputFormat == eFormatDefault) inputFormat = input->GetDefaultFormat();
    if (outputFormat == eFormatDefault) outputFormat = output->GetDefaultFormat();
    constexpr int kFormats = static_cast<int>(std::size(g_iFormat));
    // The values index g_iFormat directly, so only 0 to 6 may pass; the intent is checked against
    // its own table in the same way.
    if (inputFormat < 0 || inputFormat >= kFormats || outputFormat < 0 || outputFormat >= kFormats)
        return nullptr;
    if (intent < 0 || intent >= static_cast<int>(std::size(g_iRenderingIntent))) return nullptr;
    // The transform needs Little CMS handles, which only a ClcmsProfile has; a profile of another
    // class gives null here and is refused.
    const auto* from = dynamic_cast<const ClcmsProfile*>(input);
    const auto* to = dynamic_cast<const ClcmsProfile*>(output);
    if (from == nullptr || to == nullptr || !from->IsValid() || !to->IsValid()) return nullptr;
    cmsUInt32Number flags = 0;
    if (blackPointCompensation) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (!optimize) flags |= cmsFLAGS_NOOPTIMIZE;
    // Little CMS takes what it needs from both profiles during this call, so they may be destroyed
    // while the transform is still in use.
    cmsHTRANSFORM transform = detail::Lcms2().cmsCreateTransformTHR(
        Context(), from->GetHandle(), g_iFormat[inputFormat], to->GetHandle(), g_iFormat[outputFormat],
        g_iRenderingIntent[intent], flags);
    if (transform == nullptr) return nullptr;
    ClcmsTransform* result = new (std::nothrow) ClcmsTransform(transform);
    // The wrapper would have deleted the transform in its destructor; without a wrapper it has to
    // be done here.
    if (result == nullptr) detail::Lcms2().cmsDeleteTransform(transform);
    return result;
}

// Does not report errors: on any failure the object is left without a handle, so callers must ask
// IsValid before using it.
ClcmsProfile::ClcmsProfile(ZAZ::IBasicStream<unsigned char>* stream) {
    cmsContext context = Context();
    if (context == nullptr || !ZAZ::IsValidPointer(stream) || !stream->IsValid()) return;
    // A file is opened by name and read by Little CMS itself, so the position of the stream plays
    // no part. A length of zero or less is not refused here; the library decides whether such a
    // file holds a profile.
    if (stream->IsFile()) {
        const long long length = stream->GetLength();
        if (length > 0 && static_cast<unsigned long long>(length) > kMaxProfileBytes) return;
        const char* name = stream->GetFileName();
        if (name != nullptr) m_handle = detail::Lcms2().cmsOpenProfileFromFileTHR(context, name, "r");
        return;
    }
    try {
        std::vector<unsigned char> data;
        if (!ReadProfileData(stream, data)) return;
        // Little CMS copies the block when it opens a profile from memory, so the vector may go
        // out of scope right after.
        m_handle = detail::Lcms2().cmsOpenProfileFromMemTHR(context, data.data(),
                                                            static_cast<cmsUInt32Number>(data.size()));
    } catch (const std::bad_alloc&) {
        m_handle = nullptr;
    }
}

ClcmsProfile::ClcmsProfile(const char* path) {
    cmsContext context = Context();
    if (context != nullptr && path != nullptr)
        m_handle = detail::Lcms2().cmsOpenProfileFromFileTHR(context, path, "r");
}

// Takes ownership: the destructor closes the handle, so the caller must not close it or give it to
// a second profile.
ClcmsProfile::ClcmsProfile(void* handle) : m_handle(handle) {}

ClcmsProfile::~ClcmsProfile() {
    if (m_handle != nullptr) detail::Lcms2().cmsCloseProfile(m_handle);
}

ClcmsProfile* ClcmsProfile::CreatesRGBProfile() {
    if (!detail::LoadLcms2()) return nullptr;
    return BuiltIn(detail::Lcms2().cmsCreate_sRGBProfileTHR(Context()), "sRGB IEC61966-2.1");
}

ClcmsProfile* ClcmsProfile::CreateCMYKProfile() {
    if (!detail::LoadLcms2()) return nullptr;
    return BuiltIn(detail::Lcms2().cmsOpenProfileFromMemTHR(Context(), g_cmyk_profile, sizeof g_cmyk_profile),
                   "CMYK built-in profile");
}

ClcmsProfile* ClcmsProfile::CreateGrayProfile() {
    if (!detail::LoadLcms2()) return nullptr;
    // The sRGB curve: (a·x + b)^γ above d, c·x below.
    const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsCIExyY white;
    // 6504 K is the colour temperature of D65, the white of sRGB.
    if (!detail::Lcms2().cmsWhitePointFromTemp(&white, 6504)) return nullptr;
    // Type 4 takes its parameters in the order γ, a, b, c, d. An input of 0.5 lies above d =
    // 0.04045 and gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214; an input of 0.02 lies below and
    // gives 0.02 / 12.92, about 0.0015.
    cmsToneCurve* curve = detail::Lcms2().cmsBuildParametricToneCurve(Context(), 4, parameters);
    if (curve == nullptr) return nullptr;
    cmsHPROFILE profile = detail::Lcms2().cmsCreateGrayProfileTHR(Context(), &white, curve);
    detail::Lcms2().cmsFreeToneCurve(curve);
    return BuiltIn(profile, "sGray IEC 61966-2.1");
}

ClcmsProfile* ClcmsProfile::CreateXYZProfile() {
    if (!detail::LoadLcms2()) return nullptr;
    return Wrap(detail::Lcms2().cmsCreateXYZProfileTHR(Context()), false);
}

// Equality means the same colour space and the same English description, not the same bytes. A
// profile without a handle or a description equals nothing, not even itself. The buffers hold 79
// characters and the terminator, so at most that much of the text is compared.
bool ClcmsProfile::IsEqual(CColorProfile* other) const {
    const auto* that = dynamic_cast<const ClcmsProfile*>(other);
    if (that == nullptr || m_handle == nullptr || that->m_handle == nullptr) return false;
    if (detail::Lcms2().cmsGetColorSpace(m_handle) != detail::Lcms2().cmsGetColorSpace(that->m_handle))
        return false;
    char mine[80];
    char theirs[80];
    if (detail::Lcms2().cmsGetProfileInfoASCII(m_handle, cmsInfoDescription, "EN", "US", mine, sizeof mine) ==
        0)
        return false;
    if (detail::Lcms2().cmsGetProfileInfoASCII(that->m_handle, cmsInfoDescription, "EN", "US", theirs,
                                               sizeof theirs) == 0) {
        return false;
    }
    return std::strncmp(mine, theirs, sizeof mine) == 0;
}

int ClcmsProfile::GetComponents() const {
    return m_handle != nullptr
               ? static_cast<int>(detail::Lcms2().cmsChannelsOf(detail::Lcms2().cmsGetColorSpace(m_handle)))
               : 0;
}

CCMS::TColorSpace ClcmsProfile::GetColorSpace() const {
    if (m_handle == nullptr) return CCMS::eNone;
    switch (detail::Lcms2().cmsGetColorSpace(m_handle)) {
        case cmsSigGrayData:
            return CCMS::eGray;
        case cmsSigRgbData:
            return CCMS::eRGB;
        case cmsSigCmykData:
            return CCMS::eCMYK;
        case cmsSigXYZData:
            return CCMS::eXYZ;
        case cmsSigLabData:
            return CCMS::eLab;
        default:
            break;
    }
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Color space unknown.");
    return CCMS::eNone;
}

// Gives the 8-bit format for the profile's colour space, or the 16-bit one for XYZ. BGRA is never
// the default for RGB, so a caller that wants the extra alpha byte has to ask for it by name.
CCMS::TColorFormat ClcmsProfile::GetDefaultFormat() const {
    if (m_handle == nullptr) return CCMS::eFormatNone;
    switch (detail::Lcms2().cmsGetColorSpace(m_handle)) {
        case cmsSigGrayData:
            return CCMS::eFormatGray;
        case cmsSigRgbData:
            return CCMS::eFormatRGB;
        case cmsSigCmykData:
            return CCMS::eFormatCMYK;
        case cmsSigLabData:
            return CCMS::eFormatLab;
        case cmsSigXYZData:
            return CCMS::eFormatXYZ;
        default:
            break;
    }
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Color format unknown.");
    return CCMS::eFormatNone;
}

bool ClcmsProfile::Serialize(std::vector<unsigned char>& bytes) {
    if (m_handle == nullptr) return false;
    // Changes the open profile and not just the saved bytes: afterwards GetProfileICCversion
    // returns 0x02200000 for it.
    detail::Lcms2().cmsSetProfileVersion(m_handle, 2.2);
    cmsUInt32Number size = 0;
    // The call without a buffer only asks for the size. Requiring a full header also guarantees
    // that the date bytes, up to offset 35, lie inside the block.
    if (!detail::Lcms2().cmsSaveProfileToMem(m_handle, nullptr, &size) || size < kHeaderBytes) return false;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!detail::Lcms2().cmsSaveProfileToMem(m_handle, bytes.data(), &size)) return false;
    bytes.resize(size);
    // The date is patched into the saved bytes because Little CMS stamps a new profile with the
    // current time. For i = 3 the hour 14 goes to bytes 30 and 31 as 00 0E.
    if (m_bFixedDate) {
        for (std::size_t i = 0; i < std::size(kFixedDate); ++i) {
            PutBigEndian16(&bytes[kDateOffset + 2 * i], kFixedDate[i]);
        }
    }
    return true;
}

bool ClcmsProfile::Save(ZAZ::IBasicStream<unsigned char>* stream) {
    if (!ZAZ::IsValidPointer(stream)) return false;
    std::vector<unsigned char> bytes;
    // The profile is serialised completely before the stream is touched, so a failure here leaves
    // the stream's old contents alone. SaveToFile likewise opens its file only once the bytes are
    // ready.
    if (!Serialize(bytes)) return false;
    stream->Reset();
    return stream->WriteAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

bool ClcmsProfile::SaveToFile(const char* path) {
    if (path == nullptr) return false;
    std::vector<unsigned char> bytes;
    if (!Serialize(bytes)) return false;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eWrite, nullptr));
    return file->IsValid() && file->WriteAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

std::uint32_t ClcmsProfile::GetProfileICCversion() const {
    return m_handle != nullptr ? detail::Lcms2().cmsGetEncodedICCversion(m_handle) : 0;
}

std::uint32_t ClcmsProfile::GetDeviceClass() const {
    return m_handle != nullptr ? detail::Lcms2().cmsGetDeviceClass(m_handle) : 0;
}

// The text is fetched on the first call and kept, so later calls return the same pointer. It still
// belongs to the profile: the caller must not free it or use it after the profile is gone.
const char* ClcmsProfile::TakeProductDesc() {
    if (m_productDesc || m_handle == nullptr) return m_productDesc.get();
    // Without a buffer the call returns the number of bytes needed, terminator included; zero
    // means there is no description.
    const cmsUInt32Number size =
        detail::Lcms2().cmsGetProfileInfoASCII(m_handle, cmsInfoDescription, "EN", "US", nullptr, 0);
    if (size == 0) return nullptr;
    m_productDesc.reset(new (std::nothrow) char[size]);
    if (!m_productDesc) return nullptr;
    detail::Lcms2().cmsGetProfileInfoASCII(m_handle, cmsInfoDescription, "EN", "US", m_productDesc.get(),
                                           size);
    return m_productDesc.get();
}

ClcmsTransform::~ClcmsTransform() {
    if (m_handle != nullptr) detail::Lcms2().cmsDeleteTransform(m_handle);
}

// The count is in pixels, not bytes, so the buffers must hold count times the pixel size of their
// format: 10 pixels of BGRA take 40 bytes. A count of zero is valid and writes nothing.
bool ClcmsTransform::TransformColor(const unsigned char* source, unsigned char* target, int count) {
    if (m_handle == nullptr || source == nullptr || target == nullptr || count < 0) return false;
    detail::Lcms2().cmsDoTransform(m_handle, source, target, static_cast<cmsUInt32Number>(count));
    // Little CMS leaves an extra channel alone: make the alpha opaque.
    const cmsUInt32Number format = detail::Lcms2().cmsGetTransformOutputFormat(m_handle);
    if (T_EXTRA(format) != 1 || T_BYTES(format) != 1) return true;
    const int channels = static_cast<int>(T_CHANNELS(format));
    // With extra first or reversed order alone, alpha is the first byte of a pixel; with both or
    // neither it comes after the colours. BGRA sets both, so alpha is 3 and pixel 1 has its alpha
    // at byte 1 * 4 + 3 = 7.
    const int alpha = (T_DOSWAP(format) != 0) != (T_SWAPFIRST(format) != 0) ? 0 : channels;
    for (int i = 0; i < count; ++i) target[i * (channels + 1) + alpha] = 255;
    return true;
}

bool cmsSetTextTags(void* profile, const char* description) {
    if (profile == nullptr || description == nullptr) return false;
    cmsContext context = detail::Lcms2().cmsGetProfileContextID(profile);
    cmsMLU* text = detail::Lcms2().cmsMLUalloc(context, 1);
    cmsMLU* copyright = detail::Lcms2().cmsMLUalloc(context, 1);
    const bool written = text != nullptr && copyright != nullptr &&
                         detail::Lcms2().cmsMLUsetASCII(text, "en", "US", description) &&
                         detail::Lcms2().cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely") &&
                         detail::Lcms2().cmsWriteTag(profile, cmsSigProfileDescriptionTag, text) &&
                         detail::Lcms2().cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    // The tags hold copies, so both texts are freed on success and failure alike; either may be
    // null if its allocation failed.
    if (text != nullptr) detail::Lcms2().cmsMLUfree(text);
    if (copyright != nullptr) detail::Lcms2().cmsMLUfree(copyright);
    return written;
}

}  // namespace DOC
