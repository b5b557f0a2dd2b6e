#pragma once
// The setup sheet "General options": a tab host with the General, Times and Member pages
// for a member of level 1, the General page alone for any other member, and "&Close".
// The pages edit the console's running settings in place; closing saves nothing.
#include <QCoreApplication>
#include <QDialog>
#include <cstdint>

#include "settings/RunningSettings.h"

class QTabWidget;

namespace records {
class CQuery;
}

namespace settings::ui {

class SetupSheet : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(SetupSheet)

public:
    // allPages: level 1. query: the records database of the Member page; without one the
    // sheet has no Member page.
    SetupSheet(bool allPages, RunningSettings& running, int32_t& action, records::CQuery* query,
               QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }

private:
    QTabWidget* tabs_;
};

}  // namespace settings::ui
