#include "analyzer/Logarithm.h"
#include "analyzer/DoubleDouble.h"

#include <cmath>

namespace velmora::analyzer
{
double portableLog10(double x) noexcept
{
    using namespace doubledouble;

    // Zero, negative, infinite and NaN arguments have exact answers in every C library.
    if (!(x > 0.0) || !std::isfinite(x))
        return std::log10(x);

    // x = m 2^e with m in [sqrt(1/2), sqrt(2)), both exact.
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440)
    {
        m *= 2.0;
        --e;
    }

    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...) with s = (m - 1)/(m + 1), |s| < 0.172. s itself
    // is kept to double-double precision; the rest of the series, at most 1 % of it, needs no more
    // than double (eleven terms reach below an ulp).
    const double numerator = m - 1.0; // exact
    const Wide denominator = twoSum(m, 1.0);
    const double quotient = numerator / denominator.hi;
    const Wide product = twoProduct(quotient, denominator.hi);
    const double remainder = ((numerator - product.hi) - product.lo) - quotient * denominator.lo;
    const Wide s = quickTwoSum(quotient, remainder / denominator.hi);
    const double s2 = s.hi * s.hi;
    double series = 1.0 / 23.0;
    for (int k = 21; k >= 5; k -= 2)
        series = series * s2 + 1.0 / double(k);
    series = series * s2 + 1.0 / 3.0;
    const Wide lnM = Wide{2.0 * s.hi, 2.0 * s.lo} + wide(2.0 * s.hi * (s2 * series));

    constexpr Wide ln2{0.6931471805599453, 2.3190468138462996e-17};
    constexpr Wide inverseLn10{0.4342944819032518, 1.098319650216765e-17};
    const Wide ln = ln2 * wide(double(e)) + lnM;
    const Wide log10 = ln * inverseLn10;
    return log10.hi + log10.lo;
}
} // namespace velmora::analyzer
