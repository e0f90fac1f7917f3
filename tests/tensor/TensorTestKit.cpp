/*
 * Draws n floats from a generator seeded by the caller, each a value in [-1, 1) times a power of
 * two from 2^-12 to 2^12.
 */
#include "tests/tensor/TensorTestKit.h"

#include <cmath>
#include <random>

namespace tensor_test
{

std::vector<float> spreadValues(int n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::vector<float> values(static_cast<size_t>(n));
    for (float& v : values)
        v = std::ldexp(mantissa(random), exponent(random));
    return values;
}

} // namespace tensor_test
