#pragma once
// The console's picture painters. Each returns the finished picture.
#include <QImage>

namespace art {

// 72 x 192 LED sprite sheet on the key colour RGB(255, 0, 255).
QImage LedSheet();

// Socket pictures, all the same size.
enum class Chip { Grey, White, Hourglass, Green, Red };
QImage ChipPicture(Chip chip);

// Operator button pictures, all the same size.
enum class ButtonArt { Exit, Emergency, Start, Pause, Run, CycleEnd, TubeEnd, Input, Home, Project };
QImage ButtonPicture(ButtonArt art);

// Tool bar strip: six 32 x 32 pictures on RGB(192, 192, 192), in the order load project,
// setup, work report, manual I/O, general options, about.
enum class ToolbarLook { Normal, Hot, Disabled };
QImage ToolbarStrip(ToolbarLook look);

QImage Logo();

// The program's icon (the logo's mark) on a transparent square of size x size pixels.
QImage AppIcon(int size);

}  // namespace art
