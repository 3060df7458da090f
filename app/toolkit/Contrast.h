// Colour contrast as readability guidelines measure it (relative luminance,
// ratios from 1:1 to 21:1), and the nearest colour that reaches a ratio.
#pragma once

#include <QColor>

namespace toolkit {

inline constexpr double kReadableContrast = 4.5;  // the least ratio for ordinary text

double ContrastRatio(const QColor& a, const QColor& b);

// `colour` darkened (beside a light `other`) or lightened (beside a dark one)
// in small steps, keeping its hue, until the two reach `ratio`: a background
// for given text, or text for a given background.
QColor ReadableAgainst(const QColor& colour, const QColor& other, double ratio = kReadableContrast);

}  // namespace toolkit
