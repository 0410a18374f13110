// Formatted console output of the engine and its productions (code page 865 texts).
#pragma once

// printf-style output to the DOS console.
void conprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
