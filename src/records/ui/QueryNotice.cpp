#include "records/ui/QueryNotice.h"

#include "records/Query.h"
#include "records/ui/MessageBox.h"

namespace records::ui {

void InstallNoticeBox(CQuery& query) {
    query.SetNoticeHandler([](const std::string& text, const std::string& caption) {
        ShowMessage(nullptr, QMessageBox::Warning, QString::fromStdString(text), QString::fromStdString(caption));
    });
}

}  // namespace records::ui
