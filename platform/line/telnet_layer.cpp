// The telnet layer over libtelnet. libtelnet keeps the option states (RFC 1143) and answers
// requests from its table: the server will echo, suppress go-ahead and speak binary, and
// accepts binary and suppress-go-ahead from the client; everything else is refused, once per
// option and direction (an option never enabled has no state to change, so a repeated request
// gets no second refusal). The end-of-line rule is ours: after a CR, one NUL or LF is dropped.
#include "platform/line/telnet_layer.h"

#include <libtelnet.h>

#include <bitset>
#include <cstring>

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// True when the table lets the option be enabled on the side a refusal (WONT: ours, DONT: the
// peer's) speaks of.
bool Negotiable(unsigned char refusal, unsigned char option) {
    for (const telnet_telopt_t* o = kOptions; o->telopt >= 0; ++o)
        if (o->telopt == option)
            return refusal == TELNET_WONT ? o->us == TELNET_WILL : o->him == TELNET_DO;
    return false;
}

}  // namespace

struct TelnetLayer {
    telnet_t* telnet = nullptr;
    std::string* data = nullptr;  // where the current call puts the caller's bytes
    std::string* wire = nullptr;  // where it puts bytes for the peer
    bool typing = true;
    bool afterCr = false;
    std::bitset<256> refusedWill;  // options we said WONT to (the peer's DO was refused)
    std::bitset<256> refusedDo;    // options we said DONT to (the peer's WILL was refused)
};

namespace {

// Appends the caller's bytes, reading CR NUL and CR LF as one CR.
void PutData(TelnetLayer& layer, const char* bytes, std::size_t n) {
    if (!layer.data) return;
    if (!layer.typing) {
        layer.data->append(bytes, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        bool follows = layer.afterCr && (c == '\0' || c == '\n');
        layer.afterCr = c == '\r';
        if (!follows) layer.data->push_back(c);
    }
}

// True when bytes libtelnet sends while decoding repeat a refusal of an option that can never
// be enabled: the peer had its answer, and a peer repeating the request gets no more.
bool RepeatedRefusal(TelnetLayer& layer, const char* bytes, std::size_t n) {
    if (!layer.data || n != 3 || static_cast<unsigned char>(bytes[0]) != TELNET_IAC) return false;
    const auto command = static_cast<unsigned char>(bytes[1]);
    const auto option = static_cast<unsigned char>(bytes[2]);
    if ((command != TELNET_WONT && command != TELNET_DONT) || Negotiable(command, option))
        return false;
    std::bitset<256>& refused = command == TELNET_WONT ? layer.refusedWill : layer.refusedDo;
    if (refused.test(option)) return true;
    refused.set(option);
    return false;
}

void OnEvent(telnet_t*, telnet_event_t* event, void* user) {
    TelnetLayer& layer = *static_cast<TelnetLayer*>(user);
    switch (event->type) {
        case TELNET_EV_DATA:
            PutData(layer, event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SEND:
            if (layer.wire && !RepeatedRefusal(layer, event->data.buffer, event->data.size))
                layer.wire->append(event->data.buffer, event->data.size);
            break;
        default:
            break;  // negotiations are answered by libtelnet; other commands mean nothing here
    }
}

}  // namespace

TelnetLayer* TelnetStart(bool offer, std::string& wire, bool typing) {
    TelnetLayer* layer = new TelnetLayer;
    layer->typing = typing;
    layer->telnet = telnet_init(kOptions, OnEvent, 0, layer);
    if (!layer->telnet) {
        delete layer;
        return nullptr;
    }
    if (offer) {
        layer->wire = &wire;
        telnet_negotiate(layer->telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
        telnet_negotiate(layer->telnet, TELNET_WILL, TELNET_TELOPT_SGA);
        telnet_negotiate(layer->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(layer->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
        telnet_negotiate(layer->telnet, TELNET_DO, TELNET_TELOPT_SGA);
        layer->wire = nullptr;
    }
    return layer;
}

void TelnetEnd(TelnetLayer* layer) {
    if (!layer) return;
    telnet_free(layer->telnet);
    delete layer;
}

void TelnetReceive(TelnetLayer* layer, const uint8_t* bytes, std::size_t n, std::string& data,
                   std::string& wire) {
    layer->data = &data;
    layer->wire = &wire;
    telnet_recv(layer->telnet, reinterpret_cast<const char*>(bytes), n);
    layer->data = layer->wire = nullptr;
}

void TelnetSend(TelnetLayer* layer, const uint8_t* bytes, std::size_t n, std::string& wire) {
    // Without a 0xFF to double the bytes go as they are (no compression is ever agreed), with no
    // pass of libtelnet's over each byte and no call back a run.
    if (n == 0) return;
    if (!std::memchr(bytes, TELNET_IAC, n)) {
        wire.append(reinterpret_cast<const char*>(bytes), n);
        return;
    }
    layer->wire = &wire;
    telnet_send(layer->telnet, reinterpret_cast<const char*>(bytes), n);
    layer->wire = nullptr;
}
