#pragma once
// Every statement the program runs on its two tables, member and work_report. Each takes
// its values as statement parameters; none creates, alters or drops a table. The column
// names that are reserved words ("pass", "class", "begin", "end") are double-quoted, so
// the same texts run on SQLite and PostgreSQL.
//
// A refused statement sends the driver's diagnostics to the console log (CQuery) and,
// where the member page, the work report recording or the browser ran it, its text with
// its values to the day's data log: "eMEMBER" for member, "eDATAPAGE" for work_report,
// with the value of "pass" masked.
//
// All of them run on the user-interface thread through the one CQuery.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/Member.h"
#include "records/Query.h"

namespace records {

inline constexpr const char* kMemberTag = "eMEMBER";
inline constexpr const char* kDataPageTag = "eDATAPAGE";
inline constexpr const char* kPasswordMask = "********";

enum class Lookup { Found, NotFound, Failed };

// ---- member ---------------------------------------------------------------------------

// 1. The member of the ID typed at login (not logged when refused).
Lookup FindMemberForLogin(CQuery& q, const std::string& id, MemberRow& row);

// 2. "SELECT * FROM member;" in the order the database returns the rows (not logged).
bool ListMembers(CQuery& q, std::vector<MemberRow>& rows);

// 3. The member of an ID: the clicked member (logged when refused) or the uniqueness
// check of Add and Modify (not logged).
enum class MemberLookup { Clicked, UniqueCheck };
Lookup FindMember(CQuery& q, const std::string& id, MemberRow& row, MemberLookup purpose);

// 4. Inserts id, pass, name, m_no and class.
bool InsertMember(CQuery& q, const MemberRow& row);

// 5. Sets id, pass, name, m_no and class of the row whose id is previousId. An update that
// matches no row is done.
bool UpdateMember(CQuery& q, const std::string& previousId, const MemberRow& row);

// 6. Deletes the member of an ID.
bool DeleteMember(CQuery& q, const std::string& id);

// Replaces a plain password left by another tool with its hash (at that member's login).
bool RewriteMemberPassword(CQuery& q, const std::string& id, const std::string& hash);

// ---- work_report ----------------------------------------------------------------------

// The three values that identify a row.
struct WorkReportKey {
    std::string device;    // up to 49 characters
    std::string eprjFile;  // up to 259 characters
    std::string date1;     // "2005/03/07"
};

struct WorkReportRow {
    std::string device;
    std::string eprjFile;
    std::string fileChksum;
    int32_t total = 0;
    int32_t pass = 0;
    int32_t fail = 0;
    std::string worker;
    std::string date1;
    int32_t times = 0;
};

// The date1 form: four-digit year, two-digit month and day ("%d/%02d/%02d").
std::string ReportDate(int year, int month, int day);

// 7. The row of a device, project file and day (for the work report recording).
Lookup FindWorkReport(CQuery& q, const WorkReportKey& key, WorkReportRow& row);

// 8. Creates a row with device, eprj_file, file_chksum, worker, date1 and begin; the
// counts take the table's defaults (0).
bool InsertWorkReport(CQuery& q, const WorkReportKey& key, const std::string& fileChksum,
                      const std::string& worker, int32_t begin);

// 9. Sets total, pass, fail and times of the row of a key. No matching row is done.
bool UpdateWorkReportCounts(CQuery& q, const WorkReportKey& key, int32_t total, int32_t pass,
                            int32_t fail, int32_t times);

// The browser's list columns, in list order; each sorts by its own table column.
enum class WorkReportColumn { Device, EprjFile, FileChksum, Total, Pass, Fail, Worker, Date1, Times };

// The conditions of a search. A text condition means "contains the text" (like, with the
// text's own % and _ keeping their meaning; letters compared without regard to case on
// every engine). Dates are in the date1 form, both included.
struct WorkReportSearch {
    std::optional<std::string> device;
    std::optional<std::string> eprjFile;
    std::optional<std::string> worker;
    std::optional<std::pair<std::string, std::string>> dates;
    WorkReportColumn orderBy = WorkReportColumn::Device;
    bool ascending = true;
};

// 10. The rows meeting the conditions with total above 0, in the chosen order. On failure
// rows is left as it was.
bool SearchWorkReports(CQuery& q, const WorkReportSearch& search, std::vector<WorkReportRow>& rows);

// 11. Deletes the row of a key. A key that matches no row is done all the same; rowsDeleted
// (when given) then says 0, else how many rows went (-1: refused, or the driver cannot tell).
bool DeleteWorkReport(CQuery& q, const WorkReportKey& key, int64_t* rowsDeleted = nullptr);

// ---- helpers --------------------------------------------------------------------------

// The statement text with its values put in as literals (quotes doubled), for the data
// log only; the value at maskedIndex (0-based) shows as the mask.
std::string StatementText(const std::string& sql, const std::vector<SqlValue>& params, int maskedIndex = -1);

}  // namespace records
