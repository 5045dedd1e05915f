#pragma once

#include <secitem.h>

#include <string>
#include <string_view>

// Nicknames for certificates whose bag carries no friendly name (ours never
// do): the label the import reports is the leaf's nickname.
namespace platform::keychain {

// The name after one that is taken by a certificate of another subject:
// "Name" gives "Name #2", "Name #2" gives "Name #3".
std::string nextNickname(std::string_view taken);

// NSS's nickname callback (SEC_PKCS12NicknameCollisionCallback). NSS passes
// the certificate as `certificate` and calls it first with no name, then again
// with the name it returned for as long as that name belongs to a certificate
// of another subject; it must stop that loop itself. The first name is the
// subject's common name (the whole subject when it has none).
SECItem* nicknameForCertificate(SECItem* taken, PRBool* cancel, void* certificate);

// Starts the count of names asked for by one import.
void resetNicknameRequests();

}  // namespace platform::keychain
