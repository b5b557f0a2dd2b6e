#pragma once
// The console's operator logic: everything the console does that is not drawing. It
// receives the console's messages on the UI thread and talks to its form through
// ConsoleForm, so tests drive it without widgets.
#include <string>

#include "app/console/ConsoleForm.h"
#include "platform/UiQueue.h"
#include "settings/RunningSettings.h"

class ConsoleLogic : public platform::MessageTarget {
public:
    explicit ConsoleLogic(ConsoleForm& form);
    ~ConsoleLogic() override;

    // Appends to the console's current log view with kind 0 / the given kind. From a
    // worker thread the text is sent to the UI thread, so one producer's lines keep
    // their order.
    void LogLine(const std::string& text);
    void LogLineKind(const std::string& text, LogKind kind);

    // Running settings, read when the console window is created.
    void ReadRunningSettings();
    settings::RunningSettings& Running() { return running_; }

    intptr_t OnMessage(const platform::Message& m) override;

private:
    ConsoleForm& form_;
    settings::RunningSettings running_;
};
