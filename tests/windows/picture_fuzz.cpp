// libFuzzer target for norvane-run's picture decoding, built for the host
// with AddressSanitizer and UndefinedBehaviorSanitizer from the same sources
// (kernel/window/pic_*.cpp). Each input is read for its size, then decoded; a
// decoded picture must have the size its header gave, and every result must
// be one of the documented codes.
#include "window/pic_decode.h"

#include <wincalls.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    uint32_t w = 0, h = 0;
    int64_t r = picture_size(bytes, &w, &h);
    if (r != NAPI_WIN_OK && r != NAPI_WIN_BAD_FORMAT) abort();
    if (r != NAPI_WIN_OK && (w || h)) abort();
    Canvas pic;
    int64_t d = decode_picture(bytes, &pic);
    if (d != NAPI_WIN_OK && d != NAPI_WIN_BAD_FORMAT && d != NAPI_WIN_NO_MEMORY) abort();
    if (d == NAPI_WIN_OK && (r != NAPI_WIN_OK || (uint32_t)pic.w != w || (uint32_t)pic.h != h ||
                             pic.px.size() != (size_t)w * h))
        abort();
    if (d != NAPI_WIN_OK && !pic.px.empty()) abort();
    return 0;
}
