#pragma once

#include <QString>

// Tests only: a read-only look at the window's process-wide state, which the
// controller keeps outside its instances.
namespace window_testing {

struct WindowState {
    QString usernrText;
    QString verificationnrText;
    QString detailsLog;
    bool detailsShown = false;
};

WindowState windowState();

}  // namespace window_testing
