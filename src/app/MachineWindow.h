#pragma once
// The simulated Kolvar7100 on the screen: a drawing of the machine as the model sees it
// (devices in the input tube, queue, lade, transfer and the PASS and FAIL tubes; sensors
// lit while they see something; cylinders where they stand, blue while their valve output
// is on; the tower lamps and the whole I/O map with the names of the manual I/O dialog),
// the machine's own RUN, EMER. and INPUT/HOME switches, held while the button is held,
// and a checkable button for each fault the model can inject.
//
// It only exists while the simulated card is in use ([IO] Driver=sim): the View menu of
// the main frame then has the entry "Simulated &machine...". The drawing follows the
// model's change counter on a 50 ms timer while the window is shown.
#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sim/machine/Machine.h"

class QAbstractButton;
class QMainWindow;
class QPushButton;
class QTimer;

class MachineView;

class MachineWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(MachineWindow)

public:
    static constexpr int kRefreshMs = 50;
    static constexpr int kLoadCount = 20;  // devices the "Load" button adds to the input tube

    explicit MachineWindow(std::shared_ptr<machine::CMachine> machine, QWidget* parent = nullptr);
    ~MachineWindow() override;

    // Takes a new snapshot and redraws when the machine changed. Called by the timer.
    void Refresh();
    // The buttons by name, for tests and tool tips: "RUN", "EMER.", "INPUT/HOME", and the
    // faults' object names (see MachineWindow.cpp).
    QAbstractButton* Button(const QString& objectName) const;
    // How many times the drawing was renewed (tests: redraws follow changes only).
    int Redraws() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QWidget* BuildSwitches();
    QWidget* BuildFaults();
    QWidget* BuildSupplies();
    // A checkable button that switches a fault (or a tube's absence) on and off; get reads
    // the state back from a snapshot, so the button follows changes made elsewhere.
    using Setter = std::function<void(machine::CMachine&, bool)>;
    using Getter = std::function<bool(const machine::MachineSnapshot&)>;
    QPushButton* AddToggle(const char* name, const QString& text, const QString& tip, Setter set, Getter get);
    QPushButton* AddPush(const char* name, const QString& text, const QString& tip);
    void SyncButtons(const machine::MachineSnapshot& s);

    std::shared_ptr<machine::CMachine> machine_;
    MachineView* view_ = nullptr;
    QTimer* timer_ = nullptr;
    struct Toggle {
        QPushButton* button;
        Getter get;
    };
    std::vector<Toggle> toggles_;
    std::map<QString, QAbstractButton*> buttons_;
};

// Adds the entry "Simulated &machine..." to the frame's View menu; it shows the window.
// The window belongs to the frame.
MachineWindow* InstallMachineWindow(QMainWindow* frame, std::shared_ptr<machine::CMachine> machine);
