#include <gtest/gtest.h>
TEST(WindowTest, Placeholder) {}
