#pragma once

#include <cstdint>

namespace velmora::analyzer
{
// Sines, cosines and tangents for designing filters, windows and twiddle factors, computed with
// nothing but IEEE additions, multiplications and divisions (in double-double precision, rounded
// once at the end). The C library picks its own implementation per processor (with or without FMA,
// for instance), and two of them may differ in the last bit; these give the same bits on every
// machine, so the measurements built from them do too. Nearly always the correctly rounded value.

// sin(2 pi n / d) and cos(2 pi n / d), exact for every multiple of a quarter turn; 0 < d < 2^40.
double sinOfTurns(std::int64_t n, std::int64_t d) noexcept;
double cosOfTurns(std::int64_t n, std::int64_t d) noexcept;

// tan(numerator / denominator) for a quotient well below 2^30.
double tanOfQuotient(double numerator, double denominator) noexcept;
} // namespace velmora::analyzer
