// The colour-management engine: the one object through which every colour
// conversion between colour spaces passes. It hands out colour profiles and
// transforms, keeps the engine's gray, RGB, CMYK and XYZ profiles and caches
// four transforms between RGB and CMYK.
//
// Two engines implement it: the ICC engine on Little CMS (doclcms.h) and the
// built-in engine of fixed formulas (docdefaultcms.h); CCMS::Create chooses by
// name. Engines, profiles and transforms are plain owned objects, not
// reference counted, deleted through their virtual destructors. A transform
// may refer to the profiles it was made from: its creator keeps them alive at
// least as long as the transform. Nothing here locks: one thread at a time.
#pragma once

#include <cstdint>

#include "radeze/bsestream.h"

namespace DOC {

class CColorProfile;
class CColorTransform;

class CCMS {
public:
    // Values fixed: tables are indexed by them.
    enum TColorSpace : std::int32_t {
        eNone = 0,
        eGray = 1,
        eRGB = 2,
        eCMYK = 3,
        eXYZ = 4,
        eLab = 5,
    };
    enum TColorFormat : std::int32_t {
        eFormatNone = 0,     // 1 byte; the ICC engine reads it as 8-bit gray
        eFormatGray = 1,     // 1 byte
        eFormatRGB = 2,      // R, G, B
        eFormatBGRA = 3,     // B, G, R, A
        eFormatCMYK = 4,     // C, M, Y, K
        eFormatLab = 5,      // L (255 is 100), a + 128, b + 128
        eFormatXYZ = 6,      // three 16-bit words in machine order
        eFormatDefault = 7,  // the default format of the profile concerned
    };
    enum TRenderingIntent : std::int32_t {
        eAbsoluteColorimetric = 0,
        eRelativeColorimetric = 1,
        eSaturation = 2,
        ePerceptual = 3,
    };

    // Number of formats a colour space caches transforms for (0 to 7).
    static constexpr int kFormatCount = 8;

    // A Neugebauer table: the sRGB colour (0 to 1) of paper white and of the
    // 15 ink combinations, rows in the order white, C, M, Y, K, CM, CY, CK,
    // MY, MK, YK, CMY, CMK, CYK, MYK, CMYK.
    using TNeugebauerTable = double[16][3];
    // The table of the engine named "neugebauer".
    static const TNeugebauerTable g_builtInTable;

    // An engine by name, never null: "lcms" (or "msicm") the ICC engine on
    // the two profile paths, the path of a Neugebauer table file (up to 16
    // lines "%f, %f, %f"), "neugebauer" the built-in engine on the built-in
    // table, "none" the built-in engine without table. Names compare without
    // case by their first 39 characters. Any other name, or an ICC engine
    // that misses its RGB or CMYK profile, falls back to the ICC engine and
    // last to the built-in engine without table. Owned by the caller.
    static CCMS* Create(const char* engine, const char* sRGBProfilePath, const char* cmykProfilePath);

    // The daylight white of a correlated colour temperature, Y = 1.
    static void GetWhitePointFromTemperature(double kelvin, double* whitePoint);

    CCMS(const CCMS&) = delete;
    CCMS& operator=(const CCMS&) = delete;
    // Deletes the cached transforms, then the four profiles.
    virtual ~CCMS();

    virtual bool IsValid() const = 0;
    // The Create operations return a new object owned by the caller, or null.
    virtual CColorProfile* CreateGrayProfile() = 0;
    virtual CColorProfile* CreatesRGBProfile() = 0;
    virtual CColorProfile* CreateCMYKProfile() = 0;
    virtual CColorProfile* CreateXYZProfile() = 0;
    // A white point is X, Y, Z; a matrix the nine values of a PDF CalRGB
    // Matrix (XA, YA, ZA, XB, ...); gamma three values for R, G, B.
    virtual CColorProfile* CreateCalGrayProfile(double* whitePoint, double gamma) = 0;
    virtual CColorProfile* CreateCalRGBProfile(double* whitePoint, double* matrix, double* gamma) = 0;
    virtual CColorProfile* CreateCalCMYKProfile(const TNeugebauerTable table) = 0;
    virtual CColorProfile* CreateLabProfile(double* whitePoint) = 0;
    // A profile read from ICC data.
    virtual CColorProfile* CreateProfile(ZAZ::IBasicStream<unsigned char>* stream) = 0;
    // A format eFormatDefault stands for the profile's default format;
    // `optimize` lets the engine optimise the transform. The transform may
    // refer to both profiles.
    virtual CColorTransform* CreateTransform(CColorProfile* input, CColorProfile* output,
                                             TColorFormat inputFormat, TColorFormat outputFormat,
                                             TRenderingIntent intent, bool blackPointCompensation,
                                             bool optimize) = 0;

    // Changing the flag drops the cached transforms; transforms made later
    // use the new flag.
    void SetBlackPointCompensation(bool compensate);
    bool GetBlackPointCompensation() const { return m_bBlackPointCompensation; }

    // Transforms owned by the engine, made on first use with the relative
    // colorimetric intent; null (tried again next time) when they cannot be.
    CColorTransform* GetRGBtoCMYKTransform();
    CColorTransform* GetCMYKtoRGBTransform();
    CColorTransform* GetBGRAtoCMYKTransform();
    CColorTransform* GetCMYKtoBGRATransform();

    // The engine's profiles (any may be null), owned by the engine.
    CColorProfile* GetGrayProfile() const { return m_pGrayProfile; }
    CColorProfile* GetRGBProfile() const { return m_pRGBProfile; }
    CColorProfile* GetCMYKProfile() const { return m_pCMYKProfile; }
    CColorProfile* GetXYZProfile() const { return m_pXYZProfile; }

protected:
    CCMS() = default;

    CColorProfile* m_pGrayProfile = nullptr;
    CColorProfile* m_pRGBProfile = nullptr;
    CColorProfile* m_pCMYKProfile = nullptr;
    CColorProfile* m_pXYZProfile = nullptr;

private:
    CColorTransform* GetCachedTransform(CColorTransform*& cache, CColorProfile* input, CColorProfile* output,
                                        TColorFormat inputFormat, TColorFormat outputFormat);
    void DropCachedTransforms();

    CColorTransform* m_pRGBtoCMYK = nullptr;
    CColorTransform* m_pCMYKtoRGB = nullptr;
    CColorTransform* m_pBGRAtoCMYK = nullptr;
    CColorTransform* m_pCMYKtoBGRA = nullptr;
    bool m_bBlackPointCompensation = true;
};

// A colour profile of one engine, owned by whoever received it.
class CColorProfile {
public:
    CColorProfile(const CColorProfile&) = delete;
    CColorProfile& operator=(const CColorProfile&) = delete;
    virtual ~CColorProfile() = default;

    virtual bool IsValid() const = 0;
    virtual bool IsEqual(CColorProfile* other) const = 0;
    virtual int GetComponents() const = 0;
    virtual CCMS::TColorSpace GetColorSpace() const = 0;
    virtual CCMS::TColorFormat GetDefaultFormat() const = 0;
    // Writes the profile as ICC data; false when the profile cannot be saved
    // or the write failed.
    virtual bool Save(ZAZ::IBasicStream<unsigned char>* stream) { return false; }
    virtual bool SaveToFile(const char* path) { return false; }

protected:
    CColorProfile() = default;
};

// A conversion of pixels between two formats fixed at creation, owned by
// whoever received it.
class CColorTransform {
public:
    CColorTransform(const CColorTransform&) = delete;
    CColorTransform& operator=(const CColorTransform&) = delete;
    virtual ~CColorTransform() = default;

    virtual bool IsValid() const = 0;
    // Converts `count` pixels; false when nothing could be converted.
    virtual bool TransformColor(const unsigned char* source, unsigned char* target, int count) = 0;

protected:
    CColorTransform() = default;
};

// Bytes per pixel of formats 0 to 6 (0 for the others).
int GetFormatPixelSize(CCMS::TColorFormat format);

}  // namespace DOC
