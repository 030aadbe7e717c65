// Rates and command-line items in the serial driver's terms.
#include "setup/port_speed.h"

#include <string_view>

#include "state/number_text.h"

int ComSpeedCode(int32_t speed) {
    // Zero and negative rates also pass through here unchanged.
    if (speed <= 32767) return speed;
    if (speed == 38400) return -384;
    if (speed == 57600) return -576;
    if (speed == 115200) return -1152;
    // The narrowing wraps into the signed 16-bit range: 64000 comes out as -1536.
    return static_cast<int16_t>(static_cast<uint16_t>(speed & 0xffff));
}

int IrqOfItem(const std::string& irqItem) {
    // A bare "IRQ=" counts as no item, and OpenComPort overrides the port table only when both IRQ
    // and address are non-zero.
    if (irqItem.size() <= 4) return 0;
    return static_cast<int>(RoundedWithin(LeadingNumber(irqItem.substr(4)), INT32_MIN, INT32_MAX));
}

int AddressOfItem(const std::string& addrItem) {
    if (addrItem.size() <= 5) return 0;
    std::string_view text = std::string_view(addrItem).substr(5);
    if (!text.starts_with("&H") && !text.starts_with("&h"))
        return static_cast<int>(RoundedWithin(LeadingNumber(text), INT32_MIN, INT32_MAX));
    int value = 0;
    for (char c : text.substr(2)) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        // Stopping above 0xfffff keeps the next multiplication within an int, so digits after the
        // sixth significant one are ignored; "&H3F8" runs 3, 63, 1016.
        if (digit < 0 || value > 0xfffff) break;
        value = value * 16 + digit;
    }
    return value;
}
