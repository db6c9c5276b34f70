/*
 * Turns measurement records into CSV, either from memory into one string or from the store in
 * chunks. Write is the streaming core: the store hands it one row at a time, the text gathers in a
 * buffer, and a sink takes the buffer whenever it is full enough. Export gives it a sink that
 * fills an output file, ExportTo one that writes and flushes a C stream. The in-memory and
 * streaming paths share the header and row code.
 */
#include "HistoryCsv.h"

#include "Csv.h"
#include "IsoTime.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstring>

namespace HistoryCsv {

namespace {
// Temperatures are slope (hundredths) times an integer minus an integer offset: two decimals are exact.
constexpr int kCelsiusDecimals = 2;

void Header(std::string& out, CsvRecord& row, bool byteOrderMark) {
    // The mark bypasses the record, so out must be the string row appends to, still empty.
    if (byteOrderMark) {
        out += kUtf8ByteOrderMark;
    }
    for (const char* name : {"record", "session", "time", "tag_uid", "temperature_c", "failure", "raw_sample",
                             "load_time_ms", "reader", "port", "local_time"}) {
        row.Text(name);
    }
    row.End();
}

// A stored row and a record in memory are written by the same code, so both give the same text.
template <typename Record> void Row(CsvRecord& row, const Record& record) {
    // The order of these calls must match the column names in Header; nothing else ties them
    // together.
    row.Integer(record.id)
        .Integer(record.session)
        .Text(record.time)
        .Text(record.tagUid)
        .Fixed(record.celsius, kCelsiusDecimals)
        .Text(record.failure)
        .Integer(record.rawSample)
        .Integer(static_cast<int64_t>(record.loadTimeMs))
        .Text(record.reader)
        .Text(record.port)
        .Text(IsoTime::WallClock(record.time))
        .End();
}

} // namespace

std::string Text(const std::vector<MeasurementRecord>& records, bool byteOrderMark) {
    std::string out;
    out.reserve(96 + records.size() * 128);
    CsvRecord row(out);
    Header(out, row, byteOrderMark);
    for (const MeasurementRecord& record : records) {
        Row(row, record);
    }
    return out;
}

DataStatus Write(const MeasurementStore& store, const RecordRange& range, const Sink& sink, bool& stopped,
                 bool byteOrderMark) {
    stopped = false;
    std::string chunk;
    // The row that crosses the limit starts at 65535 bytes at most, so the spare 1024 normally
    // hold it without reallocating.
    chunk.reserve(kChunkBytes + 1024);
    CsvRecord row(chunk);
    Header(chunk, row, byteOrderMark);
    int64_t rows = 0;
    DataStatus status = store.ForEachRecord(range, [&](const MeasurementRow& record) {
        Row(row, record);
        ++rows;
        // Checked after a complete row, so a chunk never ends in the middle of one.
        if (chunk.size() >= kChunkBytes) {
            if (!sink(chunk, rows)) {
                stopped = true;
                return false;
            }
            chunk.clear();
        }
        return true;
    });
    // Sends the remainder: just the header for an empty range, or an empty chunk when the last row
    // triggered a send.
    if (status && !stopped && !sink(chunk, rows)) {
        stopped = true;
    }
    return status;
}

DataStatus Export(const MeasurementStore& store, int64_t session, const std::string& path, bool overwrite,
                  const std::function<bool(int64_t rows)>& keepGoing, bool byteOrderMark) {
    OutputFile file;
    DataStatus status = file.Open(path, overwrite);
    if (!status) {
        return status;
    }
    RecordRange range;
    range.session = session;
    bool stopped = false;
    status = Write(
        store, range,
        [&](std::string_view chunk, int64_t rows) {
            file.Write(chunk);
            return !keepGoing || keepGoing(rows);
        },
        stopped, byteOrderMark);
    if (!status) {
        return status; // the file is discarded unwritten
    }
    // Returning before Commit also drops the file when keepGoing refuses the very last chunk.
    if (stopped) {
        return DataStatus::Fail(DataError::Io, "Export to " + path + " cancelled");
    }
    return file.Commit();
}

DataStatus ExportTo(const MeasurementStore& store, const RecordRange& range, std::FILE* out,
                    const std::function<bool()>& keepGoing, bool byteOrderMark) {
    int error = 0;
    bool stopped = false;
    DataStatus status = Write(
        store, range,
        [&](std::string_view chunk, int64_t) {
            // Cleared so that an earlier call's errno is not reported; EIO stands in when the
            // failure sets none.
            errno = 0;
            if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size() || std::fflush(out) != 0) {
                error = errno != 0 ? errno : EIO;
                return false;
            }
            return !keepGoing || keepGoing();
        },
        stopped, byteOrderMark);
    // A stop by keepGoing leaves error at 0, so Write's status is returned unchanged.
    if (status && error != 0) {
        return DataStatus::Fail(error == ENOSPC ? DataError::DiskFull : DataError::Io,
                                "Cannot write to standard output: " + std::string(std::strerror(error)));
    }
    return status;
}

} // namespace HistoryCsv
