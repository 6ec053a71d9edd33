#pragma once

namespace velmora::analyzer
{
// log10(x), computed with nothing but IEEE arithmetic and frexp, so it gives the same bits on every
// machine. The C library's log10 goes through its log, which glibc builds per processor (with and
// without FMA) and whose versions differ in the last bit now and then; a level sitting on a gate
// could then pass on one machine and fail on another. Within a few ulps of the true value.
double portableLog10(double x) noexcept;
} // namespace velmora::analyzer
