#pragma once
// The programmer simulator's engine: connects to the console's remote-control server,
// takes the commands of the line protocol and answers with the programmer's reply lines.
// Qt Core only; the window (ui/) watches it through its signals.
#include <QObject>
#include <QTimer>
#include <string>
#include <sys/types.h>

#include "sim/pgsim/Counts.h"
#include "sim/pgsim/Outcomes.h"
#include "sim/pgsim/PgSimOptions.h"
#include "sim/pgsim/StepClock.h"

class QSocketNotifier;

namespace pgsim {

class Engine : public QObject {
    Q_OBJECT
public:
    // The counts and the results are shared with the serial line when both run.
    Engine(const Options& o, Counts& counts, Outcomes& outcomes, QObject* parent = nullptr);
    ~Engine() override;

    void Begin();  // first connect, after the configured delay

    bool Connected() const { return fd_ >= 0; }
    bool Running() const { return opCode_ != 0; }
    bool Visible() const { return visible_; }
    int Progress() const { return progress_; }
    const std::string& Phase() const { return phase_; }
    const std::string& LastResult() const { return lastResult_; }
    const std::string& Manufacturer() const { return manufacturer_; }
    const std::string& Device() const { return device_; }
    uint32_t Checksum() const { return checksum_; }
    const std::string& LoadedPath() const { return loadedPath_; }
    // "connects=1 lines=5 program=2 ..." in a fixed order.
    std::string CountsText() const;
    // A second pgsim for the same workspace asked this one to come to the front.
    void Raise();

signals:
    void StateChanged();
    void VisibilityRequested(bool visible);
    void Finished();  // the close command, or the console gone for good: the application ends

private:
    void TryConnect();
    void OnReadable();
    void Disconnect();
    void HandleLine(const std::string& line);
    // A reply line. While a batch is open (ReplyBatch) the lines are kept and go out
    // together when it closes, else at once.
    void Reply(const std::string& line);
    void SendReplies();
    // Sends the replies kept so far, then tells the window (StateChanged).
    void Changed();
    // The replies to one command (or one progress step) leave in one write: the console's
    // library thread wakes once for all of them instead of once a line, and this process
    // is not put aside by that wake-up between its lines. The bytes are the same.
    class ReplyBatch {
    public:
        explicit ReplyBatch(Engine& e) : e_(e) { ++e_.batching_; }
        ~ReplyBatch() {
            if (--e_.batching_ == 0) e_.SendReplies();
        }
        ReplyBatch(const ReplyBatch&) = delete;
        ReplyBatch& operator=(const ReplyBatch&) = delete;

    private:
        Engine& e_;
    };
    void StartOperation(const std::string& op);
    void Step();
    void Finish();
    void Load(bool project, const std::string& path);
    void Count(const std::string& key);
    void Complain(const std::string& text);
    bool StarterGone() const;

    Options o_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer connectTimer_;
    QTimer stepTimer_;
    StepClock stepClock_{stepTimer_};
    std::string in_;
    std::string out_;   // reply lines of the open batch
    int batching_ = 0;  // open ReplyBatch scopes
    Counts& counts_;
    Outcomes& outcomes_;
    pid_t starter_;              // the process that started us (the console when launched)
    bool closeReceived_ = false; // told to close: the next loss of the connection ends us
    std::string lastComplaint_;  // the last connect problem, said once on stderr

    int opCode_ = 0;          // 0 idle, else the operation running
    std::string opName_;
    std::vector<std::string> phases_;
    std::size_t phaseIndex_ = 0;
    int stepInPhase_ = 0;
    int progress_ = 0;
    std::string phase_;
    std::string lastResult_;

    std::string manufacturer_, device_;
    uint32_t checksum_ = 0;
    std::string loadedPath_;
    std::string serialMode_;
    uint32_t serial_ = 0;
    bool visible_ = true;
};

}  // namespace pgsim
