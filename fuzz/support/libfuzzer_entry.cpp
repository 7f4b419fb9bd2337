// The libFuzzer entry points of a fuzz program: the one target linked into it.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/log.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zk::set_console_log(false); // readers log their errors; millions of lines help nobody
    if (zk::fuzz::targets().size() != 1) zk::fuzz::fault("a fuzz program links exactly one target");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zk::fuzz::targets().front().run(data, size);
}
