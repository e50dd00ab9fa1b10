// Little CMS, loaded by its soname on the first colour profile or ICC engine
// made instead of linked, so that hosts that never manage colour do not load
// it at start.
#pragma once

#include <lcms2.h>

#include "radeze/bsedynlib.h"
#include "radeze/bselog.h"

namespace DOC::detail {

// The functions of Little CMS the engine and its profiles call, by their own
// names.
#define CVRN_LCMS2_FUNCTIONS(F)    \
    F(cmsAdaptToIlluminant)        \
    F(cmsBuildGamma)               \
    F(cmsBuildParametricToneCurve) \
    F(cmsChannelsOf)               \
    F(cmsCloseProfile)             \
    F(cmsCreateContext)            \
    F(cmsCreateGrayProfileTHR)     \
    F(cmsCreateLab2ProfileTHR)     \
    F(cmsCreateProfilePlaceholder) \
    F(cmsCreateTransformTHR)       \
    F(cmsCreateXYZProfileTHR)      \
    F(cmsCreate_sRGBProfileTHR)    \
    F(cmsD50_XYZ)                  \
    F(cmsD50_xyY)                  \
    F(cmsDeleteContext)            \
    F(cmsDeleteTransform)          \
    F(cmsDoTransform)              \
    F(cmsFloat2LabEncoded)         \
    F(cmsFreeToneCurve)            \
    F(cmsGetColorSpace)            \
    F(cmsGetDeviceClass)           \
    F(cmsGetEncodedICCversion)     \
    F(cmsGetProfileContextID)      \
    F(cmsGetProfileInfoASCII)      \
    F(cmsGetTransformOutputFormat) \
    F(cmsLab2XYZ)                  \
    F(cmsLabEncoded2Float)         \
    F(cmsMLUalloc)                 \
    F(cmsMLUfree)                  \
    F(cmsMLUsetASCII)              \
    F(cmsOpenProfileFromFileTHR)   \
    F(cmsOpenProfileFromMemTHR)    \
    F(cmsPipelineAlloc)            \
    F(cmsPipelineFree)             \
    F(cmsPipelineInsertStage)      \
    F(cmsSaveProfileToMem)         \
    F(cmsSetColorSpace)            \
    F(cmsSetDeviceClass)           \
    F(cmsSetHeaderRenderingIntent) \
    F(cmsSetLogErrorHandlerTHR)    \
    F(cmsSetPCS)                   \
    F(cmsSetProfileVersion)        \
    F(cmsStageAllocCLut16bit)      \
    F(cmsStageFree)                \
    F(cmsStageSampleCLut16bit)     \
    F(cmsWhitePointFromTemp)       \
    F(cmsWriteRawTag)              \
    F(cmsWriteTag)                 \
    F(cmsXYZ2Lab)                  \
    F(cmsxyY2XYZ)

CVRN_LOADED_FUNCTION_TABLE(TLcms2, CVRN_LCMS2_SONAME, ZAZ::Logging::sz_Libdoc, CVRN_LCMS2_FUNCTIONS);

// Whether Little CMS is loaded, loading it on the first call; without it no
// profile, transform or ICC engine is made.
inline bool LoadLcms2() {
    return ZAZ::LoadedFunctions<TLcms2>() != nullptr;
}

// Little CMS's functions, where its context, a profile or a transform proves
// them loaded.
inline const TLcms2& Lcms2() {
    return *ZAZ::LoadedFunctions<TLcms2>();
}

// A new profile of version 4.3 of the device class, data colour space and
// connection space given, for the relative colorimetric intent, with the
// D50 white point as its media white point; null when none is made.
inline cmsHPROFILE NewProfile(cmsContext context, cmsProfileClassSignature deviceClass,
                              cmsColorSpaceSignature colorSpace, cmsColorSpaceSignature connectionSpace) {
    const TLcms2& lcms2 = Lcms2();
    cmsHPROFILE profile = lcms2.cmsCreateProfilePlaceholder(context);
    if (profile == nullptr) return nullptr;
    lcms2.cmsSetProfileVersion(profile, 4.3);
    lcms2.cmsSetDeviceClass(profile, deviceClass);
    lcms2.cmsSetColorSpace(profile, colorSpace);
    lcms2.cmsSetPCS(profile, connectionSpace);
    lcms2.cmsSetHeaderRenderingIntent(profile, INTENT_RELATIVE_COLORIMETRIC);
    lcms2.cmsWriteTag(profile, cmsSigMediaWhitePointTag, const_cast<cmsCIEXYZ*>(lcms2.cmsD50_XYZ()));
    return profile;
}

}  // namespace DOC::detail
