/*
 * Checks that a field starts at its type's default, that a field built on a master reads the
 * master's current value, and that an engine delivers what its delegate computes from a named
 * input. The first test does the field part with written-out values for a few types; the typed
 * suite runs fields and engines over the whole type list. There sample() supplies a value unlike
 * the default and isDefault() recognises the default, so a read that never reached the master or
 * the delegate would fail.
 */
#include "engine/math/mathFields.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using namespace VYR::MATH;
using VYR::SYSTEM::delegate1;
using VYR::SYSTEM::engine;
using VYR::SYSTEM::field;
using VYR::SYSTEM::sharedPointer;

namespace {

TEST(mathFields, defaultsAndReadThroughTheMaster)
{
    const field<point3<float>> p;
    EXPECT_EQ(p.cV(), point3<float>(0, 0, 0));
    const field<matrix4<float>> m;
    EXPECT_EQ(m.cV(), matrix4<float>::IDENTITY());
    const field<matrix3<double>> m3;
    EXPECT_EQ(m3.cV(), matrix3<double>::IDENTITY());

    field<point3<float>> master(point3<float>(1, 2, 3));
    field<point3<float>> slave(&master, true);
    EXPECT_EQ(slave.cV(), point3<float>(1, 2, 3));
    // The link already exists when the master changes, so a slave that had merely copied the value
    // at construction would still read (1, 2, 3).
    master = point3<float>(4, 5, 6);
    EXPECT_EQ(static_cast<point3<float>>(slave), point3<float>(4, 5, 6));

    field<point2<int>> a;
    a = point2<int>(7, 8);
    EXPECT_EQ(a.cV(), point2<int>(7, 8));
    field<matrix4<double>> t(matrix4<double>::getTranslate(1, 2, 3));
    EXPECT_EQ(t.cV().getTranslateVector(), point3<double>(1, 2, 3));
}

// sample() asks these traits before it probes constructors: a matrix3 also accepts three numbers,
// as its diagonal, so the probes alone cannot tell it from a point.
template <class T> constexpr bool isMatrix3 = false;
template <class U> constexpr bool isMatrix3<matrix3<U>> = true;
template <class T> constexpr bool isMatrix4 = false;
template <class U> constexpr bool isMatrix4<matrix4<U>> = true;
template <class T> constexpr bool isBox = false;
template <class U> constexpr bool isBox<axisAlignedBox3<U>> = true;
template <class T> constexpr bool isOrientedBox = false;
template <class U> constexpr bool isOrientedBox<orientedBox3<U>> = true;

// A value unlike the default, per value type.
template <class T> T sample()
{
    // Branch order matters: the four-value probe precedes the three-value one, and point2 falls
    // through to the end. The branches not taken are discarded, so T::getTranslate need not exist
    // for a float.
    if constexpr (std::is_arithmetic_v<T>)
        return T(1);
    else if constexpr (std::is_same_v<T, std::string>)
        return "text";
    else if constexpr (isMatrix3<T>)
        return T().setScale(2, 3);
    else if constexpr (isMatrix4<T>)
        return T::getTranslate(1, 2, 3);
    else if constexpr (isBox<T>)
        return T(0, 0, 0, 1, 2, 3);
    else if constexpr (isOrientedBox<T>)
        return T({1, 2, 3}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    else if constexpr (requires { T(1, 2, 3, 4); })
        return T(1, 2, 3, 4); // point4, sphere3
    else if constexpr (requires { T(1, 2, 3); })
        return T(1, 2, 3);
    else
        return T(1, 2);
}

// The default a field starts with: the zero value, the identity, an empty
// text, a null volume.
template <class T> bool isDefault(const T& v)
{
    if constexpr (requires { v.isNull(); })
        return v.isNull();
    else
        return v == T{};
}

// Builds one field and one engine of each value type, as callers outside the
// libraries would: each used to be declared without being compiled, so a
// caller failed to link.
template <class T> class everyValueType : public ::testing::Test {
public:
    // The engine's computation: the value of its input "IN".
    void compute(engine<T>* e) { e->V() = static_cast<field<T>*>(e->getEntry("IN"))->cV(); }
};

using valueTypes = ::testing::Types<bool, char, unsigned char, short, unsigned short, int, unsigned int, unsigned long,
    float, double, std::string, point2<int>, point2<float>, point2<double>, point3<int>, point3<float>, point3<double>,
    point4<int>, point4<float>, point4<double>, matrix3<float>, matrix3<double>, matrix4<float>, matrix4<double>,
    axisAlignedBox3<float>, axisAlignedBox3<double>, orientedBox3<float>, orientedBox3<double>, sphere3<float>,
    sphere3<double>>;
TYPED_TEST_SUITE(everyValueType, valueTypes);

TYPED_TEST(everyValueType, fieldAndEngineWork)
{
    using T = TypeParam;
    const field<T> fresh;
    EXPECT_TRUE(isDefault(fresh.cV()));

    field<T> input;
    field<T> follower(&input, true);
    input = sample<T>();
    EXPECT_TRUE(follower.cV() == sample<T>());

    engine<T> e;
    EXPECT_TRUE(isDefault(e.cV()));
    // The test body belongs to a class derived from the fixture; the upcast gives fromMethod an
    // owner of the class that declares compute().
    everyValueType<T>* owner = this;
    e.computeDelegate
        = sharedPointer<VYR::SYSTEM::delegate>(delegate1::fromMethod<&everyValueType<T>::compute>(owner, &e));
    // The name must match the one compute() looks up, and the entry must be in place before the
    // next e.cV() asks for a computed value.
    ASSERT_TRUE(e.addEntry("IN", &input));
    EXPECT_TRUE(e.cV() == sample<T>());
    field<T> copy(e);
    EXPECT_TRUE(copy.cV() == sample<T>());
}

} // namespace
