// Fixtures that a script of tests/data makes into a folder of their own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "python_support.h"

namespace PDF::Testing {

// The fixtures a script of tests/data writes into the folder it is given,
// made into a folder of their own when constructed and removed with the
// object: held in a function's static, once per run of the tests.
class CScriptFixtures {
public:
    CScriptFixtures(const std::string& script, const std::string& tag)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("cvrn-" + tag + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_folder);
        RunPython("import runpy, sys\nsys.argv = ['', '" + m_folder.string() + "']\nrunpy.run_path('" +
                  (std::filesystem::path(CVRN_TEST_DATA_DIR) / script).string() +
                  "', run_name='__main__')\n");
    }
    ~CScriptFixtures() { std::filesystem::remove_all(m_folder); }
    CScriptFixtures(const CScriptFixtures&) = delete;
    CScriptFixtures& operator=(const CScriptFixtures&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

}  // namespace PDF::Testing
