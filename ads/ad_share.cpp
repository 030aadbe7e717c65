// The exchange form of an ad: JSON through nlohmann-json, the id through OpenSSL's SHA-256, and
// the checks that keep an imported record one that the door itself could have written.
#include "ads/ad_share.h"

#include <openssl/evp.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/terminal/cp437.h"

namespace {

// ImportedRecord writes this mark into the FROM name and OriginOf looks for it there. A change
// would leave ads already stored with the old mark looking like the board's own.
constexpr std::string_view kFromMark = " (from ";
// The length must equal kRuleLength in ads/ad_file.cpp, or the parser would not accept the records
// built here.
const std::string kRule(70, '=');

bool Control(unsigned char c) {
    return c < 32 || c == 127;
}

// The code points of valid UTF-8; false for anything else (overlong forms, surrogates too).
bool DecodeUtf8(std::string_view text, std::u32string& out) {
    // On false, out may hold the characters decoded so far, so callers use it only after true.
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the sequence length; a continuation byte or 0xF8
        // and above gives 0 and is refused. For C3 A9, n is 2, the first byte leaves 3, and (3 <<
        // 6) | 0x29 makes U+00E9.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        char32_t code = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by n: the least code that needs n bytes. C0 80 would decode to 0 with n = 2,
        // which is below 0x80 and so overlong.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out += code;
        i += n;
    }
    return true;
}

// UTF-8 text as printable CP437 of at most limit characters; empty why when it is.
std::string ToCp437(std::string_view text, size_t limit, const char* what, std::string& why) {
    // An empty result means either empty input or a failure; only why tells them apart. It is not
    // cleared here, so it must be empty on entry.
    std::u32string codes;
    if (!DecodeUtf8(text, codes)) {
        why = std::string(what) + " is not valid UTF-8";
        return {};
    }
    if (codes.size() > limit) {
        why = std::string(what) + " is longer than " + std::to_string(limit) + " characters";
        return {};
    }
    std::string out;
    for (char32_t code : codes) {
        const int byte = Cp437FromUnicode(code);
        // Some Unicode characters may map to a CP437 control code; those are refused as well as
        // the ones with no CP437 byte.
        if (byte < 0 || Control(static_cast<unsigned char>(byte))) {
            char shown[16];
            std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(code));
            why = std::string(what) + " holds " + shown + ", which the door cannot show";
            return {};
        }
        out += static_cast<char>(byte);
    }
    return out;
}

// Counts the bytes that are not continuation bytes, which is the number of characters in valid
// UTF-8.
size_t Characters(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string Hex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The first 16 bytes of the SHA-256 of text, as 32 hexadecimal digits.
std::string Digest(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, 16);
}

// "2026-12-20T14:05:09" from the stored "12-20-2026" and "14:05:09".
std::string IsoDate(const AdPiece& fields) {
    // Needs the full mm-dd-yyyy that ParseHeading stores; on a piece that is no ad, date is empty
    // and substr would throw.
    return fields.date.substr(6, 4) + "-" + fields.date.substr(0, 2) + "-" +
           fields.date.substr(3, 2) + "T" + fields.time;
}

bool IsoDateShape(std::string_view date) {
    if (date.size() != 19) return false;
    for (size_t i = 0; i < date.size(); ++i) {
        // In the pattern '9' stands for any digit. Ranges are not looked at: "2026-13-20T14:05:09"
        // passes here and is refused by ParseSharedLine when the record is parsed back.
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '9';
        if (want == '9' ? (date[i] < '0' || date[i] > '9') : date[i] != want) return false;
    }
    return true;
}

SharedAd SharedOf(const StreamedAd& ad, std::string board, std::string_view author) {
    // Takes the board as UTF-8 already, but the author and the text as stored CP437.
    SharedAd shared;
    shared.board = std::move(board);
    shared.author = SharedText(author);
    shared.date = IsoDate(ad.fields);
    for (std::string_view line : ad.text) {
        std::string text = SharedText(line);
        // A line of nothing but control characters comes out of SharedText empty; it becomes one
        // blank because ParseSharedLine accepts no empty line.
        shared.lines.push_back(text.empty() ? " " : text);
    }
    // Must come last, as AdId reads all the other fields.
    shared.id = AdId(shared);
    return shared;
}

}  // namespace

bool ValidUtf8(std::string_view text) {
    std::u32string codes;
    return DecodeUtf8(text, codes);
}

AdOrigin OriginOf(std::string_view from) {
    // Without a well-formed mark the whole name is the author. The views point into from, so they
    // live no longer than its text.
    AdOrigin origin;
    origin.author = from;
    // The last mark counts: "ANN (from A) (from B)" has the author "ANN (from A)" and the board
    // "B".
    const size_t mark = from.rfind(kFromMark);
    if (mark == std::string_view::npos || from.empty() || from.back() != ')') return origin;
    // For "ANN (from OSLO)" mark is 3, the mark has 7 characters and the size is 15, so 4
    // characters from index 10 are the board. The length cannot go below zero: the mark ends in a
    // blank, so the final ")" lies after it.
    const std::string_view board =
        from.substr(mark + kFromMark.size(), from.size() - 1 - mark - kFromMark.size());
    if (board.empty() || board.find_first_of("()") != std::string_view::npos) return origin;
    origin.imported = true;
    origin.author = from.substr(0, mark);
    origin.board = board;
    return origin;
}

std::string AdId(const SharedAd& ad) {
    // Field order, separators and the first line are all part of the id. Changing any of them
    // gives every ad a new id, and ParseSharedLine would refuse lines exported before.
    std::string text = "tolvanes-ad 1\n" + ad.board + "\n" + ad.author + "\n" + ad.date;
    for (const std::string& line : ad.lines) text += "\n" + line;
    return Digest(text);
}

std::string AdUrn(std::string_view hexId) {
    std::string h(hexId);
    // Pads or cuts to 32 digits, so the fixed positions below exist whatever was passed in.
    h.resize(32, '0');
    h[12] = '8';                                                      // version 8
    // Keeps the digit's low two bits and sets the high ones to binary 10: "e" is 14, 14 & 3 is 2,
    // which gives "a".
    h[16] = "89ab"[std::string("0123456789abcdef").find(h[16]) & 3];  // the RFC variant
    return "urn:uuid:" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" +
           h.substr(16, 4) + "-" + h.substr(20, 12);
}

std::string TextUrn(std::string_view text) {
    return AdUrn(Digest(text));
}

std::string SharedText(std::string_view cp437) {
    // The UTF-8 of each byte, empty for the control characters, worked out once.
    struct Table {
        // The entries have no terminating zero; length says how many bytes count. For a control
        // character it is 0 and bytes is left unset, which is harmless as append then reads
        // nothing.
        char bytes[256][4];
        unsigned char length[256];
        Table() {
            for (int b = 0; b < 256; ++b)
                length[b] = Control(static_cast<unsigned char>(b))
                                ? 0
                                : static_cast<unsigned char>(
                                      Cp437ToUtf8(static_cast<uint8_t>(b), bytes[b]));
        }
    };
    static const Table table;
    std::string out;
    out.reserve(cp437.size() + cp437.size() / 2);
    for (char c : cp437) {
        const unsigned char b = static_cast<unsigned char>(c);
        out.append(table.bytes[b], table.length[b]);
    }
    return out;
}

bool SharedFromStored(const StreamedAd& ad, const std::string& board, SharedAd& out,
                      std::string& why) {
    const AdOrigin origin = OriginOf(ad.fields.from);
    // Sent out under this board's name, the ad would get a different id from the one its own board
    // gives it.
    if (origin.imported) {
        why = "imported from another board";
        return false;
    }
    // out is filled before the length checks, so it is to be used only when the result is true.
    out = SharedOf(ad, board, origin.author);
    // The lengths are taken after conversion, in characters rather than bytes, so control
    // characters that were dropped do not count. The limits are the ones ParseSharedLine applies
    // on the other side.
    if (Characters(out.author) > kShareMaxName) {
        why = "its FROM name is longer than " + std::to_string(kShareMaxName) + " characters";
        return false;
    }
    for (const std::string& line : out.lines)
        if (Characters(line) > kShareMaxLine) {
            why = "a line is longer than " + std::to_string(kShareMaxLine) + " characters";
            return false;
        }
    return true;
}

SharedAd SharedForId(const StreamedAd& ad, const std::string& ownBoard) {
    const AdOrigin origin = OriginOf(ad.fields.from);
    // The board name in an imported FROM is CP437 and is turned back into UTF-8, so AdId sees the
    // same text as on the ad's home board; ownBoard is already UTF-8.
    return SharedOf(ad, origin.imported ? SharedText(origin.board) : ownBoard, origin.author);
}

std::string SharedJsonLine(const SharedAd& ad) {
    // ordered_json writes the keys in the order they are set here; plain json would sort them.
    nlohmann::ordered_json j;
    j["id"] = ad.id;
    j["board"] = ad.board;
    j["author"] = ad.author;
    j["date"] = ad.date;
    j["lines"] = ad.lines;
    // Indent -1 keeps the object on one line, and line breaks inside strings are escaped. With
    // replace, invalid UTF-8 becomes a replacement character instead of an exception.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string BoardNameProblem(std::string_view board) {
    std::string why;
    const std::string cp437 = ToCp437(board, kShareMaxName, "the board name", why);
    // Asked before the empty test, because ToCp437 also returns an empty string when it fails.
    if (!why.empty()) return why;
    if (cp437.empty()) return "the board name is empty";
    // OriginOf takes no board name with parentheses, so such an ad would not be recognised as
    // imported once stored.
    if (cp437.find_first_of("()") != std::string::npos) return "the board name holds ( or )";
    if (cp437.front() == ' ' || cp437.back() == ' ')
        return "the board name begins or ends with a blank";
    return {};
}

bool ParseSharedLine(std::string_view line, SharedAd& ad, std::string& why) {
    // The last argument turns exceptions off; bad input comes back as a discarded value.
    const nlohmann::json j = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) {
        why = "not a JSON value";
        return false;
    }
    if (!j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    // Presence and type are settled first, since get would throw on a value that is not a string.
    for (const char* key : {"id", "board", "author", "date"})
        if (!j.contains(key) || !j[key].is_string()) {
            why = std::string("no \"") + key + "\" text";
            return false;
        }
    if (!j.contains("lines") || !j["lines"].is_array()) {
        why = "no \"lines\" list";
        return false;
    }
    // From here on ad is filled step by step, so after false it may hold part of a refused ad.
    ad = SharedAd();
    ad.id = j["id"].get<std::string>();
    ad.board = j["board"].get<std::string>();
    ad.author = j["author"].get<std::string>();
    ad.date = j["date"].get<std::string>();
    // The assignment also empties why, as the ToCp437 calls below need.
    if (why = BoardNameProblem(ad.board); !why.empty()) return false;
    // Only why matters here; the converted name is made again in ImportedRecord. An empty author
    // is accepted.
    ToCp437(ad.author, kShareMaxName, "the author", why);
    if (!why.empty()) return false;
    if (!IsoDateShape(ad.date)) {
        why = "the date is not of the form 2026-12-20T14:05:09";
        return false;
    }
    const nlohmann::json& lines = j["lines"];
    if (lines.empty() || lines.size() > kShareMaxLines) {
        why = "an ad has 1 to " + std::to_string(kShareMaxLines) + " lines";
        return false;
    }
    for (const nlohmann::json& text : lines) {
        if (!text.is_string()) {
            why = "a line is not text";
            return false;
        }
        ad.lines.push_back(text.get<std::string>());
        const std::string what = "line " + std::to_string(ad.lines.size());
        // An empty result with an empty why is a line without text, which would break the record
        // apart.
        if (ToCp437(ad.lines.back(), kShareMaxLine, what.c_str(), why).empty()) {
            if (why.empty()) why = what + " is empty";
            return false;
        }
    }
    // The id is worked out again from the received fields, so a change to the board, author, date
    // or any line shows up here.
    if (AdId(ad) != ad.id) {
        why = "the id does not match the ad";
        return false;
    }
    // The record must read back as one ad with these fields, as the door's own do.
    const AdFile file = ParseAdFile(ImportedRecord(ad));
    // The order matters: pieces[0] is read only when there is exactly one piece, and IsoDate only
    // when that piece is an ad with a date. A month of 13 fails here, as ParseHeading rejects it.
    if (file.pieces.size() != 1 || !file.pieces[0].isAd ||
        AdTextCount(file.pieces[0]) != ad.lines.size() || IsoDate(file.pieces[0]) != ad.date) {
        why = "the date or the lines do not make an ad record";
        return false;
    }
    return true;
}

std::string ImportedRecord(const SharedAd& ad) {
    // Conversion failures are not reported from here: a text that fails would go in as nothing.
    // ParseSharedLine has made the same conversions before it calls this.
    std::string why;
    const std::string from = ToCp437(ad.author, kShareMaxName, "", why) + std::string(kFromMark) +
                             ToCp437(ad.board, kShareMaxName, "", why) + ")";
    // The leading CR LF is the empty line that starts a record. "2026-12-20T14:05:09" is cut at
    // fixed places into "12-20-2026" and "14:05:09", so the date must have passed IsoDateShape.
    std::string record = "\r\n" + kRule + "\r\nDATE: " + ad.date.substr(5, 2) + "-" +
                         ad.date.substr(8, 2) + "-" + ad.date.substr(0, 4) +
                         " TIME: " + ad.date.substr(11) + " FROM: " + from + "\r\n" + kRule +
                         "\r\n";
    for (const std::string& line : ad.lines)
        record += ToCp437(line, kShareMaxLine, "", why) + "\r\n";
    // The closing rule needs its line end too, or AdRecordIn does not count the record as whole.
    return record + kRule + "\r\n";
}
