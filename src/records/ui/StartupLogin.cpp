#include "records/ui/StartupLogin.h"

#include "records/Query.h"
#include "records/ui/LoginDialog.h"
#include "widgets/MessageBox.h"
#include "records/ui/QueryNotice.h"
#include "settings/IniFile.h"

namespace records::ui {

namespace {

const char* const kConnectErrorText =
    "Fail to access to database!\n\nNot be database or uncorrected setup error ODBC.     \n\nClose this program.\n\n";
const char* const kConnectErrorCaption = "DATABASE CONNECT ERROR";

}  // namespace

StartupResult ConnectAndLogin(QWidget* owner, std::unique_ptr<CQuery>& query, LoggedMember& member,
                              const std::string& connectionString, platform::MessageTarget* notify) {
    query = std::make_unique<CQuery>();
    query->SetNotifyWindow(notify);
    InstallNoticeBox(*query);
    if (!query->Connect(connectionString)) {
        ::ui::ShowMessage(owner, kConnectErrorText, kConnectErrorCaption, ::ui::Icon::Stop);
        query.reset();
        return StartupResult::Exit;
    }
    LoginDialog login(member, query.get(), settings::ProfileFile(), owner);
    if (login.exec() != QDialog::Accepted) {
        query.reset();
        return StartupResult::Exit;
    }
    query->CloseStatement();
    return StartupResult::Proceed;
}

}  // namespace records::ui
