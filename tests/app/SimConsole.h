#pragma once
// The real console on the simulated machine and the simulated clock, for the state banner
// and the keys: started with an option word and devices in the input tube, run until the
// line controller has reported ready. The pilot-mode question is answered Yes.
#include <QPushButton>
#include <QtTest/QTest>
#include <string>

#include "ConsoleFixture.h"
#include "app/StateBanner.h"
#include "app/console/ConsoleIds.h"
#include "line/LinerHost.h"
#include "sim/machine/Machine.h"
#include "widgets/MessageBox.h"

class SimConsole : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            if (text == kPilotQuestionText && caption == kPilotQuestionCaption) {
                ++pilotAsked;
                return ui::Answer::Yes;
            }
            ADD_FAILURE() << "unexpected message box " << caption << ": " << text;
            return ui::Answer::Cancel;
        });
    }

    void StartSim(uint32_t options, int devices) {
        realLine = true;
        // A simulated programming step of 1 s; an empty queue alarms after 3 s.
        Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=" + std::to_string(options) + "\n[SIM]\nInputDevices=" +
              std::to_string(devices) + "\n[TIMES]\nProgramSimulate=4\nBuzzer=3\nInputWait=3000\n");
        ASSERT_NE(Machine(), nullptr);
        ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(console::IDC_START)->isEnabled(); }, 5000))
            << "the line controller did not report ready";
        Pump();
        ASSERT_EQ(State(), LINE_READY);
    }

    QPushButton* Button(console::ControlId id) { return Ctl<QPushButton>(id); }
    void Click(console::ControlId id) {
        QTest::mouseClick(Button(id), Qt::LeftButton);
        Pump();
    }
    void Run(int64_t ms) {
        clock->Advance(ms);
        Pump();
    }
    const LineStatus& Line() { return view->Logic().Line(); }
    int32_t State() { return Line().State(); }
    std::shared_ptr<machine::CMachine> Machine() { return view->Logic().Machine(); }
    size_t Mark() { return LogText().size(); }
    std::string LogSince(size_t mark) { return LogText().substr(std::min(mark, LogText().size())); }

    int pilotAsked = 0;
};
