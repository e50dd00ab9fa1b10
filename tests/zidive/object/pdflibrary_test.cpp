#include "zidive/object/pdflibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cvrndoc/docdefaultcms.h"
#include "cvrndoc/doclcms.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and restores it after.
class CEnvironment {
public:
    CEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_hadOld = true;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~CEnvironment() { m_hadOld ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }

private:
    std::string m_name;
    std::string m_old;
    bool m_hadOld = false;
};

class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("pdflibrary_test_" + std::to_string(getpid()));
        fs::create_directories(m_root);
        m_library = CLibrary::GetInstance();
        ASSERT_NE(m_library, nullptr);
    }
    void TearDown() override {
        m_library->Uninitialize();
        m_library->Initialize();
        fs::remove_all(m_root);
    }

    // A fonts.ini whose [fonts] section names the place it was written.
    void WriteIni(const fs::path& folder) {
        fs::create_directories(folder);
        std::ofstream(folder / "fonts.ini") << "[fonts]\nplace=" << folder.string() << "\n";
    }
    std::u16string IniPlace() {
        ZAZ::CIniFile* ini = m_library->GetFontsIni();
        if (ini == nullptr) return u"";
        const ZAZ::CIniFile::CSection* section =
            ini->GetSection(reinterpret_cast<const unsigned short*>(u"fonts"));
        if (section == nullptr) return u"";
        const unsigned short* value = (*section)[reinterpret_cast<const unsigned short*>(u"place")];
        return value != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(value)) : u"";
    }
    static std::u16string Wide(const fs::path& path) {
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

    fs::path m_root;
    CLibrary* m_library = nullptr;
};

TEST_F(LibraryTest, ProfilePathsFollowIccFolder) {
    struct TCase {
        const char* folder;  // null: unset
        const char* sRGB;
        const char* CMYK;
    };
    const TCase cases[] = {
        {"/opt/icc", "/opt/icc/sRGB Color Space Profile.icm", "/opt/icc/USWebCoatedSWOP.icc"},
        {"/opt/icc/", "/opt/icc/sRGB Color Space Profile.icm", "/opt/icc/USWebCoatedSWOP.icc"},
        // Without a folder nothing is read from the working directory: the
        // built-in profiles serve.
        {"", "", ""},
        {nullptr, "", ""},
    };
    for (const TCase& c : cases) {
        CEnvironment icc("PDF_ICC_PATH", c.folder);
        m_library->Initialize();
        EXPECT_EQ(m_library->GetsRGBProfilePath(), c.sRGB) << (c.folder ? c.folder : "unset");
        EXPECT_EQ(m_library->GetCMYKProfilePath(), c.CMYK) << (c.folder ? c.folder : "unset");
    }
}

TEST_F(LibraryTest, OverlongTextsAreRefusedOrCut) {
    const std::string longest(CLibrary::kMaxText, 'a');
    EXPECT_TRUE(m_library->SetsRGBProfilePath(longest.c_str()));
    EXPECT_EQ(m_library->GetsRGBProfilePath(), longest);
    EXPECT_FALSE(m_library->SetCMYKProfilePath((longest + "b").c_str()));
    EXPECT_EQ(m_library->GetCMYKProfilePath(), "");
    EXPECT_TRUE(m_library->SetCMSEngine((longest + "b").c_str()));
    EXPECT_EQ(m_library->GetCMSEngine(), longest);
    // No engine has that name: the ICC engine on the built-in profiles.
    const std::unique_ptr<DOC::CCMS> cms(m_library->CreateCMS(nullptr, true));
    EXPECT_NE(dynamic_cast<DOC::Clcms*>(cms.get()), nullptr);
    m_library->SetCMSEngine("");
}

TEST_F(LibraryTest, CreateCMSTakesTheNameOrTheConfiguredEngine) {
    m_library->SetCMSEngine("none");
    const std::unique_ptr<DOC::CCMS> configured(m_library->CreateCMS(nullptr, false));
    const std::unique_ptr<DOC::CCMS> named(m_library->CreateCMS("LCMS", true));
    m_library->SetCMSEngine("");
    ASSERT_NE(dynamic_cast<DOC::CDefaultCMS*>(configured.get()), nullptr);
    EXPECT_FALSE(configured->GetBlackPointCompensation());
    ASSERT_NE(dynamic_cast<DOC::Clcms*>(named.get()), nullptr);
    EXPECT_TRUE(named->GetBlackPointCompensation());
}

// The description of the profile a writer put into a memory stream.
std::string WrittenProfile(bool (CLibrary::*write)(ZAZ::IBasicStream<unsigned char>*), CLibrary* library) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream);
    if (!(library->*write)(stream.Get())) return "(not written)";
    DOC::ClcmsProfile profile(stream.Get());
    const char* description = profile.TakeProductDesc();
    return description != nullptr ? description : "(no profile)";
}

TEST_F(LibraryTest, ProfileWritersTakeTheConfiguredFileOrTheBuiltInProfile) {
    const fs::path gray = m_root / "gray.icc";
    const fs::path text = m_root / "text.icc";
    std::unique_ptr<DOC::ClcmsProfile>(DOC::ClcmsProfile::CreateGrayProfile())->SaveToFile(gray.c_str());
    std::ofstream(text) << "not a profile";

    EXPECT_EQ(WrittenProfile(&CLibrary::WritesRGBProfile, m_library), "sRGB IEC61966-2.1");
    EXPECT_EQ(WrittenProfile(&CLibrary::WriteCMYKProfile, m_library), "CMYK built-in profile");
    EXPECT_EQ(WrittenProfile(&CLibrary::WriteGrayProfile, m_library), "sGray IEC 61966-2.1");
    m_library->SetsRGBProfilePath(gray.c_str());
    m_library->SetCMYKProfilePath(text.c_str());
    EXPECT_EQ(WrittenProfile(&CLibrary::WritesRGBProfile, m_library), "sGray IEC 61966-2.1");
    EXPECT_EQ(WrittenProfile(&CLibrary::WriteCMYKProfile, m_library), "CMYK built-in profile");
    m_library->SetCMYKProfilePath((m_root / "missing.icc").c_str());
    EXPECT_EQ(WrittenProfile(&CLibrary::WriteCMYKProfile, m_library), "CMYK built-in profile");
}

TEST_F(LibraryTest, FontsIniSearchOrder) {
    const fs::path fontDir = m_root / "fontdir";
    const fs::path home = m_root / "home";
    const fs::path homeFonts = home / ".calvorin" / "fonts";
    CEnvironment fontDirSetting("PDFFONTDIR", fontDir.c_str());
    CEnvironment homeSetting("HOME", home.c_str());
    // An earlier test of this process may have searched already (installed
    // fonts read the fonts ini), and the result is kept: start afresh.
    m_library->Uninitialize();

    WriteIni(fontDir);
    WriteIni(homeFonts);
    EXPECT_EQ(IniPlace(), Wide(fontDir));

    m_library->Uninitialize();
    fs::remove(fontDir / "fonts.ini");
    EXPECT_EQ(IniPlace(), Wide(homeFonts));

    // Neither file: the system-wide path, absent here, leaves no ini, and the
    // result is kept even when a file appears later.
    m_library->Uninitialize();
    fs::remove(homeFonts / "fonts.ini");
    if (fs::exists("/etc/opt/calvorin/fonts/fonts.ini")) GTEST_SKIP() << "system-wide fonts.ini present";
    EXPECT_EQ(m_library->GetFontsIni(), nullptr);
    WriteIni(fontDir);
    EXPECT_EQ(m_library->GetFontsIni(), nullptr);
    m_library->Uninitialize();
    EXPECT_EQ(IniPlace(), Wide(fontDir));
}

TEST_F(LibraryTest, ConcurrentFirstUseSharesOneInstanceAndCollection) {
    // Ending the base library's modules deletes the instance: the threads
    // below start it afresh.
    ZAZ::CLibrary::Destroy();
    constexpr int kThreads = 8;
    std::vector<CLibrary*> libraries(kThreads);
    std::vector<CInstalledFontCollection*> collections(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            libraries[i] = CLibrary::GetInstance();
            collections[i] = libraries[i]->GetInstalledFontCollection();
        });
    }
    for (std::thread& thread : threads) thread.join();
    m_library = libraries[0];
    ASSERT_NE(m_library, nullptr);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(libraries[i], m_library);
        EXPECT_EQ(collections[i], collections[0]);
    }
    EXPECT_NE(collections[0], nullptr);
}

}  // namespace
}  // namespace PDF
