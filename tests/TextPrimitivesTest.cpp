#include <gtest/gtest.h>

#include "TextPrimitives.h"

using namespace zeilomat;

TEST(ParseInt, Smoke) {
  EXPECT_EQ(ParseInt("-2147483648"), -2147483648);
  EXPECT_FALSE(ParseInt("42 "));
}
