/*
 * Passes argc and argv to ApplicationMain; its result is the process's exit status.
 */
#include "platform/application/ApplicationMain.h"

int main(int argc, char** argv) {
    return platform::application::ApplicationMain(argc, argv);
}
