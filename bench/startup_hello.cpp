// The baseline of the start-up benchmark: a hello world built with the flags karv is built with.
// It links nothing of karv, so it pays only for the process and the C runtime.

#include <cstdio>

int main() {
    std::puts("hello");
    return 0;
}
