// FixedText<N>: a text field of exactly N characters. Assigning pads with spaces or cuts to N;
// a field never assigned holds N code-0 characters. All N characters are always printed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t N>
struct FixedText {
    std::array<char, N> chars{};  // code-0 characters until first assigned

    FixedText() = default;
    FixedText(std::string_view value) { Assign(value); }
    FixedText& operator=(std::string_view value) {
        Assign(value);
        return *this;
    }

    // Left-justifies the value, padding with spaces or cutting it to N characters.
    void Assign(std::string_view value) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = i < value.size() ? value[i] : ' ';
    }

    // All N characters, trailing spaces and code-0 characters included.
    std::string Text() const { return std::string(chars.data(), N); }
    std::string_view View() const { return std::string_view(chars.data(), N); }
    operator std::string() const { return Text(); }
    static constexpr std::size_t Width() { return N; }

    bool operator==(const FixedText&) const = default;
};
