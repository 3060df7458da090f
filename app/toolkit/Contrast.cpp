/*
 * Computes relative luminance from sRGB channels and the contrast ratio between two colours. It
 * can also step a colour's HSL lightness until that colour reaches a wanted ratio against another.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

constexpr int kLightnessStep = 4;  // of 255

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) + 0.0722 * Linear(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableAgainst(const QColor& colour, const QColor& other, double ratio) {
  // The second test chooses darkening beside any bright other colour, even when `colour` is
  // brighter still.
  const bool darken = Luminance(other) > Luminance(colour) || Luminance(other) > 0.5;
  QColor adjusted = colour.toHsl();
  while (ContrastRatio(adjusted, other) < ratio) {
    const int lightness = adjusted.lightness();
    // Stops at black or white even when the ratio is not reached, so the loop always ends; the
    // result is then the nearest reachable colour.
    if ((darken && lightness == 0) || (!darken && lightness == 255)) break;
    const int next = darken ? std::max(0, lightness - kLightnessStep) : std::min(255, lightness + kLightnessStep);
    adjusted.setHsl(adjusted.hslHue(), adjusted.hslSaturation(), next);
  }
  return adjusted.toRgb();
}

}  // namespace toolkit
