// Wiping of texts that held a password, on real storage: std::string (on the heap and in
// the string itself), Qt's shared strings and a real password box; and the reading of a
// password line from a real pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <string>

#include "TestApp.h"
#include "common/SecretLine.h"
#include "common/Wipe.h"
#include "widgets/SecretText.h"

namespace {

bool AllZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

template <typename Char>
bool AllZero(const Char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Heap and in-string (short) buffers: the whole capacity, also what a longer value left
// behind a shorter one, is zero, and the string keeps that buffer.
TEST(Wipe, ZeroesTheWholeBufferOfAString) {
    for (std::size_t length : {5u, 40u}) {
        std::string s(length, 'p');
        s.resize(2);  // a shorter value leaves the rest of the old one behind
        const char* buffer = s.data();
        const std::size_t capacity = s.capacity();
        secret::Wipe(s);
        EXPECT_TRUE(s.empty());
        ASSERT_EQ(s.data(), buffer) << length;
        EXPECT_EQ(s.capacity(), capacity);
        EXPECT_TRUE(AllZero(buffer, capacity)) << length;
    }
}

TEST(Wipe, WipeOnExitWipesOnEveryWayOut) {
    std::string s(30, 'q');
    const char* buffer = s.data();
    const std::size_t capacity = s.capacity();
    [&] {
        const secret::WipeOnExit wipe(s);
        if (!s.empty()) return;  // an early way out
        s += "never";
    }();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(AllZero(buffer, capacity));
}

// A QString shares its buffer: the wipe writes into it without a copy, so the other holder
// (here `kept`, in the program the password box) sees zeros, over the whole capacity.
TEST(WipeText, ZeroesASharedQStringInPlace) {
    QString text;
    text.reserve(64);
    text.append(QStringLiteral("a-typed-password-and-more"));
    text.truncate(7);
    const QString kept = text;  // shares the buffer
    const qsizetype capacity = kept.capacity();
    ASSERT_GE(capacity, 25);
    ui::WipeText(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(kept.size(), 7);
    EXPECT_TRUE(AllZero(reinterpret_cast<const char16_t*>(kept.constData()), capacity));
}

TEST(WipeText, ZeroesASharedQByteArrayInPlace) {
    QByteArray bytes("another-secret-value");
    const QByteArray kept = bytes;
    ui::WipeText(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(AllZero(kept.constData(), static_cast<std::size_t>(kept.size())));
}

// The program's own texts live in read-only memory: left alone, not written.
TEST(WipeText, LeavesLiteralsAlone) {
    QString literal = QStringLiteral("Input id and password");
    ui::WipeText(literal);
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_EQ(QStringLiteral("Input id and password"), QString("Input id and password"));
    QString empty;
    ui::WipeText(empty);
    EXPECT_TRUE(empty.isNull());
}

// The box's own text is wiped where the box keeps it, then the box is empty.
TEST(WipeEdit, WipesThePasswordBoxInItsOwnBuffer) {
    TestApp();
    QLineEdit box;
    box.setEchoMode(QLineEdit::Password);
    box.insert(QStringLiteral("Zq8#Lw3!pV"));
    const QString seen = box.text();  // what the box holds, shared
    ui::WipeEdit(box);
    EXPECT_TRUE(box.text().isEmpty());
    ASSERT_EQ(seen.size(), 10);
    EXPECT_TRUE(AllZero(reinterpret_cast<const char16_t*>(seen.constData()), seen.size()));
}

TEST(SecretUtf8, ConvertsIntoTheCallersBufferAfterWipingIt) {
    std::string out(40, 'o');
    const char* old = out.data();
    const std::size_t oldCapacity = out.capacity();
    ui::SecretUtf8(QString::fromUtf8("p\xC3\xA4ss"), out);
    EXPECT_EQ(out, "p\xC3\xA4ss");
    EXPECT_EQ(out.data(), old);  // the same buffer: nothing of the old value went elsewhere
    EXPECT_TRUE(AllZero(old + out.size() + 1, oldCapacity - out.size() - 1));
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void Send(const std::string& s) {
        EXPECT_EQ(::write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
        ::close(fd[1]);
        fd[1] = -1;
    }
};

// One line at a time, straight from the descriptor: what follows the line stays unread.
TEST(SecretLine, ReadsOneLineAndNoMore) {
    Pipe p;
    p.Send("pw-1\r\nrest of input\n" + std::string(300, 'x') + "\nlast");
    std::string line;
    ASSERT_TRUE(secret::ReadLine(p.fd[0], line, 256));
    EXPECT_EQ(line, "pw-1");
    ASSERT_TRUE(secret::ReadLine(p.fd[0], line, 256));
    EXPECT_EQ(line, "rest of input");
    const char* buffer = line.data();
    ASSERT_TRUE(secret::ReadLine(p.fd[0], line, 256));  // cut at 256 bytes, the rest dropped
    EXPECT_EQ(line, std::string(256, 'x'));
    EXPECT_EQ(line.data(), buffer);  // the reserved buffer never moved
    ASSERT_TRUE(secret::ReadLine(p.fd[0], line, 256));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(secret::ReadLine(p.fd[0], line, 256));
    EXPECT_TRUE(line.empty());
}

}  // namespace
