// Helpers for the drop-file tests: the bytes of a fixture file, the damage a parser reports.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "setup/dropfiles/drop_file_parse.h"
#include "state/door_state.h"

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

// The damage reason a parser reports for the bytes, "" when it reads them.
inline std::string DamageOf(const std::function<void(std::string_view)>& parse,
                            const std::string& bytes) {
    ResetDoorState();
    try {
        parse(bytes);
    } catch (const DropFileDamage& damage) {
        return damage.reason;
    }
    return "";
}
