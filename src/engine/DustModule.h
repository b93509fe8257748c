#pragma once

// The dust macro: wow and flutter, jitter, pink noise with crackle and the
// decimators. (Interface in place; the processing arrives with its own work.)

namespace vlmn
{

// What the dust macro asks of the module for one chunk (filled by the engine
// parameter mapping for each era).
struct DustSettings
{
};

class DustModule
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void configure (const DustSettings& settings) noexcept;
    void process (float* left, float* right, int n) noexcept;
};

} // namespace vlmn
