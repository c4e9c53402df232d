// The keyboard and event rules that every backend shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shared/input_state.h"

namespace {

// Checks two ring rules at once: that events come out in posting order even after the storage
// wraps round, and that a full ring drops its oldest events.
TEST(EventRing, KeepsOrderAcrossTheWrapAndDropsTheOldestWhenFull) {
    EventRing ring;
    InputEvent event{};
    // Move the head away from slot 0 so that the ring wraps.
    for (int32_t i = 0; i < 100; ++i) {
        // Each event is taken as soon as it is posted, so the ring stays nearly empty while its
        // head moves 100 slots on, and the posts below wrap past the end of the storage.
        ring_post(ring, InputEvent{EVENT_KEY_PRESSED, i, 0, 0, 0});
        ASSERT_TRUE(ring_take(ring, event));
    }
    // Posting capacity plus 3 events into the empty ring drops the three oldest (codes 0, 1 and
    // 2), so the count is capped at the capacity.
    for (int32_t i = 0; i < EVENT_RING_CAPACITY + 3; ++i) {
        ring_post(ring, InputEvent{EVENT_KEY_PRESSED, i, 0, 0, 0});
    }
    EXPECT_EQ(ring.count, EVENT_RING_CAPACITY);
    // The survivors must come out as codes 3 up to capacity plus 2, in order, across the wrap.
    for (int32_t i = 3; i < EVENT_RING_CAPACITY + 3; ++i) {
        ASSERT_TRUE(ring_take(ring, event));
        EXPECT_EQ(event.scan_code, i);
    }
    // Once the ring is empty, ring_take reports false.
    EXPECT_FALSE(ring_take(ring, event));
}

// The real-time backends' queueing rule: each case posts its events to a
// coalescing ring and lists what waits in it afterwards, as type:code:x.
TEST(EventRing, CoalescingKeepsOneRepeatPerKeyAndOneTrailingPointerMove) {
    const InputEvent repeat_up{EVENT_KEY_REPEATED, KEY_UP, 0, 0, 0};
    const InputEvent repeat_left{EVENT_KEY_REPEATED, KEY_LEFT, 0, 0, 0};
    const InputEvent press_ctrl{EVENT_KEY_PRESSED, KEY_CTRL, 0, 0, 0};
    const InputEvent release_ctrl{EVENT_KEY_RELEASED, KEY_CTRL, 0, 0, 0};
    const InputEvent move_a{EVENT_POINTER_MOVED, 0, 0, 10, 20};
    const InputEvent move_b{EVENT_POINTER_MOVED, 0, 0, 30, 40};
    struct Case {
        const char* what;
        std::vector<InputEvent> posted;
        std::string waiting;
    };
    // Each expected string is type:code:x. For example, repeat_up is type 3 with KEY_UP's code 72
    // and x 0, so it reads "3:72:0". A move keeps only its x, so "4:0:30" means move_b's x
    // replaced move_a's 10.
    const Case cases[] = {
        {"a held key repeats into one waiting repeat", {repeat_up, repeat_up, repeat_up}, "3:72:0"},
        {"repeats of two keys wait side by side",
         {repeat_up, repeat_left, repeat_up, repeat_left},
         "3:72:0 3:75:0"},
        {"a repeat behind other events still finds the waiting one",
         {repeat_up, press_ctrl, repeat_up, release_ctrl},
         "3:72:0 1:29:0 2:29:0"},
        {"presses and releases are never absorbed",
         {press_ctrl, press_ctrl, release_ctrl, release_ctrl},
         "1:29:0 1:29:0 2:29:0 2:29:0"},
        {"a move replaces a newest move and keeps its place", {move_a, move_b}, "4:0:30"},
        {"a move after another event is queued",
         {move_a, release_ctrl, move_b},
         "4:0:10 2:29:0 4:0:30"},
    };
    for (const Case& c : cases) {
        // A fresh ring for each case, so that no case's leftovers change the next one.
        EventRing ring;
        ring.coalesce = true;
        for (const InputEvent& e : c.posted) {
            ring_post(ring, e);
        }
        std::string waiting;
        InputEvent e{};
        while (ring_take(ring, e)) {
            // The separator goes only between entries, so a single event shows without a leading
            // blank.
            waiting += (waiting.empty() ? "" : " ") + std::to_string(e.type) + ":" +
                       std::to_string(e.scan_code) + ":" + std::to_string(e.x);
        }
        EXPECT_EQ(waiting, c.waiting) << c.what;
    }
    // Without the rule (the headless backend), every repeat takes a slot.
    EventRing plain;
    ring_post(plain, repeat_up);
    ring_post(plain, repeat_up);
    EXPECT_EQ(plain.count, 2);
}

// A repeat that was taken no longer blocks the next one: a held key keeps
// reaching the game, one repeat at a time.
TEST(EventRing, ARepeatIsQueuedAgainOnceTheWaitingOneIsTaken) {
    EventRing ring;
    ring.coalesce = true;
    ring_post(ring, InputEvent{EVENT_KEY_REPEATED, KEY_UP, 0, 0, 0});
    InputEvent e{};
    // Taking the only waiting repeat empties the ring, so the same repeat posted next is queued
    // again instead of being absorbed: the count is 1.
    ASSERT_TRUE(ring_take(ring, e));
    ring_post(ring, InputEvent{EVENT_KEY_REPEATED, KEY_UP, 0, 0, 0});
    EXPECT_EQ(ring.count, 1);
}

TEST(KeyStates, TypedKeyFlagIsSetByEveryKeyButTheModifiers) {
    struct Case {
        int32_t code;
        bool typed;
    };
    // Ctrl, both Shifts and Alt must leave typed false; every other code listed, including plain
    // letters and function keys, sets it.
    const Case cases[] = {{KEY_ESC, true},     {KEY_UP, true},    {30, true} /* A */,
                          {59, true} /* F1 */, {KEY_CTRL, false}, {KEY_LSHIFT, false},
                          {KEY_RSHIFT, false}, {KEY_ALT, false}};
    for (const Case& c : cases) {
        KeyStates keys;
        EventRing ring;
        // The last argument false makes this a first press; the repeat test passes true for a
        // repeat.
        keys_press(keys, ring, c.code, 0, false);
        EXPECT_EQ(keys.typed, c.typed) << "scan code " << c.code;
    }
}

TEST(KeyStates, CodesOutsideTheTableAreQueuedWithoutAScanCode) {
    KeyStates keys;
    EventRing ring;
    // Codes 300 and -4 lie outside the key table. Both events are still queued, each with scan
    // code 0, and the press keeps its char 'x'.
    keys_press(keys, ring, 300, 'x', false);
    keys_release(keys, ring, -4);
    keys_sample(keys);
    InputEvent event{};
    ASSERT_TRUE(ring_take(ring, event));
    EXPECT_EQ(event.type, EVENT_KEY_PRESSED);
    EXPECT_EQ(event.scan_code, 0);
    EXPECT_EQ(event.char_code, 'x');
    ASSERT_TRUE(ring_take(ring, event));
    EXPECT_EQ(event.type, EVENT_KEY_RELEASED);
    EXPECT_EQ(event.scan_code, 0);
    // No sampled key state was set, so codes outside the table write nothing into it.
    for (const uint8_t state : keys.sampled) {
        EXPECT_EQ(state, 0);
    }
}

TEST(KeyStates, RepeatQueuesType3AndKeepsTheKeyDown) {
    KeyStates keys;
    EventRing ring;
    keys_press(keys, ring, KEY_RIGHT, 0, false);
    // A repeat press keeps the key down: after sampling, the key's state is 1. The queue then
    // holds the press, followed by a type 3 repeat.
    keys_press(keys, ring, KEY_RIGHT, 0, true);
    keys_sample(keys);
    EXPECT_EQ(keys.sampled[KEY_RIGHT], 1);
    InputEvent event{};
    ASSERT_TRUE(ring_take(ring, event));
    ASSERT_TRUE(ring_take(ring, event));
    EXPECT_EQ(event.type, EVENT_KEY_REPEATED);
}

}  // namespace
