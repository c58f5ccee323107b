#pragma once
// What the processor offers beyond the baseline the programs are built for, asked once: the
// readers with wider loops take them only where they are there.

namespace tavo {

#if defined(__x86_64__)
inline bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

inline bool hasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3") != 0;
  return has;
}
#endif

}  // namespace tavo
