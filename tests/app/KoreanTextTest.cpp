// Korean text in the console: the database's diagnostics line ("진단정보"), names that
// operators type and data file names in eprj.log reach the console log view. A font with
// Hangul (fonts-nanum, a dependency of the package and of tools/install.sh) must draw them
// as letters, not as the empty boxes of a missing glyph. The picture goes to
// ZORV_SCREENSHOT_DIR as korean-text.png (docs/korean-text.png).
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>
#include <QTextLayout>
#include <cstdlib>

#include "../Screenshots.h"
#include "ConsoleFixture.h"

namespace {

// Every glyph the text is laid out with, in whatever fallback font Qt picks for it; glyph
// index 0 is a font's "missing" box.
std::vector<quint32> Glyphs(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<quint32> out;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 g : run.glyphIndexes()) out.push_back(g);
    return out;
}

// One syllable drawn alone, black on white.
QImage Drawn(const QFont& font, const QString& syllable) {
    QImage img(48, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, syllable);
    p.end();
    return img;
}

int Ink(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
    return n;
}

}  // namespace

class KoreanText : public ConsoleTest {};

TEST_F(KoreanText, TheLogViewDrawsHangulAsLetters) {
    Start("[IO]\nDriver=sim\n");
    frame->show();
    Pump();
    auto* box = view->findChild<QTextEdit*>();
    ASSERT_NE(box, nullptr);
    const char* lines[] = {
        "LOG > Login : 김민수 (1024)\r\n",
        "SAV : 검사-0001.hex\r\n",
    };
    for (const char* l : lines) view->Logic().LogLine(l);
    view->Logic().LogLineKind("ERR > SQLSTATE : 23505, 진단정보 : 중복된 키 값이 고유 제약 조건을 위반함\r\n", 2);
    Pump();

    const QFont font = box->font();
    for (const QString& text : {QStringLiteral("김민수"), QStringLiteral("검사"), QStringLiteral("진단정보")}) {
        const std::vector<quint32> glyphs = Glyphs(font, text);
        ASSERT_FALSE(glyphs.empty());
        for (quint32 g : glyphs) EXPECT_NE(g, 0u) << text.toStdString() << ": a missing glyph";
    }
    // Missing glyphs all draw the same box; letters differ from each other.
    const QString syllables[] = {QStringLiteral("김"), QStringLiteral("민"), QStringLiteral("수"),
                                 QStringLiteral("진"), QStringLiteral("단")};
    std::vector<QImage> drawn;
    for (const QString& s : syllables) {
        drawn.push_back(Drawn(font, s));
        EXPECT_GT(Ink(drawn.back()), 10) << s.toStdString();
    }
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << syllables[i].toStdString() << " and " << syllables[j].toStdString();

    const QPixmap shot = box->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(Ink(shot.toImage()), 500);  // the lines are on the view
    ASSERT_TRUE(shot.save(QString::fromStdString(shots::Path("korean-text.png"))));
}
