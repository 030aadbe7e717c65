// The telnet layer's encoding: bytes for the peer with every 0xFF doubled and nothing else
// changed, whether or not the text holds one.
#include "platform/line/telnet_layer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encoded(const std::string& text) {
    std::string wire;
    TelnetLayer* layer = TelnetStart(false, wire);
    TelnetSend(layer, reinterpret_cast<const uint8_t*>(text.data()), text.size(), wire);
    TelnetEnd(layer);
    return wire;
}

TEST(TelnetLayerTest, SendDoublesEveryIacAndKeepsTheRest) {
    const std::string plain(70000, 'x');
    const struct {
        std::string text, wire;
    } cases[] = {
        {"", ""},
        {"Welcome\r\n", "Welcome\r\n"},
        {std::string("\r\0\n\x1b[2J\x0c\x80\xfe", 9), std::string("\r\0\n\x1b[2J\x0c\x80\xfe", 9)},
        {"A\xff"
         "B",
         "A\xff\xff"
         "B"},
        {"\xff", "\xff\xff"},
        {"\xff\xff", "\xff\xff\xff\xff"},
        {plain, plain},
        {plain + "\xff", plain + "\xff\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(Encoded(c.text), c.wire) << c.text.size();
}

}  // namespace
