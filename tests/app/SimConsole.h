#pragma once
// The real console on the simulated machine and the simulated clock, for the operator's
// commands, the state banner and the keys: started with an option word and devices in the
// input tube, run until the line controller has reported ready. The pilot-mode question
// takes the scripted answers, then pilotAnswer (Yes unless the test says otherwise).
#include <QPushButton>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "ClickConsole.h"
#include "app/StateBanner.h"
#include "app/console/ConsoleIds.h"
#include "line/LinerHost.h"
#include "sim/machine/Machine.h"
#include "widgets/MessageBox.h"

class SimConsole : public ClickConsole {
protected:
    void SetUp() override {
        ClickConsole::SetUp();
        // Message boxes: the pilot question gets the next scripted answer (pilotAnswer when
        // none is left); any other box fails the test.
        ui::SetAnswerHook([this](const std::string& text, const std::string& caption) {
            if (text == kPilotQuestionText && caption == kPilotQuestionCaption) {
                ++pilotAsked;
                if (answers.empty()) return pilotAnswer;
                const ui::Answer a = answers.front();
                answers.erase(answers.begin());
                return a;
            }
            ADD_FAILURE() << "unexpected message box " << caption << ": " << text;
            return ui::Answer::Cancel;
        });
    }

    // The console on the simulated machine with the given option word and devices in its
    // input tube (the first waits at the queue), run until the line controller has
    // reported ready. A simulated programming step of 1 s (with no [TIMES] it would never
    // end); simTimes adds to the [TIMES] section.
    void StartSim(uint32_t options = 0, int devices = 20) {
        realLine = true;
        Start("[IO]\nDriver=sim\n[CONFIGURATION]\nINTERFACE=" + std::to_string(options) + "\n[SIM]\nInputDevices=" +
              std::to_string(devices) + "\n[TIMES]\nProgramSimulate=4\nBuzzer=3\n" + simTimes);
        ASSERT_NE(Machine(), nullptr);
        ASSERT_TRUE(clock->AdvanceUntil([&] { return Button(console::IDC_START)->isEnabled(); }, 5000))
            << "the line controller did not report ready";
        Pump();
        ASSERT_EQ(State(), LINE_READY);
    }

    void Run(int64_t ms) {
        clock->Advance(ms);
        Pump();
    }
    // The log from a mark on.
    size_t Mark() { return LogText().size(); }
    std::string LogSince(size_t mark) { return LogText().substr(std::min(mark, LogText().size())); }

    std::vector<ui::Answer> answers;          // the pilot question's next answers
    ui::Answer pilotAnswer = ui::Answer::Yes;  // when none is scripted
    std::string simTimes = "InputWait=3000\n";  // an empty queue alarms after 3 s
    int pilotAsked = 0;
};
