/*
 * Registers a notice handler that captures nothing, so it stays valid for as long as the query
 * lives.
 */
#include "records/ui/QueryNotice.h"

#include "records/Query.h"
#include "widgets/MessageBox.h"

namespace records::ui {

void InstallNoticeBox(CQuery& query) {
    query.SetNoticeHandler([](const std::string& text, const std::string& caption) {
        ::ui::ShowMessage(nullptr, text, caption, ::ui::Icon::Exclamation);
    });
}

}  // namespace records::ui
