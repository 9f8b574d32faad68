/*
 * Prints the program folder without a line feed, for exact comparison.
 */
#include "platform/Paths.h"

#include <iostream>

int main()
{
    std::cout << platform::programFolder().string();
    return 0;
}
