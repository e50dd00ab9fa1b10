// The ICC colour-management engine on Little CMS, its profiles and transforms.
//
// Everything here works in a Little CMS context of the library's own, whose
// error handler drops every message: a host that uses Little CMS itself keeps
// its own handler. The context belongs to a module of the library start-up
// registry, started by the first engine, profile or stream read.
//
// Failures show as profiles without handle, null results and false: nothing
// here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cvrndoc/doccms.h"
#include "radeze/bselibrary.h"
#include "radeze/bsestring.h"

namespace DOC {

class Clcms : public CCMS {
public:
    class CLibraryHandle : public ZAZ::CLibraryHandle {
    public:
        CLibraryHandle() : ZAZ::CLibraryHandle(&OnInitialize, &OnDestroy) {}
        static bool OnInitialize();
        static void OnDestroy();
    };

    // The library's Little CMS context (a cmsContext), starting the module on
    // first use; null when it could not be made.
    static void* GetContext();
    // Drops every message of Little CMS.
    static void cmsLogErrorHandlerFunction(void* context, std::uint32_t code, const char* text);

    // Profiles are read from the two files when they can be opened, else the
    // built-in ones serve. A file that opens but holds no usable profile
    // leaves that profile null and the engine not valid.
    Clcms(const char* sRGBProfilePath, const char* cmykProfilePath);

    bool IsValid() const override;
    CColorProfile* CreateGrayProfile() override;
    CColorProfile* CreatesRGBProfile() override;
    CColorProfile* CreateCMYKProfile() override;
    CColorProfile* CreateXYZProfile() override;
    // A white point with X or Z not above 0 or Y equal to 0 is replaced by
    // D50, a gamma of 0 or less by 1, each with a log record.
    CColorProfile* CreateCalGrayProfile(double* whitePoint, double gamma) override;
    CColorProfile* CreateCalRGBProfile(double* whitePoint, double* matrix, double* gamma) override;
    // An ICC output profile (CMYK to Lab and back) computed from the table.
    CColorProfile* CreateCalCMYKProfile(const TNeugebauerTable table) override;
    CColorProfile* CreateLabProfile(double* whitePoint) override;
    CColorProfile* CreateProfile(ZAZ::IBasicStream<unsigned char>* stream) override;
    // Null for profiles of another engine, formats outside 0 to 7 or intents
    // outside 0 to 3.
    CColorTransform* CreateTransform(CColorProfile* input, CColorProfile* output, TColorFormat inputFormat,
                                     TColorFormat outputFormat, TRenderingIntent intent,
                                     bool blackPointCompensation, bool optimize) override;

private:
    CColorProfile* CreateFromPathOr(const ZAZ::CBasicString<char>& path, CColorProfile* (*builtIn)());
    CColorProfile* LoadEngineProfile(const ZAZ::CBasicString<char>& path, CColorProfile* (*builtIn)());

    static CLibraryHandle m_handle;

    ZAZ::CBasicString<char> m_sRGBProfilePath;
    ZAZ::CBasicString<char> m_CMYKProfilePath;
};

class ClcmsProfile : public CColorProfile {
public:
    // ICC data larger than this is refused: real profiles stay far below it,
    // and a stream without length must not make the reader grow without end.
    static constexpr std::size_t kMaxProfileBytes = std::size_t{64} << 20;

    // Reads ICC data from the stream (a file stream by its file name).
    explicit ClcmsProfile(ZAZ::IBasicStream<unsigned char>* stream);
    explicit ClcmsProfile(const char* path);
    // Takes over a Little CMS profile handle (may be null).
    explicit ClcmsProfile(void* handle);
    ~ClcmsProfile() override;

    // The built-in profiles, new and owned by the caller, or null. Saved, the
    // sRGB, CMYK and gray profiles are the same bytes every time.
    static ClcmsProfile* CreatesRGBProfile();
    static ClcmsProfile* CreateCMYKProfile();
    static ClcmsProfile* CreateGrayProfile();
    static ClcmsProfile* CreateXYZProfile();

    bool IsValid() const override { return m_handle != nullptr; }
    // Same colour space and same English description (first 79 bytes).
    bool IsEqual(CColorProfile* other) const override;
    int GetComponents() const override;
    CCMS::TColorSpace GetColorSpace() const override;
    CCMS::TColorFormat GetDefaultFormat() const override;
    // Saves as ICC version 2.2 (a built-in profile with its fixed date); the
    // stream is reset and written from its start. False when the profile
    // cannot be serialised or the stream refused bytes.
    bool Save(ZAZ::IBasicStream<unsigned char>* stream) override;
    bool SaveToFile(const char* path) override;

    // The encoded header version (0x4300000 for 4.3), 0 without handle.
    std::uint32_t GetProfileICCversion() const;
    // The header's device-class signature, 0 without handle.
    std::uint32_t GetDeviceClass() const;
    // The English description, kept by the profile; null when there is none.
    const char* TakeProductDesc();

    void* GetHandle() const { return m_handle; }
    // Fixes the creation date written by Save (the built-in profiles).
    void SetFixedDate() { m_bFixedDate = true; }

private:
    // The profile as saved: version 2.2, fixed date patched in when set.
    bool Serialize(std::vector<unsigned char>& bytes);

    void* m_handle = nullptr;
    std::unique_ptr<char[]> m_productDesc;
    bool m_bFixedDate = false;
};

class ClcmsTransform : public CColorTransform {
public:
    // Takes over a Little CMS transform handle (may be null).
    explicit ClcmsTransform(void* handle) : m_handle(handle) {}
    ~ClcmsTransform() override;

    bool IsValid() const override { return m_handle != nullptr; }
    // An alpha byte of the output (BGRA) is set to 255.
    bool TransformColor(const unsigned char* source, unsigned char* target, int count) override;

private:
    void* m_handle;
};

// Writes the description and the copyright tag of a Little CMS profile; false
// when the profile is null or a step failed.
bool cmsSetTextTags(void* profile, const char* description);

}  // namespace DOC
