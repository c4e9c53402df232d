/*
 * Turns one controller reading into a key mask: bit i is set when the key with code
 * PAD_KEY_CODES[i] is held.
 */
#include "platform/shared/pad_map.h"

uint32_t pad_keys(const PadReading& pad) {
    // Entries follow PAD_KEY_CODES' order; for example, stick_y -12000 is below -10923, so Up, bit
    // 0, is held.
    const bool held[PAD_KEY_CODES.size()] = {
        pad.dpad_up || pad.stick_y < -PAD_STICK_DEAD_ZONE,
        pad.dpad_down || pad.stick_y > PAD_STICK_DEAD_ZONE,
        pad.dpad_left || pad.stick_x < -PAD_STICK_DEAD_ZONE,
        pad.dpad_right || pad.stick_x > PAD_STICK_DEAD_ZONE,
        pad.fire,
        pad.quit,
    };
    uint32_t mask = 0;
    for (uint32_t i = 0; i < PAD_KEY_CODES.size(); ++i) {
        if (held[i]) {
            mask |= 1U << i;
        }
    }
    return mask;
}
