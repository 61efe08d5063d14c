#include "engine/math/mathFields.h"

#include <gtest/gtest.h>

using namespace VYR::MATH;
using VYR::SYSTEM::field;

namespace {

TEST(mathFields, defaultsAndReadThroughTheMaster) {
  const field<point3<float>> p;
  EXPECT_EQ(p.cV(), point3<float>(0, 0, 0));
  const field<matrix4<float>> m;
  EXPECT_EQ(m.cV(), matrix4<float>::IDENTITY());
  const field<matrix3<double>> m3;
  EXPECT_EQ(m3.cV(), matrix3<double>::IDENTITY());

  field<point3<float>> master(point3<float>(1, 2, 3));
  field<point3<float>> slave(&master, true);
  EXPECT_EQ(slave.cV(), point3<float>(1, 2, 3));
  master = point3<float>(4, 5, 6);
  EXPECT_EQ(static_cast<point3<float>>(slave), point3<float>(4, 5, 6));

  field<point2<int>> a;
  a = point2<int>(7, 8);
  EXPECT_EQ(a.cV(), point2<int>(7, 8));
  field<matrix4<double>> t(matrix4<double>::getTranslate(1, 2, 3));
  EXPECT_EQ(t.cV().getTranslateVector(), point3<double>(1, 2, 3));
}

}  // namespace
