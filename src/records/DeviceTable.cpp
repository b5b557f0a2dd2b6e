/*
 * Writes journal records to the device_record table, reads them back and renders them as CSV. The
 * insert and both queries share one column list, and the queries hand their open result to
 * ReadRows, which finds columns by name and closes the statement. Column order matters in two
 * places: the insert's parameters follow kColumns, and the CSV fields follow DeviceCsvColumns. A
 * failed query leaves the caller's rows as they were.
 */
#include "records/DeviceTable.h"

#include <cstdlib>

namespace records {

namespace {

// InsertDeviceRecord binds its values by position in this order, so a column added or moved here
// needs the same change in its parameters and placeholders.
const char* const kColumns =
    "uid, handler, seq, utc, date1, member, project, eprj_file, file, device, file_chksum, serial, operation,"
    " result, result_text, insertion, tube, tube_position, cycle_ms, queue_ms, feed_ms, program_ms, egress_ms,"
    " sort_ms, alarm";

// The widths of the table (zorv-provision); a longer value is cut rather than refused.
std::string Cut(const std::string& s, std::size_t chars) { return CutChars(s, chars); }

// Text without a leading number gives 0, and so does the empty text that ReadRows makes of a null.
int64_t ToInt64(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

// Rows are gathered in a local vector and handed over only after the last fetch, so an error in
// the middle never gives the caller a partial list.
bool ReadRows(CQuery& q, std::vector<journal::DeviceRecord>& rows) {
    std::vector<journal::DeviceRecord> out;
    while (q.Fetch() != CQuery::kNoData) {
        if (q.LastReturn() != CQuery::kSuccess && q.LastReturn() != CQuery::kSuccessWithInfo) {
            q.CloseStatement();
            return false;
        }
        journal::DeviceRecord r;
        // A null becomes an empty string here, because GetString would return its placeholder text
        // for null instead.
        auto text = [&](const char* name) {
            const int col = q.FindColumn(name);
            return q.IsNull(col) ? std::string() : q.GetString(col);
        };
        // The uid column is not read back; DevicesCsv gets it from Uid() on the record.
        r.handler = text("handler");
        r.seq = ToInt64(text("seq"));
        r.utc = text("utc");
        r.reportDate = text("date1");
        r.member = text("member");
        r.project = text("project");
        r.reportFile = text("eprj_file");
        r.file = text("file");
        r.device = text("device");
        r.checksum = text("file_chksum");
        r.serial = text("serial");
        r.operation = text("operation");
        r.result = text("result");
        r.resultText = text("result_text");
        r.insertion = ToInt64(text("insertion"));
        r.tube = static_cast<int>(ToInt64(text("tube")));
        r.tubePosition = static_cast<int>(ToInt64(text("tube_position")));
        r.cycleMs = static_cast<uint32_t>(ToInt64(text("cycle_ms")));
        // The order is that of the stageMs array, which the insert writes out index by index.
        const char* stages[] = {"queue_ms", "feed_ms", "program_ms", "egress_ms", "sort_ms"};
        for (int i = 0; i < 5; ++i) r.stageMs[i] = static_cast<uint32_t>(ToInt64(text(stages[i])));
        r.alarm = text("alarm");
        out.push_back(std::move(r));
    }
    q.CloseStatement();
    rows = std::move(out);
    return true;
}

}  // namespace

// A uid that is already in the table makes the statement do nothing and still succeed, so true
// covers both a new row and a repeated one. DeviceForwarder relies on this to move past records it
// sends twice.
bool InsertDeviceRecord(CQuery& q, const journal::DeviceRecord& r) {
    const std::string sql = std::string("INSERT INTO device_record (") + kColumns +
                            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                            " ON CONFLICT (uid) DO NOTHING";
    std::vector<SqlValue> p{Cut(r.Uid(), 80),
                            Cut(r.handler, 64),
                            SqlValue::Int64(r.seq),
                            Cut(r.utc, 24),
                            Cut(r.reportDate, 10),
                            Cut(r.member, 29),
                            Cut(r.project, 49),
                            Cut(r.reportFile, 259),
                            Cut(r.file, 259),
                            Cut(r.device, 49),
                            Cut(r.checksum, 8),
                            Cut(r.serial, 64),
                            Cut(r.operation, 16),
                            Cut(r.result, 8),
                            Cut(r.resultText, 254),
                            SqlValue::Int64(r.insertion),
                            static_cast<int32_t>(r.tube),
                            static_cast<int32_t>(r.tubePosition),
                            SqlValue::Int64(r.cycleMs)};
    // Bound as 64 bits, since an unsigned value above 2147483647 does not fit a 32-bit parameter.
    for (uint32_t ms : r.stageMs) p.push_back(SqlValue::Int64(ms));
    p.push_back(Cut(r.alarm, 254));
    return q.Execute(sql, p) == 1;
}

// The uid breaks ties between records of the same utc, so the order is the same at each call.
bool DevicesOfRow(CQuery& q, const WorkReportKey& key, std::vector<journal::DeviceRecord>& rows) {
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM device_record WHERE device = ? AND eprj_file = ? AND date1 = ? ORDER BY utc, uid";
    if (q.Execute(sql, {key.device, key.eprjFile, key.date1}) != 1) return false;
    return ReadRows(q, rows);
}

bool FindDevices(CQuery& q, const std::string& text, std::size_t limit, std::vector<journal::DeviceRecord>& rows) {
    // lower() on both sides: SQLite's like ignores the case of ASCII letters, PostgreSQL's
    // does not; both then agree.
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM device_record WHERE lower(serial) LIKE lower(?) OR lower(device) LIKE lower(?)"
                            " ORDER BY utc DESC, uid DESC LIMIT " +
                            std::to_string(limit);
    // The wildcards on both sides find the text anywhere: "12" finds serial "A123". An empty text
    // matches each row that has a serial or a device name, up to the limit.
    const std::string like = "%" + text + "%";
    if (q.Execute(sql, {like, like}) != 1) return false;
    return ReadRows(q, rows);
}

std::string TubeName(int tube) { return tube == 0 ? "PASS" : tube == 1 ? "FAIL" : ""; }

// These names must stay in step with the fields DevicesCsv pushes: 18 in its list, five stage
// times and the alarm make the 24 columns.
const std::vector<std::string>& DeviceCsvColumns() {
    static const std::vector<std::string> columns{
        "uid",       "utc",         "date",      "handler",  "member",     "project",   "eprj_file", "file",
        "device",    "checksum",    "serial",    "operation", "result",    "result_text", "insertion", "tube",
        "tube_position", "cycle_ms", "queue_ms", "feed_ms",  "program_ms", "egress_ms", "sort_ms",   "alarm"};
    return columns;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // An inner quote is written twice: 5" tube becomes "5"" tube".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Without rows the result is still the header line.
std::string DevicesCsv(const std::vector<journal::DeviceRecord>& rows) {
    std::string out;
    auto line = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out += ',';
            out += CsvField(fields[i]);
        }
        out += "\r\n";
    };
    line(DeviceCsvColumns());
    for (const journal::DeviceRecord& r : rows) {
        // A tube below 0 leaves both the tube name and the position empty, so a position of 0 is
        // not mistaken for a real place.
        std::vector<std::string> f{r.Uid(),      r.utc,        r.reportDate, r.handler,   r.member,
                                   r.project,    r.reportFile, r.file,       r.device,    r.checksum,
                                   r.serial,     r.operation,  r.result,     r.resultText, std::to_string(r.insertion),
                                   TubeName(r.tube), r.tube < 0 ? std::string() : std::to_string(r.tubePosition),
                                   std::to_string(r.cycleMs)};
        for (uint32_t ms : r.stageMs) f.push_back(std::to_string(ms));
        f.push_back(r.alarm);
        line(f);
    }
    return out;
}

}  // namespace records
