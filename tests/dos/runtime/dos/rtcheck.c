/* Prints what the runtime formats, parses and computes, for comparison with
 * the same program built natively (RTCHECK_REFERENCE: the host's C library,
 * with the float functions taken as the host's double result rounded to
 * float, which is what the runtime's float forms give). Also exercises files,
 * the environment, the command line and the heap at the soundtrack's size.
 *   RTCHECK ARG...   (prints RTVAR from the environment) */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef RTCHECK_REFERENCE
/* The name is pasted, so F1(sin, x) is sinf(x) here, but (float)sin((double)x) in the reference
   build. It must be the bare name of a double function whose float form ends in f. */
#define F1(name, x) ((float)name((double)(x)))
#define F2(name, x, y) ((float)name((double)(x), (double)(y)))
#else
#define F1(name, x) name##f(x)
#define F2(name, x, y) name##f(x, y)
#endif

/* Results are printed as bit patterns, so a difference in the last bit or in the sign of zero
   shows in the comparison: 1.0f gives 3f800000. */
static uint32_t float_bits(float v)
{
    uint32_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

static unsigned long long double_bits(double v)
{
    unsigned long long b;
    memcpy(&b, &v, sizeof b);
    return b;
}

static void formatting(void)
{
    /* Besides the extremes, these probe rounding: 0.5 and 2.5 are exact ties for %.0f (0 and 2, to
       even), 1.005 is stored slightly below its decimal value, so %.2f gives 1.00, and 999999.4
       carries into a new digit under %.3e, giving 1.000e+06. */
    static const double values[] = {0.0, -0.0, 1.0, 0.5, 2.5, 0.125, 1e-5, 123456.789, 1e21, 5e-324, 1.7976931348623157e308,
                                    0.1, 1.0 / 3, 4.35, 1.005, 999999.4, 1e100, -7.25e-300};
    static const char* formats[] = {"%f", "%.0f", "%.2f", "%.17g", "%e", "%.3e", "%g", "%.10g", "%+08.3f", "%-12.4e|"};
    for (size_t v = 0; v < sizeof values / sizeof values[0]; v++) {
        for (size_t f = 0; f < sizeof formats / sizeof formats[0]; f++) {
            printf(formats[f], values[v]);
            putchar(' ');
        }
        putchar('\n');
    }
    printf("%d %5d %-5d| %05d %x %#X %o %u %ld %lld %llu %hd %c %s %.2s %%\n", -42, 42, 42, -42, 0xBEEFu, 0xBEEFu,
           8u, 4000000000u, -123456789L, -9000000000000000000LL, 18000000000000000000ULL, (short)-3, 'z', "str",
           "abc");
}

static void parsing(void)
{
    /* Chosen for hard rounding and for where parsing stops: a value just below the smallest normal
       double, one that must round to the largest double instead of overflowing, a hexadecimal
       float (12), and "  42.5abc", where the count is 6 because the leading blanks belong to it. */
    static const char* texts[] = {"0.1", "1e23", "2.2250738585072011e-308", "4.9e-324", "1.7976931348623158e308",
                                  "123456789012345678901234567890e-10", "0x1.8p3", "-inf", "  42.5abc", "3.4028235e38"};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        char* end;
        double d = strtod(texts[i], &end);
        float f = strtof(texts[i], NULL);
        printf("strtod(%s) = %016llx (%d chars), strtof = %08lx\n", texts[i], double_bits(d), (int)(end - texts[i]),
               (unsigned long)float_bits(f));
    }
    unsigned major = 0, minor = 0;
    char rest[16] = "";
    /* %u stops at the second point, so the parts are 1, 31 and ".2", and n is 3. Base 0 below
       takes the radix from the prefix: -0x7f is -127 and 0777 is 511. */
    int n = sscanf("1.31.2", "%u.%u%15s", &major, &minor, rest);
    printf("sscanf %d: %u %u %s; strtol %ld %ld %lu\n", n, major, minor, rest, strtol("-0x7f", NULL, 0),
           strtol("0777", NULL, 0), strtoul("4294967295", NULL, 10));
}

static void maths(void)
{
    for (int i = -20; i <= 20; i++) {
        /* Stored at each step: on the x87 a float expression is kept wider
         * than float until it is stored. */
        volatile float product = (float)i * 0.37f;
        volatile float sum = product + 0.011f;
        float x = sum;
        double d = (double)i * 1.37 + 0.011;
        printf("%3d sin %08lx cos %08lx exp %08lx pow %08lx", i, (unsigned long)float_bits(F1(sin, x)),
               (unsigned long)float_bits(F1(cos, x)), (unsigned long)float_bits(F1(exp, x)),
               (unsigned long)float_bits(F2(pow, 2.0f, x)));
        /* The logarithm needs a positive argument: x is 0.011 at i = 0 and about -0.359 at i = -1,
           so it is printed from i = 0 on. */
        if (x > 0)
            printf(" log %08lx", (unsigned long)float_bits(F1(log, x)));
        printf(" sqrt %016llx floor %.1f round %.1f fmod %016llx nearbyintf %.1f\n", double_bits(sqrt(fabs(d) * 3)),
               floor(d), round(d), double_bits(fmod(d, 0.7)), (double)nearbyintf(x * 2.0f));
    }
}

static void files(void)
{
    /* Binary mode keeps each newline one byte, so sizes and offsets agree between systems: 10
       lines of 7 bytes, 90 of 8 and 900 of 9 make 8890. */
    FILE* f = fopen("RTCHECK.TMP", "wb");
    if (!f) {
        perror("fopen(RTCHECK.TMP)");
        return;
    }
    for (int i = 0; i < 1000; i++)
        fprintf(f, "line %d\n", i);
    fclose(f);
    f = fopen("RTCHECK.TMP", "rb");
    char line[32];
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 4000, SEEK_SET);
    fgets(line, sizeof line, f);
    long at = ftell(f);
    int c = fgetc(f);
    ungetc(c, f);
    printf("file: %ld bytes, at 4000 '%.*s' then %ld, next '%c' %d", size, (int)strcspn(line, "\n"), line, at, c,
           fgetc(f) == c);
    rewind(f);
    size_t got = fread(line, 1, 7, f);
    printf(", first %zu '%.6s', eof %d\n", got, line, feof(f));
    fclose(f);
    int renamed = rename("RTCHECK.TMP", "RTCHECK.NEW");
    f = fopen("RTCHECK.NEW", "rb");
    printf("rename %d, new name %s, old name %s\n", renamed, f ? "opened" : "failed",
           fopen("RTCHECK.TMP", "rb") ? "opened" : "failed");
    if (f)
        fclose(f);
    int removed = remove("RTCHECK.NEW");
    printf("remove %d, reopen %s\n", removed, fopen("RTCHECK.NEW", "rb") ? "opened" : "failed");
}

static void heap(void)
{
    /* The soundtrack's shape: 53 MB in 32 KB blocks, then one large block. */
    enum { blocks = 53 * 32, bytes = 32768 };
    /* 53 * 32 = 1696 pointers, kept static so that they take no stack. */
    static unsigned char* block[blocks];
    int ok = 1;
    for (int i = 0; i < blocks; i++) {
        block[i] = malloc(bytes);
        if (!block[i]) {
            printf("heap: block %d failed\n", i);
            return;
        }
        /* Each block is filled with its number's low byte, so neighbouring blocks differ. The
           check runs only after all are filled, so a later block that overlaps the first or last
           byte of an earlier one can be noticed. */
        memset(block[i], i & 0xFF, bytes);
    }
    for (int i = 0; i < blocks; i++)
        ok &= block[i][0] == (i & 0xFF) && block[i][bytes - 1] == (i & 0xFF);
    /* Freeing every other block leaves 32 KB holes between live blocks; the 1 MB request is made
       in that state, before the odd blocks go. */
    for (int i = 0; i < blocks; i += 2)
        free(block[i]);
    unsigned char* large = malloc(1u << 20);
    ok &= large != NULL;
    for (int i = 1; i < blocks; i += 2)
        free(block[i]);
    free(large);
    printf("heap: %d blocks of %d bytes %s\n", blocks, bytes, ok ? "ok" : "damaged");
}

int main(int argc, char** argv)
{
    formatting();
    parsing();
    maths();
    files();
    heap();
    printf("argc %d:", argc);
    for (int i = 1; i < argc; i++)
        printf(" [%s]", argv[i]);
    const char* var = getenv("RTVAR");
    printf("\nRTVAR=%s\n", var ? var : "(none)");
    /* The status is 3 whatever the checks found, so a caller must expect 3 on a normal run and
       look for differences in the printed text. */
    return 3;
}
