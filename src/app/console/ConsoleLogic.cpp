#include "app/console/ConsoleLogic.h"

#include "common/Messages.h"

ConsoleLogic::ConsoleLogic(ConsoleForm& form) : form_(form) {}

ConsoleLogic::~ConsoleLogic() = default;

void ConsoleLogic::LogLine(const std::string& text) { LogLineKind(text, LOG_PLAIN); }

void ConsoleLogic::LogLineKind(const std::string& text, LogKind kind) {
    platform::UiQueue* q = platform::UiQueue::Current();
    if (q && !q->IsUiThread()) {
        // Kind 0 would show as 3; both look the same, and the text keeps its place.
        q->Send(this, msg::WMU_LOG_LINE, kind, reinterpret_cast<intptr_t>(text.c_str()));
        return;
    }
    form_.AppendLog(text, kind);
}

void ConsoleLogic::ReadRunningSettings() { running_ = settings::LoadRunningSettings(); }

intptr_t ConsoleLogic::OnMessage(const platform::Message& m) {
    switch (m.id) {
        case msg::WMU_LOG_LINE: {
            LogKind kind = static_cast<LogKind>(m.wParam);
            if (kind == LOG_PLAIN) kind = LOG_NOTIFY;
            if (m.lParam) form_.AppendLog(reinterpret_cast<const char*>(m.lParam), kind);
            return 0;
        }
        default:
            return 0;
    }
}
