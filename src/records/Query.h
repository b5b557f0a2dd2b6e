#pragma once
// CQuery: the one gateway between the program and its records database. It wraps one
// ODBC environment, one connection and one statement, binds every result column as
// text and offers the column values by index or by name.
//
// Every value that comes from an operator, a file or the programmer goes into a
// statement as a `?` parameter (Execute with parameters: SQLPrepare, SQLBindParameter,
// SQLExecute); only fixed statement texts run through SQLExecDirect.
//
// The ODBC drivers assume one thread per connection: a CQuery is used on the
// user-interface thread only and holds no lock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class MessageTarget;
}

namespace records {

// One statement parameter: text, a 32-bit or 64-bit integer or null.
class SqlValue {
public:
    enum class Kind { Text, Int, Int64, Null };

    SqlValue(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    SqlValue(const char* text) : kind_(Kind::Text), text_(text) {}
    SqlValue(int32_t value) : kind_(Kind::Int), int_(value) {}
    static SqlValue Null() { return SqlValue(); }
    static SqlValue Int64(int64_t value) {
        SqlValue v;
        v.kind_ = Kind::Int64;
        v.int64_ = value;
        return v;
    }

    Kind GetKind() const { return kind_; }
    const std::string& Text() const { return text_; }
    const int32_t& Int() const { return int_; }
    const int64_t& Int64Value() const { return int64_; }

private:
    SqlValue() : kind_(Kind::Null) {}
    Kind kind_;
    std::string text_;
    int32_t int_ = 0;
    int64_t int64_ = 0;
};

class CQuery {
public:
    // ODBC return codes (SQLRETURN); the ODBC headers stay out of this header.
    using Return = int16_t;
    static constexpr Return kSuccess = 0;
    static constexpr Return kSuccessWithInfo = 1;
    static constexpr Return kNoData = 100;
    static constexpr Return kError = -1;

    static constexpr int kMaxColumns = 100;
    // Every column is bound wide enough for the widest text the tables keep (eprj_file, 259
    // characters, each up to 4 bytes in UTF-8), so that a value read back names its row
    // exactly in a later statement (the browser deletes by the texts it listed).
    static constexpr int kWidestTextChars = 259;
    static constexpr int kValueBufferSize = 4 * kWidestTextChars + 1;
    static constexpr int kBoundLength = kValueBufferSize;
    // What GetString gives when the caller names no width.
    static constexpr std::size_t kValueChars = 254;
    static constexpr int kNameBufferSize = 30;   // column names of up to 29 characters

    // GetInt status values.
    static constexpr int32_t kNull = -100;
    static constexpr int32_t kNoColumn = -102;

    // GetString status texts.
    static constexpr const char* kNullText = "NULL";
    static constexpr const char* kNoColumnText = "CQUERYNOCOL";
    static constexpr const char* kUnknownNameText = "ERROR:Colume not found";

    // Texts of the too-wide-result notice.
    static constexpr const char* kOverColumnText = "Over max. column";
    static constexpr const char* kOverColumnCaption = "CQuery error";

    // Shows a notice (text, caption). Core code shows no dialog: the console installs a
    // handler that turns the notice into a message box (records/ui/QueryNotice.h).
    using NoticeHandler = std::function<void(const std::string& text, const std::string& caption)>;

    CQuery();
    virtual ~CQuery();
    CQuery(const CQuery&) = delete;
    CQuery& operator=(const CQuery&) = delete;

    // The target that receives the diagnostic lines (WMU_LOG_LINE, kind 5) through the
    // UI queue. Without a target or a queue the lines go to the trace channel.
    void SetNotifyWindow(platform::MessageTarget* target);
    // Without a handler, the notice is sent as a diagnostic line.
    void SetNoticeHandler(NoticeHandler handler);

    // Connects with a full ODBC connection string (see records/DatabaseSettings.h).
    // 1 connected, 0 failed (the driver's diagnostics are reported).
    int Connect(const std::string& connectionString);
    bool IsConnected() const { return connected_; }
    // The connection was found broken (a server restarted or gone: SQLSTATE class 08,
    // an administrator's shutdown, or the driver's dead-connection flag); the next
    // statement connects anew with the same connection string first.
    bool LinkLost() const { return linkLost_; }

    // Runs a fixed statement text. 1 done (no-data counts as done), 0 failed.
    int Execute(const std::string& sql);
    // Runs a statement with `?` markers, one value per marker, in order.
    int Execute(const std::string& sql, const std::vector<SqlValue>& params);

    // The ODBC return code of SQLFetch (kNoData, 100, when no row is left).
    Return Fetch();
    void CloseStatement();

    // 1-based index of the first column of that name, ignoring case; -1 when none.
    int FindColumn(std::string_view name) const;

    int32_t GetInt(int column) const;
    int32_t GetInt(std::string_view name) const;

    // The value text, "NULL" or "CQUERYNOCOL" (by name: "ERROR:Colume not found" for an
    // unknown name), cut to at most maxChars characters (the caller's field width;
    // a multi-byte character is never split).
    std::string GetString(int column, std::size_t maxChars = kValueChars) const;
    std::string GetString(std::string_view name, std::size_t maxChars = kValueChars) const;
    bool IsNull(int column) const;

    // Sends every diagnostic record of the statement handle to the notification target.
    void ReportDiagnostics();

    Return LastReturn() const { return ret_; }
    // The rows the last insert, update or delete touched (SQLRowCount): 0 when its condition
    // matched no row, -1 when the driver cannot tell or the statement gave a result.
    int64_t RowsAffected() const { return rowsAffected_; }
    // The last statement was refused because the database is locked by someone else
    // (SQLite's busy or locked, a lock or statement time-out of the server).
    bool LastRefusedBusy() const { return refusedBusy_; }
    int ColumnCount() const { return numCols_; }
    const std::string& ColumnName(int column) const;

private:
    struct Odbc;  // the handles and the bound buffers

    int BindResult();
    // Before a statement: a lost connection is made again (false when that fails).
    bool Relink();
    // After a failed statement: whether the connection itself is gone.
    void NoteIfLinkLost();
    void ReportDiagnosticsOf(int16_t handleType, void* handle);
    void SendLine(const std::string& text);
    std::string_view ValueOf(int column) const;

    std::unique_ptr<Odbc> d_;
    bool connected_ = false;
    Return ret_ = kSuccess;
    int16_t numCols_ = 0;
    int64_t rowsAffected_ = -1;
    bool refusedBusy_ = false;
    bool linkLost_ = false;
    std::string connection_;  // kept for a new connection after a lost one

    platform::MessageTarget* notify_ = nullptr;
    NoticeHandler notice_;
};

// The longest a statement waits for a database that someone else has locked: the user-interface
// thread runs every statement, and a window frozen for the driver's usual 5 s (or more) cannot
// even show an emergency. A refused statement is tried again later by its caller.
inline constexpr int kBusyWaitBoundMs = 250;

// The connection string with the SQLite driver's busy wait (its Timeout keyword, in ms) cut to
// fit kBusyWaitBoundMs, whatever the INI file gives; other drivers' strings are unchanged.
// The driver may wait several times in one statement (preparing it and running it), so its
// own wait is a fraction of the bound (measured: about 220 ms for a refused statement).
std::string BoundBusyWait(const std::string& connectionString);

// Cuts UTF-8 text to at most maxChars characters.
std::string CutChars(std::string_view text, std::size_t maxChars);
// The number of bytes of text that CutChars keeps (for a cut in place, without a copy).
std::size_t CutLength(std::string_view text, std::size_t maxChars);

}  // namespace records
