/*
 * Checks the keyboard queue and the mouse state against a recording host instead of real devices.
 * Keys and clicks enter through Push, Press and MoveTo, either before a wait or from inside one,
 * when the host runs a call queued in host.inputs. The waiting calls take keys out of the queue,
 * and WaitKeyOrMouse can also collect the mouse's press counts, which is why both classes share a
 * fixture. What was taken appears as lines in host.trace, and host.input_waits tells whether an
 * answer was already there or needed a wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/keyboard.h"
#include "device/mouse.h"
#include "support/recording_host.h"

namespace kelvara {
namespace {

// A key is its character code followed by its scan code; the character is 0 for keys such as the
// arrows and F1.
constexpr Key kEnter{13, 28};
constexpr Key kEsc{27, 1};
constexpr Key kSpace{' ', 57};
constexpr Key kDigit{'5', 6};
constexpr Key kUp{0, 72};
constexpr Key kF1{0, 59};

struct KeyboardTest : ::testing::Test {
  KeyboardTest() { mouse.Reset(); }

  // The key arrives only once the game is waiting.
  void TypeLater(Key key) {
    // The key is captured by value because the call runs after TypeLater has returned.
    host.inputs.push_back(test::Call([this, key] { keyboard.Push(key); }));
  }

  // Declaration order matters: the mouse is built with the host's address, and the keyboard with
  // references to both.
  test::RecordingHost host;
  Mouse mouse{&host};
  Keyboard keyboard{host, mouse};
};

TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndDropsTheRest) {
  // Pushes 'a' to 'o' (97 to 111), so the trace line below, with 97, proves that the oldest key
  // leaves first.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.Push({static_cast<uint8_t>('a' + i), 30}));
  EXPECT_FALSE(keyboard.Push({'z', 44}));
  EXPECT_EQ(keyboard.Size(), 15u);
  keyboard.WaitAnyKey();
  EXPECT_EQ(host.trace, (std::vector<std::string>{"0 key 97 30"}));
  keyboard.FlushKeyboard();
  EXPECT_FALSE(keyboard.HasKey());
  EXPECT_EQ(host.trace.size(), 1u);  // a flush reports nothing
}

TEST_F(KeyboardTest, AnyKeyIncludesKeysWithoutACharacter) {
  TypeLater(kF1);
  keyboard.WaitAnyKey();
  EXPECT_EQ(host.input_waits, 1);
  EXPECT_EQ(host.trace, (std::vector<std::string>{"0 key 0 59"}));
}

TEST_F(KeyboardTest, KeySetSwallowsEverythingButItsUpperCaseMembers) {
  // None of these six can match: 'x' folds to 'X', which is not in the set, and the rest are no
  // letters. The wait therefore drains the queue and goes on to the 'y' typed later.
  for (Key key : {kEnter, kEsc, kSpace, kDigit, kUp, Key{'x', 45}}) keyboard.Push(key);
  TypeLater({'y', 21});
  EXPECT_EQ(keyboard.WaitKeyFromSet("yYnN"), 'Y');
  // Every key taken out is reported, the discarded ones too.
  EXPECT_EQ(host.trace.size(), 7u);
  // The trace keeps the key as typed, 121 for 'y', although the caller gets 'Y'.
  EXPECT_EQ(host.trace.back(), "0 key 121 21");

  keyboard.Push({'N', 49});
  EXPECT_EQ(keyboard.WaitKeyFromSet("YnyN"), 'N');
  keyboard.Push({'h', 35});
  EXPECT_EQ(keyboard.WaitKeyFromSet("HhTt"), 'H');
}

TEST_F(KeyboardTest, LowerCaseMembersAloneNeverMatch) {
  keyboard.Push({'y', 21});
  keyboard.Push({'n', 49});
  // Typed keys are folded before the comparison, so 'Y' and 'N' miss the set "yn". With both
  // discarded and no input queued on the host, the next wait ends in ProgramEnd.
  EXPECT_THROW(keyboard.WaitKeyFromSet("yn"), ProgramEnd);
  EXPECT_FALSE(keyboard.HasKey());
}

TEST_F(KeyboardTest, EmptySetTakesTheFirstKeyWithACharacter) {
  // The arrow has character 0, so it is skipped even when the set is empty.
  keyboard.Push(kUp);
  keyboard.Push({'q', 16});
  EXPECT_EQ(keyboard.WaitKeyFromSet(""), 'Q');
  keyboard.Push(kEnter);
  EXPECT_EQ(keyboard.WaitKeyFromSet(""), '\r');
}

TEST_F(KeyboardTest, AWaitingKeyWinsAndTheClickComesNext) {
  mouse.MoveTo(100, 50);
  mouse.Press(0);
  keyboard.Push(kSpace);
  // The key is returned with press counts of 0, which leaves the earlier left click for the next
  // call.
  KeyEvent event = keyboard.WaitKeyOrMouse(1);
  EXPECT_EQ(event.character, ' ');
  EXPECT_EQ(event.scan, 57);
  EXPECT_EQ(event.left_presses, 0);
  EXPECT_EQ(event.right_presses, 0);

  mouse.Press(1);
  event = keyboard.WaitKeyOrMouse(1);
  EXPECT_EQ(event.character, 0);
  EXPECT_EQ(event.scan, 0);
  EXPECT_EQ(event.left_presses, 1);
  EXPECT_EQ(event.right_presses, 1);
  EXPECT_EQ(host.input_waits, 0);  // presses made before the call return at once
  EXPECT_EQ(host.trace.back(), "0 mouse 1 1 100 50");
  // The event took the counts with it, so the same click cannot be reported twice.
  EXPECT_EQ(mouse.TakePressCount(0), 0);
}

TEST_F(KeyboardTest, WithoutTheFlagClicksAreLeftWithTheDriver) {
  mouse.Press(0);
  mouse.Press(0);
  TypeLater(kUp);
  const KeyEvent event = keyboard.WaitKeyOrMouse(0);
  EXPECT_EQ(event.scan, 72);
  EXPECT_EQ(host.input_waits, 1);
  EXPECT_EQ(mouse.TakePressCount(0), 2);
}

TEST_F(KeyboardTest, ClickDuringTheWaitEndsIt) {
  // The press happens inside the host's wait, and the flag -1 lets it end the wait just as 1 does.
  host.inputs.push_back(test::Call([this] { mouse.Press(1); }));
  const KeyEvent event = keyboard.WaitKeyOrMouse(-1);
  EXPECT_EQ(event.left_presses, 0);
  EXPECT_EQ(event.right_presses, 1);
}

TEST(UpperCaseTest, FoldsOnlyAToZ) {
  // The punctuation holds the neighbours of both letter ranges: '`' and '{' around a to z, '@' and
  // '[' around A to Z. The last two bytes are above 127, negative where char is signed.
  std::string text = "abz AZ {`}@[ 1\xE9\xFF";
  Keyboard::UpperCase(text);
  EXPECT_EQ(text, "ABZ AZ {`}@[ 1\xE9\xFF");
}

TEST(MouseTest, ResetWithoutADriverLeavesItAbsent) {
  test::RecordingHost host;
  // Zero buttons stands for a missing driver.
  host.mouse_buttons = 0;
  Mouse mouse(&host);
  EXPECT_EQ(mouse.Reset(), 0);
  mouse.MouseShow();
  EXPECT_FALSE(mouse.Visible());
  mouse.Press(0);
  EXPECT_EQ(mouse.TakePressCount(0), 0);
}

TEST(MouseTest, ResetAnswersTheButtonsAndStartsHiddenInTheMiddle) {
  test::RecordingHost host;
  Mouse mouse(&host);
  // Narrow limits set beforehand show that Reset puts back the full 640 by 200 range.
  mouse.MouseSetLimits(10, 10, 20, 20);
  EXPECT_EQ(mouse.Reset(), 2);
  EXPECT_FALSE(mouse.Visible());
  EXPECT_EQ(mouse.Level(), -1);
  EXPECT_EQ(mouse.MouseGetPosition().x, 320);
  EXPECT_EQ(mouse.MouseGetPosition().y, 100);
  EXPECT_EQ(mouse.XMax(), 639);
  EXPECT_EQ(mouse.YMax(), 199);
}

TEST(MouseTest, HidesNeedAsManyShowsAndShowsStopAtVisible) {
  test::RecordingHost host;
  Mouse mouse(&host);
  mouse.Reset();
  mouse.MouseShow();
  EXPECT_TRUE(mouse.Visible());
  const uint64_t version = mouse.Version();
  mouse.MouseShow();
  EXPECT_EQ(mouse.Level(), 0);
  EXPECT_EQ(mouse.Version(), version);
  // The level goes from 0 to -2, so the first show reaches -1, still hidden, and the second
  // reaches 0.
  mouse.MouseHide();
  mouse.MouseHide();
  mouse.MouseShow();
  EXPECT_FALSE(mouse.Visible());
  mouse.MouseShow();
  EXPECT_TRUE(mouse.Visible());
  EXPECT_GT(mouse.Version(), version);
}

TEST(MouseTest, PointerStaysWithinTheLimits) {
  test::RecordingHost host;
  Mouse mouse(&host);
  mouse.Reset();
  mouse.MouseSetLimits(600, 188, 29, 25);  // pairs in the wrong order are swapped
  EXPECT_EQ(mouse.XMin(), 29);
  EXPECT_EQ(mouse.XMax(), 600);
  EXPECT_EQ(mouse.YMin(), 25);
  EXPECT_EQ(mouse.YMax(), 188);
  mouse.MouseSetPosition(0, 0);
  EXPECT_EQ(mouse.MouseGetPosition().x, 29);
  EXPECT_EQ(mouse.MouseGetPosition().y, 25);
  mouse.MoveTo(700, 300);
  EXPECT_EQ(mouse.MouseGetPosition().x, 600);
  EXPECT_EQ(mouse.MouseGetPosition().y, 188);
  const uint64_t version = mouse.Version();
  mouse.MouseSetLimits(30, 26, 40, 30);  // clamps the pointer at once
  EXPECT_EQ(mouse.MouseGetPosition().x, 40);
  EXPECT_EQ(mouse.MouseGetPosition().y, 30);
  EXPECT_GT(mouse.Version(), version);
  mouse.MouseSetLimits(-50, -50, 9000, 9000);  // never off the screen
  mouse.MoveTo(-5, 9000);
  EXPECT_EQ(mouse.MouseGetPosition().x, 0);
  EXPECT_EQ(mouse.MouseGetPosition().y, 199);
}

// New limits bring the pointer inside at once, on each axis it is outside of, and leave a
// pointer already inside alone.
TEST(MouseTest, NewLimitsBringThePointerInsideOnEachAxis) {
  struct Case {
    const char* name;
    int x, y;
    int expected_x, expected_y;
  };
  // Expected values follow from the limits 30..40 by 26..30 set below: (5, 28) moves to (30, 28),
  // changing x alone.
  const Case kCases[] = {
      {"outside both", 600, 188, 40, 30}, {"left of them", 5, 28, 30, 28},
      {"right of them", 600, 28, 40, 28}, {"above them", 35, 0, 35, 26},
      {"below them", 35, 199, 35, 30},    {"inside", 35, 28, 35, 28},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::RecordingHost host;
    Mouse mouse(&host);
    mouse.Reset();
    mouse.MouseSetPosition(c.x, c.y);
    const uint64_t version = mouse.Version();
    mouse.MouseSetLimits(30, 26, 40, 30);
    EXPECT_EQ(mouse.MouseGetPosition().x, c.expected_x);
    EXPECT_EQ(mouse.MouseGetPosition().y, c.expected_y);
    // The version must change exactly when the pointer moved; new limits alone do not count as a
    // change.
    EXPECT_EQ(mouse.Version() != version, c.x != c.expected_x || c.y != c.expected_y);
  }
}

TEST(MouseTest, PressCountsSurviveUntilTaken) {
  test::RecordingHost host;
  Mouse mouse(&host);
  mouse.Reset();
  mouse.Press(0);
  mouse.Press(0);
  mouse.Press(1);
  mouse.Press(2);  // no third button
  // Taking a count also clears it, for that button alone.
  EXPECT_EQ(mouse.TakePressCount(0), 2);
  EXPECT_EQ(mouse.TakePressCount(0), 0);
  EXPECT_EQ(mouse.TakePressCount(1), 1);
  EXPECT_EQ(mouse.TakePressCount(2), 0);
}

}  // namespace
}  // namespace kelvara
