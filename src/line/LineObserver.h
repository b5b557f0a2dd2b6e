#pragma once
// What the line controller tells a watcher of the line's course (the production
// figures, the shift's record): the moments a device passes from stage to stage and the
// line's stops, on the program clock, from whichever thread made them (sequencer
// threads, the user-interface thread). A watcher must be quick and must not call back
// into the line controller.
#include <cstdint>
#include <string>

class CLineObserver {
public:
    enum class Event {
        RunBegins,   // a new run (not a resume after a pause or an alarm)
        RunEnds,     // both sequences are done
        FeedBegins,  // the slider pushes a device from the queue towards the lade
        Inserted,    // the socket holds a device (ZIF_INSERTED to the console)
        Overflow,    // the socket was found blocked at lading (counted as failed)
        TakeOut,     // the gripper opens to take a device out of the socket
        SocketFree,  // the egress gave the socket back (ZIF_EMPTY)
        Counted,     // a device was counted into output tube arg (0 pass, 1 fail)
        QueueAlarm,  // no device at the queue: the input tube has run empty
        Resumed,     // the line runs again after a pause, an alarm or an emergency stop
        Initialized, // the line controller initialised itself (start-up, handler reset)
    };
    virtual ~CLineObserver() = default;
    virtual void OnLineEvent(Event event, uint32_t ms, int arg) = 0;
    // The line was stopped by an alarm or the emergency button; alarmText is the alarm's
    // log line ("ALM > Device jam egress!\r\n").
    virtual void OnLineAlarm(uint32_t /*ms*/, const std::string& /*alarmText*/) {}
};
