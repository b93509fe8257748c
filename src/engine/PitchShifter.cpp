#include "PitchShifter.h"

namespace vlmn
{

void PitchShifter::prepare (double) {}

} // namespace vlmn
