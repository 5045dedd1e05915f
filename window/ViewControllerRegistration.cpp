// The interface file names the window's controller by class name; the
// application makes it from this registration. The program links this
// library whole, since nothing refers to this file by symbol.
#include "platform/application/ClassRegistry.h"
#include "window/ViewController.h"

namespace {
const bool registered = platform::application::registerClass<ViewController>("ViewController");
}  // namespace
