/*
 * Assembles the setup dialog from independent pages that work directly on the caller's settings.
 * The sheet only hosts them, so running, action and query must stay alive as long as it does.
 */
#include "settings/ui/SetupSheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "records/ui/MemberPage.h"
#include "settings/ui/GeneralPage.h"
#include "settings/ui/TabArt.h"
#include "settings/ui/TimesPage.h"

namespace settings::ui {

SetupSheet::SetupSheet(bool allPages, RunningSettings& running, int32_t& action, records::CQuery* query,
                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("General options"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("tabs");
    tabs_->setIconSize(QSize(16, 16));
    QFont font("Tahoma");
    // A size in pixels keeps the tab text independent of the screen's font scaling.
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    tabs_->tabBar()->setFont(font);

    // The pages are created without a parent; addTab places them in the tab widget, which then
    // deletes them.
    tabs_->addTab(new GeneralPage(running, action), TabIcon(TabArt::General), tr("General"));
    if (allPages) {
        tabs_->addTab(new TimesPage(running.timings), TabIcon(TabArt::Times), tr("Times "));
        if (query) tabs_->addTab(new records::ui::MemberPage(*query), TabIcon(TabArt::Member), tr("Member "));
    }

    auto* close = new QPushButton(tr("&Close"), this);
    close->setObjectName("close");
    // Keeps Enter in a page's field from choosing Close.
    close->setAutoDefault(false);
    // accept only ends the dialog; saving is left to the pages.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    // The tab host fills the dialog less 10 pixels left, top and right and 15 at the bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 15);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
}

}  // namespace settings::ui
