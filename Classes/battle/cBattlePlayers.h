// The names the battle screens show for the two sides.
#pragma once

#include <string>

namespace battleplayers {

/// The local player: the own record's name, else the profile's.
std::string myName();
/// The opponent: the other user's name ("#<id>" when they have none) while that user holds a seat in the room,
/// otherwise the computer (a battle against the computer has no other user; an earlier opponent's or inviter's record
/// may still be held).
std::string rivalName();

} // namespace battleplayers
