// Prints what the C++ support does (global constructors, exit-time
// destructors and atexit handlers in reverse order of registration, operator
// new and delete in their plain, array, sized and aligned forms, deleting
// destructors, a growing std::vector), for comparison with the native build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

struct Noisy {
    const char* name;
    explicit Noisy(const char* n) : name(n) { std::printf("construct %s\n", name); }
    ~Noisy() { std::printf("destroy %s\n", name); }
};

Noisy first("global 1");
Noisy second("global 2");

Noisy& local()
{
    static Noisy instance("function-local static");
    return instance;
}

void handler_a() { std::printf("atexit a\n"); }
void handler_b() { std::printf("atexit b\n"); }

// Not abstract: clang makes an abstract class's deleting destructor a ud2
// (it can never run), which the image scan refuses.
struct Base {
    virtual ~Base() { std::printf("~Base\n"); }
    virtual int value() const { return 0; }
};

struct Derived : Base {
    int v;
    explicit Derived(int x) : v(x) {}
    ~Derived() override { std::printf("~Derived %d\n", v); }
    int value() const override { return v * 2; }
};

struct alignas(64) Wide {
    unsigned char bytes[100];
};

} // namespace

// Freestanding C++ gives main no C name of its own: the runtime calls main.
#if __STDC_HOSTED__
int main()
#else
extern "C" int main()
#endif
{
    std::printf("main\n");
    std::atexit(handler_a);
    local();
    std::atexit(handler_b);
    Base* b = new Derived(21);
    std::printf("virtual %d\n", b->value());
    delete b;
    int* array = new int[1000];
    for (int i = 0; i < 1000; i++)
        array[i] = i;
    long sum = 0;
    for (int i = 0; i < 1000; i++)
        sum += array[i];
    delete[] array;
    Wide* w = new Wide;
    std::printf("array sum %ld, aligned new %s\n", sum,
                reinterpret_cast<std::uintptr_t>(w) % alignof(Wide) == 0 ? "aligned" : "misaligned");
    delete w;
    std::vector<int> v;
    for (int i = 0; i < 100000; i++)
        v.push_back(i * 3);
    std::printf("vector %zu last %d\n", v.size(), v.back());
    void* nothrow = ::operator new(SIZE_MAX / 2, std::nothrow);
    std::printf("huge nothrow new %s\n", nothrow ? "succeeded" : "null");
    return 7;
}
