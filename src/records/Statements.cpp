/*
 * Builds and runs the SQL for the member and work_report tables and turns result rows into
 * structs. Apart from the member listing, statements go through Run, which passes values as
 * parameters and, on refusal, can write the filled-in statement text to the data log. Lookups and
 * lists then follow one order: execute, fetch through HasRow, copy the columns into a row struct,
 * close the statement. The functions keep no state of their own; the caller's CQuery carries the
 * current statement and row, so each result is copied out before the next statement runs.
 */
#include "records/Statements.h"

#include <algorithm>
#include <cstdio>

#include "common/DailyLog.h"

namespace records {

namespace {

// Reader widths (characters) of the stored values.
constexpr std::size_t kStoredPassChars = CQuery::kWidestTextChars;  // a hash, never cut
// Character limits handed to GetString, which cuts a longer value on reading. The date limit fits
// the text ReportDate builds: 2024/03/07 is 10 characters.
constexpr std::size_t kDeviceChars = 49;
constexpr std::size_t kEprjChars = 259;
constexpr std::size_t kChksumChars = 8;
constexpr std::size_t kDateChars = 10;

const char* const kMemberById = "SELECT * FROM member WHERE id = ?";
const char* const kMemberAll = "SELECT * FROM member;";
// The markers follow the order of MemberParams. The password must stay second here and in the
// update, because kPassParam masks index 1 in the log.
const char* const kMemberInsert = "INSERT INTO member (id, \"pass\", name, m_no, \"class\") VALUES (?, ?, ?, ?, ?)";
const char* const kMemberUpdate =
    "UPDATE member SET id = ?, \"pass\" = ?, name = ?, m_no = ?, \"class\" = ? WHERE id = ?";
const char* const kMemberDelete = "DELETE FROM member WHERE id = ?";
// The hash comes first here, so the masked index is 0 and not kPassParam.
const char* const kMemberPassword = "UPDATE member SET \"pass\" = ? WHERE id = ?";
constexpr int kPassParam = 1;  // index of the pass value in insert, update and rewrite

const char* const kReportByKey = "SELECT * FROM work_report WHERE device = ? AND eprj_file = ? AND date1 = ?";
const char* const kReportInsert =
    "INSERT INTO work_report (device, eprj_file, file_chksum, worker, date1, \"begin\") VALUES (?, ?, ?, ?, ?, ?)";
// The key markers come after the four counts, so the parameters are listed in that order by
// UpdateWorkReportCounts.
const char* const kReportUpdate =
    "UPDATE work_report SET total = ?, \"pass\" = ?, fail = ?, times = ? "
    "WHERE device = ? AND eprj_file = ? AND date1 = ?";
const char* const kReportDelete = "DELETE FROM work_report WHERE device = ? AND eprj_file = ? AND date1 = ?";

// The order device, eprj_file, date1 must match the WHERE clauses of kReportByKey and
// kReportDelete, as markers are filled by position.
std::vector<SqlValue> KeyParams(const WorkReportKey& key) { return {key.device, key.eprjFile, key.date1}; }

// An absent value becomes SQL NULL, while an empty string stays a text value.
SqlValue OptionalText(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue::Null(); }

// Runs a statement; a refusal goes to the data log under the tag when one is given.
bool Run(CQuery& q, const char* tag, const std::string& sql, const std::vector<SqlValue>& params,
         int maskedIndex = -1) {
    if (q.Execute(sql, params)) return true;
    // The log text is built only after a refusal. maskedIndex keeps a password hash out of it; the
    // default of -1 masks nothing.
    if (tag) WriteDataLog(tag, StatementText(sql, params, maskedIndex));
    return false;
}

MemberRow ReadMember(const CQuery& q) {
    MemberRow row;
    row.id = q.GetString("id");
    const int pass = q.FindColumn("pass");
    // GetString would give the word "NULL" for a null column, so null is tested first and the
    // field stays unset. The number below is handled the same way.
    if (!q.IsNull(pass)) row.pass = q.GetString(pass, kStoredPassChars);
    row.name = q.GetString("name", kNameChars);
    const int number = q.FindColumn("m_no");
    if (!q.IsNull(number)) row.number = q.GetString(number, kNumberChars);
    const int32_t cls = q.GetInt("class");
    row.memberClass = cls == CQuery::kNull ? 0 : cls;  // a missing level gives no rights
    return row;
}

WorkReportRow ReadWorkReport(const CQuery& q) {
    // Counts read as 0 when null, as the console adds its own counts to them.
    auto count = [&q](const char* name) {
        const int32_t v = q.GetInt(name);
        // GetInt reports null as -100; without this, adding 5 to an empty count would give -95.
        return v == CQuery::kNull ? 0 : v;
    };
    WorkReportRow row;
    row.device = q.GetString("device", kDeviceChars);
    row.eprjFile = q.GetString("eprj_file", kEprjChars);
    row.fileChksum = q.GetString("file_chksum", kChksumChars);
    row.total = count("total");
    row.pass = count("pass");
    row.fail = count("fail");
    row.worker = q.GetString("worker", kWorkerChars);
    row.date1 = q.GetString("date1", kDateChars);
    row.times = count("times");
    return row;
}

bool HasRow(CQuery& q) {
    const CQuery::Return r = q.Fetch();
    // Success with info still delivers a row, for instance with a driver warning, so it counts as
    // one.
    return r == CQuery::kSuccess || r == CQuery::kSuccessWithInfo;
}

// The row is written only when a record is found; on NotFound and Failed the caller's struct keeps
// its contents. A null tag leaves a refusal out of the data log.
Lookup LookupMember(CQuery& q, const char* tag, const std::string& id, MemberRow& row) {
    const std::vector<SqlValue> params{id};
    if (!Run(q, tag, kMemberById, params)) return Lookup::Failed;
    const bool found = HasRow(q);
    if (found) row = ReadMember(q);
    q.CloseStatement();
    return found ? Lookup::Found : Lookup::NotFound;
}

std::vector<SqlValue> MemberParams(const MemberRow& row) {
    return {row.id, OptionalText(row.pass), row.name, OptionalText(row.number), row.memberClass};
}

// A column name cannot be bound as a parameter, so the sort column is picked from these fixed
// texts and no outside text enters the ORDER BY.
const char* OrderColumn(WorkReportColumn c) {
    switch (c) {
        case WorkReportColumn::Device: return "device";
        case WorkReportColumn::EprjFile: return "eprj_file";
        case WorkReportColumn::FileChksum: return "file_chksum";
        case WorkReportColumn::Total: return "total";
        case WorkReportColumn::Pass: return "\"pass\"";
        case WorkReportColumn::Fail: return "fail";
        case WorkReportColumn::Worker: return "worker";
        case WorkReportColumn::Date1: return "date1";
        case WorkReportColumn::Times: return "times";
    }
    return "device";
}

// "Contains": a wildcard before and after; the text's own % and _ keep their meaning.
// The backslash is the escape character on every engine (PostgreSQL's default), so a
// typed backslash is doubled to stand for itself.
std::string ContainsPattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

}  // namespace

// ---- member ---------------------------------------------------------------------------

Lookup FindMemberForLogin(CQuery& q, const std::string& id, MemberRow& row) {
    return LookupMember(q, nullptr, id, row);
}

bool ListMembers(CQuery& q, std::vector<MemberRow>& rows) {
    if (!q.Execute(kMemberAll)) return false;
    // Cleared only after the statement has run, so a refused query leaves the caller's previous
    // list in place.
    rows.clear();
    while (HasRow(q)) rows.push_back(ReadMember(q));
    q.CloseStatement();
    return true;
}

Lookup FindMember(CQuery& q, const std::string& id, MemberRow& row, MemberLookup purpose) {
    // Only a lookup for a clicked member logs a refusal; for other purposes the caller learns of
    // it from Lookup::Failed alone.
    return LookupMember(q, purpose == MemberLookup::Clicked ? kMemberTag : nullptr, id, row);
}

bool InsertMember(CQuery& q, const MemberRow& row) {
    return Run(q, kMemberTag, kMemberInsert, MemberParams(row), kPassParam);
}

bool UpdateMember(CQuery& q, const std::string& previousId, const MemberRow& row) {
    std::vector<SqlValue> params = MemberParams(row);
    // The sixth value fills the WHERE marker. It is the id before the edit, since row.id may
    // already hold a new one.
    params.emplace_back(previousId);
    return Run(q, kMemberTag, kMemberUpdate, params, kPassParam);
}

bool DeleteMember(CQuery& q, const std::string& id) { return Run(q, kMemberTag, kMemberDelete, {id}); }

bool RewriteMemberPassword(CQuery& q, const std::string& id, const std::string& hash) {
    return Run(q, kMemberTag, kMemberPassword, {hash, id}, 0);
}

// ---- work_report ----------------------------------------------------------------------

std::string ReportDate(int year, int month, int day) {
    char text[32];
    // Zero-padded month and day make text order equal date order for four-digit years: 2024/03/07
    // sorts before 2024/12/01.
    std::snprintf(text, sizeof text, "%d/%02d/%02d", year, month, day);
    return text;
}

Lookup FindWorkReport(CQuery& q, const WorkReportKey& key, WorkReportRow& row) {
    if (!Run(q, kDataPageTag, kReportByKey, KeyParams(key))) return Lookup::Failed;
    const bool found = HasRow(q);
    if (found) row = ReadWorkReport(q);
    q.CloseStatement();
    return found ? Lookup::Found : Lookup::NotFound;
}

bool InsertWorkReport(CQuery& q, const WorkReportKey& key, const std::string& fileChksum,
                      const std::string& worker, int32_t begin) {
    // The counts are not part of the insert; UpdateWorkReportCounts stores them later.
    return Run(q, kDataPageTag, kReportInsert, {key.device, key.eprjFile, fileChksum, worker, key.date1, begin});
}

// Stores the counts as given and does not add to them, so the caller passes the new sums. A key
// that matches no row still returns true, as no-data counts as done.
bool UpdateWorkReportCounts(CQuery& q, const WorkReportKey& key, int32_t total, int32_t pass,
                            int32_t fail, int32_t times) {
    return Run(q, kDataPageTag, kReportUpdate,
               {total, pass, fail, times, key.device, key.eprjFile, key.date1});
}

bool SearchWorkReports(CQuery& q, const WorkReportSearch& search, std::vector<WorkReportRow>& rows) {
    std::string sql = "SELECT * FROM work_report WHERE ";
    std::vector<SqlValue> params;
    auto contains = [&](const char* column, const std::optional<std::string>& text) {
        // An absent filter adds neither condition nor parameter, which keeps markers and values in
        // step.
        if (!text) return;
        sql += "LOWER(";
        sql += column;
        sql += ") LIKE LOWER(?) ESCAPE '\\' AND ";
        params.emplace_back(ContainsPattern(*text));
    };
    contains("device", search.device);
    contains("eprj_file", search.eprjFile);
    contains("worker", search.worker);
    if (search.dates) {
        // Both end dates are included in the range.
        sql += "date1 BETWEEN ? AND ? AND ";
        params.emplace_back(search.dates->first);
        params.emplace_back(search.dates->second);
    }
    // Each condition above ends in AND, and this fixed one closes the chain, so the WHERE clause
    // is complete even without filters. It also leaves out reports whose total is 0 or null.
    sql += "total > 0 ORDER BY ";
    sql += OrderColumn(search.orderBy);
    sql += search.ascending ? " ASC" : " DESC";

    if (!Run(q, kDataPageTag, sql, params)) return false;
    rows.clear();
    while (HasRow(q)) rows.push_back(ReadWorkReport(q));
    q.CloseStatement();
    return true;
}

bool DeleteWorkReport(CQuery& q, const WorkReportKey& key, int64_t* rowsDeleted) {
    const bool done = Run(q, kDataPageTag, kReportDelete, KeyParams(key));
    // Tells a failed delete (-1) from one that ran but matched no row (0, with a true result). The
    // driver may also give -1 when it cannot tell the count.
    if (rowsDeleted) *rowsDeleted = done ? q.RowsAffected() : -1;
    return done;
}

// ---- helpers --------------------------------------------------------------------------

std::string StatementText(const std::string& sql, const std::vector<SqlValue>& params, int maskedIndex) {
    std::string out;
    std::size_t next = 0;
    char quote = 0;  // inside a quoted literal or identifier
    for (char c : sql) {
        if (quote) {
            out += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?' || next >= params.size()) {
            out += c;
            continue;
        }
        const SqlValue& p = params[next];
        // Tested before the kind, so a masked value shows the mask even when it is null.
        if (static_cast<int>(next) == maskedIndex) {
            out += '\'';
            out += kPasswordMask;
            out += '\'';
        } else if (p.GetKind() == SqlValue::Kind::Null) {
            out += "NULL";
        } else if (p.GetKind() == SqlValue::Kind::Int) {
            out += std::to_string(p.Int());
        } else if (p.GetKind() == SqlValue::Kind::Int64) {
            out += std::to_string(p.Int64Value());
        } else {
            out += '\'';
            for (char t : p.Text()) {
                // A quote inside the text is doubled, as in an SQL literal: O'Neil is shown as
                // 'O''Neil'.
                if (t == '\'') out += '\'';
                out += t;
            }
            out += '\'';
        }
        ++next;
    }
    return out;
}

}  // namespace records
