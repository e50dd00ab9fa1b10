// The test data folder of this clone, tests/data, for every test program.
// Its path is compiled into test_data_dir.cpp alone: the other test sources
// name it through CVRN_TEST_DATA_DIR, which is the same in every clone, so
// that their objects are too and ccache finds those of another clone.
#pragma once

#include <string>

const std::string& CvrnTestDataDir();

#define CVRN_TEST_DATA_DIR CvrnTestDataDir()
