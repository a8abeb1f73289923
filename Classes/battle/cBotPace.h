// The pace of the computer opponent: how long it waits before its next pair. The wait depends
// on the battle's rule number (its tier), on chance, on what is left of the tier's time budget
// and on how far the board has been cleared. Every move draws from lrand48 in the same order.
#pragma once

#include <array>

namespace botpace {

/// Seconds before the next move of the computer, for a board of rule number `rule` from which
/// `removed` tiles are gone. The three budget tiers (rules up to 24) spend from their own
/// element of `budget` while it is above 0 and use their fixed delay once it is spent.
/// Draws, in this order: a whole 2..3 (used only above rule 40), the random part of a budget
/// tier while its budget lasts, and the jitter 0..4 (0 is quicker by 0.2 s, the rest slower).
float nextDelay(int rule, std::array<float, 3>& budget, int removed);

} // namespace botpace
