#include "DustModule.h"

namespace vlmn
{

void DustModule::prepare (double, int) {}
void DustModule::configure (const DustSettings&) noexcept {}
void DustModule::process (float*, float*, int) noexcept {}

} // namespace vlmn
