// The reply road: texts as the remote-control library's receive callback hands them over
// (each zero byte of the input ends one callback's text) go through the console's link
// half (cut at line feeds, sent to the UI thread, trimmed, repeats dropped) to the site
// client. Nothing crashes, every log line is the site's, the progress stays 0..100.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/UiQueue.h"
#include "programmer/RemoteLib.h"
#include "programmer/RemoteLink.h"
#include "programmer/Site.h"

namespace {

using fuzzsupport::Check;

class Host : public ISiteHost {
public:
    void OnSiteEvent(uint16_t, const SiteEventArgs& a) override {
        Check(a.text1.size() <= kMaxReplyLine && a.text2.size() <= kMaxReplyLine,
              "a site event carries more than a reply line");
    }
    void SiteLog(const std::string& text) override {
        Check(text.rfind("RMT > ", 0) == 0, "a log line that is not the site's");
    }
};

class Bar : public ISiteProgressBar {
public:
    bool IsLive() const override { return true; }
    int Position() const override { return pos; }
    void SetPosition(int p) override {
        Check(p >= 0 && p <= 100, "the progress bar left 0..100");
        pos = p;
    }
    int pos = 0;
};

// One console for the whole run; this thread is its UI thread. The library is not loaded:
// its commands do nothing, as with a library that lacks them.
struct Console {
    Console() : site(lib), link(lib, &site) {
        queue.BindToCurrentThread();
        platform::UiQueue::SetCurrent(&queue);
        site.SetLaunchInfo(0, "", "", &bar);
        site.Start(&host);
        CRemoteLink::SetReceiver(&link);
    }
    platform::UiQueue queue;
    CRemoteLib lib;
    Host host;
    Bar bar;
    CSite site;
    CRemoteLink link;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Console* console = new Console;  // lives to the end of the process
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t zero = rest.find('\0');
        const std::string text(rest.substr(0, zero));
        CRemoteLink::ReceiveText(text.c_str());
        rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    }
    Check(console->site.Progress() >= 0 && console->site.Progress() <= 100, "progress left 0..100");
    return 0;
}
