#include "test_data_dir.h"

const std::string& CvrnTestDataDir() {
    static const std::string folder = CVRN_TEST_DATA_PATH;
    return folder;
}
