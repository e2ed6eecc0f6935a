#pragma once
// Files compiled into the program at build time (the pictures, the icon, the stored form).
#include <cstdint>
#include <span>
#include <string_view>

// The bytes of the embedded file with this name (e.g. "Enemy.bmp"); empty when there is none.
std::span<const std::uint8_t> FindResource(std::string_view name);
