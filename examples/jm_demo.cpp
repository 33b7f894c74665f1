#include <cstdio>

int main()
{
    std::puts("jm_demo: nothing to show yet");
    return 0;
}
