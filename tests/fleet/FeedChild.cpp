// A feed in a process of its own, for the last will: FeedChild PORT HANDLER PREFIX. It
// publishes the state "ready", writes "connected" once connected, and then waits for its
// standard input to end (the test kills it first).
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "fleet/Publisher.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    fleet::MqttSettings s;
    s.enabled = true;
    s.host = "127.0.0.1";
    s.port = std::atoi(argv[1]);
    s.handler = argv[2];
    s.topicPrefix = argv[3];
    s.clientId = std::string("zorvcons-") + argv[2];
    fleet::Publisher feed(s, {}, nullptr, nullptr);
    fleet::LineSnapshot ready;
    ready.state = "ready";
    feed.OfferState(ready);
    feed.Start();
    if (!feed.WaitFor([](const fleet::Publisher::Progress& g) { return g.connected; }, std::chrono::seconds(20)))
        return 1;
    std::fputs("connected\n", stdout);
    std::fflush(stdout);
    char buf[64];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
