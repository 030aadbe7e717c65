// The pieces of the port set-up that turn texts and rates into the serial driver's terms.
#pragma once

#include <cstdint>
#include <string>

// The driver's speed code of a rate: the rate itself up to 32767, 38400 as -384, 57600 as -576,
// 115200 as -1152, any other rate as its low 16 bits (which the driver refuses).
int ComSpeedCode(int32_t speed);
// The interrupt line of an "IRQ=n" item; 0 when empty.
int IrqOfItem(const std::string& irqItem);
// The base address of an "ADDR=&Hhhh" item, read as hexadecimal; 0 when empty.
int AddressOfItem(const std::string& addrItem);
