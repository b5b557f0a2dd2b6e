#pragma once
// The main frame: fixed size, no maximise box, its close box disabled (Exit is the
// operator's only way out), holding the console form.
#include <QMainWindow>

#include "platform/UiQueue.h"

class CMainFrame : public QMainWindow, public platform::MessageTarget {
public:
    static constexpr const char* kTitle = "Kolvar7100 control software";
    // Posted by the instance guard when a later start asks this one to come to the front.
    static constexpr uint32_t kComeToFront = 0x400 + 0x7F0;

    CMainFrame();
    // The screen size remembered at creation (the console centres its start-up window).
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    // Resizes the frame to fit the form, at its first show.
    void FitToForm();
    // Brings the window to the front (a second start asked for it).
    void ComeToFront();

    intptr_t OnMessage(const platform::Message& m) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int screenWidth_ = 1024;
    int screenHeight_ = 768;
    bool exitApproved_ = false;
};
