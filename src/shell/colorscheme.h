#pragma once

// The two looks the window can take.
enum class ColorScheme {
    Light,
    Dark,
};
