// The telnet layer of a caller's line on a socket: the server side of the protocol through
// libtelnet. Bytes for the caller are escaped (0xFF doubled); bytes from the caller are freed
// of commands and negotiations, which are answered or refused; CR NUL and CR LF arrive as one
// CR (Enter). What must go to the peer is appended to a wire buffer the caller of these
// functions sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TelnetLayer;

// A layer for a fresh connection state; with offer, the server's options (echo, suppress
// go-ahead, binary both ways) are offered at once, into wire. With typing, CR NUL and CR LF
// from the peer are one CR (a caller's Enter); without, every byte is data.
TelnetLayer* TelnetStart(bool offer, std::string& wire, bool typing = true);
void TelnetEnd(TelnetLayer* layer);
// Decodes bytes from the peer: the caller's data is appended to data, answers to wire.
void TelnetReceive(TelnetLayer* layer, const uint8_t* bytes, std::size_t n, std::string& data,
                   std::string& wire);
// Encodes bytes for the peer into wire.
void TelnetSend(TelnetLayer* layer, const uint8_t* bytes, std::size_t n, std::string& wire);
