// A clipboard manager for the tests: it owns the CLIPBOARD_MANAGER selection
// and takes over the clipboard of a program that ends, as the ICCCM describes
// (the program asks the manager to convert CLIPBOARD_MANAGER to SAVE_TARGETS;
// the manager copies the clipboard's text, becomes the clipboard's owner and
// then answers). It keeps text only, which is all the installer copies.
//
//   clipboard-manager       prints "ready" once it owns CLIPBOARD_MANAGER and
//                           serves until the X server ends
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// property is the SAVED_CLIPBOARD atom, the property on the manager's own window where the fetched
// clipboard text arrives.
struct Atoms {
    Atom clipboard, manager, saveTargets, targets, utf8, text, nullType, property;
};

// Passing False creates each atom when the server does not know it yet.
Atoms internAtoms(Display* display) {
    return {XInternAtom(display, "CLIPBOARD", False),
            XInternAtom(display, "CLIPBOARD_MANAGER", False),
            XInternAtom(display, "SAVE_TARGETS", False),
            XInternAtom(display, "TARGETS", False),
            XInternAtom(display, "UTF8_STRING", False),
            XInternAtom(display, "TEXT", False),
            XInternAtom(display, "NULL", False),
            XInternAtom(display, "SAVED_CLIPBOARD", False)};
}

// Predicate for XIfEvent: only SelectionNotify matches, so other events stay queued for the main
// loop.
Bool isSelectionNotify(Display*, XEvent* event, XPointer) {
    return event->type == SelectionNotify ? True : False;
}

// The clipboard's text as its owner converts it to UTF8_STRING; nothing when
// it refuses.
bool fetchClipboard(Display* display, Window self, const Atoms& atoms, std::string& text) {
    // XIfEvent blocks until the clipboard owner answers this conversion; the reply's property is
    // None when the owner refused or no owner exists.
    XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.property, self, CurrentTime);
    XEvent reply;
    XIfEvent(display, &reply, isSelectionNotify, nullptr);
    if (reply.xselection.property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 1<<24 32-bit units and deletes the property; only 8-bit data is accepted as
    // text, anything else counts as a refusal.
    if (XGetWindowProperty(display, self, atoms.property, 0, 1 << 24, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        format != 8) {
        if (data != nullptr) XFree(data);
        return false;
    }
    // With format 8, count is the number of bytes.
    text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return true;
}

// A SelectionNotify sent to the requestor completes its conversion; property None tells it the
// request was refused. XFlush sends it now rather than at the next flushing call.
void answer(Display* display, const XSelectionRequestEvent& request, Atom property) {
    XEvent notify = {};
    notify.xselection.type = SelectionNotify;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = property;
    notify.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &notify);
    XFlush(display);
}

void setAtoms(Display* display, const XSelectionRequestEvent& request,
              const std::vector<Atom>& list) {
    // Xlib takes format-32 property data as an array of long, so the atoms are widened before
    // XChangeProperty.
    std::vector<long> values(list.begin(), list.end());
    XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("clipboard-manager: cannot open the display\n", stderr);
        return 1;
    }
    const Atoms atoms = internAtoms(display);
    const Window self =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Ownership can be refused without an error, so it is read back; a different owner means
    // another manager already runs.
    XSetSelectionOwner(display, atoms.manager, self, CurrentTime);
    if (XGetSelectionOwner(display, atoms.manager) != self) {
        std::fputs("clipboard-manager: another manager runs\n", stderr);
        return 1;
    }
    // stdout usually goes to a file here and would be fully buffered; the flush lets the test see
    // "ready" at once.
    std::puts("ready");
    std::fflush(stdout);

    std::string saved;
    // True only while this client owns CLIPBOARD with the saved text; it decides whether clipboard
    // requests are served.
    bool holdsClipboard = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // SelectionClear means another client took the clipboard, so the saved text is no longer
        // offered.
        if (event.type == SelectionClear && event.xselectionclear.selection == atoms.clipboard) {
            holdsClipboard = false;
            continue;
        }
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        // Old clients leave the property unset: the target then names it.
        const Atom property = request.property != None ? request.property : request.target;

        if (request.selection == atoms.manager) {
            // TARGETS on CLIPBOARD_MANAGER advertises SAVE_TARGETS, which is how a program finds
            // out that saving is supported.
            if (request.target == atoms.targets) {
                setAtoms(display, request, {atoms.targets, atoms.saveTargets});
                answer(display, request, property);
            } else if (request.target == atoms.saveTargets) {
                if (fetchClipboard(display, self, atoms, saved)) {
                    XSetSelectionOwner(display, atoms.clipboard, self, CurrentTime);
                    holdsClipboard = XGetSelectionOwner(display, atoms.clipboard) == self;
                }
                XChangeProperty(display, request.requestor, property, atoms.nullType, 32,
                                PropModeReplace, nullptr, 0);
                answer(display, request, holdsClipboard ? property : None);
            } else {
                answer(display, request, None);
            }
        } else if (request.selection == atoms.clipboard && holdsClipboard) {
            // The targets offered match the three text targets served below.
            if (request.target == atoms.targets) {
                setAtoms(display, request, {atoms.targets, atoms.utf8, XA_STRING, atoms.text});
                answer(display, request, property);
            } else if (request.target == atoms.utf8 || request.target == XA_STRING ||
                       request.target == atoms.text) {
                XChangeProperty(display, request.requestor, property, atoms.utf8, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(saved.data()),
                                static_cast<int>(saved.size()));
                answer(display, request, property);
            } else {
                answer(display, request, None);
            }
        } else {
            // Other selections, and CLIPBOARD while not held, are refused.
            answer(display, request, None);
        }
    }
}
