#pragma once
// The application object: builds the frame and the console in their order.
class CMainFrame;
class CZorvView;

class CZorvConsApp {
public:
    // False ends the process.
    bool InitInstance();
    CMainFrame* Frame() const { return frame_; }
    CZorvView* View() const { return view_; }

private:
    CMainFrame* frame_ = nullptr;
    CZorvView* view_ = nullptr;
};
