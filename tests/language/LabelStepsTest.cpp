// The labelling's steps, quick against plain, bit for bit: totals with ties
// (the first of equals leads), zeros of both signs, infinities and values
// that are not numbers, switches that cost nothing or less, and label counts
// on both sides of the four that a vector step takes.
#include "LabelSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace corvala::language {
namespace {

double RandomTotal(std::mt19937& random, bool withNaN) {
  static const double kValues[] = {0.0, -0.0, 1.5, 1.5, 7.25, 30.0, -2.0, std::numeric_limits<double>::infinity()};
  if (withNaN && random() % 9 == 0) return std::numeric_limits<double>::quiet_NaN();
  if (random() % 3 == 0) return static_cast<double>(random() % 1000) / 8.0;
  return kValues[random() % (sizeof kValues / sizeof kValues[0])];
}

TEST(LabelSteps, LeadingLabelIsTheFirstLargest) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::vector<double> totals(random() % 41);
    for (double& total : totals) total = RandomTotal(random, round % 4 == 3);
    EXPECT_EQ(LeadingLabel(totals, LabelKernel::kPlain), LeadingLabel(totals, LabelKernel::kQuick))
        << "round " << round << ", " << totals.size() << " totals";
  }
}

TEST(LabelSteps, StepMatchesThePlainStep) {
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    const auto k = static_cast<uint32_t>(1 + random() % 40);
    std::vector<double> before(k);
    std::vector<double> gained(k);
    for (double& total : before) total = RandomTotal(random, round % 5 == 4);
    for (double& evidence : gained) evidence = static_cast<double>(random() % 64) / 4.0;
    const auto leader = static_cast<uint32_t>(random() % k);
    const double costs[] = {15.0, 0.0, -3.0, 1.5};
    const double switched = before[leader] - costs[random() % 4];

    std::vector<double> plain(k);
    std::vector<double> quick(k);
    std::vector<uint32_t> plainFrom(k);
    std::vector<uint32_t> quickFrom(k);
    StepLabels(before.data(), gained.data(), plain.data(), plainFrom.data(), k, leader, switched, LabelKernel::kPlain);
    StepLabels(before.data(), gained.data(), quick.data(), quickFrom.data(), k, leader, switched, LabelKernel::kQuick);
    EXPECT_EQ(0, std::memcmp(plain.data(), quick.data(), k * sizeof(double))) << "round " << round << ", " << k;
    EXPECT_EQ(plainFrom, quickFrom) << "round " << round << ", " << k << " labels, leader " << leader;
  }
}

}  // namespace
}  // namespace corvala::language
