// Helpers for the drop-file tests: the bytes of a fixture file.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string DropFixture(const std::string& name) {
    std::ifstream in(std::string(TOLVANES_FIXTURES) + "/dropfiles/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bytes of a file at a full path.
inline std::string DropFixtureAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
