#pragma once
// A bar that paints itself. Horizontal: the programming progress bar, with the caption
// and the position as its text ("Ready", "Programming... (45%)", "Programming (100%)").
// Vertical: a tube fill bar by kind (0 inactive, 3 green fill, any other red fill) with
// the count at its bottom. The text reads white over the fill and black over the rest.
// Screen readers get its position, range and what it shows (widgets/Accessible.h).
#include <QColor>
#include <QProgressBar>
#include <QRect>
#include <QString>
#include <cstdint>

class CProgressBar : public QProgressBar {
    Q_OBJECT  // its own class name, by which Qt's accessibility finds the bar's interface

public:
    static constexpr int kCaptionChars = 31;  // the caption holds 32 with its terminator

    explicit CProgressBar(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

    void SetCaption(const QString& caption);
    // The maximum becomes the upper bound; the lower bound is not kept.
    void SetRange(int16_t lower, int16_t upper);
    void SetPos(int32_t position);
    void SetKind(int32_t kind);

    int32_t GetPos() const { return position_; }
    int32_t Maximum() const { return maximum_; }
    int32_t Kind() const { return kind_; }
    QString Caption() const { return caption_; }

    // What one paint shows, for a client rectangle of the given size.
    struct Look {
        bool painted = false;  // false: maximum 0, nothing is painted
        QRect filled;          // F
        QRect empty;           // E, painted after F
        QColor fill;
        QColor background;
        QString text;
        int textFlags = 0;
    };
    Look ComputeLook(const QSize& client) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void ClampPosition();
    // Tells screen readers that what the bar shows may have changed.
    void NotifyShown();

    int32_t maximum_ = 0;
    int32_t position_ = 0;
    int32_t kind_ = 0;
    QString caption_ = QStringLiteral("NONE");
};
