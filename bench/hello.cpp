// A bare hello program: what starting and ending any C++ process costs, the peer of the
// program's shortest run.
#include <cstdio>

int main() { std::puts("hello"); }
