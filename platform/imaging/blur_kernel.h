// The Gaussian blur as a sampled kernel, for colour without alpha at small standard deviations, where
// a short kernel costs less than the recursive filter: one pass down the image, each row decoded into
// linear light once (kept in a ring of the rows the kernel reaches), filtered down and then along,
// and encoded back, with no image-sized buffer in between. Built for every vector unit Highway knows.
#pragma once

#include <cstddef>

#include "platform/imaging/blur_passes.h"

namespace imaging::blur {

// Scratch one thread needs (plan.filter holds the kernel; plan.bands is 3).
std::size_t kernelScratchFloats(const Plan& plan);

// Rows first .. first + rows - 1 (those past the last are left out). Each piece decodes the rows the
// kernel reaches beyond it again.
void kernelRows(const Plan& plan, int first, int rows, float* scratch);

}  // namespace imaging::blur
