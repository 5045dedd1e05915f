#pragma once

namespace bench {

// A well-formed pair of codes, as a user would bring them.
inline constexpr const char* kUserNumber = "HAV12345678901";
inline constexpr const char* kVerificationCode = "AB-CDEF-GHIJ-KLMNOP";

}  // namespace bench
