// The ads for the web: a self-contained HTML5 page and an Atom feed (RFC 4287). Everything from
// an ad is escaped as text; the page shows each record as a reader sees it with SAFEADS (its
// colour codes in the sixteen PC colours on black, macro words as typed, control characters
// left out), and the feed carries each ad's text without its colour codes.
#pragma once

#include <string>
#include <string_view>

#include "ads/ad_stream.h"

// Text escaped for HTML and XML (element text and quoted attributes); control characters but
// the line feed are left out.
std::string MarkupEscaped(std::string_view utf8);

// The page up to the first ad.
std::string HtmlPageStart(std::string_view title);
// One ad: its record as a <pre> block, the anchor "ad-" + id.
std::string HtmlAd(const StreamedAd& ad, std::string_view id);
// The rest of the page.
std::string HtmlPageEnd(int ads);

// An ad's line without its colour codes and control characters, as UTF-8.
std::string PlainLine(std::string_view cp437);

// One Atom entry; link is the page's address (empty: no link).
std::string AtomEntry(const StreamedAd& ad, std::string_view id, std::string_view link);
// The feed around the entries: updated is the newest entry's time.
std::string AtomFeedStart(std::string_view title, std::string_view feedId, std::string_view link,
                          std::string_view updated);
std::string AtomFeedEnd();
// When an ad was stored, as RFC 3339 in the local time zone.
std::string AdUpdated(const AdPiece& fields);
