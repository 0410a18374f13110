// The 8-bit PCX reader with its palette. The productions do not use it.
#pragma once

#include <cstddef>
#include <cstdint>

// 256 entries of red, green and blue, each a 6-bit DAC level, as the last
// loadpcx left them.
extern uint8_t enginepalette[256 * 3];

// Decodes the run-length pixels of `name` (the bytes between the 128-byte
// header and the 769-byte palette block at the end) into at most `buffersize`
// bytes of `buffer`, and its palette into enginepalette. Decoding stops when
// the data are used up or the buffer is full; buffer bytes past the decoded
// pixels are left as they were. A file that cannot be opened prints "PCX file
// not found\n", one shorter than header and palette "PCX file too short\n",
// one that is not a run-length coded picture of one 8-bit plane "PCX file is
// not an 8-bit picture\n"; each ends the program with exit code 1.
void loadpcx(const char* name, uint8_t* buffer, size_t buffersize);
