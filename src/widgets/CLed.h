#pragma once
// A 24 x 24 LED taken from one sprite sheet (resources::kLedSheet): its colour picks
// the sheet row, its state the column, its shape adds the square rows. The sheet's
// RGB(255, 0, 255) pixels are transparent, so the form shows through around the LED.
// In a control of at least 24 x 24 the LED is centred; in a smaller one it sits at the
// top-left corner and is cut by the control's edges. Screen readers get its state as "on",
// "dim" or "off" (widgets/Accessible.h).
#include <QImage>
#include <QWidget>

class CLed : public QWidget {
    Q_OBJECT  // its own class name, by which Qt's accessibility finds the LED's interface

public:
    // Colour: a pixel row offset into the sheet.
    static constexpr int LED_RED = 0;
    static constexpr int LED_GREEN = 24;
    static constexpr int LED_YELLOW = 48;
    static constexpr int LED_BLUE = 72;
    // State: a column of the sheet.
    static constexpr int LED_ON = 0;   // bright
    static constexpr int LED_DIM = 1;
    static constexpr int LED_OFF = 2;  // grey
    // Shape: a row offset added to the colour.
    static constexpr int LED_ROUND = 0;
    static constexpr int LED_SQUARE = 96;

    static constexpr int kSize = 24;

    explicit CLed(QWidget* parent = nullptr);

    // Stores the three values and draws at once.
    void SetLed(int colour, int state, int shape);
    int Colour() const { return colour_; }
    int State() const { return state_; }
    int Shape() const { return shape_; }

    // Where the image goes inside a control of this size.
    static QPoint ImageOrigin(const QSize& client);
    // The sprite sheet, loaded once; its 24 x 24 source cell for the values (null when
    // the values point outside the sheet).
    static const QImage& SpriteSheet();
    static QImage SourceCell(int colour, int state, int shape);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int colour_ = LED_RED;
    int state_ = LED_DIM;
    int shape_ = LED_ROUND;
};
