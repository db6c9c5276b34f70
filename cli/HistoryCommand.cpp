// history: the measurement history the window and "measure" keep, listed by session or exported as the
// window's CSV (or JSON Lines), streamed from the file a chunk at a time whatever its size.
#include "Commands.h"
#include "ExitCode.h"
#include "HistoryCsv.h"
#include "Interrupt.h"
#include "MeasurementStore.h"
#include "TagDate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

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
    return TagDate::ParseIso(text);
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
