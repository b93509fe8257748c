#pragma once

namespace vlmn
{

// Cuts a host block of `total` samples into chunks of at most `limit`
// samples and calls render (start, length) for each, in order. A block longer
// than announced is cut, never truncated and never overrun.
template <typename Render>
void forEachChunk (int total, int limit, Render&& render)
{
    if (limit <= 0)
        return;
    for (int start = 0; start < total; start += limit)
        render (start, total - start < limit ? total - start : limit);
}

} // namespace vlmn
