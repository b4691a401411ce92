#include "pacer.h"

namespace play {

uint64_t Pacer::due(uint64_t k) const
{
    // k * 10^6 * den / num, exactly and in 64 bits (32-bit targets have no
    // 128-bit integers): with k = q num + r and P = 10^6 den = a num + b,
    // k P / num = q P + r a + r b / num, and r b < num^2 fits (both parts of
    // a rate stay below 10^9).
    const uint64_t p = 1000000 * rate_.den;
    const uint64_t q = k / rate_.num, r = k % rate_.num;
    const uint64_t a = p / rate_.num, b = p % rate_.num;
    return start_ + q * p + r * a + r * b / rate_.num;
}

uint64_t Pacer::wait(uint64_t now_us) const
{
    const uint64_t t = due(next());
    return t > now_us ? t - now_us : 0;
}

} // namespace play
