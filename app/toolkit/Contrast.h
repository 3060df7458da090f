// Colour contrast as readability guidelines measure it (relative luminance,
// ratios from 1:1 to 21:1), and the nearest colour that reaches a ratio.
#pragma once

#include <QColor>

namespace toolkit {

inline constexpr double kReadableContrast = 4.5;  // the least ratio for ordinary text

double ContrastRatio(const QColor& a, const QColor& b);

// `background` darkened (for light text) or lightened (for dark text) in
// small steps, keeping its hue, until `text` on it reaches `ratio`.
QColor ReadableBackground(const QColor& background, const QColor& text, double ratio = kReadableContrast);

}  // namespace toolkit
