#pragma once

// Pictures that must equal a checked-in BMP in tests/data/golden/ byte for byte. After a
// deliberate change, run the tests with QUORVEX_BLESS=1 to replace the goldens, and look at them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_bytes.h"

inline void expect_golden(const std::filesystem::path& picture, const std::string& golden_name) {
    const std::filesystem::path golden = std::filesystem::path(QUORVEX_TEST_DATA) / "golden" / golden_name;
    ASSERT_TRUE(std::filesystem::exists(picture)) << "no picture was written for " << golden_name;
    if (std::getenv("QUORVEX_BLESS")) {
        std::filesystem::copy_file(picture, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "blessed " << golden;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << "no golden picture; run with QUORVEX_BLESS=1";
    EXPECT_TRUE(file_bytes(picture) == file_bytes(golden)) << picture << " differs from " << golden;
}
