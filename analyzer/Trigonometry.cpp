#include "analyzer/Trigonometry.h"

#include <cmath>

namespace velmora::analyzer
{
namespace
{
// A value hi + lo with |lo| at most half an ulp of hi: about 106 bits.
struct Wide
{
    double hi, lo;
};

Wide quickTwoSum(double a, double b) noexcept // |a| >= |b|
{
    const double s = a + b;
    return {s, b - (s - a)};
}

Wide twoSum(double a, double b) noexcept
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The exact product as a sum of two doubles (Dekker's splitting, so no FMA is needed).
Wide twoProduct(double a, double b) noexcept
{
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double p = a * b;
    const double ta = splitter * a, tb = splitter * b;
    const double aHi = ta - (ta - a), aLo = a - aHi;
    const double bHi = tb - (tb - b), bLo = b - bHi;
    return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

Wide operator+(Wide x, Wide y) noexcept
{
    Wide s = twoSum(x.hi, y.hi);
    const Wide t = twoSum(x.lo, y.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

Wide operator-(Wide x) noexcept
{
    return {-x.hi, -x.lo};
}

Wide operator-(Wide x, Wide y) noexcept
{
    return x + -y;
}

Wide operator*(Wide x, Wide y) noexcept
{
    const Wide p = twoProduct(x.hi, y.hi);
    return quickTwoSum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

Wide operator/(Wide x, Wide y) noexcept
{
    // Three quotient digits, each from the remainder of the previous ones.
    const double q1 = x.hi / y.hi;
    Wide r = x - y * Wide{q1, 0.0};
    const double q2 = r.hi / y.hi;
    r = r - y * Wide{q2, 0.0};
    const double q3 = r.hi / y.hi;
    return quickTwoSum(q1, q2) + Wide{q3, 0.0};
}

Wide wide(double x) noexcept
{
    return {x, 0.0};
}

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
