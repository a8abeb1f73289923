// Session texts: drawn from the kernel's cryptographic source, compared only through hashes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace srv {

/// A new session text: 160 bits from getrandom(2) in lower-case hexadecimal (40 characters).
/// None when the kernel gives no random bytes (the caller refuses the login then).
std::optional<std::string> newSessionText();

/// The stored form of a session text (hex SHA-256).
std::string sessionHash(std::string_view sessionText);

/// Compares two texts of equal length without an early exit, so the time of a failed
/// comparison says nothing about where the texts differ.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace srv
