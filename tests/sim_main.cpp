// Test entry for the simulated scenarios: the game starts once, headless, before every test.
#include "sim.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    sim::start_game();
    return RUN_ALL_TESTS();
}
