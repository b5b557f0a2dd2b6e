#pragma once
// The real console (ConsoleFixture.h) as the operator drives it, by clicks on its buttons,
// on the simulated clock. A message box nobody expects fails the test; a test that expects
// one installs its own answer hook in its SetUp.
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <string>

#include "ConsoleFixture.h"
#include "app/console/ConsoleIds.h"
#include "sim/machine/Machine.h"
#include "widgets/MessageBox.h"

class ClickConsole : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ui::SetAnswerHook([](const std::string& text, const std::string& caption) {
            ADD_FAILURE() << "unexpected message box " << caption << ": " << text;
            return ui::Answer::Cancel;
        });
    }
    void TearDown() override {
        ui::SetAnswerHook(nullptr);
        ConsoleTest::TearDown();
    }

    QPushButton* Button(console::ControlId id) { return Ctl<QPushButton>(id); }
    void Click(console::ControlId id) {
        QTest::mouseClick(Button(id), Qt::LeftButton);
        Pump();
    }
    // Runs the clock in 50 ms steps, handling the console's messages, until pred holds
    // (at most maxMs); whether it held.
    bool RunUntil(const std::function<bool()>& pred, int64_t maxMs) {
        return clock->AdvanceUntil(
            [&] {
                Pump();
                return pred();
            },
            maxMs, 50);
    }
    const LineStatus& Line() { return view->Logic().Line(); }
    int32_t State() { return Line().State(); }
    std::shared_ptr<machine::CMachine> Machine() { return view->Logic().Machine(); }
};
