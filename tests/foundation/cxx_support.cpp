// C++ support of the kit: global constructors and destructors, local statics,
// virtual calls, new and delete.
#include <termcalls.h>

static void say(const char* s) { napi_Output((WSTR)s); }

struct Global {
    int value;
    Global() : value(42) { say("global constructed\n"); }
    ~Global() { say("global destroyed\n"); }
};
// Constructed before main runs, so main sees value 42; the language runs its destructor after main
// returns, so "global destroyed" prints last.
Global global;

struct Shape {
    virtual ~Shape() {}
    virtual const char* name() const = 0;
};
struct Square : Shape {
    const char* name() const override { return "square\n"; }
};

static int counter() {
    static int calls = 0;
    // Initialised only on the first call; the Global it points to is never deleted, so its
    // destructor never prints.
    static Global* local = new Global();  // constructed once
    // Multiplying by zero keeps local in use without changing the count.
    return ++calls + local->value * 0;
}

int main(int, char**, char**) {
    say(global.value == 42 ? "main sees the global\n" : "global not constructed\n");
    Shape* s = new Square();
    say(s->name());
    delete s;
    int* many = new int[1000];
    for (int i = 0; i < 1000; i++) many[i] = i;
    int sum = 0;
    for (int i = 0; i < 1000; i++) sum += many[i];
    delete[] many;
    // The sum 0 + 1 + ... + 999 is 999 * 1000 / 2 = 499500.
    say(sum == 499500 ? "array ok\n" : "array wrong\n");
    counter();
    // The first call returned 1, so a second call gives 2 only if calls was initialised once.
    say(counter() == 2 ? "static once\n" : "static wrong\n");
    return 0;
}
