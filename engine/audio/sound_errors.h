// The sound system's error codes: every operation that can fail leaves one in
// sound_error, and the audio start-up prints its text when it gives up.
#pragma once

#include <cstdint>

enum SoundError : int32_t {
    sound_ok = 0,
    sound_error_open = 1,     // not set by the programs
    sound_error_read = 2,     // not set by the programs
    sound_error_format = 3,   // not set by the programs
    sound_error_memory = 4,   // sample_alloc; sound_init allocating ring, tables, locks
    sound_error_card = 5,     // sound_init setting up the card
    sound_error_config = 6,   // sound_init validating the configuration
    sound_error_channels = 7, // not set by the programs
};

// The code left by the last sound operation.
extern int32_t sound_error;

// The text of an error code; null for a code outside 0..7.
const char* sound_error_text(int32_t code);
