// C++ support: operator new and delete over malloc (a failed allocation ends
// the program: there are no exceptions), pure virtual calls and the
// libstdc++ helpers that would throw.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" void* memalign(size_t alignment, size_t bytes);

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fputs(what, stderr);
    std::fputs("\n", stderr);
    std::abort();
}

void* allocate(size_t bytes)
{
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        fail("Out of memory (operator new)");
    return p;
}

void* allocate_aligned(size_t bytes, std::align_val_t alignment)
{
    void* p = memalign(static_cast<size_t>(alignment), bytes ? bytes : 1);
    if (!p)
        fail("Out of memory (operator new)");
    return p;
}

} // namespace

const std::nothrow_t std::nothrow{};

void* operator new(size_t bytes) { return allocate(bytes); }
void* operator new[](size_t bytes) { return allocate(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes ? bytes : 1); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes ? bytes : 1); }
void* operator new(size_t bytes, std::align_val_t alignment) { return allocate_aligned(bytes, alignment); }
void* operator new[](size_t bytes, std::align_val_t alignment) { return allocate_aligned(bytes, alignment); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

extern "C" void __cxa_pure_virtual() { fail("Pure virtual function called"); }

namespace std {

void __throw_bad_alloc() { fail("Out of memory (std::bad_alloc)"); }
void __throw_bad_array_new_length() { fail("Bad array length (std::bad_array_new_length)"); }
void __throw_length_error(const char* what) { fail(what); }
void __throw_logic_error(const char* what) { fail(what); }
void __throw_out_of_range(const char* what) { fail(what); }
void __throw_out_of_range_fmt(const char* what, ...) { fail(what); }
void __throw_invalid_argument(const char* what) { fail(what); }
void __throw_bad_function_call() { fail("Empty std::function called"); }

} // namespace std
