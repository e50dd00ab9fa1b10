/*
 * Holds the process-wide settings of the PDF library: colour profile paths, the colour engine
 * name, the installed fonts and the fonts.ini file. GetInstance starts the library through the
 * base library and its handle, and the constructor then reads the environment. The setters, the
 * getters and the lazily made objects share the lock g_section, while atomics let later calls skip
 * it once an object exists. Slow work on profiles and engines is done outside the lock, on copies
 * or on an opened file.
 */
#include "zidive/object/pdflibrary.h"

#include <cstdlib>
#include <memory>

#include "cvrndoc/doccms.h"
#include "cvrndoc/doclcms.h"
#include "radeze/bsefile.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselog.h"
#include "zidive/object/pdffontcollection.h"

namespace PDF {

ZAZ::CCriticalSection g_section;
CLibrary::CLibraryHandle CLibrary::m_handle;
std::atomic<CLibrary*> CLibrary::m_pLibrary{nullptr};

namespace {

constexpr const char* kSRGBProfileName = "sRGB Color Space Profile.icm";
constexpr const char* kCMYKProfileName = "USWebCoatedSWOP.icc";
constexpr const char* kFontsIniName = "fonts.ini";
constexpr const char* kSystemFontsIni = "/etc/opt/calvorin/fonts/fonts.ini";

// The value of an environment variable, or null when unset or empty.
const char* GetSetting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? value : nullptr;
}

// A cut path names another file: refuse it instead.
bool SetPath(std::string& target, const char* path) {
    ZAZ::CMonitor lock(&g_section);
    const std::string value = path != nullptr ? path : "";
    const bool fits = value.size() <= CLibrary::kMaxText;
    // A path longer than kMaxText also wipes the former value, leaving the setting empty, so
    // WriteProfile then uses the built-in profile. A null path empties it as well, but counts as
    // success.
    target = fits ? value : std::string();
    return fits;
}

std::string GetText(const std::string& source) {
    // The source is passed by reference and first read under the lock; the caller gets a copy that
    // a later setter cannot change.
    ZAZ::CMonitor lock(&g_section);
    return source;
}

std::string FindFontsIni() {
    if (const char* folder = std::getenv("PDFFONTDIR")) {
        const ZAZ::CFile candidate(ZAZ::CFile(folder, nullptr), kFontsIniName, nullptr);
        if (candidate.Exists()) return candidate.GetPath();
    }
    if (std::getenv("HOME") != nullptr) {
        ZAZ::CFile home;
        home.SetUserHomeDirectory();
        const ZAZ::CFile candidate(home, ".calvorin", "fonts", kFontsIniName, nullptr);
        if (candidate.Exists()) return candidate.GetPath();
    }
    // Returned without a check that it exists; GetFontsIni finds out when it opens the stream.
    return kSystemFontsIni;
}

}  // namespace

CLibrary* CLibrary::GetInstance() {
    if (CLibrary* library = m_pLibrary.load(std::memory_order_acquire)) return library;
    ZAZ::CLibrary::GetInstance()->Initialize(&m_handle);
    // Reads what OnInitialize stored, since the base library reports back through the handle and
    // not through a return value.
    return m_pLibrary.load(std::memory_order_acquire);
}

bool CLibrary::CLibraryHandle::OnInitialize() {
    // The constructor has finished before the release store, so a thread that sees the pointer
    // also sees the paths it set.
    m_pLibrary.store(new CLibrary, std::memory_order_release);
    return true;
}

void CLibrary::CLibraryHandle::OnDestroy() {
    // The pointer is cleared before the object is deleted, so GetInstance cannot pick it up during
    // the destruction.
    delete m_pLibrary.exchange(nullptr, std::memory_order_acq_rel);
}

CLibrary::CLibrary() {
    Initialize();
}

CLibrary::~CLibrary() {
    delete m_pInstalledFonts.load();
}

void CLibrary::Initialize() {
    std::string folder;
    if (const char* value = GetSetting("PDF_ICC_PATH")) {
        folder = value;
        // GetSetting gives null for an empty value, so back() has a character to read. A folder
        // "/icc" becomes "/icc/" before the file name is added.
        if (folder.back() != '/') folder += '/';
    }
    // The temporary string lives until the end of the full statement, long enough for SetPath to
    // copy its characters.
    SetsRGBProfilePath(folder.empty() ? "" : (folder + kSRGBProfileName).c_str());
    SetCMYKProfilePath(folder.empty() ? "" : (folder + kCMYKProfileName).c_str());
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "PDF library initialized.");
}

bool CLibrary::SetsRGBProfilePath(const char* path) {
    return SetPath(m_sRGBProfilePath, path);
}

bool CLibrary::SetCMYKProfilePath(const char* path) {
    return SetPath(m_CMYKProfilePath, path);
}

bool CLibrary::SetCMSEngine(const char* name) {
    ZAZ::CMonitor lock(&g_section);
    // Unlike a path, a name that is too long is cut to kMaxText and accepted.
    m_CMSEngine = name != nullptr ? std::string(name).substr(0, kMaxText) : std::string();
    return true;
}

std::string CLibrary::GetsRGBProfilePath() const {
    return GetText(m_sRGBProfilePath);
}

std::string CLibrary::GetCMYKProfilePath() const {
    return GetText(m_CMYKProfilePath);
}

std::string CLibrary::GetCMSEngine() const {
    return GetText(m_CMSEngine);
}

// The settings are copied under the lock and the engine is made outside it:
// the first engine starts its module under the base library's module lock,
// which the start of this library holds while it takes ours.
DOC::CCMS* CLibrary::CreateCMS(const char* engine, bool blackPointCompensation) {
    std::string configured;
    std::string sRGBPath;
    std::string CMYKPath;
    {
        ZAZ::CMonitor lock(&g_section);
        configured = m_CMSEngine;
        sRGBPath = m_sRGBProfilePath;
        CMYKPath = m_CMYKProfilePath;
    }
    DOC::CCMS* cms = DOC::CCMS::Create(engine != nullptr ? engine : configured.c_str(), sRGBPath.c_str(),
                                       CMYKPath.c_str());
    cms->SetBlackPointCompensation(blackPointCompensation);
    return cms;
}

CInstalledFontCollection* CLibrary::GetInstalledFontCollection() {
    if (CInstalledFontCollection* fonts = m_pInstalledFonts.load(std::memory_order_acquire)) return fonts;
    ZAZ::CMonitor lock(&g_section);
    // Another thread may have made the collection while this one waited. Relaxed loads are enough
    // here because the lock orders them.
    if (m_pInstalledFonts.load(std::memory_order_relaxed) == nullptr) {
        m_pInstalledFonts.store(new CInstalledFontCollection, std::memory_order_release);
    }
    return m_pInstalledFonts.load(std::memory_order_relaxed);
}

ZAZ::CIniFile* CLibrary::GetFontsIni() {
    // The flag is tested and not the pointer, because a missing file leaves the pointer null and
    // would otherwise be searched for at every call.
    if (m_bFontsIniSearched.load(std::memory_order_acquire)) return m_pFontsIni.Get();
    ZAZ::CMonitor lock(&g_section);
    if (!m_bFontsIniSearched.load(std::memory_order_relaxed)) {
        const ZAZ::CObjectPtr<ZAZ::CFileStream> stream(
            new ZAZ::CFileStream(FindFontsIni().c_str(), ZAZ::CFileStream::eRead, nullptr));
        if (stream->IsValid()) m_pFontsIni = ZAZ::CIniFile::Create(stream, ZAZ::CTextStream::eDetect);
        // Set last, so a thread that sees the flag without the lock also sees the finished
        // pointer.
        m_bFontsIniSearched.store(true, std::memory_order_release);
    }
    return m_pFontsIni.Get();
}

// The profile of the configured file when it holds one, else the built-in
// profile, saved into the stream. The file is opened under the lock and read
// outside it.
bool CLibrary::WriteProfile(const std::string& configuredPath, DOC::ClcmsProfile* (*builtIn)(),
                            ZAZ::IBasicStream<unsigned char>* stream) {
    ZAZ::CObjectPtr<ZAZ::CFileStream> file;
    {
        // The path refers to a member that a setter may change, so it is first read under the
        // lock.
        ZAZ::CMonitor lock(&g_section);
        if (!configuredPath.empty()) {
            file = new ZAZ::CFileStream(configuredPath.c_str(), ZAZ::CFileStream::eRead, nullptr);
        }
    }
    if (file && file->IsValid() && file->Reset()) {
        DOC::ClcmsProfile configured(file.Get());
        // A failed save is returned as it is: falling back now could put a second profile behind a
        // partly written one.
        if (configured.IsValid()) return configured.Save(stream);
    }
    const std::unique_ptr<DOC::ClcmsProfile> profile(builtIn());
    return profile != nullptr && profile->Save(stream);
}

bool CLibrary::WritesRGBProfile(ZAZ::IBasicStream<unsigned char>* stream) {
    return WriteProfile(m_sRGBProfilePath, &DOC::ClcmsProfile::CreatesRGBProfile, stream);
}

bool CLibrary::WriteCMYKProfile(ZAZ::IBasicStream<unsigned char>* stream) {
    return WriteProfile(m_CMYKProfilePath, &DOC::ClcmsProfile::CreateCMYKProfile, stream);
}

bool CLibrary::WriteGrayProfile(ZAZ::IBasicStream<unsigned char>* stream) {
    // The empty path skips the file, so gray comes from the built-in profile.
    return WriteProfile(std::string(), &DOC::ClcmsProfile::CreateGrayProfile, stream);
}

void CLibrary::Uninitialize() {
    ZAZ::CMonitor lock(&g_section);
    // Pointers handed out earlier end here, so callers must be done with them. The paths and the
    // engine name stay, and the next request builds the fonts and searches for fonts.ini again.
    delete m_pInstalledFonts.exchange(nullptr, std::memory_order_acq_rel);
    m_pFontsIni = nullptr;
    m_bFontsIniSearched.store(false, std::memory_order_release);
}

}  // namespace PDF
