// The console program exactly as zorvcons runs it (CZorvConsApp::Main), with the person at
// the keyboard played by this program, for the process tests:
//   ZORV_RUNNER_LOGIN=id:password   the login dialog is answered with these
//   ZORV_RUNNER_DO=exit             once the line controller is ready: Exit, answered OK
//   ZORV_RUNNER_DO=ready            once the line controller is ready: "RUNNER ready" on
//                                   standard output, then nothing (a signal ends it)
//   ZORV_RUNNER_DO=run              once ready and the programmer connected: the work
//                                   project of ZORV_RUNNER_FOLDER (*.hex) is applied and
//                                   Start pressed; "RUNNER counted N" is printed on standard
//                                   output at each new count
// Every message box is answered with OK and printed on standard error as "[box CAPTION]".
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CZorvConsApp.h"
#include "app/CZorvView.h"
#include "app/console/ConsoleIds.h"
#include "app/console/ConsoleLink.h"
#include "common/Messages.h"
#include "platform/UiQueue.h"
#include "programmer/WorkProjectSource.h"
#include "widgets/MessageBox.h"
#include "common/MessageData.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class FolderProject : public programmer::WorkProjectSource {
public:
    explicit FolderProject(const std::string& folder) : folder_(folder) {
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".hex") items_.push_back({e.path().filename().string(), false});
    }
    std::string GetFolder() const override { return folder_; }
    std::string FileExtension() const override { return "hex"; }
    bool ProjectMode() const override { return false; }
    bool Repeat() const override { return true; }
    int32_t TubeLength() const override { return 51; }
    int ItemCount() const override { return static_cast<int>(items_.size()); }
    std::vector<programmer::WorkProjectItem> Items() const override { return items_; }

private:
    std::string folder_;
    std::vector<programmer::WorkProjectItem> items_;
};

// The login dialog, answered once it shows.
void AnswerLogin() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        const std::string login = Env("ZORV_RUNNER_LOGIN");
        const auto colon = login.find(':');
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* id = w->findChild<QLineEdit*>("idEdit");
            auto* pass = w->findChild<QLineEdit*>("passEdit");
            auto* ok = w->findChild<QPushButton*>("okButton");
            if (!w->isVisible() || !id || !pass || !ok || colon == std::string::npos) continue;
            id->setText(QString::fromStdString(login.substr(0, colon)));
            pass->setText(QString::fromStdString(login.substr(colon + 1)));
            timer->stop();
            ok->click();
            return;
        }
    });
    timer->start(20);
}
Q_COREAPP_STARTUP_FUNCTION(AnswerLogin)

void Drive(CZorvConsApp& app) {
    const std::string what = Env("ZORV_RUNNER_DO");
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [&app, timer, what, step = 0, shown = -1]() mutable {
        CZorvView* view = app.View();
        if (!view) return;
        ConsoleLogic& logic = view->Logic();
        const bool ready = (logic.Line().State() & LINE_READY) != 0;
        if (what == "exit" && ready) {
            timer->stop();
            view->OnExit();
        } else if (what == "ready" && ready) {
            timer->stop();
            std::printf("RUNNER ready\n");
            std::fflush(stdout);
        } else if (what == "run") {
            if (step == 0 && ready && !logic.Project().deviceName.empty()) {  // the programmer has reported
                static FolderProject project(Env("ZORV_RUNNER_FOLDER"));
                platform::UiQueue::Current()->Send(&logic, msg::WorkProject(project));
                step = 1;
            } else if (step == 1 && logic.ProjectLoaded()) {
                logic.OnCommand(console::IDC_START);
                step = 2;
            } else if (step == 2) {
                const int counted = logic.Day().pass + logic.Day().fail;
                if (counted != shown) {
                    shown = counted;
                    std::printf("RUNNER counted %d\n", counted);
                    std::fflush(stdout);
                }
            }
        }
    });
    timer->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    ui::SetAnswerHook([](const std::string&, const std::string& caption) {
        std::fprintf(stderr, "[box %s]\n", caption.c_str());
        return ui::Answer::Ok;
    });
    return CZorvConsApp::Main(argc, argv, Drive);
}
