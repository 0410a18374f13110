// The soundtrack player and the audio glue of the productions.
//
// Before the show the whole MPEG audio file is read into memory (SmpgStream)
// and decoded by libmpg123 into one or two long SoundSamples; during the show
// the timer interrupt mixes them into the card's ring. The sequence both
// productions run:
//
//     smpg_start();                          // environment, switches, sound_init
//     smpg_loadsoundtrack("song1.mp3", 0);   // load, decode, free the file
//     ...                                    // display, scenes, pictures
//     smpg_play();                           // timer hooked, soundtrack started
//     ...                                    // the show
//     smpg_stop();                           // timer, samples, card
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/mixer.h"

// ---- The soundtrack file in memory ------------------------------------------

struct SmpgStreamRecord {
    uint8_t* buffer = nullptr; // the whole file; null when nothing is loaded
    uint32_t position = 0;     // read position in bytes
    uint32_t size = 0;         // file size in bytes
    int32_t loaded = 0;        // set by smpg_load_file, cleared by smpg_free_file
};

extern SmpgStreamRecord SmpgStream;

// Reads the whole file into SmpgStream and returns the buffer; null (nothing
// loaded) when the file cannot be opened, measured, read or held in memory.
uint8_t* smpg_load_file(const char* filename);
// Frees the buffer; position, size and loaded become 0.
void smpg_free_file();
// The decoder's only input, fread-like: copies size x count bytes from the
// read position, or all that remain when fewer do, and returns the number of
// whole items copied. Size 0 returns 0.
size_t smpg_read(void* destination, size_t size, size_t count);

// ---- Decoder ------------------------------------------------------------------

// Decoder output is handed over in blocks of exactly this many bytes of
// interleaved stereo PCM: 4096 frames of 16-bit, 8192 of 8-bit samples.
constexpr uint32_t pcm_block_bytes = 16384;
constexpr uint32_t pcm_block_alloc_bytes = 32768;

struct PcmBlock {
    uint8_t bytes[pcm_block_alloc_bytes];
};

// 8-bit codes: 1 means 16-bit output; the others choose the 8-bit encoding.
constexpr int32_t smpg_code_16bit = 1;
constexpr int32_t smpg_code_unsigned8 = 2;
constexpr int32_t smpg_code_signed8 = 4; // the one the mixer plays correctly
constexpr int32_t smpg_code_ulaw8 = 8;
constexpr int32_t smpg_code_silent8 = 16; // accepted; the output is silence

// Channel selection (-1 both, 0 left, 1 right), down-sampling (0, 1, 2 for
// full, half, quarter rate), the 8-bit flag (1 = 8-bit output) and the 8-bit
// code (1 for 16-bit output; 2, 4, 8 or 16 for 8-bit output). Returns 0 when a
// value is outside its set or libmpg123 cannot be set up, else 1. Allocates
// the block buffer on the first call; a failure there ends the program.
int smpg_init_decoder(int32_t channels, int32_t downsample, int32_t eightbit, int32_t code);
// Opens the decoder on SmpgStream with an empty resynchronisation state: no
// frame header has been seen yet.
void smpg_open_stream();
// Reads and sets up the first frame: 1 when there is one (the output rate is
// then known, SmpgOutput.rate), 0 when the stream holds none.
int smpg_read_first_frame();
// Decodes the next frame and hands every full block to smpg_write_pcm; sets
// EngineSettings.decoded to 1 when no further frame can be read or the
// soundtrack samples are full.
void smpg_decode_step();
// Closes the decoder (the file may be freed afterwards).
void smpg_close_stream();
// The decoder cannot be set up as the parameters ask: prints "unable to init
// decoder.. make sure all parameters are correct" and ends with status 1.
[[noreturn]] void smpg_decoder_fatal();

// ---- Output -------------------------------------------------------------------

// The soundtrack samples can hold this many seconds.
constexpr uint32_t smpg_capacity_seconds = 300;

struct SmpgOutputRecord {
    uint32_t rate = 0;             // output rate of the first frame: the playback frequency
    int32_t code = smpg_code_16bit; // recorded by smpg_init_decoder; 1 = 16-bit samples
    uint32_t capacity = 0;         // frames each soundtrack sample holds
    SoundSample* left = nullptr;   // stereo soundtrack
    SoundSample* right = nullptr;
    SoundSample* mono = nullptr;   // mono soundtrack
};

extern SmpgOutputRecord SmpgOutput;

// Creates the soundtrack samples for SmpgOutput.rate and the width, two when
// EngineSettings.stereo is set, else one, and prints their description. A
// failed allocation ends the program through smpg_fatal ("Out of memory").
void smpg_setup_output();
// Appends the frames of the first `bytes` bytes of a block to the soundtrack
// samples at EngineSettings.streamframes; the mono layout stores
// (left + right) >> 1. Frames beyond the samples' capacity are dropped.
void smpg_write_pcm(const PcmBlock* block, int bytes);
// After the decode: the samples give back the part of their 300 seconds that
// the soundtrack left unused, and the capacity becomes the frames stored.
void smpg_trim_output();

// ---- Audio start-up and playback ------------------------------------------------

// 0 when `tail` is shorter than 2 characters or `name` does not occur in it;
// else the index of its first character plus 1. The first character must
// match exactly, the whole switch then matches with A-Z folded to a-z. The
// switch's value starts at the result + 1.
int smpg_find_switch(const char* tail, const char* name);
// Sound configuration from the environment and the switches /s /p /i /f /8 /m,
// the device line, then sound_init; returns only when that succeeds.
void smpg_start();
// Prints the text of sound_error and ends the program with status 1.
[[noreturn]] void smpg_fatal();
// Hooks the timer (divisor 13240) to timercallback and starts the soundtrack
// samples on channels 0 and 1 (stereo) or 0 (mono).
void smpg_play();
// Unhooks the timer, frees the soundtrack samples and stops the card.
void smpg_stop();
// The timer's tick callback: the mixer refill on every second tick, starting
// with the first (EngineSettings.tickparity).
void timercallback();

// The soundtrack sequence of both productions after smpg_start: load the file,
// set up the decoder from EngineSettings (a failure ends the program), decode
// the first frame and create the samples, decode the rest until done or a key
// is waiting (announced first when `announce` is set), free the file.
void smpg_loadsoundtrack(const char* filename, int announce);
