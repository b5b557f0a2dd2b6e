#pragma once
// The setup sheet's test bench: a Qt application, a scratch folder with its INI file and a
// serial device tree (sysfs-like) of its own, message boxes answered from a script.
#include "tests/widgets/TestApp.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "IniFixture.h"
#include "settings/IniFile.h"
#include "settings/RunningSettings.h"
#include "settings/ui/SerialPorts.h"
#include "settings/ui/SetupSheet.h"
#include "widgets/MessageBox.h"

namespace sheet_test {


struct Box {
    std::string text, caption;
};

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        settings::SetProfilePath(ini.path);
        sys = ini.dir / "sys-class-tty";
        std::filesystem::create_directories(sys);
        settings::ui::SetSerialSysRoot(sys.string());
        ::ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            boxes.push_back({text, caption});
            if (answers.empty()) return ::ui::Answer::Yes;
            const ::ui::Answer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        sheet.reset();
        ::ui::SetAnswerHook(nullptr);
        settings::ui::SetSerialSysRoot("/sys/class/tty");
        settings::SetProfilePath("ZorvCons.ini");
    }

    // A tty of the device tree: with a device link when backed, with a port type when given.
    void AddTty(const std::string& name, bool device, int type = -1) const {
        const auto dir = sys / name;
        std::filesystem::create_directories(dir);
        if (device) std::filesystem::create_directory_symlink(ini.dir, dir / "device");
        if (type >= 0) std::ofstream(dir / "type") << type << "\n";
    }

    // The console start-up's running settings from the file as it stands, then the sheet.
    void Open(bool allPages, records::CQuery* query = nullptr) {
        sheet.reset();
        running = settings::LoadRunningSettings();
        sheet = std::make_unique<settings::ui::SetupSheet>(allPages, running, action, query);
        sheet->show();
    }
    // Opens again on the running settings the last sheet left (the console's next open).
    void Reopen(bool allPages = false) {
        sheet.reset();
        sheet = std::make_unique<settings::ui::SetupSheet>(allPages, running, action, nullptr);
        sheet->show();
    }

    template <typename T>
    T* Control(const char* name) const {
        T* w = sheet->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) const {
        QAbstractButton* b = Control<QAbstractButton>(name);
        const bool box = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(8, b->height() / 2) : b->rect().center());
    }
    bool Checked(const char* name) const { return Control<QAbstractButton>(name)->isChecked(); }
    bool Enabled(const char* name) const { return Control<QWidget>(name)->isEnabled(); }
    // Shows the tab of the given text, as a click on it would.
    void ShowTab(const QString& text) const {
        QTabWidget* t = sheet->Tabs();
        for (int i = 0; i < t->count(); ++i)
            if (t->tabText(i) == text) {
                QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, t->tabBar()->tabRect(i).center());
                return;
            }
        ADD_FAILURE() << "no tab " << text.toStdString();
    }
    // Picks an entry of the serial port list with the keyboard.
    void PickPort(const QString& name) const {
        QComboBox* c = Control<QComboBox>("serialPort");
        c->setFocus();
        const int to = c->findText(name);
        ASSERT_GE(to, 0) << name.toStdString();
        for (int guard = 0; guard < 32 && c->currentIndex() != to; ++guard)
            QTest::keyClick(c, c->currentIndex() < to ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(c->currentIndex(), to);
    }
    static void Retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    QStringList TabTexts() const {
        QStringList l;
        for (int i = 0; i < sheet->Tabs()->count(); ++i) l << sheet->Tabs()->tabText(i);
        return l;
    }

    IniScratch ini;
    std::filesystem::path sys;
    settings::RunningSettings running;
    int32_t action = 6;
    std::deque<::ui::Answer> answers;
    std::vector<Box> boxes;
    std::unique_ptr<settings::ui::SetupSheet> sheet;
};

}  // namespace sheet_test
