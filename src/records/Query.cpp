/*
 * Runs SQL over one ODBC connection and gives the result out as text. Connect sets up the handles,
 * Execute runs a statement, BindResult ties each result column to a fixed buffer, Fetch refills
 * these buffers row by row, and the getters read them by column number, counted from 1. There is a
 * single statement handle, so a new Execute ends the previous result. Diagnostics are logged and
 * also examined: a lost connection sets linkLost_, which makes the next Execute reconnect through
 * Relink, and a lock refusal sets refusedBusy_.
 */
#include "records/Query.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cerrno>
#include <strings.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "common/Types.h"
#include "records/DatabaseSettings.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"

namespace records {

namespace {

bool Succeeded(SQLRETURN ret) { return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO; }
// An update or delete that touched no row answers no-data: done all the same.
bool Done(SQLRETURN ret) { return Succeeded(ret) || ret == SQL_NO_DATA; }

// Folds ASCII letters only, independent of the locale; other bytes, such as those of UTF-8 text,
// must be identical.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A refusal because another connection holds a lock: SQLite's SQLITE_BUSY (5) and
// SQLITE_LOCKED (6) come as HY000 with the code as the native error; the ODBC time-out states
// and PostgreSQL's lock and statement time-outs by their states.
bool IsBusyRefusal(const char* state, SQLINTEGER native, const char* message) {
    for (const char* s : {"HYT00", "HYT01", "55P03", "57014"})
        if (std::strcmp(state, s) == 0) return true;
    // The native codes 5 and 6 can mean something else with another driver, so the message has to
    // mention the lock too.
    return (native == 5 || native == 6) && std::strstr(message, "locked") != nullptr;
}

constexpr int kSqliteTimeoutMs = 50;  // the driver waits up to four times in one statement

}  // namespace

namespace {
// Looks for the word inside the driver name, so "SQLite3" counts. A string without a Driver
// keyword is treated as another engine.
bool IsSqlite(const std::string& connectionString) {
    std::string driver = ConnectionKeyword(connectionString, "Driver");
    for (char& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return driver.find("sqlite") != std::string::npos;
}
}  // namespace

// Splits the string at semicolons and rebuilds it: "Driver={SQLite3};Timeout=5000;NoCreat=1;"
// becomes "Driver={SQLite3};NoCreat=1;Timeout=50;". Strings for other drivers come back unchanged.
std::string BoundBusyWait(const std::string& connectionString) {
    if (!IsSqlite(connectionString)) return connectionString;
    // Every Timeout keyword goes; one with the bound is added (0 would wait for ever).
    std::string out;
    std::size_t pos = 0;
    while (pos < connectionString.size()) {
        std::size_t end = connectionString.find(';', pos);
        if (end == std::string::npos) end = connectionString.size();
        const std::string part = connectionString.substr(pos, end - pos);
        // A part without "=" is its own key, because substr takes the whole part when find returns
        // npos.
        std::string key = part.substr(0, part.find('='));
        while (!key.empty() && key.front() == ' ') key.erase(0, 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (!part.empty() && strcasecmp(key.c_str(), "Timeout") != 0) out += part + ";";
        pos = end + 1;
    }
    return out + "Timeout=" + std::to_string(kSqliteTimeoutMs) + ";";
}

// Holds the handles and the memory whose addresses are given to the driver. Nothing in it may move
// while a column or parameter is bound.
struct CQuery::Odbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;

    struct Column {
        char value[kValueBufferSize] = {};
        // Written by the driver at each fetch: the length of the value, or SQL_NULL_DATA for a
        // null.
        SQLLEN indicator = SQL_NULL_DATA;
        std::string name;
    };
    // Created at full size and never resized, so the buffers bound by BindResult stay where they
    // are.
    std::vector<Column> columns = std::vector<Column>(kMaxColumns);

    // Parameter values must stay in place until SQLExecute returns.
    std::vector<SqlValue> params;
    std::vector<SQLLEN> paramLengths;
};

// Returns a byte count that never splits a UTF-8 character. For "a진b" and 2 characters it is 4:
// one byte for "a", three for "진", and the loop stops at "b". Shorter text gives its full size.
std::size_t CutLength(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) return i;
            ++chars;
        }
    }
    return text.size();
}

std::string CutChars(std::string_view text, std::size_t maxChars) {
    return std::string(text.substr(0, CutLength(text, maxChars)));
}

// The ODBC version has to be set before a connection handle can be allocated. If the environment
// fails, its handle stays null and Connect returns 0.
CQuery::CQuery() : d_(std::make_unique<Odbc>()) {
    ret_ = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d_->env);
    if (!Succeeded(ret_)) {
        d_->env = SQL_NULL_HENV;
        return;
    }
    ret_ = SQLSetEnvAttr(d_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

// Goes from the inside out, since ODBC refuses to free a connection handle that is still
// connected, or an environment that still has connections.
CQuery::~CQuery() {
    if (connected_) {
        SQLFreeHandle(SQL_HANDLE_STMT, d_->stmt);
        SQLDisconnect(d_->dbc);
    }
    if (d_->dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, d_->dbc);
    if (d_->env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, d_->env);
}

void CQuery::SetNotifyWindow(platform::MessageTarget* target) { notify_ = target; }

void CQuery::SetNoticeHandler(NoticeHandler handler) { notice_ = std::move(handler); }

// Returns 1 when connected and 0 otherwise. On an open connection it returns 1 at once, without
// looking at the string.
int CQuery::Connect(const std::string& connectionString) {
    if (connected_ || d_->env == SQL_NULL_HENV) return connected_ ? 1 : 0;
    // The handle survives a failed attempt and a Relink and is used again, which also keeps the
    // login time-out that Relink set on it.
    if (d_->dbc == SQL_NULL_HDBC) {
        ret_ = SQLAllocHandle(SQL_HANDLE_DBC, d_->env, &d_->dbc);
        if (!Succeeded(ret_)) {
            d_->dbc = SQL_NULL_HDBC;
            return 0;
        }
    }
    SQLCHAR out[256];
    SQLSMALLINT outLength = 0;
    std::string in = BoundBusyWait(connectionString);  // the driver manager wants a mutable buffer
    ret_ = SQLDriverConnect(d_->dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                            static_cast<SQLSMALLINT>(in.size()), out, 255, &outLength,
                            SQL_DRIVER_NOPROMPT);
    // The completed connection string may hold a password: it is not kept.
    std::memset(out, 0, sizeof out);
    if (!Succeeded(ret_)) {
        ReportDiagnosticsOf(SQL_HANDLE_DBC, d_->dbc);
        return 0;
    }
    ret_ = SQLAllocHandle(SQL_HANDLE_STMT, d_->dbc, &d_->stmt);
    if (!Succeeded(ret_)) {
        d_->stmt = SQL_NULL_HSTMT;
        ReportDiagnosticsOf(SQL_HANDLE_DBC, d_->dbc);
        // Without a statement handle the connection is of no use; disconnecting keeps the handle's
        // state in line with connected_, which is still false.
        SQLDisconnect(d_->dbc);
        return 0;
    }
    // Other engines than SQLite (whose busy wait the connection string bounds) get the
    // shortest query time-out ODBC knows, one second: a row another handler holds locked
    // on a central server then refuses the statement instead of freezing the window.
    if (!IsSqlite(in)) SQLSetStmtAttr(d_->stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);
    connected_ = true;
    linkLost_ = false;
    // The string is kept as given, not as rewritten, because Relink passes it to Connect, which
    // applies the bound again.
    connection_ = connectionString;
    return 1;
}

// True means there was nothing to repair or the new connection stands. A failed attempt leaves
// linkLost_ set, so the next Execute tries again. The stored string is empty until a first Connect
// has succeeded, and then there is nothing to go back to; Execute checks connected_ for that case.
bool CQuery::Relink() {
    if (!linkLost_ || connection_.empty()) return true;
    if (connected_) {
        SQLFreeHandle(SQL_HANDLE_STMT, d_->stmt);
        d_->stmt = SQL_NULL_HSTMT;
        SQLDisconnect(d_->dbc);
        connected_ = false;
        numCols_ = 0;
    }
    // The window waits for this: a server that does not answer at all is given up soon.
    if (d_->dbc != SQL_NULL_HDBC) SQLSetConnectAttr(d_->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(2), 0);
    return Connect(connection_) == 1;
}

// Asks the driver directly, for a connection that broke without one of the states that
// ReportDiagnosticsOf recognises.
void CQuery::NoteIfLinkLost() {
    if (linkLost_ || !connected_) return;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (Succeeded(SQLGetConnectAttr(d_->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE)
        linkLost_ = true;
}

// For SQL without parameters. Returns 1 when the statement ran, even if it touched no row, and 0
// when it was refused or there is no connection.
int CQuery::Execute(const std::string& sql) {
    refusedBusy_ = false;
    rowsAffected_ = -1;
    if (!Relink() || !connected_) return 0;
    // ODBC refuses a new statement while a cursor is open on the handle, so a result that was not
    // read to its end is dropped here.
    if (numCols_ > 0) CloseStatement();
    ret_ = SQLExecDirect(d_->stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    if (!Done(ret_)) {
        ReportDiagnostics();
        NoteIfLinkLost();
        return 0;
    }
    return BindResult();
}

// Prepares, binds, executes and then releases the parameters. The values travel apart from the SQL
// text, so quotes in them need no escaping.
int CQuery::Execute(const std::string& sql, const std::vector<SqlValue>& params) {
    refusedBusy_ = false;
    rowsAffected_ = -1;
    if (!Relink() || !connected_) return 0;
    if (numCols_ > 0) CloseStatement();
    ret_ = SQLPrepare(d_->stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    if (!Succeeded(ret_)) {
        ReportDiagnostics();
        NoteIfLinkLost();
        return 0;
    }
    d_->params = params;
    // Sized once before the loop: growing it between binds would move lengths whose addresses the
    // driver already has.
    d_->paramLengths.assign(d_->params.size(), 0);
    for (std::size_t i = 0; i < d_->params.size(); ++i) {
        SqlValue& p = d_->params[i];
        // ODBC counts parameters from 1.
        const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
        switch (p.GetKind()) {
            case SqlValue::Kind::Int:
                d_->paramLengths[i] = 0;
                ret_ = SQLBindParameter(d_->stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                        const_cast<int32_t*>(&p.Int()), 0, &d_->paramLengths[i]);
                break;
            case SqlValue::Kind::Int64:
                d_->paramLengths[i] = 0;
                ret_ = SQLBindParameter(d_->stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                        const_cast<int64_t*>(&p.Int64Value()), 0, &d_->paramLengths[i]);
                break;
            case SqlValue::Kind::Text: {
                const std::string& t = p.Text();
                d_->paramLengths[i] = static_cast<SQLLEN>(t.size());
                // An empty text is declared with column size 1, since a VARCHAR of size 0 can be
                // refused, while its length of 0 still sends an empty string and not a null.
                ret_ = SQLBindParameter(d_->stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                        t.empty() ? 1 : t.size(), 0, const_cast<char*>(t.c_str()),
                                        static_cast<SQLLEN>(t.size() + 1), &d_->paramLengths[i]);
                break;
            }
            case SqlValue::Kind::Null:
                // The indicator alone says null, so no value buffer is needed.
                d_->paramLengths[i] = SQL_NULL_DATA;
                ret_ = SQLBindParameter(d_->stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                        nullptr, 0, &d_->paramLengths[i]);
                break;
        }
        if (!Succeeded(ret_)) {
            ReportDiagnostics();
            SQLFreeStmt(d_->stmt, SQL_RESET_PARAMS);
            return 0;
        }
    }
    ret_ = SQLExecute(d_->stmt);
    const SQLRETURN executed = ret_;
    // The diagnostics go first: any later call on the handle clears them.
    if (!Done(executed)) {
        ReportDiagnostics();
        NoteIfLinkLost();
    }
    // The bindings point into d_->params, which the next call replaces, so they must not outlive
    // this execution.
    SQLFreeStmt(d_->stmt, SQL_RESET_PARAMS);
    ret_ = executed;
    return Done(executed) ? BindResult() : 0;
}

// Expects ret_ to hold the result of the execution just done. With result columns it binds them
// for Fetch; without any it notes the affected rows and closes the statement.
int CQuery::BindResult() {
    // Taken first, because the next call overwrites ret_.
    const bool matchedNone = ret_ == SQL_NO_DATA;
    SQLSMALLINT count = 0;
    ret_ = SQLNumResultCols(d_->stmt, &count);
    if (!Succeeded(ret_)) {
        ReportDiagnostics();
        return 0;
    }
    if (count > kMaxColumns) {
        // Nothing is bound; the open cursor is closed so that the next statement can run.
        numCols_ = count;
        CloseStatement();
        if (notice_)
            notice_(kOverColumnText, kOverColumnCaption);
        else
            SendLine(std::string(kOverColumnText) + "\r\n");
        return 0;
    }
    numCols_ = count;
    if (count == 0) {
        // Stays -1, meaning unknown, when the driver gives no count. An update that matched
        // nothing is recorded as 0 without asking.
        SQLLEN rows = -1;
        if (matchedNone) rowsAffected_ = 0;
        else if (Succeeded(SQLRowCount(d_->stmt, &rows))) rowsAffected_ = rows;
        CloseStatement();
        return 1;
    }
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        Odbc::Column& c = d_->columns[static_cast<std::size_t>(i - 1)];
        // Cleared so that a getter called before the first Fetch sees a null and not a value of
        // the previous result.
        c.value[0] = '\0';
        c.indicator = SQL_NULL_DATA;
        // Each column is fetched as text whatever its SQL type, and the driver does the
        // conversion. A value longer than the bound length arrives cut, with success-with-info.
        ret_ = SQLBindCol(d_->stmt, static_cast<SQLUSMALLINT>(i), SQL_C_CHAR, c.value, kBoundLength, &c.indicator);
        SQLCHAR name[kNameBufferSize] = {};
        SQLSMALLINT nameLength = 0;
        ret_ = SQLDescribeCol(d_->stmt, static_cast<SQLUSMALLINT>(i), name, kNameBufferSize, &nameLength,
                              nullptr, nullptr, nullptr, nullptr);
        c.name = reinterpret_cast<const char*>(name);
    }
    return 1;
}

// Answers no-data when no result is open, so a loop that fetches until kNoData also ends after a
// statement without columns.
CQuery::Return CQuery::Fetch() {
    if (!connected_ || numCols_ == 0) return ret_ = SQL_NO_DATA;
    ret_ = SQLFetch(d_->stmt);
    if (ret_ == SQL_ERROR) ReportDiagnostics();
    return ret_;
}

void CQuery::CloseStatement() {
    if (!connected_) return;
    // Without an open cursor SQLCloseCursor refuses (24000); that is harmless here.
    SQLCloseCursor(d_->stmt);
    // Takes the column buffers off the handle, so the next result starts without old bindings.
    // With numCols_ at 0 the getters then treat every column number as out of range.
    SQLFreeStmt(d_->stmt, SQL_UNBIND);
    numCols_ = 0;
}

// Returns a number from 1, or -1 for an unknown name. Of two columns with the same name the first
// is found.
int CQuery::FindColumn(std::string_view name) const {
    for (int i = 0; i < numCols_; ++i)
        if (EqualsIgnoringCase(d_->columns[static_cast<std::size_t>(i)].name, name)) return i + 1;
    return -1;
}

const std::string& CQuery::ColumnName(int column) const {
    static const std::string none;
    if (column < 1 || column > numCols_) return none;
    return d_->columns[static_cast<std::size_t>(column - 1)].name;
}

// False for a column that does not exist, which lets the getters tell a missing column from a null
// one.
bool CQuery::IsNull(int column) const {
    return column >= 1 && column <= numCols_ &&
           d_->columns[static_cast<std::size_t>(column - 1)].indicator == SQL_NULL_DATA;
}

// The caller must have checked the range. The view points into the bound buffer, so the next Fetch
// changes what it shows.
std::string_view CQuery::ValueOf(int column) const {
    return d_->columns[static_cast<std::size_t>(column - 1)].value;
}

// A missing column and a null give the marks kNoColumn and kNull. Otherwise "12.7" gives 12, and
// "3000000000" is held at 2147483647.
int32_t CQuery::GetInt(int column) const {
    if (column < 1 || column > numCols_) return kNoColumn;
    if (IsNull(column)) return kNull;
    // A leading decimal integer; text that does not start with one gives 0.
    const std::string text(ValueOf(column));
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t CQuery::GetInt(std::string_view name) const { return GetInt(FindColumn(name)); }

// A missing column or a null gives a placeholder text, cut to maxChars like a value. Callers that
// must tell them from data ask IsNull first, as ReadRows does.
std::string CQuery::GetString(int column, std::size_t maxChars) const {
    if (column < 1 || column > numCols_) return CutChars(kNoColumnText, maxChars);
    if (IsNull(column)) return CutChars(kNullText, maxChars);
    return CutChars(ValueOf(column), maxChars);
}

std::string CQuery::GetString(std::string_view name, std::size_t maxChars) const {
    const int column = FindColumn(name);
    if (column < 0) return CutChars(kUnknownNameText, maxChars);
    return GetString(column, maxChars);
}

void CQuery::ReportDiagnostics() {
    if (d_->stmt != SQL_NULL_HSTMT) ReportDiagnosticsOf(SQL_HANDLE_STMT, d_->stmt);
}

// Walks the handle's records from 1 until ODBC has no more, logging each one. It must run before
// another call on the same handle, which would discard them.
void CQuery::ReportDiagnosticsOf(int16_t handleType, void* handle) {
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[255] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRec(handleType, handle, record, state, &native, message,
                                          sizeof message, &length);
        if (!Succeeded(r)) break;
        if (IsBusyRefusal(reinterpret_cast<const char*>(state), native, reinterpret_cast<const char*>(message)))
            refusedBusy_ = true;
        // Connection exceptions, and a server that was shut down under the connection.
        const std::string_view code(reinterpret_cast<const char*>(state));
        // For example 08S01, a broken link, or 57P01, PostgreSQL ended by its administrator. The
        // reconnect itself waits for the next Execute.
        if (code.substr(0, 2) == "08" || code.substr(0, 4) == "57P0") linkLost_ = true;
        char line[320];
        std::snprintf(line, sizeof line, "SQLSTATE : %s, 진단정보 : %s\r\n",
                      reinterpret_cast<const char*>(state), reinterpret_cast<const char*>(message));
        SendLine(line);
    }
}

// With a UI queue and a notify target the line goes there as a database log message; if either is
// missing it goes to the trace.
void CQuery::SendLine(const std::string& text) {
    platform::UiQueue* queue = platform::UiQueue::Current();
    if (queue && notify_) {
        queue->Send(notify_, msg::LogLine(LOG_DATABASE, text.c_str()));
    } else {
        platform::Trace(text);
    }
}

}  // namespace records
