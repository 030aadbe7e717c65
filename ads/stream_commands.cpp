// The streaming commands. Reading takes the shared lock only long enough to learn where the last
// whole record ends, then reads up to there without it (the door only appends; a rewrite renames
// a new file over the name), so that a slow reader of the output never holds up a save. Import
// holds the exclusive lock from reading the ids already there to the end of its append.
#include "ads/stream_commands.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <unordered_set>

#include "ads/ad_commands.h"
#include "ads/ad_share.h"
#include "ads/ad_stream.h"
#include "ads/ad_web.h"
#include "ads/command_failure.h"
#include "platform/clock.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replace.h"
#include "platform/files/files.h"
#include "platform/files/log_append.h"
#include "platform/files/output_file.h"

namespace {

constexpr size_t kMaxExchangeLine = 1 << 16;

// The database open for reading, its lock released.
struct Reading {
    LockedFile file;
    uintmax_t length = 0;
    bool missing = false;
    ~Reading() { FileUnlockWhole(file); }
};

void SayWaiting(const std::string& fileName) {
    std::fprintf(stderr, "tolvanes-ads: %s is in use by a node; waiting for it...\n",
                 fileName.c_str());
}

// Opens the database under the shared lock, waiting for a node's save, and learns its length.
bool OpenForReading(const std::string& fileName, bool missingIsEmpty, Reading& reading,
                    int& error) {
    if (!FileLockWhole(
            fileName, false, [&] { SayWaiting(fileName); }, reading.file, error)) {
        reading.missing = missingIsEmpty && error == ENOENT;
        return reading.missing;
    }
    if (!FileLockedLength(reading.file, reading.length, error)) return false;
    FileReleaseLock(reading.file);
    return true;
}

// Walks the ads of the database, reporting damaged runs on standard error; false on a read
// error (reported).
template <typename Each>
bool ForEachAd(const std::string& fileName, LockedFile& file, uintmax_t length, Each each) {
    AdStream stream;
    AdStreamStart(stream, file, length);
    StreamedAd ad;
    DamagedRun damaged;
    for (;;) {
        switch (AdStreamNext(stream, ad, damaged)) {
            case StreamStep::kAd:
                if (!each(ad)) return false;
                break;
            case StreamStep::kDamaged:
                std::fputs(DamagedRunReport(damaged, "tolvanes-ads: " + fileName).c_str(), stderr);
                break;
            case StreamStep::kEnd:
                return true;
            case StreamStep::kError:
                Fail(fileName, SystemErrorText(stream.error));
                return false;
        }
    }
}

// Runs a reading command: opens the database and the output, writes, puts the output in place.
template <typename Body>
int ReadInto(const std::string& fileName, const StreamOptions& options, bool missingIsEmpty,
             Body body) {
    // Written over by its own page or export, the database would be lost.
    if (!options.output.empty() && PathsNameOneFile(options.output, fileName))
        return Fail(options.output, "is the ad database itself; nothing was written");
    Reading reading;
    int error = 0;
    if (!OpenForReading(fileName, missingIsEmpty, reading, error))
        return Fail(fileName, OpenErrorText(error));
    OutputFile out;
    if (!OutputFileOpen(options.output, out))
        return Fail(options.output, "cannot be written (" + SystemErrorText(out.error) + ")");
    if (!body(reading, out)) return kError;
    if (!OutputFileFinish(out))
        return Fail(options.output.empty() ? "standard output" : options.output,
                    "cannot be written (" + SystemErrorText(out.error) + ")" +
                        (options.output.empty() ? "" : "; it is left as it was"));
    return kDone;
}

int List(const std::string& fileName, const StreamOptions& options) {
    return ReadInto(fileName, options, false, [&](Reading& reading, OutputFile& out) {
        return ForEachAd(fileName, reading.file, reading.length, [&](const StreamedAd& ad) {
            OutputFileWrite(out, ListLine(ad.number, ad.fields, ad.text[0]));
            return true;
        });
    });
}

int Html(const std::string& fileName, const StreamOptions& options) {
    return ReadInto(fileName, options, true, [&](Reading& reading, OutputFile& out) {
        OutputFileWrite(out,
                        HtmlPageStart(options.title.empty() ? "Classified ads" : options.title));
        int ads = 0;
        const bool read =
            ForEachAd(fileName, reading.file, reading.length, [&](const StreamedAd& ad) {
                OutputFileWrite(out, HtmlAd(ad, AdId(SharedForId(ad, options.board))));
                ++ads;
                return true;
            });
        OutputFileWrite(out, HtmlPageEnd(ads));
        return read;
    });
}

// An ad kept past the stream's next step: its own copy of the record's lines.
struct KeptAd {
    AdPiece fields;
    int number = 0;
    std::vector<std::string> record;
};

KeptAd Keep(const StreamedAd& ad) {
    return {ad.fields, ad.number, std::vector<std::string>(ad.record.begin(), ad.record.end())};
}

// The kept ad as the stream hands ads over; it points into kept.
StreamedAd View(const KeptAd& kept) {
    StreamedAd ad;
    ad.fields = kept.fields;
    ad.number = kept.number;
    ad.record.assign(kept.record.begin(), kept.record.end());
    ad.text.assign(ad.record.begin() + 4, ad.record.end() - 1);
    return ad;
}

int Feed(const std::string& fileName, const StreamOptions& options) {
    return ReadInto(fileName, options, true, [&](Reading& reading, OutputFile& out) {
        std::deque<KeptAd> newest;  // the last count ads of the file
        const bool read =
            ForEachAd(fileName, reading.file, reading.length, [&](const StreamedAd& ad) {
                if (newest.size() == static_cast<size_t>(options.count)) newest.pop_front();
                newest.push_back(Keep(ad));
                return true;
            });
        if (!read) return false;
        const KeptAd* latest = nullptr;
        for (const KeptAd& kept : newest)
            if (!latest || kept.fields.stamp > latest->fields.stamp) latest = &kept;
        const std::string title = options.title.empty() ? "Classified ads" : options.title;
        OutputFileWrite(
            out,
            AtomFeedStart(title, TextUrn("tolvanes-feed\n" + options.board + "\n" + options.link),
                          options.link, latest ? AdUpdated(latest->fields) : ClockNowRfc3339()));
        for (auto kept = newest.rbegin(); kept != newest.rend(); ++kept) {
            const StreamedAd ad = View(*kept);
            OutputFileWrite(out, AtomEntry(ad, AdId(SharedForId(ad, options.board)), options.link));
        }
        OutputFileWrite(out, AtomFeedEnd());
        return true;
    });
}

int Export(const std::string& fileName, const StreamOptions& options) {
    return ReadInto(fileName, options, true, [&](Reading& reading, OutputFile& out) {
        return ForEachAd(fileName, reading.file, reading.length, [&](const StreamedAd& ad) {
            SharedAd shared;
            std::string why;
            if (SharedFromStored(ad, options.board, shared, why)) {
                OutputFileWrite(out, SharedJsonLine(shared));
            } else if (!OriginOf(ad.fields.from).imported) {
                std::fprintf(stderr, "tolvanes-ads: %s: ad %d (%s %s) not exported: %s\n",
                             fileName.c_str(), ad.number, ad.fields.date.c_str(),
                             ad.fields.time.c_str(), why.c_str());
            }
            return true;
        });
    });
}

// Reads every ad of one exchange file into ads, checking each line; false with the message
// printed ("FILE line N: reason") at the first fault.
bool ReadExchangeFile(const std::string& name, const StreamOptions& options,
                      std::vector<SharedAd>& ads) {
    std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!file) return Fail(name, SystemErrorText(errno)), false;
    std::string line;
    size_t number = 0;
    bool good = true;
    auto check = [&]() {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) return true;  // a blank line
        if (ads.size() == static_cast<size_t>(options.max)) {
            Fail(name, "line " + std::to_string(number) + ": more than " +
                           std::to_string(options.max) +
                           " ads in one import (--max raises the limit); nothing was added");
            return false;
        }
        SharedAd ad;
        std::string why;
        if (!ParseSharedLine(line, ad, why)) {
            Fail(name, "line " + std::to_string(number) + ": " + why + "; nothing was added");
            return false;
        }
        ads.push_back(std::move(ad));
        return true;
    };
    char buffer[1 << 16];
    size_t got;
    while (good && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; good && i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                if (line.size() > kMaxExchangeLine) {
                    Fail(name, "line " + std::to_string(number + 1) + ": longer than " +
                                   std::to_string(kMaxExchangeLine) + " bytes; nothing was added");
                    good = false;
                }
                continue;
            }
            good = check();
            line.clear();
        }
    }
    if (good && std::ferror(file)) good = Fail(name, SystemErrorText(errno)) == kDone;
    if (good && !line.empty()) good = check();
    if (file != stdin) std::fclose(file);
    return good;
}

int Import(const std::string& fileName, const StreamOptions& options) {
    std::vector<SharedAd> ads;
    for (const std::string& name : options.files)
        if (!ReadExchangeFile(name, options, ads)) return kError;
    size_t own = 0;
    std::unordered_set<std::string> seen;
    std::vector<const SharedAd*> fresh;
    for (const SharedAd& ad : ads) {
        if (!options.board.empty() && ad.board == options.board) {
            ++own;
            continue;
        }
        fresh.push_back(&ad);
    }
    LockedFile file;
    struct Unlock {
        LockedFile& file;
        ~Unlock() { FileUnlockWhole(file); }
    } unlock{file};
    int error = 0;
    uintmax_t length = 0;
    // A dry run takes the shared lock, as the other dry runs do, and creates nothing.
    const bool exclusive = !options.dryRun;
    bool missing = false;
    if (!fresh.empty()) {
        bool locked = FileLockWhole(
            fileName, exclusive, [&] { SayWaiting(fileName); }, file, error);
        if (!locked && error == ENOENT && !exclusive) {
            missing = locked = true;
        } else if (!locked && error == ENOENT) {  // the first ads of a new board: the door's way
            if (FileAppendLocked(fileName, "") != kAppendDone)
                return Fail(fileName, "cannot be created");
            locked = FileLockWhole(
                fileName, exclusive, [&] { SayWaiting(fileName); }, file, error);
        }
        if (!locked || (!missing && !FileLockedLength(file, length, error)))
            return Fail(fileName, OpenErrorText(error));
        // The ids of the ads already here, read under the exclusive lock.
        if (!ForEachAd(fileName, file, length, [&](const StreamedAd& ad) {
                if (OriginOf(ad.fields.from).imported) seen.insert(AdId(SharedForId(ad, "")));
                return true;
            }))
            return kError;
    }
    std::string records;
    size_t added = 0, there = 0;
    for (const SharedAd* ad : fresh) {
        if (!seen.insert(ad->id).second) {
            ++there;
            continue;
        }
        records += ImportedRecord(*ad);
        ++added;
    }
    if (!records.empty() && !options.dryRun) {
        // A file cut off in the middle of a line gets its line ended first.
        char last = '\n';
        size_t got = 0;
        if (length > 0 && !FileReadAt(file, length - 1, &last, 1, got, error))
            return Fail(fileName, SystemErrorText(error));
        if (last != '\n') records.insert(0, "\r\n");
        if (!FileAppendToLocked(file, records, error))
            return Fail(fileName,
                        "cannot be written (" + SystemErrorText(error) + "); nothing was added");
    }
    std::printf("%s %zu %s; %zu already here", options.dryRun ? "would import" : "imported", added,
                added == 1 ? "ad" : "ads", there);
    if (own > 0) std::printf(", %zu this board's own", own);
    std::printf("\n");
    return kDone;
}

}  // namespace

bool IsStreamCommand(const std::string& name) {
    return name == "list" || name == "html" || name == "feed" || name == "export" ||
           name == "import";
}

int RunStreamCommand(const std::string& name, const StreamOptions& options,
                     const std::string& fileName) {
    if (name == "list") return List(fileName, options);
    if (name == "html") return Html(fileName, options);
    if (name == "feed") return Feed(fileName, options);
    if (name == "export") return Export(fileName, options);
    return Import(fileName, options);
}
