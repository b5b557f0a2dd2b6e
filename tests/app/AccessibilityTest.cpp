// Every window and dialog of the console, walked as a screen reader (AT-SPI) walks it: each
// button, box, list, tab, menu entry, LED and bar has a name without a mnemonic "&", and
// each LED and bar tells its state. The failure lists every offender of the window.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "AccessibleWalk.h"
#include "ConsoleFixture.h"
#include "ConsoleWindows.h"
#include "widgets/MessageBox.h"

using namespace console;

namespace {

using windowwalk::WindowCase;

class AccessibilityWalk : public windowwalk::WindowWalk, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        windowwalk::WindowWalk::SetUp();
        check = [](QWidget* w) { return a11ytest::Offenders(w); };
    }
};

TEST_P(AccessibilityWalk, EveryControlHasANameAndEveryIndicatorAState) {
    const QStringList offenders = GetParam().walk(*this);
    EXPECT_TRUE(offenders.isEmpty()) << GetParam().name << ": " << offenders.size() << " offenders\n  "
                                     << offenders.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, AccessibilityWalk, ::testing::ValuesIn(windowwalk::Windows()),
                         [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// The socket picture says what it shows, and each field of the form is labelled by its
// caption.
TEST_F(ConsoleTest, TheSocketPictureSaysTheSocketsStateAndTheFieldsTheirCaptions) {
    Start();
    Ready();
    QAccessibleInterface* socket = QAccessible::queryAccessibleInterface(view->Control(IDC_SOCKET));
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->text(QAccessible::Name), "Socket");
    const std::pair<int, const char*> states[] = {
        {ZIF_INSERTED, "inserted"}, {ZIF_PROGRAMMING, "programming"}, {ZIF_PASS, "pass"},
        {ZIF_FAIL, "fail"},         {ZIF_TIMEOUT, "fail"},            {ZIF_EMPTY, "empty"}};
    for (auto [state, said] : states) {
        view->Logic().SetZifState(state);
        Pump();
        EXPECT_EQ(socket->text(QAccessible::Description), said) << state;
    }
    const std::pair<ControlId, const char*> fields[] = {{IDC_PROJECT, "Project :"}, {IDC_DEVICE, "Device :"},
                                                        {IDC_TARGET, "Target :"},   {IDC_WORK_TIME, "Work time :"}};
    for (auto [id, caption] : fields) {
        const auto labels = QAccessible::queryAccessibleInterface(view->Control(id))->relations(QAccessible::Label);
        ASSERT_FALSE(labels.isEmpty()) << caption;
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), caption);
    }
}

}  // namespace
