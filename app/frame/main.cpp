// Program entry.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Plenvue: the application frame is not built yet.\n");
    return 0;
}
