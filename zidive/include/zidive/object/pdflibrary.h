// Process-wide settings and shared services of the PDF layer: the default ICC
// profile paths and the colour-management engine name, the installed-font
// collection shared by all documents and the fonts ini file. Started once, on
// the first GetInstance, as a module of the base library.
#pragma once

#include <atomic>
#include <string>

#include "radeze/bseini.h"
#include "radeze/bselibrary.h"
#include "radeze/bsestream.h"
#include "radeze/bsethread.h"

namespace DOC {
class CCMS;
class ClcmsProfile;
}  // namespace DOC

namespace PDF {

class CInstalledFontCollection;

// Guards the settings of the PDF layer.
extern ZAZ::CCriticalSection g_section;

class CLibrary {
public:
    class CLibraryHandle : public ZAZ::CLibraryHandle {
    public:
        CLibraryHandle() : ZAZ::CLibraryHandle(&OnInitialize, &OnDestroy) {}
        static bool OnInitialize();
        static void OnDestroy();
    };

    // The instance, started on first use; null when starting failed.
    static CLibrary* GetInstance();

    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    virtual ~CLibrary();

    // Sets the default profile paths from PDF_ICC_PATH. Without the variable
    // (or with it empty) the paths stay empty and the built-in profiles serve.
    void Initialize();

    // A path that does not fit kMaxText bytes is refused: the path becomes
    // empty and the answer is false.
    bool SetsRGBProfilePath(const char* path);
    bool SetCMYKProfilePath(const char* path);
    // Longer names are cut to kMaxText bytes.
    bool SetCMSEngine(const char* name);
    std::string GetsRGBProfilePath() const;
    std::string GetCMYKProfilePath() const;
    std::string GetCMSEngine() const;

    // A new colour-management engine of that name (null: the configured one)
    // on the configured profile paths, with black-point compensation as
    // asked; owned by the caller, never null.
    DOC::CCMS* CreateCMS(const char* engine, bool blackPointCompensation);

    // The shared collection, made on first call.
    CInstalledFontCollection* GetInstalledFontCollection();
    // fonts.ini from PDFFONTDIR, else ~/.calvorin/fonts, else the system-wide
    // folder; searched once, null when none could be opened.
    ZAZ::CIniFile* GetFontsIni();

    // Write the configured ICC profile (gray: the built-in one) to stream,
    // the built-in profile when the configured file is missing or holds no
    // profile; false when nothing could be written.
    bool WritesRGBProfile(ZAZ::IBasicStream<unsigned char>* stream);
    bool WriteCMYKProfile(ZAZ::IBasicStream<unsigned char>* stream);
    bool WriteGrayProfile(ZAZ::IBasicStream<unsigned char>* stream);

    // Drops the installed-font collection and the fonts ini; both are made
    // again on next use.
    void Uninitialize();

    // Bytes a path or engine name may hold.
    static constexpr std::size_t kMaxText = 1023;

private:
    CLibrary();

    bool WriteProfile(const std::string& configuredPath, DOC::ClcmsProfile* (*builtIn)(),
                      ZAZ::IBasicStream<unsigned char>* stream);

    static CLibraryHandle m_handle;
    static std::atomic<CLibrary*> m_pLibrary;

    std::atomic<CInstalledFontCollection*> m_pInstalledFonts{nullptr};
    std::string m_sRGBProfilePath;
    std::string m_CMYKProfilePath;
    std::string m_CMSEngine;
    ZAZ::CObjectPtr<ZAZ::CIniFile> m_pFontsIni;
    std::atomic<bool> m_bFontsIniSearched{false};
};

}  // namespace PDF
