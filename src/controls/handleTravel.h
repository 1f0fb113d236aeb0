#pragma once
// Arithmetic shared by the sliders and the scroll bar: where a handle stands for a value
// and which value a handle position gives. Everything mixes integers with divisions in
// double precision, in a fixed order, and turns the result back into an integer by
// discarding the fraction; the order matters, because the same figures must come out as
// the hosts have always seen them (for instance a track of 115 puts the maximum at 115,
// not 116). Plain functions, no state, any thread.
#include <cstdint>

namespace handleTravel {

using Integer = std::int64_t;

// A double turned into an integer towards zero. NaN gives 0 and values beyond the
// integer range give its ends, so no caller can reach undefined behaviour through a
// degenerate division.
Integer trunc(double x);

// trunc(part / whole × 100). A whole of 0 (an empty range: max equal to min) gives 0,
// so the handle stands at the start of its track and the value at the range's start.
Integer percentOfRange(Integer part, Integer whole);

// trunc(pos / travel × 100) for a handle at pos on a track of the given travel length.
// A track with no travel (the handle as long as the track or longer, which a live
// window resize or a very small control reaches) gives 0: the handle cannot leave its
// start, so it reads as standing there.
Integer percentOfTravel(Integer pos, Integer travel);

// trunc(travel / 100 × pct + 1): the handle's leading edge for a percentage.
Integer positionFromPercent(Integer travel, Integer pct);

// trunc(range / 100 × pct + min): the value a percentage of the range gives.
Integer valueFromPercent(Integer range, Integer pct, Integer min);

}  // namespace handleTravel
