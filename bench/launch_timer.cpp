// Starts a program on the X server named by DISPLAY and measures, from outside the program, the time from its exec
// to the moment the X server maps its first top-level window, which is when that window appears on screen:
//   varrel_bench_launch PROGRAM [ARGUMENT...]
// Prints one line "seconds=S title=TITLE" and ends the program. Run it on a private server (Xvfb) with no window
// manager, where every top-level window is a child of the root and nothing else maps windows.

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto giveUpAfter = std::chrono::seconds(30);

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::string windowTitle(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

// Waits for the first top-level window to be mapped; false if the program ended (then *ended is set) or time ran
// out first.
bool waitForFirstMap(xcb_connection_t *connection, xcb_window_t root, pid_t pid, xcb_window_t *mapped, bool *ended)
{
    const auto end = Clock::now() + giveUpAfter;
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (Clock::now() < end) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool found = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                               reinterpret_cast<xcb_map_notify_event_t *>(event)->event == root &&
                               !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
            if (found)
                *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            std::free(event);
            if (found)
                return true;
        }
        *ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (*ended || xcb_connection_has_error(connection))
            return false;
        poll(&descriptor, 1, 100);
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the server has taken the selection before the program can map anything.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(connection,
                              xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)),
            &std::free);
        error) {
        std::fprintf(stderr, "cannot watch the root window (X error %d)\n", error->error_code);
        return 2;
    }

    const auto start = Clock::now();
    pid_t pid = 0;
    if (const int failed = posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[1], std::strerror(failed));
        return 1;
    }
    xcb_window_t window = XCB_NONE;
    bool ended = false;
    const bool shown = waitForFirstMap(connection, root, pid, &window, &ended);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const std::string title = shown ? windowTitle(connection, window) : std::string();

    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    xcb_disconnect(connection);
    if (!shown) {
        std::fprintf(stderr, "%s showed no window\n", argv[1]);
        return 1;
    }
    std::printf("seconds=%.4f title=%s\n", elapsed.count(), title.c_str());
    return 0;
}
