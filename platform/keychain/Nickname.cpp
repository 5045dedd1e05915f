/*
 * Answers NSS's nickname callback for one import. The first request gets the certificate's common
 * name, or its whole subject name when that is empty. Each repeat request appends or raises a "
 * #n" count on the taken name. A thread-local counter, zeroed by resetNicknameRequests before each
 * import, cancels the import after 1000 requests.
 */
#include "platform/keychain/Nickname.h"

#include <cert.h>
#include <string.h>

#include "platform/keychain/NssOwnership.h"

namespace platform::keychain {
namespace {

// NSS asks again for as long as the returned name is taken, and would loop
// forever if we kept answering; past this many names the import is
// cancelled instead.
constexpr int kMostNicknameRequests = 1000;
// Counted per thread, so the reset and the callbacks it counts must run on the same thread.
thread_local int nicknameRequests = 0;

std::string firstNickname(const CERTCertificate& certificate) {
    const UniquePortText commonName(CERT_GetCommonName(&certificate.subject));
    if (commonName && commonName.get()[0] != '\0') return commonName.get();
    return certificate.subjectName != nullptr ? certificate.subjectName : "";
}

SECItem* nicknameItem(const std::string& name) {
    // One byte more than the name so the copy keeps its terminating zero, while len leaves that
    // zero out.
    SECItem* item = SECITEM_AllocItem(nullptr, nullptr, static_cast<unsigned>(name.size() + 1));
    if (item == nullptr) return nullptr;
    memcpy(item->data, name.c_str(), name.size() + 1);
    item->len = static_cast<unsigned>(name.size());
    item->type = siAsciiString;
    return item;
}

}  // namespace

std::string nextNickname(std::string_view taken) {
    const std::size_t mark = taken.rfind(" #");
    if (mark != std::string_view::npos) {
        const std::string_view digits = taken.substr(mark + 2);
        // A count is 1 to 6 digits without a leading zero, which keeps stoi within int. "Name #41"
        // gives "Name #42", while "Name #07" or "Name #" gets " #2" appended.
        const bool isCount = !digits.empty() && digits.size() <= 6 && digits.front() != '0' &&
                             digits.find_first_not_of("0123456789") == std::string_view::npos;
        if (isCount) {
            return std::string(taken.substr(0, mark)) + " #" +
                   std::to_string(std::stoi(std::string(digits)) + 1);
        }
    }
    return std::string(taken) + " #2";
}

SECItem* nicknameForCertificate(SECItem* taken, PRBool* cancel, void* certificate) {
    *cancel = PR_FALSE;
    // Counted before the null check, so a call without a certificate also uses up a request.
    if (++nicknameRequests > kMostNicknameRequests || certificate == nullptr) {
        *cancel = PR_TRUE;
        return nullptr;
    }
    if (taken == nullptr || taken->data == nullptr || taken->len == 0) {
        const std::string name = firstNickname(*static_cast<CERTCertificate*>(certificate));
        if (!name.empty()) return nicknameItem(name);
        *cancel = PR_TRUE;
        return nullptr;
    }
    std::string_view takenName(reinterpret_cast<const char*>(taken->data), taken->len);
    // A friendly name from a bag may count its terminating zero.
    while (!takenName.empty() && takenName.back() == '\0') takenName.remove_suffix(1);
    return nicknameItem(nextNickname(takenName));
}

void resetNicknameRequests() {
    nicknameRequests = 0;
}

}  // namespace platform::keychain
