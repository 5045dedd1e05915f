#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Settings.h"

#ifndef SERVICE_HOST
#error "SERVICE_HOST must name the certificate web service's host (a CMake cache variable)"
#endif

// The request service's built-in constants. The two endpoint addresses are
// kept only as Base64 text, made when the program is built: the plain
// addresses are never stored, and every post decodes its address anew.
namespace service {

namespace build_time {

// Joins string literals without their terminating zeros.
template <std::size_t... N>
constexpr auto join(const char (&... parts)[N]) {
    std::array<char, ((N - 1) + ...)> out{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) out[at++] = part[i];
    };
    (append(parts, N - 1), ...);
    return out;
}

// Standard Base64 (RFC 4648 alphabet, "=" fill, no line breaks).
template <std::size_t N>
constexpr std::array<char, (N + 2) / 3 * 4> base64(const std::array<char, N>& bytes) {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<char, (N + 2) / 3 * 4> out{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < N; i += 3) {
        const std::size_t left = N - i;
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0U;
        const unsigned b2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0U;
        const unsigned group = (b0 << 16U) | (b1 << 8U) | b2;
        out[at++] = alphabet[(group >> 18U) & 63U];
        out[at++] = alphabet[(group >> 12U) & 63U];
        out[at++] = left > 1 ? alphabet[(group >> 6U) & 63U] : '=';
        out[at++] = left > 2 ? alphabet[group & 63U] : '=';
    }
    return out;
}

inline constexpr auto requestUrl =
    base64(join("https://", SERVICE_HOST, "/certificaatbeheer/site/Tarvolinde/RequestCertificaat"));
inline constexpr auto finishUrl =
    base64(join("https://", SERVICE_HOST,
                "/certificaatbeheer/site/Tarvolinde/SetCertificaatInstallatieVoltooid"));

}  // namespace build_time

inline constexpr std::string_view serviceHost = SERVICE_HOST;
inline constexpr std::string_view requestUrlBase64{build_time::requestUrl.data(),
                                                   build_time::requestUrl.size()};
inline constexpr std::string_view finishUrlBase64{build_time::finishUrl.data(),
                                                  build_time::finishUrl.size()};

// The PKCS#12 bundle's password, handed both to the bundle writer and to the
// keychain import: a setting (default "transitSeal") rather than a password
// built into the program.
inline std::string bundleKeyphrase() {
    return platform::settings::bundlePassphrase();
}

}  // namespace service
