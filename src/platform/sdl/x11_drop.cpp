#include "platform/sdl/x11_drop.h"

#ifdef CARBLAST_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>

#include "platform/sdl/x11_requests.h"
#include "platform/shared/byte_view.h"

// Last, for XESetWireToEvent (Xlib's hook into its reading of events): the
// header defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

constexpr long XDND_VERSION = 5;
// The most a drop may bring, far above any level or link; a source offering
// more (or offering it in pieces, INCR) is refused.
constexpr long MAX_DROP_BYTES = 4L << 20;
constexpr long MAX_TYPES = 64;           // a source's XdndTypeList, read at most this far
constexpr size_t ARRIVED_CAPACITY = 32;  // XDND messages between two refreshes; more are lost
constexpr size_t DONE_CAPACITY = 4;
constexpr char TOO_LARGE[] = "The drop is larger than 4 MiB, more than any level or link.";
constexpr char NOT_GIVEN[] = "The program the drop came from did not hand it over.";
constexpr char NOT_TEXT[] = "The drop is not text, so it names no file or link.";

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct Atoms {
    Atom enter, position, leave, drop, status, finished, type_list, selection, copy, incr;
    Atom property;  // where the dropped data is put on the window
    // The types taken, best first.
    std::array<Atom, 4> wanted;
};

// Main thread only: the filter runs inside SDL's event reading there.
struct State {
    Display* display = nullptr;
    ::Window window = 0;
    Atoms atoms{};
    WireToEvent sdl_client_message = nullptr;
    WireToEvent sdl_selection_notify = nullptr;
    std::array<XEvent, ARRIVED_CAPACITY> arrived{};
    size_t arrived_count = 0;
    // The drag in progress: its source, version and the type taken (None:
    // nothing offered that the game reads).
    ::Window source = 0;
    long version = 0;
    Atom type = None;
    bool converting = false;
    std::deque<DropItem> done;
    std::string hostname;
};

State state;

bool is_xdnd(const XEvent& e) {
    const Atoms& a = state.atoms;
    if (e.type == ClientMessage) {
        const Atom m = e.xclient.message_type;
        return m == a.enter || m == a.position || m == a.leave || m == a.drop;
    }
    // SDL reads a selection whose target is its drag's type, None while it
    // never sees an XdndEnter: those, and every XdndSelection answer.
    return e.type == SelectionNotify &&
           (e.xselection.target == None || e.xselection.selection == a.selection);
}

// Called by Xlib, with the display locked, for every ClientMessage and
// SelectionNotify read from SDL's connection: what belongs to a drop is
// kept for x11_next_drop and never queued for SDL. No Xlib call here.
Bool filter(Display* display, XEvent* event, xEvent* wire) {
    const bool client = (wire->u.u.type & 0x7f) == ClientMessage;
    const WireToEvent sdl = client ? state.sdl_client_message : state.sdl_selection_notify;
    if (sdl(display, event, wire) == False) {
        return False;
    }
    if (display != state.display || !is_xdnd(*event)) {
        return True;
    }
    const ::Window to = client ? event->xclient.window : event->xselection.requestor;
    if (to == state.window && state.arrived_count < ARRIVED_CAPACITY) {
        state.arrived[state.arrived_count++] = *event;
    }
    return False;
}

void send(::Window to, Atom message, long l1, long l2, long l4) {
    x11_send_message(state.display, to, message, {static_cast<long>(state.window), l1, l2, 0, l4});
}

void finish_drag(bool taken) {
    send(state.source, state.atoms.finished, taken ? 1 : 0,
         taken ? static_cast<long>(state.atoms.copy) : 0, 0);
    state.source = 0;
    state.type = None;
    state.converting = false;
}

void keep(DropItem item) {
    if (state.done.size() < DONE_CAPACITY) {
        state.done.push_back(std::move(item));
    }
}

// The best type the source offers: three in the message, or its list.
Atom pick_type(const XClientMessageEvent& m) {
    std::array<Atom, MAX_TYPES> offered{};
    size_t count = 0;
    if ((m.data.l[1] & 1) == 0) {
        for (int k = 2; k < 5; ++k) {
            offered[count++] = static_cast<Atom>(m.data.l[k]);
        }
    } else {
        const X11Property list = x11_read_property(
            state.display, state.source, state.atoms.type_list, MAX_TYPES, XA_ATOM, false);
        count = list.format == 32 ? std::min<size_t>(list.items, offered.size()) : 0;
        for (size_t k = 0; k < count; ++k) {
            long item = 0;
            std::memcpy(&item, list.bytes.data() + k * sizeof(long), sizeof item);
            offered[k] = static_cast<Atom>(item);
        }
    }
    for (const Atom wanted : state.atoms.wanted) {
        if (std::find(offered.begin(), offered.begin() + count, wanted) !=
            offered.begin() + count) {
            return wanted;
        }
    }
    return None;
}

void on_message(const XClientMessageEvent& m) {
    const Atoms& a = state.atoms;
    const auto from = static_cast<::Window>(m.data.l[0]);
    if (m.message_type == a.enter) {
        state.source = from;
        state.version = static_cast<long>(static_cast<unsigned long>(m.data.l[1]) >> 24);
        state.converting = false;
        // A newer protocol than ours is not taken: the source is to look on.
        state.type = state.version <= XDND_VERSION ? pick_type(m) : None;
        return;
    }
    if (from != state.source || state.source == 0) {
        return;  // not the drag that entered
    }
    if (m.message_type == a.leave) {
        state.source = 0;
        state.type = None;
    } else if (m.message_type == a.position) {
        const bool take = state.type != None;
        send(state.source, a.status, take ? 1 : 0, 0, take ? static_cast<long>(a.copy) : 0);
    } else if (m.message_type == a.drop && !state.converting) {
        if (state.type == None) {
            finish_drag(false);
            return;
        }
        const Time time = state.version >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
        state.converting = x11_guarded(state.display, [time] {
            XConvertSelection(state.display, state.atoms.selection, state.type,
                              state.atoms.property, state.window, time);
        });
        if (!state.converting) {
            keep({DropKind::REFUSED, NOT_GIVEN, 0});
            finish_drag(false);
        }
    }
}

// The dropped data, read from the window's property once the source has
// put it there.
void on_selection(const XSelectionEvent& e) {
    if (!state.converting || e.selection != state.atoms.selection) {
        return;
    }
    // Only the property asked for is read and deleted: the answer comes from
    // another client and may name any property of the window.
    if (e.property != state.atoms.property) {
        keep({DropKind::REFUSED, NOT_GIVEN, 0});
        finish_drag(false);
        return;
    }
    const X11Property p = x11_read_property(state.display, state.window, e.property,
                                            MAX_DROP_BYTES / 4, AnyPropertyType, true);
    DropItem item{DropKind::REFUSED, NOT_GIVEN, 0};
    if (p.after > 0 || p.type == state.atoms.incr) {
        item.value = TOO_LARGE;
    } else if (p.type != None && p.format != 8) {
        item.value = NOT_TEXT;
    } else if (p.type != None) {
        item = state.type == state.atoms.wanted[0] ? read_uri_list(p.bytes, state.hostname)
                                                   : DropItem{DropKind::TEXT, p.bytes, 1};
    }
    const bool taken = item.kind != DropKind::REFUSED;
    keep(std::move(item));
    finish_drag(taken);
}

}  // namespace

void x11_prepare_drops() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
        SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    }
}

void x11_take_drops(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    state.window = info.info.x11.window;
    state.atoms = Atoms{atom("XdndEnter"),
                        atom("XdndPosition"),
                        atom("XdndLeave"),
                        atom("XdndDrop"),
                        atom("XdndStatus"),
                        atom("XdndFinished"),
                        atom("XdndTypeList"),
                        atom("XdndSelection"),
                        atom("XdndActionCopy"),
                        atom("INCR"),
                        atom("CARBLAST_DROP"),
                        {atom("text/uri-list"), atom("text/plain;charset=utf-8"),
                         atom("UTF8_STRING"), atom("text/plain")}};
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) {
        state.hostname = host.data();
    }
    if (state.display == nullptr) {
        state.display = display;
        state.sdl_client_message = XESetWireToEvent(display, ClientMessage, filter);
        state.sdl_selection_notify = XESetWireToEvent(display, SelectionNotify, filter);
    }
    // A 32-bit property is handed to Xlib as longs.
    std::array<char, sizeof(long)> version{};
    const long ours = XDND_VERSION;
    std::memcpy(version.data(), &ours, sizeof ours);
    XChangeProperty(display, state.window, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    unsigned_bytes(version.data()), 1);
    XFlush(display);
}

bool x11_next_drop(DropItem& item) {
    if (state.display != nullptr && state.arrived_count > 0) {
        // Requests made here read events, which may add to the arrivals:
        // those are handled at the next call.
        const std::array<XEvent, ARRIVED_CAPACITY> arrived = state.arrived;
        const size_t count = state.arrived_count;
        state.arrived_count = 0;
        for (size_t k = 0; k < count; ++k) {
            if (arrived[k].type == ClientMessage) {
                on_message(arrived[k].xclient);
            } else {
                on_selection(arrived[k].xselection);
            }
        }
    }
    if (state.done.empty()) {
        return false;
    }
    item = std::move(state.done.front());
    state.done.pop_front();
    return true;
}

#else

void x11_prepare_drops() {}
void x11_take_drops(SDL_Window* /*window*/) {}
bool x11_next_drop(DropItem& /*item*/) {
    return false;
}

#endif
