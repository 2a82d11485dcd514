/*
 * Lets processes of one user notice each other and pass on a focus request, through files in a
 * runtime folder. A global atom is a lock file held with flock, which other processes see as
 * present while its descriptor is open. A window title is a Unix socket: PlatListenForWindowTitle
 * binds it and starts a Listener thread, FindWindowA connects to it, and PlatPostToFoundWindow
 * sends one byte over that connection. The thread just counts such bytes, and PlatTakeFocusRequest
 * uses the count up. g_guard protects the three maps and the atom counter.
 */
#include "platform/PlatInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr uint8_t kFocusByte = 0x07;  // the one request a listener takes

std::mutex g_guard;

// A name as a file name: letters, digits, '-' and '_' stay, the rest become '_'.
std::string FileNameOf(const char* name)
{
    // Different names can share one file: "My Game" and "My.Game" both give "My_Game", and so
    // count as the same atom or window.
    std::string out;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out += plain ? c : '_';
    }
    return out;
}

// An atom added by this process; the open descriptor is what keeps the lock.
struct HeldAtom {
    int fd = -1;
    std::string path;
};
std::map<ATOM, HeldAtom> g_atoms;
ATOM g_nextAtom = 0xC000;  // where string atoms start

std::string LockPath(const char* name) { return PlatRuntimeFolder() + "/" + FileNameOf(name) + ".lock"; }

std::string SocketPath(const char* title) { return PlatRuntimeFolder() + "/" + FileNameOf(title) + ".sock"; }

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The size test leaves room for the terminating null, which the copy below includes.
    if (path.empty() || path.size() >= sizeof address->sun_path) {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A window of another instance, as FindWindowA found it: a connected socket.
struct FoundWindow {
    int fd = -1;
};
// Keyed by the object's own address, the handle FindWindowA returns; the first post to it removes
// the entry.
std::map<HWND, std::unique_ptr<FoundWindow>> g_found;

// Owns the bound socket, its path and the thread that accepts connections, one at a time, until
// destruction.
class Listener {
public:
    Listener(int listenFd, std::string path) : m_listen(listenFd), m_path(std::move(path))
    {
        // The thread's poll has no timeout, so a byte on this pipe is what wakes it to stop. The
        // pipe has to exist before the thread starts.
        if (pipe(m_stop) != 0) {
            m_stop[0] = m_stop[1] = -1;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~Listener()
    {
        if (m_stop[1] >= 0) {
            const char b = 0;
            (void)!write(m_stop[1], &b, 1);
        }
        // The thread still polls and accepts on m_listen, so it has to finish before the
        // descriptors are closed.
        m_thread.join();
        close(m_listen);
        unlink(m_path.c_str());
        for (int fd : m_stop) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Take()
    {
        // Takes one request off without going below zero. A failed exchange reloads n, so a
        // request counted meanwhile by the thread is kept.
        int n = m_requests.load();
        while (n > 0) {
            if (m_requests.compare_exchange_weak(n, n - 1)) {
                return true;
            }
        }
        return false;
    }

private:
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(fds, m_stop[0] >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Checked before the listening socket, so waiting connections do not delay the stop.
            if ((fds[1].revents & POLLIN) != 0) {
                return;
            }
            if ((fds[0].revents & POLLIN) == 0) {
                continue;
            }
            const int peer = accept(m_listen, nullptr, nullptr);
            if (peer < 0) {
                continue;
            }
            Serve(peer);
            close(peer);
        }
    }

    // Only this user's processes are heard, and of them only the focus byte.
    void Serve(int peer)
    {
        ucred cred{};
        socklen_t size = sizeof cred;
        if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != getuid()) {
            return;
        }
        pollfd p = {peer, POLLIN, 0};
        // A client that connects and stays silent holds the thread for at most a second. One that
        // closes without sending makes read return 0 and counts as no request.
        if (poll(&p, 1, 1000) <= 0) {
            return;
        }
        uint8_t byte = 0;
        if (read(peer, &byte, 1) == 1 && byte == kFocusByte) {
            ++m_requests;
        }
    }

    int m_listen;
    std::string m_path;
    int m_stop[2] = {-1, -1};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
std::map<HWND, std::unique_ptr<Listener>> g_listeners;

}  // namespace

// XDG_RUNTIME_DIR is used when it is an absolute path to an existing directory. Otherwise a folder
// per user is made: TMPDIR "/var/tmp" and user id 1000 give "/var/tmp/vorlixworlds-1000". An empty
// result means no usable folder.
std::string PlatRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat runtimeStat {};
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &runtimeStat) == 0 && S_ISDIR(runtimeStat.st_mode)) {
        return runtime;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vorlixworlds-" +
                         std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "";
    }
    // Someone else's folder of that name, or one others may write, is not used.
    struct stat st {};
    // lstat does not follow a symbolic link, so a link of that name is refused. Any group or other
    // permission also refuses it: mode 0755 leaves 055 after the mask, 0700 leaves 0.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        return "";
    }
    return folder;
}

ATOM GlobalFindAtomA(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    std::lock_guard<std::mutex> g(g_guard);
    const std::string path = LockPath(name);
    // This process's own atoms are looked up first, to answer with their real values; the lock
    // test below can only tell that somebody holds the file.
    for (const auto& held : g_atoms) {
        if (held.second.path == path) {
            return held.first;
        }
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    // A lock file nobody holds is what a program that ended left: no atom.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    // One below the first value GlobalAddAtomA gives out: it says that the atom exists elsewhere,
    // not which number it has there.
    return held ? ATOM(0xBFFF) : 0;
}

ATOM GlobalAddAtomA(const char* name)
{
    if (name == nullptr || name[0] == '\0' || PlatRuntimeFolder().empty()) {
        return 0;
    }
    std::lock_guard<std::mutex> g(g_guard);
    const std::string path = LockPath(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return 0;
    }
    // flock belongs to the opened file, not the process, so adding a name twice here fails just as
    // it does when another process holds it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return 0;
    }
    const ATOM atom = g_nextAtom++;
    g_atoms[atom] = {fd, path};
    return atom;
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    std::lock_guard<std::mutex> g(g_guard);
    auto it = g_atoms.find(atom);
    if (it == g_atoms.end()) {
        return atom;
    }
    // Removed while the lock is still held; after the close, another process could have locked
    // this file and would then lose it.
    unlink(it->second.path.c_str());
    close(it->second.fd);  // the lock goes with the descriptor
    g_atoms.erase(it);
    return 0;
}

HWND FindWindowA(const char*, const char* title)
{
    if (title == nullptr || title[0] == '\0') {
        return nullptr;
    }
    sockaddr_un address;
    if (!FillAddress(SocketPath(title), &address)) {
        return nullptr;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    // A socket file whose listener has gone refuses the connection: no window.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return nullptr;
    }
    auto found = std::make_unique<FoundWindow>();
    found->fd = fd;
    HWND handle = found.get();
    std::lock_guard<std::mutex> g(g_guard);
    g_found[handle] = std::move(found);
    return handle;
}

BOOL PlatPostToFoundWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<FoundWindow> found;
    {
        std::lock_guard<std::mutex> g(g_guard);
        auto it = g_found.find(window);
        if (it == g_found.end()) {
            return FALSE;
        }
        // Taken out of the map whatever the message is, so a handle serves for one post and a
        // second returns FALSE.
        found = std::move(it->second);
        g_found.erase(it);
    }
    bool sent = false;
    if (message == WM_SETFOCUS && wParam == 0 && lParam == 0) {
        // The listener hangs up after a second without a byte, so a late post fails; MSG_NOSIGNAL
        // makes that an error return instead of a SIGPIPE.
        sent = send(found->fd, &kFocusByte, 1, MSG_NOSIGNAL) == 1;
    }
    close(found->fd);
    return sent ? TRUE : FALSE;
}

bool PlatListenForWindowTitle(HWND window, const char* title)
{
    if (window == nullptr || title == nullptr || title[0] == '\0' || PlatRuntimeFolder().empty()) {
        return false;
    }
    const std::string path = SocketPath(title);
    sockaddr_un address;
    if (!FillAddress(path, &address)) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A socket left by an instance that ended is replaced; one with a listener stays.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // This connection was only a test: closed without a byte, it leaves the other listener's
        // count alone.
        close(fd);
        return false;
    }
    close(fd);
    unlink(path.c_str());
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        return false;
    }
    if (bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 4) != 0) {
        close(listenFd);
        return false;
    }
    std::lock_guard<std::mutex> g(g_guard);
    // Replacing a window's earlier Listener destroys it, which stops its thread and removes its
    // socket file.
    g_listeners[window] = std::make_unique<Listener>(listenFd, path);
    return true;
}

void PlatStopListening(HWND window)
{
    // Declared outside the locked block so that its destructor, which may wait for a client being
    // served, runs after g_guard is released.
    std::unique_ptr<Listener> listener;
    {
        std::lock_guard<std::mutex> g(g_guard);
        auto it = g_listeners.find(window);
        if (it == g_listeners.end()) {
            return;
        }
        listener = std::move(it->second);
        g_listeners.erase(it);
    }
}

bool PlatTakeFocusRequest(HWND window)
{
    std::lock_guard<std::mutex> g(g_guard);
    auto it = g_listeners.find(window);
    return it != g_listeners.end() && it->second->Take();
}
