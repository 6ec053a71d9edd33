#pragma once

// Double-double arithmetic (about 106 bits) from plain IEEE operations only, for the few places
// where a value must come out the same, correctly rounded, on every machine. Not for the audio path.
namespace velmora::analyzer::doubledouble
{
// A value hi + lo with |lo| at most half an ulp of hi: about 106 bits.
struct Wide
{
    double hi, lo;
};

inline Wide quickTwoSum(double a, double b) noexcept // |a| >= |b|
{
    const double s = a + b;
    return {s, b - (s - a)};
}

inline Wide twoSum(double a, double b) noexcept
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The exact product as a sum of two doubles (Dekker's splitting, so no FMA is needed).
inline Wide twoProduct(double a, double b) noexcept
{
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double p = a * b;
    const double ta = splitter * a, tb = splitter * b;
    const double aHi = ta - (ta - a), aLo = a - aHi;
    const double bHi = tb - (tb - b), bLo = b - bHi;
    return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

inline Wide operator+(Wide x, Wide y) noexcept
{
    Wide s = twoSum(x.hi, y.hi);
    const Wide t = twoSum(x.lo, y.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

inline Wide operator-(Wide x) noexcept
{
    return {-x.hi, -x.lo};
}

inline Wide operator-(Wide x, Wide y) noexcept
{
    return x + -y;
}

inline Wide operator*(Wide x, Wide y) noexcept
{
    const Wide p = twoProduct(x.hi, y.hi);
    return quickTwoSum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

inline Wide operator/(Wide x, Wide y) noexcept
{
    // Three quotient digits, each from the remainder of the previous ones.
    const double q1 = x.hi / y.hi;
    Wide r = x - y * Wide{q1, 0.0};
    const double q2 = r.hi / y.hi;
    r = r - y * Wide{q2, 0.0};
    const double q3 = r.hi / y.hi;
    return quickTwoSum(q1, q2) + Wide{q3, 0.0};
}

inline Wide wide(double x) noexcept
{
    return {x, 0.0};
}
} // namespace velmora::analyzer::doubledouble
