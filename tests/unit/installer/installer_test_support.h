// Helpers for the installer's tests: a scratch directory, whole-file reads, and the console
// output cut into screens with the colour sequences taken out.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// A fresh directory removed again at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrun-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The output without its SGR sequences.
inline std::string WithoutColours(const std::string& output) {
    std::string plain;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output.compare(i, 2, "\x1b[") == 0) {
            size_t end = output.find_first_not_of("0123456789;", i + 2);
            if (end != std::string::npos && output[end] == 'm') {
                i = end;
                continue;
            }
        }
        plain += output[i];
    }
    return plain;
}

// The output cut at each full-screen clear, colours removed; the text before the first clear
// is dropped.
inline std::vector<std::string> Screens(const std::string& output) {
    const std::string plain = WithoutColours(output);
    const std::string clear = "\x1b[2J\x1b[H";
    std::vector<std::string> screens;
    size_t at = plain.find(clear);
    while (at != std::string::npos) {
        const size_t start = at + clear.size();
        const size_t next = plain.find(clear, start);
        screens.push_back(plain.substr(start, next == std::string::npos ? next : next - start));
        at = next;
    }
    return screens;
}

// Counts how often a text occurs.
inline int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}
