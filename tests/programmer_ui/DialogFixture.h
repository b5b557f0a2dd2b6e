#pragma once
// The work project dialog's test bench: a Qt application, a scratch folder with its own
// INI file, a UI queue bound to the test thread with a recording console, message boxes
// answered from a script and the folder browser answered by the test.
#include <gtest/gtest.h>
#include <utime.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "platform/UiQueue.h"
#include "programmer/ui/CWorkProjectDlg.h"
#include "settings/IniFile.h"
#include "widgets/MessageBox.h"

namespace wpdlg_test {

using programmer::WorkProjectItem;
using programmer::ui::CWorkProjectDlg;

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "programmer_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives to the end of the process
    return *app;
}

// The console: records what it is sent and, for WMU_WORK_PROJECT, what it reads from the
// dialog while it handles the message.
class RecordingConsole : public platform::MessageTarget {
public:
    struct WorkProject {
        uintptr_t wParam = 0;
        const programmer::WorkProjectSource* source = nullptr;
        std::string folder, ext;
        bool projectMode = false, repeat = false;
        int32_t tubeLength = 0;
        int count = 0;
        std::vector<WorkProjectItem> items;
    };
    intptr_t answer = 1;
    std::vector<WorkProject> projects;
    std::vector<std::string> logLines;

    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id == msg::WMU_WORK_PROJECT) {
            const programmer::WorkProjectSource* s = msg::ReadWorkProject(m);
            projects.push_back({m.wParam, s, s->GetFolder(), s->FileExtension(), s->ProjectMode(), s->Repeat(),
                                s->TubeLength(), s->ItemCount(), s->Items()});
            return answer;
        }
        if (m.id == msg::WMU_LOG_LINE) logLines.emplace_back(msg::ReadLogLine(m).text);
        return 0;
    }
};

struct Box {
    std::string text, caption;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(scratch.isValid());
        folder = scratch.filePath("work/A123");
        ASSERT_TRUE(QDir().mkpath(folder));
        iniPath = scratch.filePath("ZorvCons.ini").toStdString();
        settings::SetProfilePath(iniPath);
        queue.BindToCurrentThread();
        platform::UiQueue::SetCurrent(&queue);
        ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes.push_back({text, caption});
            if (answers.empty()) return ui::Answer::Ok;
            ui::Answer a = answers.front();
            answers.pop_front();
            return a;
        });
        CWorkProjectDlg::SetFolderBrowser([this](QWidget*, const QString& title, const QString&) {
            browserTitles.push_back(title);
            return chosen;
        });
    }
    void TearDown() override {
        dlg.reset();
        CWorkProjectDlg::SetFolderBrowser(nullptr);
        ui::SetAnswerHook(nullptr);
        platform::UiQueue::SetCurrent(nullptr);
    }

    // Files of the scratch folder.
    std::string Path(const QString& name) const { return (folder + "/" + name).toStdString(); }
    void WriteFile(const QString& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    void SetDate(const QString& name, int y, int m, int d) const {
        const time_t t = QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch();
        utimbuf times{t, t};
        ASSERT_EQ(utime(Path(name).c_str(), &times), 0);
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string Ini() const { return ReadBytes(iniPath); }

    CWorkProjectDlg& Open(const std::string& ext = "hex", int32_t tubeLength = 51) {
        dlg = std::make_unique<CWorkProjectDlg>(&console, ext, tubeLength);
        dlg->show();
        return *dlg;
    }

    // The controls, by their object names.
    template <typename T>
    T* Control(const char* name) const {
        T* w = dlg->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableWidget* List() const { return Control<QTableWidget>("list"); }
    QPlainTextEdit* Log() const { return Control<QPlainTextEdit>("log"); }
    QLineEdit* ExtBox() const { return Control<QLineEdit>("fileExt"); }
    QLineEdit* FolderBox() const { return Control<QLineEdit>("folder"); }
    QLineEdit* TubeBox() const { return Control<QLineEdit>("tubeLength"); }
    QCheckBox* Eprj() const { return Control<QCheckBox>("eprj"); }
    void Click(const char* name) const {
        QAbstractButton* b = Control<QAbstractButton>(name);
        // A check box answers on its indicator and label, at the left of a wide box.
        const QPoint at = qobject_cast<QCheckBox*>(b) ? QPoint(8, b->height() / 2) : b->rect().center();
        QTest::mouseClick(b, Qt::LeftButton, {}, at);
    }

    // "&Open..." with the browser answering the folder.
    void ListWithOpen(const QString& f) {
        chosen = f;
        Click("open");
    }
    // Replaces the text of a box by typing.
    static void Retype(QLineEdit* box, const QString& text) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    // Ticks a row the way an operator does with the keyboard: click it, press Space.
    void Tick(int row) const {
        QTableWidget* list = List();
        QTableWidgetItem* item = list->item(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QTest::keyClick(list, Qt::Key_Space);
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        for (int r = 0; r < List()->rowCount(); ++r) names.push_back(List()->item(r, 0)->text().toStdString());
        return names;
    }
    int WorkProjectMessages() const { return static_cast<int>(console.projects.size()); }

    QTemporaryDir scratch;
    QString folder;
    std::string iniPath;
    platform::UiQueue queue;
    RecordingConsole console;
    std::deque<ui::Answer> answers;
    std::vector<Box> boxes;
    QString chosen;
    std::vector<QString> browserTitles;
    std::unique_ptr<CWorkProjectDlg> dlg;
};

}  // namespace wpdlg_test
