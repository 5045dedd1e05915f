/*
 * Reads an NSS store back through the certutil command, so tests can check what was imported
 * without relying on the code under test.
 */
#include "tests/service/StoreContents.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/TempNssDatabase.h"

namespace service_testing {

std::vector<std::string> userCertificateNicknames(const std::string& storeLocation) {
    int status = 0;
    const std::string listing =
        testing_support::runCommand("certutil -L -d '" + storeLocation + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << listing;
    std::vector<std::string> nicknames;
    std::istringstream lines(listing);
    const std::string trust = "u,u,u";
    // Each listing row ends in its trust flags: a row "Name   u,u,u  " has its trailing blanks
    // cut, its flags checked and removed, then its padding cut, leaving "Name"; header, blank and
    // short rows fail a check and are skipped.
    for (std::string line; std::getline(lines, line);) {
        const auto end = line.find_last_not_of(' ');
        if (end == std::string::npos || end + 1 < trust.size()) continue;
        line.erase(end + 1);
        if (line.compare(line.size() - trust.size(), trust.size(), trust) != 0) continue;
        line.erase(line.size() - trust.size());
        line.erase(line.find_last_not_of(' ') + 1);
        nicknames.push_back(line);
    }
    return nicknames;
}

std::string privateKeyListing(const std::string& storeLocation) {
    return testing_support::runCommand("certutil -K -d '" + storeLocation + "' 2>&1");
}

}  // namespace service_testing
