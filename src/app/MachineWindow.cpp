/*
 * Draws the simulated machine as a picture and lets the operator press its switches, fill or empty
 * its tubes and set faults. A timer polls the machine for a snapshot while the window is shown;
 * when something visible has changed, the snapshot goes to the toggles and then to the view, which
 * paints from its stored copy alone. Operator actions take the other way, straight from a button
 * to the machine, and show up in the picture with a later snapshot. The menu entry shows one
 * window that lives as long as the main frame.
 */
#include "app/MachineWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "line/IoMap.h"

using machine::MachineSnapshot;
using machine::Place;

namespace {

// The I/O map with the labels of the manual I/O dialog (translated where they are drawn).
const char* const kOutputNames[16] = {
    QT_TRANSLATE_NOOP("MachineView", "INPUT"), QT_TRANSLATE_NOOP("MachineView", "HOME"), QT_TRANSLATE_NOOP("MachineView", "MARKER"),
    QT_TRANSLATE_NOOP("MachineView", "SLIDER"), QT_TRANSLATE_NOOP("MachineView", "LADE"), QT_TRANSLATE_NOOP("MachineView", "RELEASE"),
    QT_TRANSLATE_NOOP("MachineView", "GRIPPER"), QT_TRANSLATE_NOOP("MachineView", "VFON"), QT_TRANSLATE_NOOP("MachineView", "LAMP 1"),
    QT_TRANSLATE_NOOP("MachineView", "LAMP 2"), QT_TRANSLATE_NOOP("MachineView", "VIBRATOR"), QT_TRANSLATE_NOOP("MachineView", "R-TRANSFER"),
    QT_TRANSLATE_NOOP("MachineView", "L-TRANSFER"), QT_TRANSLATE_NOOP("MachineView", "SBLOWER"), QT_TRANSLATE_NOOP("MachineView", "BUZZER"),
    QT_TRANSLATE_NOOP("MachineView", "PGM RESET")};
// The index is the input's bit number, as it is for the outputs above. The macro just marks the
// text for translation, so the arrays keep the English words, and DrawIoMap can compare them with
// "RESERVE" in any language.
const char* const kInputNames[16] = {
    QT_TRANSLATE_NOOP("MachineView", "QUEUE"), QT_TRANSLATE_NOOP("MachineView", "INGRESS"), QT_TRANSLATE_NOOP("MachineView", "LADE"),
    QT_TRANSLATE_NOOP("MachineView", "EGRESS"), QT_TRANSLATE_NOOP("MachineView", "RESERVE"), QT_TRANSLATE_NOOP("MachineView", "INPUT SIDE"),
    QT_TRANSLATE_NOOP("MachineView", "PASS SIDE"), QT_TRANSLATE_NOOP("MachineView", "FAIL SIDE"), QT_TRANSLATE_NOOP("MachineView", "PASS tube"),
    QT_TRANSLATE_NOOP("MachineView", "FAIL tube"), QT_TRANSLATE_NOOP("MachineView", "RESERVE"), QT_TRANSLATE_NOOP("MachineView", "RESERVE"),
    QT_TRANSLATE_NOOP("MachineView", "RUN"), QT_TRANSLATE_NOOP("MachineView", "EMER."), QT_TRANSLATE_NOOP("MachineView", "INPUT/HOME"),
    QT_TRANSLATE_NOOP("MachineView", "RESERVE")};
// The context must stay the one given in the arrays' macros, or the lookup finds no translation
// and returns the English text.
QString IoName(const char* name) { return QCoreApplication::translate("MachineView", name); }

// The legend paints with these same constants, so a colour changed here stays explained correctly
// there.
const QColor kSensorLit(255, 176, 0);
const QColor kSensorDark(110, 110, 110);
const QColor kValveOn(70, 150, 255);
const QColor kValveOff(205, 205, 205);
const QColor kMetal(150, 150, 150);
const QColor kInk(40, 40, 40);
const QColor kChip(35, 35, 45);
const QColor kPassTube(100, 175, 0);
const QColor kFailTube(200, 30, 30);

// Tests one bit of the output word: with outputs 0x0005, outputs 0 and 2 are on.
bool On(const MachineSnapshot& s, int out) { return (s.outputs >> out) & 1u; }
// A set bit already means active, so no caller has to know an input's electrical level.
bool Active(const MachineSnapshot& s, int in) { return (s.activeInputs >> in) & 1u; }
// Out(8) gives "out 8 LAMP 1". The number indexes the name array, so it must lie between 0 and 15.
QString Out(int bit) { return QCoreApplication::translate("MachineView", "out %1 %2").arg(bit).arg(IoName(kOutputNames[bit])); }
// Inside MachineView the member In(Place) hides this function, which is why the drawing code calls
// it as ::In.
QString In(int bit) { return QCoreApplication::translate("MachineView", "in %1 %2").arg(bit).arg(IoName(kInputNames[bit])); }

}  // namespace

// The drawing. Everything is placed on a fixed 760 x 620 page; the machine's path runs
// from the input tube at the top left along the rail to the lade, down through the
// transfer into the two output tubes; the I/O map stands at the right.
class MachineView : public QWidget {
    // Gives the class tr() without Q_OBJECT. Its context is the one used for the I/O names, so
    // tr(names[b]) in DrawIoMap finds their translations.
    Q_DECLARE_TR_FUNCTIONS(MachineView)

public:
    // The drawing uses fixed coordinates and does not scale; a larger page needs the pieces placed
    // anew.
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 620;

    explicit MachineView(QWidget* parent) : QWidget(parent) {
        setObjectName("machineView");
        setFixedSize(kWidth, kHeight);
        // Qt fills the background from the palette's Window colour before paintEvent, so none of
        // the pieces has to clear the page.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(250, 250, 246));
        setPalette(p);
    }
    // Takes over the snapshot and asks for a repaint. The counter counts snapshots handed in, not
    // paints, because Qt may merge several update() calls into one paint.
    void SetSnapshot(MachineSnapshot s) {
        snap_ = std::move(s);
        ++redraws_;
        update();
    }
    const MachineSnapshot& Snapshot() const { return snap_; }
    int Redraws() const { return redraws_; }

protected:
    // The order matters where pieces overlap: the lade's socket, for one, is drawn over the rail.
    // Text, Sensor, ChipAt and Cylinder restore the painter, but the pieces themselves leave their
    // last pen and brush behind, so a new piece has to set its own.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setPointSizeF(8.5);
        p.setFont(f);
        DrawHeader(p);
        DrawInput(p);
        DrawRail(p);
        DrawLade(p);
        DrawTransfer(p);
        DrawTubes(p);
        DrawTower(p);
        DrawIoMap(p);
        DrawLegend(p);
    }

private:
    // --- pieces ---
    void Text(QPainter& p, qreal x, qreal y, const QString& t, bool bold = false, QColor c = kInk) {
        // The given point is the left end of the text's baseline, not its top corner. The font
        // starts from the painter's, so the size set in paintEvent carries through and just the
        // weight changes.
        QFont f = p.font();
        f.setBold(bold);
        p.save();
        p.setFont(f);
        p.setPen(c);
        p.drawText(QPointF(x, y), t);
        p.restore();
    }
    void Sensor(QPainter& p, QPointF c, bool lit) {
        p.save();
        // The wide translucent glow is painted first, so that the dot with its outline lies on top
        // of it.
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 200, 60, 90));
            p.drawEllipse(c, 10, 10);
        }
        p.setPen(QPen(kInk, 1));
        p.setBrush(lit ? kSensorLit : kSensorDark);
        p.drawEllipse(c, 5.5, 5.5);
        p.restore();
    }
    void ChipAt(QPainter& p, const QRectF& r, int marks) {
        p.save();
        p.setPen(QPen(QColor(190, 190, 190), 1));
        // Pins stand 5 apart, starting 4 from the left edge and ending short of the right one: a
        // chip 30 wide gets five on each side, at 4, 9, 14, 19 and 24.
        for (qreal x = r.left() + 4; x < r.right() - 2; x += 5) {  // pins
            p.drawLine(QPointF(x, r.top() - 2), QPointF(x, r.top()));
            p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 2));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kChip);
        p.drawRoundedRect(r, 2, 2);
        // One dot stands for any number of marks; a device marked twice looks like one marked
        // once.
        if (marks > 0) {  // the marker's dot
            p.setBrush(Qt::white);
            p.drawEllipse(r.center(), 2.5, 2.5);
        }
        p.restore();
    }
    // Device ids start at 1, so id 3 reads devices[2]. An id of 0, or one beyond the list, counts
    // as unmarked instead of reading outside it.
    int MarksOf(uint32_t id) const {
        return id >= 1 && id <= snap_.devices.size() ? snap_.devices[id - 1].marks : 0;
    }
    // The place's numeric value is the index into the snapshot's lists. The reference points into
    // the stored snapshot and holds until SetSnapshot replaces it.
    const std::vector<uint32_t>& In(Place place) const { return snap_.devicesIn[static_cast<int>(place)]; }
    // A cylinder: its body (blue while the valve output is on) and its rod from the body
    // toward the work end.
    void Cylinder(QPainter& p, const QRectF& body, QPointF rodFrom, QPointF rodTo, bool on) {
        // The rod is drawn before the body, which then covers the rod's rounded inner end where
        // the two meet.
        p.save();
        p.setPen(QPen(kMetal.darker(130), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(rodFrom, rodTo);
        p.setPen(QPen(kInk, 1));
        p.setBrush(on ? kValveOn : kValveOff);
        p.drawRoundedRect(body, 3, 3);
        p.restore();
    }

    // The arguments fill %1 to %6 in the order of the calls, so they must keep the order of the
    // placeholders. The time comes in microseconds: 12340000 reads "12.34". The sixth part stays
    // empty while the machine runs.
    void DrawHeader(QPainter& p) {
        Text(p, 12, 18, tr("Kolvar7100 - simulated machine"), true);
        Text(p, 230, 18,
             tr("time %1 s   |   devices made %2, marked %3   |   blower pulses %4, slider strokes %5%6")
                 .arg(static_cast<double>(snap_.timeUs) / 1e6, 0, 'f', 2)
                 .arg(snap_.created)
                 .arg(snap_.marked)
                 .arg(snap_.blowerPulses)
                 .arg(snap_.sliderStrokes)
                 .arg(snap_.running ? QString() : tr("   |   STOPPED")));
    }

    // The input tube with its devices and, at its foot, the input cylinder that lets the
    // next device down to the queue.
    void DrawInput(QPainter& p) {
        const QRectF tube(60, 48, 40, 232);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(225, 235, 245));
        p.drawRect(tube);
        const auto& devs = In(Place::InputTube);
        // As many chips as the drawn tube holds at 10.8 apart: the 21st has its top at y 52, just
        // inside the tube's top at 48, while a 22nd would stick out at 41.2.
        const int fit = 21;
        const int shown = std::min<int>(static_cast<int>(devs.size()), fit);
        // The list's first device lies at the foot of the tube, and the later ones are stacked
        // upwards.
        for (int i = 0; i < shown; ++i) ChipAt(p, QRectF(65, tube.bottom() - 12 - i * 10.8, 30, 8), MarksOf(devs[i]));
        Text(p, 108, 60, tr("INPUT TUBE"), true);
        Text(p, 108, 74, (devs.size() == 1 ? tr("%1 device") : tr("%1 devices")).arg(devs.size()));
        if (static_cast<int>(devs.size()) > fit) Text(p, 108, 88, tr("(%1 shown)").arg(fit));

        // Input cylinder: at its input side (1) the gate under the tube stands open.
        const double pos = snap_.inputCylinder;
        // At home (0) the gate spans x 58 to 98 and closes the tube, which spans 60 to 100; at the
        // input side (1) it spans 98 to 138 and leaves the tube open.
        const qreal gateX = 58 + pos * 40;
        // One cylinder with two valve outputs: either one colours it blue, so the colour tells
        // that it is being driven and not in which direction.
        Cylinder(p, QRectF(140, 283, 30, 12), QPointF(140, 289), QPointF(gateX + 40, 289),
                 On(snap_, DO_INPUT) || On(snap_, DO_HOME));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kMetal);
        p.drawRect(QRectF(gateX, 283, 40, 5));
        Text(p, 108, 112, tr("INPUT CYLINDER"), true);
        Text(p, 108, 126, Out(DO_INPUT) + tr(": to the input side"));
        Text(p, 108, 140, Out(DO_HOME) + tr(": home"));
        // The two ends are the exact limits 1 and 0; a position between them reads as moving, even
        // if the cylinder stands still there.
        Text(p, 108, 154, pos >= 1.0 ? tr("at the input side: the next") : pos <= 0.0 ? tr("home: the tube is closed") : tr("moving..."));
        if (pos >= 1.0) Text(p, 108, 168, tr("device drops to the queue"));
        Sensor(p, QPointF(180, 289), Active(snap_, DI_INPUT_SIDE));
        Text(p, 108, 276, ::In(DI_INPUT_SIDE));
    }

    // The rail from the queue to the lade: slider, queue and ingress sensors.
    void DrawRail(QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(215, 215, 205));
        p.drawRect(QRectF(20, 316, 300, 6));
        // Slider: its head pushes the device at the queue along the rail onto the lade.
        const qreal head = 58 + snap_.slider * (246 - 58);
        // The rod reaches as far as the head: slider 0.5 puts it at x 152, and 1 at 246, just
        // inside the socket's left edge at 240.
        Cylinder(p, QRectF(14, 300, 28, 14), QPointF(42, 307), QPointF(head, 307), On(snap_, DO_SLIDER));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kMetal);
        p.drawRect(QRectF(head, 299, 5, 16));
        Text(p, 14, 364, tr("SLIDER"), true);
        Text(p, 14, 378, Out(DO_SLIDER));
        // Chips stand at a fixed spot for their place, so they jump from queue to ingress while
        // the slider's head glides. Two devices in one place are drawn on top of each other.
        for (uint32_t id : In(Place::Queue)) ChipAt(p, QRectF(65, 302, 30, 12), MarksOf(id));
        for (uint32_t id : In(Place::Ingress)) ChipAt(p, QRectF(150, 302, 30, 12), MarksOf(id));
        Sensor(p, QPointF(80, 336), Active(snap_, DI_QUEUE));
        Text(p, 90, 340, ::In(DI_QUEUE));
        Sensor(p, QPointF(165, 336), Active(snap_, DI_INGRESS));
        Text(p, 175, 340, ::In(DI_INGRESS));
        // The red notes tell which faults are set, so they appear as soon as a fault is switched
        // on and not just when it strikes.
        if (snap_.faults.feedMiss) Text(p, 60, 296, tr("feed miss!"), true, kFailTube);
        if (snap_.faults.doubleFeed) Text(p, 140, 296, tr("double feed!"), true, kFailTube);
    }

    // The lade (the programmer's socket) with its gripper, the lade cylinder above it
    // and the blower beside it.
    void DrawLade(QPainter& p) {
        const QRectF socket(240, 298, 52, 24);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(240, 225, 150));
        p.drawRect(socket);
        for (uint32_t id : In(Place::Lade)) ChipAt(p, QRectF(251, 304, 30, 12), MarksOf(id));
        // Gripper jaws close on the device from both sides.
        const qreal g = snap_.gripper * 7;
        // The colour follows the output while the place follows the jaws' real position, so the
        // jaws turn blue before they have closed. Open, the left jaw spans x 232 to 239; closed,
        // 239 to 246, still clear of the chip that starts at 251.
        p.setBrush(On(snap_, DO_GRIPPER) ? kValveOn : kValveOff);
        p.drawRect(QRectF(socket.left() - 8 + g, 296, 7, 28));
        p.drawRect(QRectF(socket.right() + 1 - g, 296, 7, 28));
        Text(p, 300, 216, tr("LADE (socket)"), true);
        Text(p, 300, 230, Out(DO_GRIPPER) + tr(": socket closed"));
        Text(p, 300, 244, snap_.gripper >= 1.0 ? tr("gripper closed") : snap_.gripper <= 0.0 ? tr("gripper open") : tr("gripper moving..."));
        // Lade cylinder: its rod pushes the device down off the lade into the transfer.
        const qreal tip = 286 + snap_.lade * 40;
        // At rest the rod's tip is at y 286, above the socket's top at 298; at full stroke it is
        // at 326, just past the socket's foot at 322.
        Cylinder(p, QRectF(258, 250, 16, 30), QPointF(266, 280), QPointF(266, tip), On(snap_, DO_LADE));
        Text(p, 300, 262, tr("LADE CYLINDER"), true);
        Text(p, 300, 276, Out(DO_LADE) + tr(": push down"));
        Sensor(p, QPointF(266, 338), Active(snap_, DI_LADE));
        Text(p, 276, 342, ::In(DI_LADE));
        // Blower: frees a device stuck on the lade.
        const bool blow = On(snap_, DO_SBLOWER);
        p.setPen(QPen(kInk, 1));
        p.setBrush(blow ? kValveOn : kValveOff);
        p.drawRect(QRectF(310, 304, 18, 10));
        if (blow) {
            p.setPen(QPen(kValveOn, 1.5, Qt::DashLine));
            // Three dashed lines fan out towards the socket: 3 apart at the blower, 5 apart at x
            // 294, next to the socket's right edge.
            for (int k = -1; k <= 1; ++k) p.drawLine(QPointF(308, 309 + 3 * k), QPointF(294, 309 + 5 * k));
        }
        Text(p, 334, 308, tr("BLOWER"), true);
        Text(p, 334, 322, Out(DO_SBLOWER));
        // Zero means no such fault, a positive number is shown as a count of blows, and a negative
        // one reads as stuck for good.
        if (snap_.faults.ladeStuckBlows != 0)
            Text(p, 334, 336,
                 snap_.faults.ladeStuckBlows < 0 ? tr("device stuck for good!")
                                                 : tr("device stuck: %1 blow(s)").arg(snap_.faults.ladeStuckBlows),
                 true, kFailTube);
    }

    // The transfer shuttles between the pass side (under the lade) and the fail side; the
    // marker marks passed devices at the pass side; the release lets them fall past the
    // egress sensor.
    static constexpr qreal kPassX = 266, kFailX = 406, kTransferY = 400;
    void DrawTransfer(QPainter& p) {
        // Centre of the box on its way: 266 at the pass side (0), 336 halfway, 406 at the fail
        // side (1). DrawTubes repeats this sum to place devices at the egress, so change both
        // together.
        const qreal cx = kPassX + snap_.transfer * (kFailX - kPassX);
        const QRectF box(cx - 30, kTransferY, 60, 24);
        // Transfer cylinder at the right: R-TRANSFER pulls to the pass side, L-TRANSFER pushes to the fail side.
        Cylinder(p, QRectF(462, kTransferY + 5, 36, 14), QPointF(462, kTransferY + 12), QPointF(box.right(), kTransferY + 12),
                 On(snap_, DO_RTRANSFER) || On(snap_, DO_LTRANSFER));
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(box);
        const auto& devs = In(Place::Transfer);
        // Three chips are what the box can show: they begin 3, 9.5 and 16 below its top and are 5
        // high, and a fourth would reach past its height of 24. Further devices are left undrawn.
        for (size_t i = 0; i < devs.size() && i < 3; ++i)
            ChipAt(p, QRectF(box.left() + 15, box.top() + 3 + 6.5 * i, 30, 5), MarksOf(devs[i]));
        // Release flaps under the box open downward.
        const qreal open = snap_.release * 10;
        p.setPen(QPen(On(snap_, DO_RELEASE) ? kValveOn.darker(120) : kInk, 2.5));
        // Each flap hinges at an outer corner of the box; its inner end sinks by up to 10 as the
        // release opens.
        p.drawLine(QPointF(box.left(), box.bottom() + 1), QPointF(cx - 2, box.bottom() + 1 + open));
        p.drawLine(QPointF(box.right(), box.bottom() + 1), QPointF(cx + 2, box.bottom() + 1 + open));
        Text(p, 330, kTransferY - 48, tr("TRANSFER"), true);
        Text(p, 330, kTransferY - 34, Out(DO_RTRANSFER) + tr(": to the pass side"));
        Text(p, 330, kTransferY - 20, Out(DO_LTRANSFER) + tr(": to the fail side"));
        if (snap_.faults.transferStall) Text(p, 400, kTransferY - 48, tr("stalls!"), true, kFailTube);
        Text(p, 14, kTransferY + 36, tr("RELEASE"), true);
        Text(p, 14, kTransferY + 50, Out(DO_RELEASE) + tr(": drops into the tube"));
        // Both side sensors stand just outside the box's end positions, x 236 to 296 and 376 to
        // 436, so the box does not touch them at either end. The fail side one is drawn after the
        // cylinder and thus lies over its rod.
        Sensor(p, QPointF(kPassX - 44, kTransferY + 12), Active(snap_, DI_PASS_SIDE));
        Text(p, 120, kTransferY + 16, ::In(DI_PASS_SIDE));
        Sensor(p, QPointF(kFailX + 46, kTransferY + 12), Active(snap_, DI_FAIL_SIDE));
        Text(p, kFailX + 8, kTransferY - 6, ::In(DI_FAIL_SIDE));
        // Marker: strikes down on the transfer at the pass side.
        const qreal tip = 372 + snap_.marker * 26;
        // The rod swings out to x 247 and down to y 398 at full stroke, just above the box when
        // that stands at the pass side with its top at 400.
        Cylinder(p, QRectF(200, 350, 14, 22), QPointF(207, 372), QPointF(207 + snap_.marker * 40, tip),
                 On(snap_, DO_MARKER));
        Text(p, 120, 366, tr("MARKER"), true);
        Text(p, 120, 380, Out(DO_MARKER));
    }

    // The egress sensor across both tube mouths, and the PASS and FAIL tubes.
    void DrawTubes(QPainter& p) {
        const qreal y = 448;
        const bool egress = Active(snap_, DI_EGRESS);
        // One sensor serves both tubes, so its line spans both mouths and turns thick and amber
        // wherever the device passes.
        p.setPen(QPen(egress ? kSensorLit : QColor(200, 120, 120), egress ? 3 : 1, Qt::DashLine));
        p.drawLine(QPointF(226, y), QPointF(446, y));
        Sensor(p, QPointF(452, y), egress);
        Text(p, 462, y + 4, ::In(DI_EGRESS) + (snap_.faults.egressJam ? tr("  (jam!)") : QString()));
        if (snap_.faults.unseenFall) Text(p, 462, y + 18, tr("falls unseen!"), true, kFailTube);
        // This looks at the egress bit alone; another input covered through the mask gets no note
        // here.
        if (snap_.faults.coveredMask & (1u << DI_EGRESS)) Text(p, 462, y + 32, tr("hand over the sensor!"), true, kFailTube);
        const auto& at = In(Place::Egress);
        // The egress is a single place for both tubes, so its devices are drawn under the transfer
        // box where it stands now. Three are shown at most, 6 apart.
        for (size_t i = 0; i < at.size() && i < 3; ++i)
            ChipAt(p, QRectF(kPassX + snap_.transfer * (kFailX - kPassX) - 15, y - 4 + 6 * i, 30, 5), MarksOf(at[i]));
        // The tubes share one routine and differ in place, colour, sensor and the side of their
        // text. The tube's presence is passed in apart from its devices, because an empty tube and
        // a missing one look different.
        DrawTube(p, kPassX, tr("PASS TUBE"), snap_.passTubePresent, In(Place::PassTube), snap_.passCapacity, kPassTube,
                 DI_PASS_TUBE, true);
        DrawTube(p, kFailX, tr("FAIL TUBE"), snap_.failTubePresent, In(Place::FailTube), snap_.failCapacity, kFailTube,
                 DI_FAIL_TUBE, false);
        const int floor = snap_.Count(Place::Floor), removed = snap_.Count(Place::Removed);
        Text(p, 14, 600, (floor == 1 ? tr("Floor: %1 device dropped") : tr("Floor: %1 devices dropped")).arg(floor), floor > 0,
             floor > 0 ? kFailTube : kInk);
        Text(p, 14, 614, tr("Taken out (tubes emptied): %1").arg(removed));
    }
    // A missing tube is a dashed outline with a note, and no filling is drawn; the count and the
    // sensor below appear in both cases.
    void DrawTube(QPainter& p, qreal cx, const QString& name, bool present, const std::vector<uint32_t>& devs,
                  int capacity, QColor colour, int sensor, bool labelLeft) {
        const QRectF tube(cx - 20, 462, 40, 140);
        if (!present) {
            p.setPen(QPen(kMetal, 1.5, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(tube);
            Text(p, tube.left() - 2, tube.center().y(), tr("taken away"), true, kFailTube);
        } else {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(235, 240, 235));
            p.drawRect(tube);
            const int n = static_cast<int>(devs.size());
            // The filling rises in proportion: 25 devices of 50 fill 70 of the tube's 140. It
            // stops at the top when there are more devices than the capacity, and a capacity of 0
            // gives no filling instead of a division by zero.
            const qreal h = capacity > 0 ? tube.height() * std::min(1.0, static_cast<double>(n) / capacity) : 0;
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRect(QRectF(tube.left() + 2, tube.bottom() - h, tube.width() - 4, h));
        }
        // Text starts at x 128 for the pass tube and at 448 for the fail tube, which keeps the
        // space between the two tubes free.
        const qreal x = labelLeft ? tube.left() - 118 : tube.right() + 22;
        Text(p, x, 500, name, true, colour);
        Text(p, x, 514, tr("%1 / %2 devices").arg(devs.size()).arg(capacity));
        // The meaning is turned round compared with the device sensors: lit says that something is
        // absent, hence the line of text below.
        Sensor(p, QPointF(labelLeft ? tube.left() - 10 : tube.right() + 10, 538), Active(snap_, sensor));
        Text(p, x, 556, ::In(sensor));
        Text(p, x, 570, tr("lit: no tube in place"));
    }

    // Tower lamps, buzzer and the outputs that move nothing.
    void DrawTower(QPainter& p) {
        const qreal x = 486;
        Text(p, x - 8, 48, tr("TOWER LAMPS"), true);
        p.setPen(QPen(kInk, 1));
        // Lamp 2 is the red one on top and lamp 1 the green one under it. When off, each keeps a
        // pale tint of its colour, so the tower can still be read.
        p.setBrush(On(snap_, DO_LAMP2) ? QColor(255, 30, 30) : QColor(255, 200, 200));
        p.drawRoundedRect(QRectF(x, 56, 30, 24), 4, 4);
        p.setBrush(On(snap_, DO_LAMP1) ? QColor(30, 220, 30) : QColor(200, 255, 200));
        p.drawRoundedRect(QRectF(x, 82, 30, 24), 4, 4);
        p.setBrush(kMetal);
        p.drawRect(QRectF(x + 12, 106, 6, 36));
        Text(p, x + 36, 72, Out(DO_LAMP2));
        Text(p, x + 36, 98, Out(DO_LAMP1));
        const bool buzz = On(snap_, DO_BUZZER);
        p.setBrush(buzz ? kSensorLit : kValveOff);
        p.drawEllipse(QPointF(x + 15, 156), 9, 9);
        Text(p, x + 28, 160, Out(DO_BUZZER));
        // These two outputs have no moving part in the drawing, so their state is given in words.
        Text(p, x - 8, 184, tr("VIBRATOR %1").arg(On(snap_, DO_VIBRATOR) ? tr("on") : tr("off")));
        Text(p, x - 8, 198, tr("VFON %1").arg(On(snap_, DO_VFON) ? tr("on") : tr("off")));
    }

    // The whole I/O map: what the card drives and what it reads.
    void DrawIoMap(QPainter& p) {
        const qreal x = 606;
        // Draws one table of 16 lines, one for each bit. At 15.5 a line the last one of the upper
        // table lies near y 290, which leaves room for the second title at 318; a wider pitch
        // would need that title moved.
        auto table = [&](qreal top, const QString& title, const char* const* names, uint16_t bits, QColor lit) {
            Text(p, x, top, title, true);
            for (int b = 0; b < 16; ++b) {
                const qreal y = top + 8 + b * 15.5;
                const bool on = (bits >> b) & 1u;
                p.setPen(QPen(kInk, 1));
                p.setBrush(on ? lit : QColor(225, 225, 225));
                p.drawEllipse(QPointF(x + 6, y + 5), 4.5, 4.5);
                // The number is padded to two places so that 9 lines up under 10. The name is
                // translated for display, but the grey of a reserve line is chosen by the
                // untranslated word.
                Text(p, x + 16, y + 9, QStringLiteral("%1 %2").arg(b, 2).arg(tr(names[b])), false,
                     QString(names[b]) == "RESERVE" ? QColor(150, 150, 150) : kInk);
            }
        };
        table(48, tr("OUTPUTS (on)"), kOutputNames, snap_.outputs, kValveOn);
        table(318, tr("INPUTS (active)"), kInputNames, snap_.activeInputs, kSensorLit);
    }

    // The samples come from the same helpers as the drawing itself, so a changed sensor or chip
    // looks the same in the key. The chip is given one mark to show the dot.
    void DrawLegend(QPainter& p) {
        const qreal x = 478, y = 236;
        Text(p, x, y, tr("KEY"), true);
        Sensor(p, QPointF(x + 6, y + 12), true);
        Text(p, x + 18, y + 16, tr("sees / pressed"));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kValveOn);
        p.drawRoundedRect(QRectF(x, y + 24, 12, 8), 2, 2);
        Text(p, x + 18, y + 32, tr("valve on"));
        ChipAt(p, QRectF(x - 2, y + 40, 16, 8), 1);
        Text(p, x + 18, y + 48, tr("device, marked"));
    }

    // The state on show, and also what MachineWindow::Refresh compares a new snapshot with;
    // nothing in the drawing asks the machine directly.
    MachineSnapshot snap_;
    int redraws_ = 0;
};

// --- The window ----------------------------------------------------------------------------

MachineWindow::MachineWindow(std::shared_ptr<machine::CMachine> machine, QWidget* parent)
    : QWidget(parent, Qt::Window), machine_(std::move(machine)) {
    setObjectName("MachineWindow");
    setWindowTitle(tr("Simulated machine - Kolvar7100 (no real I/O card)"));
    auto* lay = new QHBoxLayout(this);
    view_ = new MachineView(this);
    lay->addWidget(view_, 0, Qt::AlignTop);
    auto* column = new QWidget(this);
    column->setFixedWidth(232);
    auto* side = new QVBoxLayout(column);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(4);
    side->addWidget(BuildSwitches());
    side->addWidget(BuildSupplies());
    side->addWidget(BuildFaults());
    side->addStretch(1);
    lay->addWidget(column);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    // The timer is just prepared here; showEvent starts it and hideEvent stops it.
    connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
    // Puts a real snapshot in place for Refresh to compare with, and takes the toggles' state from
    // the machine instead of assuming that they are off. It must follow the Build calls, which
    // create the toggles.
    view_->SetSnapshot(machine_->Snapshot());
    SyncButtons(view_->Snapshot());
}

MachineWindow::~MachineWindow() = default;

// Builds the machine's push switches. They act as contacts: pressing closes one and releasing
// opens it, so the machine sees how long the button is held. Unlike the toggles they are not set
// from snapshots.
QWidget* MachineWindow::BuildSwitches() {
    auto* box = new QGroupBox(tr("Machine switches (hold to press)"), this);
    auto* lay = new QGridLayout(box);
    struct Sw {
        machine::Switch sw;
        const char* name;
        int input;
        const char* colour;
        const char* tip;
    };
    const Sw switches[] = {
        {machine::Switch::Run, QT_TR_NOOP("RUN"), DI_RUN, "#7bd66b", QT_TR_NOOP("Starts a run, or pauses and resumes it, like the console's Start button")},
        {machine::Switch::Emergency, QT_TR_NOOP("EMER."), DI_EMER, "#ff6b6b", QT_TR_NOOP("Stops the machine at once (emergency); Start refuses while it is held")},
        {machine::Switch::InputHome, QT_TR_NOOP("INPUT/HOME"), DI_INPUT_HOME, "#8cb8ff", QT_TR_NOOP("Moves the input cylinder to the other side, like the console's Input / Home button")},
    };
    int cell = 0;
    for (const Sw& s : switches) {
        auto* b = new QPushButton(tr(s.name), box);
        // The untranslated name is the key, so Button("RUN") works in whatever language the
        // windows are shown.
        b->setObjectName(s.name);
        b->setMinimumHeight(40);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; font-weight: bold; }"
                                        "QPushButton:pressed { border: 3px inset #333; }")
                             .arg(s.colour));
        b->setToolTip(tr("%1 (in %2)").arg(tr(s.tip)).arg(s.input));
        // Copied for the handlers below: they outlive the local array, so they must not refer to
        // its entries.
        const machine::Switch sw = s.sw;
        connect(b, &QPushButton::pressed, this, [this, sw] { machine_->SetSwitch(sw, true); });
        connect(b, &QPushButton::released, this, [this, sw] { machine_->SetSwitch(sw, false); });
        // RUN and EMER. side by side, INPUT/HOME under them.
        if (cell < 2) lay->addWidget(b, 0, cell);
        else lay->addWidget(b, 1, 0, 1, 2);
        ++cell;
        buttons_[s.name] = b;
    }
    return box;
}

// Makes a button and registers it for Button(). It has no parent yet; the layout it is added to
// gives it one, and with that an owner. A name used twice would replace the earlier entry, so
// names must be unique in the window.
QPushButton* MachineWindow::AddPush(const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    buttons_[name] = b;
    return b;
}

// Adds a button that stays down and ties it to the machine in both directions: set passes a click
// to the machine, get reads the same state back from a snapshot for SyncButtons. The two must
// agree, or the button flips back at the next sync.
QPushButton* MachineWindow::AddToggle(const char* name, const QString& text, const QString& tip, Setter set,
                                      Getter get) {
    QPushButton* b = AddPush(name, text, tip);
    b->setCheckable(true);
    b->setStyleSheet("QPushButton:checked { background: #ffd27a; font-weight: bold; }");
    // The handler fires on a change of the checked state by code as well as by a click, which is
    // why SyncButtons blocks signals.
    connect(b, &QPushButton::toggled, this, [this, set](bool on) { set(*machine_, on); });
    toggles_.push_back({b, std::move(get)});
    return b;
}

QWidget* MachineWindow::BuildSupplies() {
    auto* box = new QGroupBox(tr("Devices and tubes"), this);
    auto* lay = new QVBoxLayout(box);
    QPushButton* load = AddPush("loadInput", tr("Add %1 devices to the input tube").arg(kLoadCount),
                                tr("Adds new devices on top of those in the input tube"));
    connect(load, &QPushButton::clicked, this, [this] { machine_->LoadInputTube(kLoadCount); });
    lay->addWidget(load);
    QPushButton* empty = AddPush("emptyInput", tr("Empty the input tube"),
                                 tr("Takes every device out of the input tube: the supply finds no device at the queue"));
    connect(empty, &QPushButton::clicked, this, [this] { machine_->EmptyInputTube(); });
    lay->addWidget(empty);
    // The button says "away" while the machine keeps "present", so both the setter and the getter
    // invert. The member pointer lets one helper serve both tubes. The inner lambdas copy what
    // they need, as they are called long after this function has returned.
    auto tube = [&](const char* name, const char* text, machine::Tube t, bool MachineSnapshot::*present) {
        lay->addWidget(AddToggle(
            name, tr(text), tr("The tube is taken out with its devices; unchecked puts an empty tube in its place"),
            [t](machine::CMachine& m, bool away) { m.SetTubePresent(t, !away); },
            [present](const MachineSnapshot& s) { return !(s.*present); }));
    };
    tube("passTubeAway", QT_TR_NOOP("PASS tube taken away"), machine::Tube::Pass, &MachineSnapshot::passTubePresent);
    tube("failTubeAway", QT_TR_NOOP("FAIL tube taken away"), machine::Tube::Fail, &MachineSnapshot::failTubePresent);
    return box;
}

QWidget* MachineWindow::BuildFaults() {
    auto* box = new QGroupBox(tr("Faults"), this);
    auto* lay = new QVBoxLayout(box);
    using machine::Faults;
    // Wraps a pair of small functions on the Faults structure into a toggle, so a new fault needs
    // just one more call below.
    auto fault = [&](const char* name, const char* text, const char* tip, std::function<void(Faults&, bool)> set,
                     std::function<bool(const Faults&)> get) {
        lay->addWidget(AddToggle(
            name, tr(text), tr(tip),
            [set](machine::CMachine& m, bool on) {
                // The machine takes its faults as one structure, so the present ones are read
                // first and a single setting is changed; starting from an empty structure would
                // switch the other faults off.
                Faults f = m.GetFaults();
                set(f, on);
                m.SetFaults(f);
            },
            [get](const MachineSnapshot& s) { return get(s.faults); }));
    };
    // This fault and the next share one field: switching either on overwrites the other's value,
    // and switching either off sets 0 and clears both. The getter accepts any positive count, so
    // the button stays down for 1 as well as for 2.
    fault("stuckBlows", QT_TR_NOOP("Device sticks (2 blows free it)"),
          QT_TR_NOOP("The device on the lade does not fall off until the blower (out 13) has blown twice"),
          [](Faults& f, bool on) { f.ladeStuckBlows = on ? 2 : 0; },
          [](const Faults& f) { return f.ladeStuckBlows > 0; });
    fault("stuckForGood", QT_TR_NOOP("Device stuck for good"),
          QT_TR_NOOP("No number of blower pulses frees it: the egress alarm \"Can not push(lade) device!\" follows"),
          [](Faults& f, bool on) { f.ladeStuckBlows = on ? machine::kStuckForGood : 0; },
          [](const Faults& f) { return f.ladeStuckBlows == machine::kStuckForGood; });
    fault("egressJam", QT_TR_NOOP("Jam at the egress"), QT_TR_NOOP("A falling device stays at the egress sensor (in 3)"),
          [](Faults& f, bool on) { f.egressJam = on; }, [](const Faults& f) { return f.egressJam; });
    fault("unseenFall", QT_TR_NOOP("Egress sensor misses the fall"),
          QT_TR_NOOP("Released devices reach the tube without passing the egress sensor (in 3)"),
          [](Faults& f, bool on) { f.unseenFall = on; }, [](const Faults& f) { return f.unseenFall; });
    fault("coveredEgress", QT_TR_NOOP("Hand over the egress sensor"), QT_TR_NOOP("The egress sensor (in 3) sees something all the time"),
          [](Faults& f, bool on) {
              // Sets or clears the egress bit and leaves the other covered inputs as they are: bit
              // 3 turns a mask of 0 into 0x0008. The cast is there because the bit operations are
              // done in int.
              f.coveredMask = static_cast<uint16_t>(on ? (f.coveredMask | (1u << DI_EGRESS)) : (f.coveredMask & ~(1u << DI_EGRESS)));
          },
          [](const Faults& f) { return (f.coveredMask & (1u << DI_EGRESS)) != 0; });
    fault("transferStall", QT_TR_NOOP("Transfer does not arrive"),
          QT_TR_NOOP("The transfer stops short of both side sensors (in 6 PASS SIDE, in 7 FAIL SIDE)"),
          [](Faults& f, bool on) { f.transferStall = on; }, [](const Faults& f) { return f.transferStall; });
    fault("doubleFeed", QT_TR_NOOP("Double feed"), QT_TR_NOOP("Each push of the slider brings the next device along to the ingress (in 1)"),
          [](Faults& f, bool on) { f.doubleFeed = on; }, [](const Faults& f) { return f.doubleFeed; });
    fault("feedMiss", QT_TR_NOOP("Feed miss"), QT_TR_NOOP("The slider's push leaves the device at the queue (in 0)"),
          [](Faults& f, bool on) { f.feedMiss = on; }, [](const Faults& f) { return f.feedMiss; });
    // Switching it on makes all 16 inputs bounce and switching it off clears them all; a mask with
    // just some bits set also shows the button down.
    fault("bounce", QT_TR_NOOP("Contact bounce"),
          QT_TR_NOOP("Every input change bounces a few times before it settles; the scan takes a level only when it stays 5 ms"),
          [](Faults& f, bool on) { f.bounceMask = on ? 0xFFFF : 0; }, [](const Faults& f) { return f.bounceMask != 0; });
    return box;
}

// Brings the toggles into line with the machine, for instance when a fault was changed by
// something other than a click. Buttons that already agree are left alone.
void MachineWindow::SyncButtons(const MachineSnapshot& s) {
    for (Toggle& t : toggles_) {
        const bool want = t.get(s);
        if (t.button->isChecked() == want) continue;
        // Without this, setChecked would fire the toggled handler and send the state straight back
        // to the machine as if the operator had clicked. The former blocking state is put back
        // afterwards, not simply cleared.
        const bool blocked = t.button->blockSignals(true);
        t.button->setChecked(want);
        t.button->blockSignals(blocked);
    }
}

void MachineWindow::Refresh() {
    // Runs at each timer tick and once at each show. The comparison keeps an idle machine from
    // causing repaints several times a second.
    MachineSnapshot s = machine_->Snapshot();
    // A reference into the view, so it has to be read before SetSnapshot replaces what it refers
    // to.
    const MachineSnapshot& was = view_->Snapshot();
    // The change counter moves with every input and output change; a cylinder on its way
    // changes nothing there, so its position is compared too.
    const bool moved = s.slider != was.slider || s.lade != was.lade || s.gripper != was.gripper ||
                       s.release != was.release || s.marker != was.marker || s.transfer != was.transfer ||
                       s.inputCylinder != was.inputCylinder;
    // The running flag is compared for the sake of the header's STOPPED note. The time is not:
    // while nothing else changes, no repaint is made and the clock in the header holds its last
    // value.
    if (s.changeCount == was.changeCount && !moved && s.running == was.running) return;
    SyncButtons(s);
    // Comes last because the snapshot is moved away here, and SyncButtons still needs it.
    view_->SetSnapshot(std::move(s));
}

// Finds a button by its untranslated object name, push buttons and toggles alike; an unknown name
// gives null, so callers have to check.
QAbstractButton* MachineWindow::Button(const QString& objectName) const {
    auto it = buttons_.find(objectName);
    return it == buttons_.end() ? nullptr : it->second;
}

int MachineWindow::Redraws() const { return view_->Redraws(); }

void MachineWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Shows the machine's present state at once instead of one timer interval later, as no
    // snapshots were taken while the window was hidden.
    Refresh();
    timer_->start();
}

void MachineWindow::hideEvent(QHideEvent* e) {
    // A hidden window has nothing to paint, so it stops asking for snapshots; the next show
    // catches up.
    timer_->stop();
    QWidget::hideEvent(e);
}

// Creates the window hidden and adds its menu entry. Null comes back when there is no frame or no
// simulated machine. Without a "viewMenu" the window is still made and returned, but has no entry.
// The frame owns the window, and the window shares ownership of the machine.
MachineWindow* InstallMachineWindow(QMainWindow* frame, std::shared_ptr<machine::CMachine> machine) {
    if (!frame || !machine) return nullptr;
    auto* window = new MachineWindow(std::move(machine), frame);
    if (QMenu* view = frame->menuBar()->findChild<QMenu*>("viewMenu")) {
        view->addSeparator();
        QAction* show = view->addAction(MachineWindow::tr("Simulated &machine..."));
        show->setObjectName("showMachineWindow");
        // Naming the window as the receiver ends the connection when the window is destroyed, so
        // the captured pointer is not used after that.
        QObject::connect(show, &QAction::triggered, window, [window] {
            // show() does nothing to a window that is already open behind others; raising and
            // activating it bring it to the front.
            window->show();
            window->raise();
            window->activateWindow();
        });
    }
    return window;
}
