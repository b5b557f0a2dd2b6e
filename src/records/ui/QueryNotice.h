#pragma once
// Turns the notices of the database layer ("Over max. column") into message boxes with
// no owner and the warning icon.
namespace records {
class CQuery;
}

namespace records::ui {

void InstallNoticeBox(CQuery& query);

}  // namespace records::ui
