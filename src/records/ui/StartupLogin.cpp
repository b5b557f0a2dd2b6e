/*
 * Opens the database connection and runs the login on it, so that the caller keeps a live query
 * only together with an accepted login. Meanwhile the query's diagnostic lines pass through a
 * local capture, which forwards them and remembers the first for the failure text. A failed
 * connection or a login that is not accepted destroys the query again.
 */
#include "records/ui/StartupLogin.h"

#include <cctype>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "platform/UiQueue.h"
#include "records/DatabaseSettings.h"
#include "records/Query.h"
#include "records/ui/LoginDialog.h"
#include "widgets/MessageBox.h"
#include "records/ui/QueryNotice.h"
#include "settings/IniFile.h"

namespace records::ui {

namespace {

const char* const kConnectErrorText =
    "Fail to access to database!\n\nNot be database or uncorrected setup error ODBC.     \n\nClose this program.\n\n";
const char* const kConnectErrorCaption = QT_TRANSLATE_NOOP("MessageBox", "DATABASE CONNECT ERROR");

// Passes the query's diagnostic lines on to the console and keeps the first one, which
// names what the driver refused.
class DiagnosticCapture : public platform::MessageTarget {
public:
    explicit DiagnosticCapture(platform::MessageTarget* next) : next_(next) {}
    intptr_t OnMessage(const platform::Message& m) override {
        const char* text = m.id == msg::WMU_LOG_LINE ? msg::ReadLogLine(m).text : nullptr;
        // Line ends are cut off because Failure has to build a single line from this text.
        if (text && first_.empty()) {
            first_ = text;
            while (!first_.empty() && (first_.back() == '\n' || first_.back() == '\r')) first_.pop_back();
        }
        return next_ ? next_->OnMessage(m) : 0;
    }
    std::string Failure(const char* what, const std::string& connectionString) const {
        std::string line = std::string(what) + " " + MaskPasswords(connectionString);
        // The driver's message is masked too, since it may quote the connection string.
        if (!first_.empty()) line += ": " + MaskPasswords(first_);
        return line;
    }

private:
    platform::MessageTarget* next_;
    std::string first_;
};

}  // namespace

StartupResult ConnectAndLogin(QWidget* owner, std::unique_ptr<CQuery>& query, LoggedMember& member,
                              const std::string& connectionString, platform::MessageTarget* notify,
                              std::string* failure) {
    DiagnosticCapture capture(notify);
    query = std::make_unique<CQuery>();
    // The capture lives on this stack, so each way out must destroy the query or give it another
    // target first.
    query->SetNotifyWindow(&capture);
    InstallNoticeBox(*query);
    if (!query->Connect(connectionString)) {
        // The driver only says "connect failed"; a refused permission is named as well.
        const std::string why = DatabaseAccessProblem(connectionString);
        std::string text = kConnectErrorText;
        // Makes a sentence of the reason: "no access" becomes "No access." The cast to unsigned
        // char is needed because toupper is undefined for negative char values.
        if (!why.empty())
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(why[0]))) + why.substr(1) + ".";
        ::ui::ShowMessage(owner, text, kConnectErrorCaption, ::ui::Icon::Stop);
        query.reset();
        if (failure) {
            *failure = capture.Failure("cannot connect to the database", connectionString);
            if (!why.empty()) *failure += "; " + why;
        }
        return StartupResult::Failed;
    }
    LoginDialog login(member, query.get(), settings::ProfileFile(), owner);
    const int result = login.exec();
    if (result != QDialog::Accepted) {
        query.reset();
        if (result != LoginDialog::kDatabaseGone) return StartupResult::Exit;
        // The capture holds its own copy of the text, so it can still be read after the query is
        // gone.
        if (failure) *failure = capture.Failure("cannot read the database", connectionString);
        return StartupResult::Failed;
    }
    query->CloseStatement();
    query->SetNotifyWindow(notify);
    return StartupResult::Proceed;
}

}  // namespace records::ui
