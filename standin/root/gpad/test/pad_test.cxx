#include <gtest/gtest.h>
TEST(Pad, Smoke) {}
