#pragma once
// The processor architecture the program is built for, as reported in the
// diagnostics log and to the relay server.

namespace lumoth {

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char *kPlatform = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr const char *kPlatform = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr const char *kPlatform = "x86";
#elif defined(__arm__) || defined(_M_ARM)
inline constexpr const char *kPlatform = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
inline constexpr const char *kPlatform = "riscv64";
#else
#error "unknown processor architecture: add its name to platform.hpp"
#endif

} // namespace lumoth
