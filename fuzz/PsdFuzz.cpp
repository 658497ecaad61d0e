// Fuzz target: the Photoshop decoder must take any bytes without reading out of
// bounds, crashing or hanging.
#include "preview/PsdDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small limits keep each run quick; the code paths are the same.
    const tarnel::TPictureLimits limits{2048, std::int64_t{64} << 20};
    const QImage image = tarnel::DecodePsd({data, size}, limits);
    (void)image;
    return 0;
}
