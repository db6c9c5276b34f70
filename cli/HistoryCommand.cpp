// history: the measurement history the window and "measure" keep, listed by session or exported as the
// window's CSV (or JSON Lines), streamed from the file a chunk at a time whatever its size.
#include "Commands.h"
#include "ExitCode.h"
#include "HistoryCsv.h"
#include "Interrupt.h"
#include "IsoTime.h"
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

// The session --session names, by number or name; one the file does not hold is a usage error that says
// which sessions it holds, never an export without records.
int FindSession(const MeasurementStore& store, const std::string& numberOrName, Output& output,
                int64_t& session) {
    SessionMatch match;
    if (const DataStatus status = store.FindSession(numberOrName, match); !status) {
        return output.Fail(kExitFailure, status.Message());
    }
    const auto named = [](int64_t id, const std::string& name) {
        return "session " + std::to_string(id) + " is called \"" + name + "\"";
    };
    if (match.session != 0) {
        if (match.namedAlike != 0) {
            output.Warning("Exporting session " + numberOrName + " by its number; " +
                           named(match.namedAlike, numberOrName) + ": give --session " +
                           std::to_string(match.namedAlike) + " for that one");
        }
        session = match.session;
        return kExitOk;
    }
    std::vector<MeasurementSession> sessions;
    if (const DataStatus status = store.Sessions(sessions); !status) {
        return output.Fail(kExitFailure, status.Message());
    }
    const std::string quoted = match.byNumber ? numberOrName : "\"" + numberOrName + "\"";
    std::string message = "--session " + quoted + ": no session of that " +
                          (match.byNumber ? "number" : "name") + " in " + store.Path();
    if (match.namedAlike != 0) {
        message += "; " + named(match.namedAlike, numberOrName) + " (give --session " +
                   std::to_string(match.namedAlike) + ")";
    } else if (sessions.empty()) {
        message += ", which holds no session yet";
    } else {
        message += ", which holds " +
                   (sessions.size() == 1 ? std::string("session ") + std::to_string(sessions.front().id)
                                         : std::to_string(sessions.size()) + " sessions, " +
                                               std::to_string(sessions.front().id) + " to " +
                                               std::to_string(sessions.back().id)) +
                   "; \"tempmon-cli history list\" shows them with their names";
    }
    return output.Fail(kExitUsage, message, {{"session", numberOrName}});
}

nlohmann::json Text(std::string_view text) {
    return text.empty() ? nlohmann::json() : nlohmann::json(std::string(text));
}

// "a,b" as ["a", "b"]. Reader names hold no comma ("TORVEXA RKB").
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
    // The session's own columns after the earlier ones, so that scripts reading those keep working.
    if (!options.json) {
        std::printf("session\tstarted\tcount\tfirst\tlast\treaders\ttags\tprogram\tport\treader\tname\n");
    }
    for (const SessionSummary& s : summaries) {
        const MeasurementSession& session = s.session;
        const std::string text = std::to_string(session.id) + "\t" + session.started + "\t" +
                                 std::to_string(session.count) + "\t" + s.firstTime + "\t" + s.lastTime +
                                 "\t" + s.readers + "\t" + s.tags + "\t" + session.program + "\t" +
                                 session.port + "\t" + session.reader + "\t" + session.name;
        output.Record("session",
                      {{"session", session.id},
                       {"started", session.started},
                       {"count", session.count},
                       {"first", Text(s.firstTime)},
                       {"last", Text(s.lastTime)},
                       {"readers", List(s.readers)},
                       {"tags", List(s.tags)},
                       {"program", Text(session.program)},
                       {"port", Text(session.port)},
                       {"reader", Text(session.reader)},
                       {"name", Text(session.name)}},
                      text);
    }
    return kExitOk;
}

int RunHistoryExport(const GlobalOptions& options, const HistoryOptions& history, Output& output) {
    if (history.bom && options.json) {
        return output.Fail(kExitUsage, "--bom is for the CSV text: JSON Lines begin without one");
    }
    MeasurementStore store;
    if (const int opened = OpenHistory(history, store, output); opened != kExitOk) {
        return opened;
    }
    RecordRange range;
    if (!history.session.empty()) {
        if (const int found = FindSession(store, history.session, output, range.session); found != kExitOk) {
            return found;
        }
    }
    if (history.since) {
        range.sinceUnixTime = *ParseHistoryTime(*history.since);
    }
    if (history.until) {
        range.untilUnixTime = *ParseHistoryTime(*history.until);
    }
    std::fflush(stdout);
    if (!options.json) {
        if (const DataStatus status = HistoryCsv::ExportTo(
                store, range, stdout, [] { return !Interrupted(); }, history.bom);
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
            {"reader", std::string(row.reader)},
            {"port", std::string(row.port)},
            {"local_time", Text(IsoTime::WallClock(row.time))}};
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
