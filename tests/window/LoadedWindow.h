#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QString>
#include <memory>

#include "platform/application/InterfaceFile.h"
#include "tests/support/ScopedEnv.h"
#include "window/ViewController.h"

namespace window_test {

// The main window, its ViewController and the application delegate, made and
// connected from the real interface file by the application's own loader.
// launch() then sends the life-cycle events in the platform's order.
class LoadedWindow {
public:
    LoadedWindow();
    // The controller goes first, so that nothing it queued reaches a
    // destroyed control.
    ~LoadedWindow();
    LoadedWindow(const LoadedWindow&) = delete;
    LoadedWindow& operator=(const LoadedWindow&) = delete;

    // awakeFromNib, viewDidLoad, the window shown, viewDidAppear.
    void launch();

    QMainWindow* window() const { return loaded_.window.get(); }
    ViewController* controller() const { return controller_; }

private:
    platform::application::LoadedInterface loaded_;
    ViewController* controller_ = nullptr;
};

// Loads the interface file into a new main window; fails the test (and
// returns nullptr) when it cannot.
std::unique_ptr<QMainWindow> loadMainWindow();

// For tests that must not start a run: every connection the request service
// might make goes to a closed port on this machine, and the store to a folder
// that does not exist.
class NoServiceEnvironment {
public:
    NoServiceEnvironment();

private:
    testing_support::ScopedEnv connectTo_;
    testing_support::ScopedEnv store_;
    testing_support::ScopedEnv caFile_;
};

// A window launched with an empty clipboard, so it shows the form, with its
// start-up tasks run; no run it starts can reach a service.
class LaunchedWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    ViewController* controller() const { return loaded_.controller(); }
    QMainWindow* window() const { return loaded_.window(); }

private:
    NoServiceEnvironment environment_;
    LoadedWindow loaded_;
};

}  // namespace window_test
