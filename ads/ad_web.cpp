// The web page's colours follow the reader's screen: every record starts in the reader's yellow
// on black, a colour code sets background and foreground as the local screen does (inverse and
// blink cleared), @Xi swaps them, @Xn puts them back, and after a record whose codes changed the
// colour, the reader's colour comes back at the next rule, as SAFEADS does.
#include "ads/ad_web.h"

#include "ads/ad_share.h"
#include "platform/clock.h"
#include "platform/terminal/cp437.h"
#include "state/coded_text.h"

namespace {

constexpr int kReaderForeground = 14;

bool IsRule(std::string_view line) {
    return line.size() == 70 && line.find_first_not_of('=') == std::string_view::npos;
}

// The colours in force while a record's lines are drawn.
struct Pen {
    int foreground = kReaderForeground;
    int background = 0;
    bool inverse = false;
    bool blink = false;
};

// The span class of the pen: the shown foreground and, when not black, the background (a
// background of 8-15 is the PC's blink bit, shown as its colour 0-7).
std::string PenClass(const Pen& pen) {
    const int fg = pen.inverse ? pen.background : pen.foreground;
    const int bg = (pen.inverse ? pen.foreground : pen.background) & 7;
    std::string name = "f" + std::to_string(fg);
    if (bg != 0) name += " b" + std::to_string(bg);
    if (pen.blink) name += " k";
    return name;
}

// Appends a run of CP437 text in the pen's colours.
void AppendRun(std::string& out, const Pen& pen, std::string_view cp437) {
    const std::string text = MarkupEscaped(SharedText(cp437));
    if (text.empty()) return;
    out += "<span class=\"" + PenClass(pen) + "\">" + text + "</span>";
}

const char* const kStyle =
    "body{background:#000;color:#aaa;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\","
    "monospace;margin:1em}\n"
    "h1{color:#5ff;font-size:1.2em}pre{margin:0 0 1em 0;line-height:1.2;white-space:pre}\n"
    "footer{color:#555;margin-top:1em}.k{text-decoration:underline}\n"
    ".f0{color:#000}.f1{color:#00a}.f2{color:#0a0}.f3{color:#0aa}.f4{color:#a00}"
    ".f5{color:#a0a}.f6{color:#a50}.f7{color:#aaa}\n"
    ".f8{color:#555}.f9{color:#55f}.f10{color:#5f5}.f11{color:#5ff}.f12{color:#f55}"
    ".f13{color:#f5f}.f14{color:#ff5}.f15{color:#fff}\n"
    ".b1{background:#00a}.b2{background:#0a0}.b3{background:#0aa}.b4{background:#a00}"
    ".b5{background:#a0a}.b6{background:#a50}.b7{background:#aaa}\n";

}  // namespace

std::string MarkupEscaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        // A run that needs nothing: ASCII printable but the five, and every byte of UTF-8 forms.
        size_t end = at;
        while (end < utf8.size()) {
            const unsigned char b = static_cast<unsigned char>(utf8[end]);
            if (b < 32 || b == 127 || b == '&' || b == '<' || b == '>' || b == '"' || b == '\'')
                break;
            ++end;
        }
        out.append(utf8.substr(at, end - at));
        if (end == utf8.size()) break;
        const char c = utf8[end];
        at = end + 1;
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if ((static_cast<unsigned char>(c) >= 32 && c != 127) || c == '\n') out += c;
        }
    }
    return out;
}

std::string HtmlPageStart(std::string_view title) {
    const std::string t = MarkupEscaped(title);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           t + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>" + t +
           "</h1>\n<main>\n";
}

std::string HtmlAd(const StreamedAd& ad, std::string_view id) {
    std::string out = "<pre class=\"ad\" id=\"ad-" + MarkupEscaped(id) + "\">";
    Pen pen;
    bool changed = false;
    // The record's lines after its empty first one: rule, heading, rule, text, rule.
    for (size_t i = 1; i < ad.record.size(); ++i) {
        const std::string_view line = ad.record[i];
        if (changed && IsRule(line)) {
            pen = Pen();
            changed = false;
        }
        for (CodedWalk walk{line, 0, true}; !CodedWalkDone(walk);) {
            const CodedPiece piece = NextCodedPiece(walk);
            if (piece.kind == CodedKind::Colour) {
                pen.foreground = piece.foreground;
                pen.background = piece.background;
                pen.inverse = pen.blink = false;
            } else if (piece.kind == CodedKind::Attribute) {
                pen.inverse = piece.letter == 'i'   ? true
                              : piece.letter == 'n' ? false
                                                    : pen.inverse;
                pen.blink = piece.letter == 'b' ? true : piece.letter == 'n' ? false : pen.blink;
            } else {
                AppendRun(out, pen, piece.text);
            }
        }
        if (line.find("@X") != std::string_view::npos) changed = true;
        out += "\n";
    }
    return out + "</pre>\n";
}

std::string HtmlPageEnd(int ads) {
    return "</main>\n<footer>" + std::to_string(ads) + (ads == 1 ? " ad" : " ads") +
           "</footer>\n</body>\n</html>\n";
}

std::string PlainLine(std::string_view cp437) {
    std::string out;
    for (CodedWalk walk{cp437, 0, true}; !CodedWalkDone(walk);) {
        const CodedPiece piece = NextCodedPiece(walk);
        if (piece.kind != CodedKind::Colour && piece.kind != CodedKind::Attribute)
            out += SharedText(piece.text);
    }
    return out;
}

std::string AdUpdated(const AdPiece& f) {
    auto number = [](const std::string& text, size_t at, size_t n) {
        return std::stoi(text.substr(at, n));
    };
    return ClockLocalRfc3339(number(f.date, 6, 4), number(f.date, 0, 2), number(f.date, 3, 2),
                             number(f.time, 0, 2), number(f.time, 3, 2), number(f.time, 6, 2));
}

std::string AtomEntry(const StreamedAd& ad, std::string_view id, std::string_view link) {
    std::string title;
    for (std::string_view line : ad.text) {
        title = PlainLine(line);
        const size_t first = title.find_first_not_of(' ');
        if (first != std::string::npos) {
            title = title.substr(first, title.find_last_not_of(' ') - first + 1);
            break;
        }
        title.clear();
    }
    const AdOrigin origin = OriginOf(ad.fields.from);
    if (title.empty()) title = "Ad from " + SharedText(origin.author);
    std::string content;
    for (size_t i = 0; i < ad.text.size(); ++i)
        content += (i == 0 ? "" : "\n") + PlainLine(ad.text[i]);
    std::string out = "<entry>\n<id>" + AdUrn(id) + "</id>\n<title>" + MarkupEscaped(title) +
                      "</title>\n<updated>" + AdUpdated(ad.fields) + "</updated>\n<author><name>" +
                      MarkupEscaped(SharedText(origin.author)) + "</name></author>\n";
    if (origin.imported)
        out += "<category term=\"" + MarkupEscaped(SharedText(origin.board)) + "\"/>\n";
    if (!link.empty())
        out += "<link rel=\"alternate\" type=\"text/html\" href=\"" + MarkupEscaped(link) + "#ad-" +
               std::string(id) + "\"/>\n";
    // Atom text keeps the line breaks: a reader shows them as they are.
    return out + "<content type=\"text\">" + MarkupEscaped(content) + "</content>\n</entry>\n";
}

std::string AtomFeedStart(std::string_view title, std::string_view feedId, std::string_view link,
                          std::string_view updated) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<id>" +
        std::string(feedId) + "</id>\n<title>" + MarkupEscaped(title) + "</title>\n<updated>" +
        std::string(updated) + "</updated>\n";
    if (!link.empty())
        out +=
            "<link rel=\"alternate\" type=\"text/html\" href=\"" + MarkupEscaped(link) + "\"/>\n";
    return out + "<generator>tolvanes-ads</generator>\n";
}

std::string AtomFeedEnd() {
    return "</feed>\n";
}
