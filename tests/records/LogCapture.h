#pragma once
// Catches what the records code reports: the console's log lines (WMU_LOG_LINE through a
// UI queue bound to the test thread) and the trace channel.
#include <string>
#include <utility>
#include <vector>

#include "common/MessageData.h"
#include "common/Messages.h"
#include "platform/Trace.h"
#include "platform/UiQueue.h"

namespace records::test {

class LogCapture : public platform::MessageTarget {
public:
    LogCapture() {
        queue_.BindToCurrentThread();
        platform::UiQueue::SetCurrent(&queue_);
    }
    ~LogCapture() override { platform::UiQueue::SetCurrent(nullptr); }

    intptr_t OnMessage(const platform::Message& m) override {
        if (m.id == msg::WMU_LOG_LINE) {
            const msg::LogLineData line = msg::ReadLogLine(m);
            lines.emplace_back(line.kind, line.text);
        }
        return 0;
    }

    std::string All() const {
        std::string all;
        for (const auto& l : lines) all += l.second;
        return all;
    }

    std::vector<std::pair<int, std::string>> lines;  // kind, text

private:
    platform::UiQueue queue_;
};

// Collects the trace channel while alive.
class TraceCapture {
public:
    TraceCapture() {
        Text().clear();
        platform::TraceSetHook(&TraceCapture::Hook);
    }
    ~TraceCapture() { platform::TraceSetHook(nullptr); }
    static std::string& Text() {
        static std::string text;
        return text;
    }

private:
    static void Hook(const std::string& t) { Text() += t; }
};

}  // namespace records::test
