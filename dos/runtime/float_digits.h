// The exact decimal expansion of a double, and rounding it to fewer digits.
#ifndef DOSRT_FLOAT_DIGITS_H
#define DOSRT_FLOAT_DIGITS_H

// A finite double has at most 767 significant decimal digits.
#define FLOAT_DIGITS_MAX 800

// |v| for finite nonzero v as 0.D1D2...Dn * 10^*exp10 with D1 != 0 and Dn != 0;
// digits are '0'..'9' (not terminated). Returns n.
int float_digits(double v, char* digits, int* exp10);

// Rounds the n digits to keep digits (keep may be <= 0 or >= n), to nearest
// with ties to even, as the exact value demands. Returns the new digit count;
// a carry out of the first digit raises *exp10. A result of 0 digits is zero.
int float_digits_round(char* digits, int n, int* exp10, int keep);

#endif
