// The built-in colour-management engine: conversions by fixed formulas, with
// no ICC support. Profiles are parameter records (colour space, calibration,
// gammas, white point, matrices and, for CMYK, a Neugebauer table); transforms
// convert with integer shortcuts between the uncalibrated device spaces and
// otherwise through CIE XYZ, with a Bradford white-point conversion between
// different white points. It reads no ICC data and saves no profiles.
#pragma once

#include "cvrndoc/doccms.h"

namespace DOC {

// 3-vector of doubles.
class CColorVector {
public:
    CColorVector& operator=(const double* values);
    bool operator==(const CColorVector& other) const;

    double m_v[3] = {};
};

// Row-major 3×3 matrix of doubles.
class CColorMatrix {
public:
    CColorMatrix& operator=(const double* values);
    bool operator==(const CColorMatrix& other) const;
    // target = this · source.
    void Multiply(CColorVector& target, const CColorVector& source) const;
    CColorMatrix operator*(const CColorMatrix& right) const;
    // One exchange step on the pivot at (row, column); false, with nothing
    // changed, when the pivot is below 1e-8 in magnitude.
    bool at(int row, int column);
    // Inverts by exchange steps with complete pivoting; false when a pivot
    // falls below 1e-8 (the matrix is then partly changed).
    bool Invert();

    double m_m[3][3] = {};
};

// The default colour parameters: uncalibrated (0), colour space 0, gamma 2.2
// for each component, the D65 white point, and the sRGB matrix (RGB to XYZ)
// with its inverse.
class CDefaultColorSpace {
public:
    CDefaultColorSpace();

    int m_iCalibrated = 0;
    int m_iColorSpace = 0;
    double m_gamma[3];
    CColorVector m_whitePoint;
    CColorMatrix m_RGBtoXYZ;
    CColorMatrix m_XYZtoRGB;
};

class CDefaultProfile : public CColorProfile {
public:
    // Uncalibrated; XYZ is calibrated with the D50 white.
    explicit CDefaultProfile(CCMS::TColorSpace colorSpace);
    // Calibrated gray. Unusable white points become D50 and gammas 1.
    CDefaultProfile(double* whitePoint, double gamma);
    // Calibrated RGB; `matrix` in PDF CalRGB order.
    CDefaultProfile(double* matrix, double* whitePoint, double* gamma);
    // Calibrated CMYK on a copy of the table.
    explicit CDefaultProfile(const CCMS::TNeugebauerTable table);
    // Calibrated Lab.
    explicit CDefaultProfile(double* whitePoint);

    bool IsValid() const override { return true; }
    // Same colour space; nothing else is compared.
    bool IsEqual(CColorProfile* other) const override;
    int GetComponents() const override;
    CCMS::TColorSpace GetColorSpace() const override { return m_colorSpace; }
    CCMS::TColorFormat GetDefaultFormat() const override;

    bool m_bCalibrated = false;
    CCMS::TColorSpace m_colorSpace;
    double m_gamma[3];
    double m_whitePoint[3];
    double m_RGBtoXYZ[3][3];
    double m_XYZtoRGB[3][3];
    CCMS::TNeugebauerTable m_table = {};
};

// Converts between two built-in profiles, which must outlive it.
class CDefaultTransform : public CColorTransform {
public:
    CDefaultTransform(CColorProfile* input, CColorProfile* output, CCMS::TColorFormat inputFormat,
                      CCMS::TColorFormat outputFormat);

    // Both profiles are built-in ones and each format suits its profile.
    bool IsValid() const override;
    // False only for a null source or target (or a negative count).
    bool TransformColor(const unsigned char* source, unsigned char* target, int count) override;

private:
    bool IsIdentity() const;
    void CopyIdentity(const unsigned char* source, unsigned char* target, int count) const;
    bool TransformDevice(const unsigned char* source, unsigned char* target, int count) const;
    void TransformGeneral(const unsigned char* source, unsigned char* target, int count) const;
    void ToXYZ(const unsigned char* pixel, double xyz[3], bool& rgbDone) const;
    void FromXYZ(const double xyz[3], double out[3], double& black) const;
    void Store(const double values[3], double black, unsigned char* pixel) const;

    bool m_bIdentity = false;
    const CDefaultProfile* m_pInput;
    const CDefaultProfile* m_pOutput;
    CCMS::TColorFormat m_inputFormat;
    CCMS::TColorFormat m_outputFormat;
    CColorMatrix m_whitePointMatrix;
};

class CDefaultCMS : public CCMS {
public:
    // `table` may be null: no Neugebauer table (all zeros).
    explicit CDefaultCMS(const TNeugebauerTable table);

    bool IsValid() const override { return true; }
    CColorProfile* CreateGrayProfile() override;
    CColorProfile* CreatesRGBProfile() override;
    // Calibrated by the engine's table when its first value is not 0.
    CColorProfile* CreateCMYKProfile() override;
    CColorProfile* CreateXYZProfile() override;
    CColorProfile* CreateCalGrayProfile(double* whitePoint, double gamma) override;
    CColorProfile* CreateCalRGBProfile(double* whitePoint, double* matrix, double* gamma) override;
    CColorProfile* CreateCalCMYKProfile(const TNeugebauerTable table) override;
    CColorProfile* CreateLabProfile(double* whitePoint) override;
    // Always null: this engine reads no ICC data.
    CColorProfile* CreateProfile(ZAZ::IBasicStream<unsigned char>* stream) override { return nullptr; }
    // Intent and flags are ignored; null for profiles of another engine or
    // formats that do not suit the profiles.
    CColorTransform* CreateTransform(CColorProfile* input, CColorProfile* output, TColorFormat inputFormat,
                                     TColorFormat outputFormat, TRenderingIntent intent,
                                     bool blackPointCompensation, bool optimize) override;

private:
    TNeugebauerTable m_table = {};
};

}  // namespace DOC
