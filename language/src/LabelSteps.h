// The steps of the span finder's labelling: the leading label of a cell's
// totals, and one cell's totals from the last. They run once for every cell
// and language a text's rankings name, and are written for speed; each has
// a plain form that the quick one must agree with bit for bit.
#pragma once

#include <cstdint>
#include <vector>

namespace corvala::language {

enum class LabelKernel { kQuick, kPlain };

// The first position of the largest of `totals`, as std::max_element finds
// it (the quick form compares in four chains; one chain waits for each
// comparison in turn). Empty totals: 0.
uint32_t LeadingLabel(const std::vector<double>& totals, LabelKernel kernel = LabelKernel::kQuick);

// One cell's step, from the totals `before` to `after` (k labels), with the
// cell's evidence `gained`: each label goes on from itself, or switches
// from the leading label `leader` where that pays more (`switched`: the
// leader's total less the cost of a switch); the leader itself goes on.
// cameFrom[l]: the label that label l came from. The quick form takes four
// labels at a time where the processor has AVX2.
void StepLabels(const double* before, const double* gained, double* after, uint32_t* cameFrom, uint32_t k,
                uint32_t leader, double switched, LabelKernel kernel = LabelKernel::kQuick);

}  // namespace corvala::language
