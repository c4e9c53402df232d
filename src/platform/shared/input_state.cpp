/*
 * Implements the shared key and event bookkeeping. Events live in a fixed circular buffer: head
 * indexes the oldest, and slots are reached by age modulo the capacity. Backend handlers call
 * keys_press, keys_release, keys_focus and keys_close_request, and each one updates the key
 * states, then posts an event. Key events write the live states, and keys_sample copies them to
 * the sampled ones that keys_down reads, so a poll only sees the latest sample.
 */
#include "platform/shared/input_state.h"

#include <algorithm>

namespace {

InputEvent& ring_slot(EventRing& ring, int32_t age) {
    // Age 0 is the oldest event. With head at capacity − 1, age 1 wraps around to slot 0.
    return ring.slots[static_cast<size_t>((ring.head + age) % EVENT_RING_CAPACITY)];
}

// Departure: the real-time backends' rule for repeats and pointer moves (see
// EventRing::coalesce). True when the event was absorbed by one already queued.
bool ring_coalesce(EventRing& ring, const InputEvent& event) {
    if (event.type == EVENT_KEY_REPEATED) {
        // Every waiting event is scanned, so a repeat is dropped while any earlier repeat of that
        // key waits, even behind other events.
        for (int32_t age = 0; age < ring.count; ++age) {
            const InputEvent& queued = ring_slot(ring, age);
            if (queued.type == EVENT_KEY_REPEATED && queued.scan_code == event.scan_code) {
                return true;
            }
        }
        return false;
    }
    if (event.type == EVENT_POINTER_MOVED && ring.count > 0) {
        // Only the newest event is checked, so a move posted after a key event takes its own slot
        // and the order is kept.
        InputEvent& newest = ring_slot(ring, ring.count - 1);
        if (newest.type == EVENT_POINTER_MOVED) {
            newest = event;
            return true;
        }
    }
    return false;
}

}  // namespace

void ring_post(EventRing& ring, const InputEvent& event) {
    if (ring.coalesce && ring_coalesce(ring, event)) {
        return;
    }
    // Advancing head discards the oldest event, which frees one slot for the new one.
    if (ring.count == EVENT_RING_CAPACITY) {
        // A full ring keeps the newest events: the oldest one is lost.
        ring.head = (ring.head + 1) % EVENT_RING_CAPACITY;
        --ring.count;
    }
    // The first free slot follows the count events after head, wrapping past the end.
    const int32_t tail = (ring.head + ring.count) % EVENT_RING_CAPACITY;
    ring.slots[static_cast<size_t>(tail)] = event;
    ++ring.count;
}

bool ring_take(EventRing& ring, InputEvent& event) {
    if (ring.count == 0) {
        return false;
    }
    event = ring.slots[static_cast<size_t>(ring.head)];
    ring.head = (ring.head + 1) % EVENT_RING_CAPACITY;
    --ring.count;
    return true;
}

bool key_sets_typed_flag(int32_t scan_code) {
    return scan_code != KEY_CTRL && scan_code != KEY_LSHIFT && scan_code != KEY_RSHIFT &&
           scan_code != KEY_ALT;
}

namespace {

bool valid_code(int32_t scan_code) {
    return scan_code >= 0 && scan_code < KEY_CODE_COUNT;
}

InputEvent key_event(int32_t type, int32_t scan_code, int32_t char_code) {
    // Codes outside 0..KEY_CODE_COUNT−1 are still queued, but as scan code 0.
    return InputEvent{type, valid_code(scan_code) ? scan_code : 0, char_code, 0, 0};
}

}  // namespace

void keys_press(KeyStates& keys, EventRing& ring, int32_t scan_code, int32_t char_code,
                bool repeat) {
    // Code 0 is never marked down, so invalid codes folded to 0 leave no key held.
    if (valid_code(scan_code) && scan_code != 0) {
        keys.live[static_cast<size_t>(scan_code)] = 1;
    }
    // An out-of-range code is none of the modifiers, so it still counts as typed.
    if (key_sets_typed_flag(scan_code)) {
        keys.typed = true;
    }
    ring_post(ring,
              key_event(repeat ? EVENT_KEY_REPEATED : EVENT_KEY_PRESSED, scan_code, char_code));
}

void keys_release(KeyStates& keys, EventRing& ring, int32_t scan_code) {
    if (valid_code(scan_code)) {
        keys.live[static_cast<size_t>(scan_code)] = 0;
    }
    ring_post(ring, key_event(EVENT_KEY_RELEASED, scan_code, 0));
}

void keys_focus(KeyStates& keys, EventRing& ring, bool gained) {
    // Clearing both arrays means a key let go while the focus was elsewhere does not stay down.
    keys.live.fill(0);
    keys.sampled.fill(0);
    keys.focused = gained;
    ring_post(ring, InputEvent{gained ? EVENT_FOCUS_GAINED : EVENT_FOCUS_LOST, 0, 0, 0, 0});
}

void keys_close_request(KeyStates& keys, EventRing& ring) {
    // The close button ends nothing; it only counts as a typed key.
    keys.typed = true;
    ring_post(ring, InputEvent{EVENT_CLOSE_REQUESTED, 0, 0, 0, 0});
}

int32_t keys_down(const KeyStates& keys, int32_t code) {
    if (!valid_code(code)) {
        return 0;
    }
    // A key reads as down (-1) only if the latest sample saw it, whatever live says now.
    return keys.sampled[static_cast<size_t>(code)] != 0 ? -1 : 0;
}

// Kept: a key pressed and released between two samples is never seen.
void keys_restart(KeyStates& keys, EventRing& ring) {
    keys.live.fill(0);
    keys.sampled.fill(0);
    keys.typed = false;
    // Resetting head and count empties the ring, and the old slots can no longer be reached.
    ring.head = 0;
    ring.count = 0;
}

void keys_sample(KeyStates& keys) {
    // While unfocused, sampled keeps the all-clear state left by keys_focus.
    if (keys.focused) {
        std::copy(keys.live.begin(), keys.live.end(), keys.sampled.begin());
    }
}
