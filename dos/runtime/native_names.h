// The runtime's C library functions under their native-test names
// (dosrt_malloc ...), declared for the runtime's own files and the tests.
#ifndef DOSRT_NATIVE_NAMES_H
#define DOSRT_NATIVE_NAMES_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the runtime's allocation, memory and string, formatting and scanning, number
// conversion, sorting and math functions with C linkage. The prefix keeps each one apart from the
// host library's function of the same purpose, so a test program can link both and compare their
// results. The declarations follow the standard signatures without parameter names, so the
// argument order is that of the C library.
void* dosrt_malloc(size_t);
void* dosrt_calloc(size_t, size_t);
void* dosrt_realloc(void*, size_t);
void dosrt_free(void*);
void* dosrt_memalign(size_t, size_t);
// Hands back the block through the first argument and the outcome as an error code, unlike its
// neighbours, which return the pointer.
int dosrt_posix_memalign(void**, size_t, size_t);
void* dosrt_aligned_alloc(size_t, size_t);

void* dosrt_memcpy(void*, const void*, size_t);
void* dosrt_memmove(void*, const void*, size_t);
void* dosrt_memset(void*, int, size_t);
int dosrt_memcmp(const void*, const void*, size_t);
int dosrt_bcmp(const void*, const void*, size_t);
void* dosrt_memchr(const void*, int, size_t);
size_t dosrt_strlen(const char*);
size_t dosrt_strnlen(const char*, size_t);
int dosrt_strcmp(const char*, const char*);
int dosrt_strncmp(const char*, const char*, size_t);
int dosrt_strcasecmp(const char*, const char*);
int dosrt_strncasecmp(const char*, const char*, size_t);
char* dosrt_strcpy(char*, const char*);
char* dosrt_strncpy(char*, const char*, size_t);
char* dosrt_strcat(char*, const char*);
char* dosrt_strncat(char*, const char*, size_t);
char* dosrt_strchr(const char*, int);
char* dosrt_strrchr(const char*, int);
char* dosrt_strstr(const char*, const char*);
size_t dosrt_strspn(const char*, const char*);
size_t dosrt_strcspn(const char*, const char*);
char* dosrt_strpbrk(const char*, const char*);
char* dosrt_strdup(const char*);
char* dosrt_strndup(const char*, size_t);

// The v forms consume a va_list that the caller has started and must end. A caller that needs the
// arguments a second time must take a va_copy first.
int dosrt_vsnprintf(char*, size_t, const char*, va_list);
int dosrt_snprintf(char*, size_t, const char*, ...);
int dosrt_vsprintf(char*, const char*, va_list);
int dosrt_sprintf(char*, const char*, ...);
int dosrt_vsscanf(const char*, const char*, va_list);
int dosrt_sscanf(const char*, const char*, ...);

double dosrt_strtod(const char*, char**);
float dosrt_strtof(const char*, char**);
double dosrt_atof(const char*);
long dosrt_strtol(const char*, char**, int);
unsigned long dosrt_strtoul(const char*, char**, int);
long long dosrt_strtoll(const char*, char**, int);
unsigned long long dosrt_strtoull(const char*, char**, int);
int dosrt_atoi(const char*);
long dosrt_atol(const char*);
long long dosrt_atoll(const char*);
// Sorts in place with a heap sort, so items that compare equal may end in either order. A caller
// that needs a fixed order must break ties in its comparison.
void dosrt_qsort(void*, size_t, size_t, int (*)(const void*, const void*));
int dosrt_abs(int);
long dosrt_labs(long);
long long dosrt_llabs(long long);

// Declares a double and a float function for each name: DOSRT_MATH1(sin) gives dosrt_sin(double)
// and dosrt_sinf(float). It is undefined after the list so that it does not reach the files that
// include this header.
#define DOSRT_MATH1(name) double dosrt_##name(double); float dosrt_##name##f(float);
DOSRT_MATH1(fabs) DOSRT_MATH1(trunc) DOSRT_MATH1(floor) DOSRT_MATH1(ceil) DOSRT_MATH1(round)
DOSRT_MATH1(nearbyint) DOSRT_MATH1(rint) DOSRT_MATH1(sqrt) DOSRT_MATH1(sin) DOSRT_MATH1(cos)
DOSRT_MATH1(tan) DOSRT_MATH1(atan) DOSRT_MATH1(asin) DOSRT_MATH1(acos) DOSRT_MATH1(exp)
DOSRT_MATH1(exp2) DOSRT_MATH1(log) DOSRT_MATH1(log2) DOSRT_MATH1(log10)
#undef DOSRT_MATH1
double dosrt_copysign(double, double);
// The sine goes to the first pointer, the cosine to the second.
void dosrt_sincos(double, double*, double*);
void dosrt_sincosf(float, float*, float*);
double dosrt_fmod(double, double);
float dosrt_fmodf(float, float);
double dosrt_atan2(double, double);
float dosrt_atan2f(float, float);
double dosrt_pow(double, double);
float dosrt_powf(float, float);
double dosrt_ldexp(double, int);
float dosrt_ldexpf(float, int);
double dosrt_scalbn(double, int);
double dosrt_frexp(double, int*);
double dosrt_modf(double, double*);
long dosrt_lround(double);
long dosrt_lroundf(float);
long long dosrt_llround(double);
long dosrt_lrint(double);
long dosrt_lrintf(float);
long long dosrt_llrint(double);
long double dosrt_sqrtl(long double);
long double dosrt_sinl(long double);
long double dosrt_cosl(long double);

#ifdef __cplusplus
}
#endif

#endif
