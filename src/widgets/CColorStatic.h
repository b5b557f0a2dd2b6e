#pragma once
// A static text with its own text and background colours: the console's counters and
// its project, device, checksum, work time, target and lamp fields. The background is
// painted over the whole control, the text with the control's font and alignment.
#include <QColor>
#include <QLabel>

class CColorStatic : public QLabel {
public:
    explicit CColorStatic(QWidget* parent = nullptr);

    // Each stores the colour and repaints.
    void SetTextColor(const QColor& color);
    void SetBkColor(const QColor& color);
    QColor TextColor() const { return text_; }
    QColor BkColor() const { return bk_; }

    // When set, a text wider than the control is drawn with a font made just small
    // enough to fit, instead of being cut at the edges (the large counters).
    void SetShrinkToFit(bool on);
    // The font the current text is drawn with.
    QFont PaintFont() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor text_{0, 0, 0};
    QColor bk_{255, 255, 255};
    bool shrinkToFit_ = false;
};
