#include "analyzer/Trigonometry.h"
#include "analyzer/DoubleDouble.h"

#include <cmath>

namespace velmora::analyzer
{
namespace
{
using namespace doubledouble;

constexpr Wide pi{3.141592653589793116, 1.2246467991473532072e-16};
constexpr Wide halfPi{1.5707963267948965580, 6.1232339957367660359e-17};

struct SineCosine
{
    Wide sin, cos;
};

// Taylor series, for |x| up to about pi/4, where they converge fast.
SineCosine sineCosine(Wide x) noexcept
{
    const Wide x2 = x * x;
    Wide sinSum = x, sinTerm = x, cosSum = wide(1.0), cosTerm = wide(1.0);
    for (int k = 1; k < 40; ++k)
    {
        sinTerm = -(sinTerm * x2) / wide(double(2 * k) * double(2 * k + 1));
        cosTerm = -(cosTerm * x2) / wide(double(2 * k - 1) * double(2 * k));
        sinSum = sinSum + sinTerm;
        cosSum = cosSum + cosTerm;
        if (std::fabs(cosTerm.hi) < 1e-36 && std::fabs(sinTerm.hi) < 1e-36)
            break;
    }
    return {sinSum, cosSum};
}

// The angle k pi/2 + x as its quarter turns k (0 to 3) and its sine and cosine.
SineCosine rotate(std::int64_t quarterTurns, SineCosine r) noexcept
{
    switch (((quarterTurns % 4) + 4) % 4)
    {
        case 1:
            return {r.cos, -r.sin};
        case 2:
            return {-r.sin, -r.cos};
        case 3:
            return {-r.cos, r.sin};
        default:
            return r;
    }
}

SineCosine ofTurns(std::int64_t n, std::int64_t d) noexcept
{
    // 2 pi n/d = k pi/2 + pi e/(2d), with k the nearest quarter turn and |e| <= d/2, all in integers.
    const std::int64_t m = ((n % d) + d) % d;
    const std::int64_t k = (8 * m + d) / (2 * d);
    const std::int64_t e = 4 * m - k * d;
    if (e == 0)
        return rotate(k, {wide(0.0), wide(1.0)});
    return rotate(k, sineCosine(pi * (wide(double(e)) / wide(2.0 * double(d)))));
}

double rounded(Wide x) noexcept
{
    return (x.hi + x.lo) + 0.0; // a zero is +0 whatever the quarter turn's sign
}
} // namespace

double sinOfTurns(std::int64_t n, std::int64_t d) noexcept
{
    return rounded(ofTurns(n, d).sin);
}

double cosOfTurns(std::int64_t n, std::int64_t d) noexcept
{
    return rounded(ofTurns(n, d).cos);
}

double tanOfQuotient(double numerator, double denominator) noexcept
{
    const Wide x = wide(numerator) / wide(denominator);
    if (!std::isfinite(x.hi))
        return std::nan("");

    const double k = std::nearbyint(x.hi / halfPi.hi);
    const SineCosine r = sineCosine(x - halfPi * wide(k));
    const bool odd = (static_cast<std::int64_t>(k) & 1) != 0;
    return rounded(odd ? -(r.cos / r.sin) : r.sin / r.cos);
}
} // namespace velmora::analyzer
