#pragma once
// CSite: the console's one connection to the programmer application over the
// remote-control library. It starts, stops and polls operations, interprets every reply
// line, moves the programming progress bar, writes "RMT > " lines into the console's log
// and raises site events to its owner; it also launches, closes, shows and hides the
// programmer application and hands it project and data files (SiteLaunch.cpp).
//
// Threads: everything runs on the user-interface thread except the 10 ms poll tick, which
// runs on the timer thread only while an operation is busy, reads only the operation and
// busy bytes and sends the status request. Reply lines reach DispatchReply on the UI thread (the library's thread sends
// them as WMU_REMOTE_LINE, see RemoteLink.h); a test may call DispatchReply directly.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class CRemoteLib;

// Site event codes raised to the owner.
enum class SiteEvent : uint8_t {
    Busy = 0,
    OperationResult = 1,
    LoadResult = 3,
    CurrentDevice = 7,
    Serialization = 8,
    Checksum = 9,
};

// Arguments of a site event.
struct SiteEventArgs {
    uint32_t number = 0;  // Busy: busy flag; OperationResult, LoadResult: success 1/0; Checksum
    std::string text1;    // LoadResult: path; CurrentDevice: manufacturer; Serialization: mode;
                          // OperationResult: the programmer's result word ("oprGood")
    std::string text2;    // CurrentDevice: device; Serialization: data
};

// The event word: code in the low byte, site number in the high byte.
constexpr uint16_t SiteEventWord(SiteEvent e, uint8_t site) {
    return static_cast<uint16_t>(static_cast<uint8_t>(e) | (site << 8));
}
constexpr SiteEvent SiteEventCode(uint16_t word) { return static_cast<SiteEvent>(word & 0xFF); }
constexpr uint8_t SiteEventSite(uint16_t word) { return static_cast<uint8_t>(word >> 8); }

// The site's owner, the console.
class ISiteHost {
public:
    virtual ~ISiteHost() = default;
    virtual void OnSiteEvent(uint16_t event, const SiteEventArgs& args) = 0;
    // The console's plain log function: main log, kind 0.
    virtual void SiteLog(const std::string& text) = 0;
};

// The console's programming progress bar, as the site sees it.
class ISiteProgressBar {
public:
    virtual ~ISiteProgressBar() = default;
    virtual bool IsLive() const = 0;  // the bar's window still exists
    virtual int Position() const = 0;
    virtual void SetPosition(int pos) = 0;
};

// Operation codes.
constexpr uint8_t SITE_OP_NONE = 0;
constexpr uint8_t SITE_OP_VERIFY = 5;
constexpr uint8_t SITE_OP_PROGRAM = 6;
constexpr uint8_t SITE_OP_ERASE = 7;
// Operation results.
constexpr uint8_t SITE_RESULT_GOOD = 0;
constexpr uint8_t SITE_RESULT_FAILED = 1;
constexpr uint8_t SITE_RESULT_HWERROR = 2;
constexpr uint8_t SITE_RESULT_NONE = 3;
// Load results.
constexpr uint8_t SITE_LOAD_NONE = 0;
constexpr uint8_t SITE_LOAD_LOADED = 11;
constexpr uint8_t SITE_LOAD_FAILED = 12;
constexpr uint8_t SITE_LOAD_CANCELLED = 13;
// Programmer application commands of RunCommand.
constexpr int PG_OPEN = 0;
constexpr int PG_CLOSE = 1;
constexpr int PG_SHOW = 2;
constexpr int PG_HIDE = 3;

// The first line of a programmer project file must hold this text.
inline constexpr const char* kProjectHeader = "PG4UW SW configuration PRJ file";
// Longest reply line interpreted.
constexpr std::size_t kMaxReplyLine = 2048;

class CSite {
public:
    explicit CSite(CRemoteLib& lib);
    virtual ~CSite();
    CSite(const CSite&) = delete;
    CSite& operator=(const CSite&) = delete;

    // Programming (Site.cpp).
    void Start(ISiteHost* owner);
    int Operate(uint8_t code);
    int CheckReady();
    void StopOperation(uint32_t waitMs);
    void DispatchReply(std::string_view line);
    void RemoteLog(const std::string& text);
    void UpdateProgressBar();

    // The programmer application (SiteLaunch.cpp).
    void SetLaunchInfo(int siteIndex, const char* programmerPath, const char* startArguments,
                       ISiteProgressBar* progressBar);
    int RunCommand(int code);
    int Launch();
    int CloseApplication();
    void ShowApplication();
    void HideApplication();
    int LoadProject(const std::string& path);
    int LoadFile(const std::string& path);

    // [REMOTELIB] Programmer of the INI file; empty or missing: pgsim in the program's folder.
    static std::string ConfiguredProgrammerPath();

    // What the replies said.
    uint8_t SiteNumber() const { return siteNumber_; }
    uint8_t Operation() const { return operation_.load(); }
    bool Busy() const { return busy_.load() != 0; }
    int32_t Progress() const { return progress_; }
    uint8_t Result() const { return result_; }
    uint8_t LoadResultCode() const { return loadResult_; }
    const std::string& Manufacturer() const { return manufacturer_; }
    const std::string& Device() const { return device_; }
    const std::string& SerializationMode() const { return serialMode_; }
    const std::string& SerializationData() const { return serialData_; }
    uint32_t Checksum() const { return checksum_; }
    const std::string& ProgrammerPath() const { return programmerPath_; }
    const std::string& StartArguments() const { return startArguments_; }
    const std::string& ProjectPath() const { return projectPath_; }
    const std::string& FilePath() const { return filePath_; }
    // Process id of the last programmer application started, 0 when none.
    pid_t LaunchedPid() const { return launchedPid_; }

private:
    void OnTimerTick();
    void StopTimer();
    // Starts or stops the poll tick after the operation or the busy flag changed.
    void UpdatePoll();
    bool Connected();
    void Raise(SiteEvent e, SiteEventArgs args);
    void OnBusy();
    void OnOperationResult(std::string_view line);
    void OnProgress(std::string_view line);
    void OnLoadResult(std::string_view line);
    void OnCurrentDevice(std::string_view value);
    void OnSerialization(std::string_view value);
    void OnChecksum(std::string_view value);
    bool StopIfBusyBeforeLoad();
    void ReapChildren();
    // At the end of the client: a started programmer application that has not ended after
    // the close request (one that never connected keeps trying to) is terminated.
    void EndChildren();

    CRemoteLib& lib_;
    ISiteHost* owner_ = nullptr;
    ISiteProgressBar* progressBar_ = nullptr;
    uint8_t siteNumber_ = 0;
    std::string programmerPath_, startArguments_;
    std::string projectPath_, filePath_, lastLoadPath_;
    std::string manufacturer_, device_;
    std::string serialMode_, serialData_;
    uint32_t checksum_ = 0;
    int32_t progress_ = 0;
    std::atomic<uint8_t> operation_{SITE_OP_NONE};  // read by the poll tick
    std::atomic<uint8_t> busy_{0};                  // read by the poll tick
    uint8_t result_ = SITE_RESULT_NONE;
    uint8_t loadResult_ = SITE_LOAD_NONE;
    std::string messageText_;
    std::atomic<int32_t> pollCountdown_{15};
    uint32_t timer_ = 0;
    bool started_ = false;  // Start has been called: the poll may run
    pid_t launchedPid_ = 0;
    std::vector<pid_t> children_;  // started programmer applications not yet reaped
};
