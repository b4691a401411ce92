#include "pacer.h"

namespace play {

uint64_t Pacer::due(uint64_t k) const
{
    const unsigned __int128 us = static_cast<unsigned __int128>(k) * 1000000u * rate_.den / rate_.num;
    return start_ + static_cast<uint64_t>(us);
}

uint64_t Pacer::wait(uint64_t now_us) const
{
    const uint64_t t = due(next());
    return t > now_us ? t - now_us : 0;
}

} // namespace play
