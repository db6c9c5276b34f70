// history: the measurement history the window and "measure" keep, listed by session or exported as the
// window's CSV (or JSON Lines), streamed from the file a chunk at a time whatever its size.
#include "Commands.h"
#include "ExitCode.h"
#include "HistoryCsv.h"
#include "Interrupt.h"
#include "MeasurementStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

bool Digits(const std::string& text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The file the history is in; a missing file is an error, never an empty history.
int OpenHistory(const HistoryOptions& history, MeasurementStore& store, Output& output) {
    const std::string path = history.store.empty() ? MeasurementStore::DefaultPath() : history.store;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return output.Fail(kExitFailure,
                           "Cannot read the measurement history " + path + ": " + std::strerror(errno));
    }
    if (const DataStatus opened = store.Open(path); !opened) {
        return output.Fail(kExitFailure, opened.Message());
    }
    return kExitOk;
}

nlohmann::json Text(std::string_view text) {
    return text.empty() ? nlohmann::json() : nlohmann::json(std::string(text));
}

// "a,b" as ["a", "b"]. Reader names hold no comma ("RKB on COM6", "RKB at 192.168.1.10:10001").
nlohmann::json List(const std::string& joined) {
    nlohmann::json list = nlohmann::json::array();
    size_t start = 0;
    while (start < joined.size()) {
        const size_t comma = std::min(joined.find(',', start), joined.size());
        list.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return list;
}

} // namespace

std::optional<int64_t> ParseHistoryTime(const std::string& text) {
    // YYYY-MM-DD, then optionally THH:MM[:SS] (or a space for the T), then Z or +HH:MM / -HH:MM; without
    // a zone the time is local.
    std::tm tm{};
    int year = 0;
    int month = 0;
    int day = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day)) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        if (!Digits(text, at + 1, 2, hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, minute)) {
            return std::nullopt;
        }
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, at + 1, 2, second)) {
                return std::nullopt;
            }
            at += 3;
        }
    }
    bool zoned = false;
    int offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z' && at + 1 == text.size() && at > 10) {
        zoned = true;
        at += 1;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-') && at > 10) {
        int offsetHours = 0;
        int offsetMins = 0;
        if (!Digits(text, at + 1, 2, offsetHours) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !Digits(text, at + 4, 2, offsetMins) || offsetHours > 23 || offsetMins > 59) {
            return std::nullopt;
        }
        zoned = true;
        offsetMinutes = (text[at] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMins);
        at += 6;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    if (zoned) {
        return static_cast<int64_t>(timegm(&tm)) - offsetMinutes * 60;
    }
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t local = std::mktime(&tm);
    if (local == static_cast<std::time_t>(-1) && errno != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(local);
}

int RunHistoryList(const GlobalOptions& options, const HistoryOptions& history, Output& output) {
    MeasurementStore store;
    if (const int opened = OpenHistory(history, store, output); opened != kExitOk) {
        return opened;
    }
    std::vector<SessionSummary> summaries;
    if (const DataStatus status = store.SessionSummaries(summaries); !status) {
        return output.Fail(kExitFailure, status.Message());
    }
    if (!options.json) {
        std::printf("session\tstarted\tcount\tfirst\tlast\treaders\ttags\n");
    }
    for (const SessionSummary& s : summaries) {
        const std::string text = std::to_string(s.session.id) + "\t" + s.session.started + "\t" +
                                 std::to_string(s.session.count) + "\t" + s.firstTime + "\t" + s.lastTime +
                                 "\t" + s.readers + "\t" + s.tags;
        output.Record("session",
                      {{"session", s.session.id},
                       {"started", s.session.started},
                       {"count", s.session.count},
                       {"first", Text(s.firstTime)},
                       {"last", Text(s.lastTime)},
                       {"readers", List(s.readers)},
                       {"tags", List(s.tags)}},
                      text);
    }
    return kExitOk;
}

int RunHistoryExport(const GlobalOptions& options, const HistoryOptions& history, Output& output) {
    MeasurementStore store;
    if (const int opened = OpenHistory(history, store, output); opened != kExitOk) {
        return opened;
    }
    RecordRange range;
    range.session = history.session;
    if (history.since) {
        range.sinceUnixTime = *ParseHistoryTime(*history.since);
    }
    if (history.until) {
        range.untilUnixTime = *ParseHistoryTime(*history.until);
    }
    std::fflush(stdout);
    if (!options.json) {
        if (const DataStatus status =
                HistoryCsv::ExportTo(store, range, stdout, [] { return !Interrupted(); });
            !status) {
            return output.Fail(kExitFailure, status.Message());
        }
        return Interrupted() ? InterruptExitCode() : kExitOk;
    }
    // JSON Lines: one object a record, written in chunks like the CSV.
    std::string chunk;
    int error = 0;
    const auto flush = [&]() {
        errno = 0;
        if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size() || std::fflush(stdout) != 0) {
            error = errno != 0 ? errno : EIO;
        }
        chunk.clear();
        return error == 0;
    };
    DataStatus status = store.ForEachRecord(range, [&](const MeasurementRow& row) {
        nlohmann::json record = {
            {"record", row.id},
            {"session", row.session},
            {"time", std::string(row.time)},
            {"tag_uid", std::string(row.tagUid)},
            {"temperature_c", row.celsius ? nlohmann::json(*row.celsius) : nlohmann::json()},
            {"failure", Text(row.failure)},
            {"raw_sample", row.rawSample ? nlohmann::json(*row.rawSample) : nlohmann::json()},
            {"load_time_ms", row.loadTimeMs},
            {"reader", std::string(row.reader)}};
        chunk += record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        chunk += '\n';
        if (chunk.size() >= HistoryCsv::kChunkBytes) {
            return flush() && !Interrupted();
        }
        return true;
    });
    if (status && error == 0) {
        flush();
    }
    if (!status) {
        return output.Fail(kExitFailure, status.Message());
    }
    if (error != 0) {
        return output.Fail(kExitFailure,
                           "Cannot write to standard output: " + std::string(std::strerror(error)));
    }
    return Interrupted() ? InterruptExitCode() : kExitOk;
}
