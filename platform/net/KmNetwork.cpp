/*
 * Opens and closes TCP sessions to a client, and converts between a host name and its
 * "host*port*port" form. Attach_RemotePort resolves the host and tries each returned address with
 * a non-blocking connect. All tries share one deadline, handled in connectWithin, and the first
 * socket that connects is kept in m_fd. Disconnect, which the destructor also runs, closes that
 * socket, and failure text is kept in m_error.
 */
#include "platform/net/KmNetwork.h"

#include "platform/config/KMPlatformInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Anything but a whole decimal number up to 65535 gives 0, the "not given" port. So "8401" is
// 8401, while "", "84x" (strtoul stops at 'x') and "70000" are all 0.
unsigned short toPort(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || (end && *end) || v > 65535)
        return 0;
    return static_cast<unsigned short>(v);
}

// Connects fd to addr within the time left; 0, ETIMEDOUT or the errno.
int connectWithin(int fd, const sockaddr* addr, socklen_t len, std::chrono::steady_clock::time_point deadline)
{
    if (::connect(fd, addr, len) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    // When poll returns 0 the loop goes back to the clock check instead of returning, so only the
    // deadline ends the wait.
    for (;;) {
        // Only the clock says the time is up. poll waits whole milliseconds:
        // rounded up, so that it does not wake just short of the deadline.
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return ETIMEDOUT;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            continue;
        // A writable socket does not by itself mean success: SO_ERROR holds the connect result, 0
        // when connected or an errno such as ECONNREFUSED.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return errno;
        return error;
    }
}

}  // namespace

CKmNetwork::~CKmNetwork() { Disconnect(0); }

int CKmNetwork::DemangleHostNameToComps(const std::string& mangled, std::string& host, CSessionPort& port)
{
    // "srv*8400*8401" gives host "srv" and ports 8400 and 8401, while "srv" gives both ports 0.
    // With a third star, as in "srv*8400*8401*9", the second part is "8401*9" and reads as 0. The
    // ports are set even when the name is empty and 1 is returned.
    const size_t star = mangled.find('*');
    host = mangled.substr(0, star);
    unsigned short first = 0, second = 0;
    if (star != std::string::npos) {
        const std::string rest = mangled.substr(star + 1);
        const size_t next = rest.find('*');
        first = toPort(rest.substr(0, next));
        if (next != std::string::npos)
            second = toPort(rest.substr(next + 1));
    }
    port.setPorts(first, second);
    return host.empty() ? 1 : 0;
}

unsigned short CKmNetwork::sessionPort()
{
    // The value is read anew on each call; a failed read or a value outside 1..65535 falls back to
    // the default.
    long value = 0;
    KMPlatformInfo info;
    if (info.getNumber(KM_NETWORK_KEY, KM_SESSION_PORT, &value) && value > 0 && value <= 65535)
        return static_cast<unsigned short>(value);
    return KM_DEFAULT_SESSION_PORT;
}

int CKmNetwork::Attach_RemotePort(const std::string& host, const CSessionPort& port, const std::string& localName,
                                  int timeoutSeconds, bool& timedOut)
{
    timedOut = false;
    Disconnect(0);
    // A timeout of 0 or less puts the deadline at now, so unless connect completes at once the
    // first address ends in ETIMEDOUT.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 0);
    const unsigned short number = port.getPort() != 0 ? port.getPort() : sessionPort();
    const std::string service = std::to_string(number);
    const std::string where = host + ":" + service + " from " + localName;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
        m_error = "Cannot resolve " + where + ": " + ::gai_strerror(lookup);
        return EHOSTUNREACH;
    }
    // Stays EHOSTUNREACH if the lookup yields no address; otherwise it holds the result of the
    // last address tried.
    int rc = EHOSTUNREACH;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            rc = errno;
            continue;
        }
        rc = connectWithin(fd, a->ai_addr, a->ai_addrlen, deadline);
        if (rc == 0) {
            m_fd = fd;
            break;
        }
        ::close(fd);
        // All addresses share one deadline, so once it has passed the rest are not tried.
        if (rc == ETIMEDOUT)
            break;
    }
    ::freeaddrinfo(found);
    if (rc != 0) {
        timedOut = rc == ETIMEDOUT;
        m_error = "Cannot open a session to " + where + ": " + std::strerror(rc);
    } else {
        m_error.clear();
    }
    return rc;
}

int CKmNetwork::Disconnect(int)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Reset to -1 so that a second call, or the destructor, does not close the descriptor
        // again.
        m_fd = -1;
    }
    return 0;
}

std::string MangleHostName(const std::string& hostName, const std::string&, int kmdPort, int evmgrcPort)
{
    // "srv", 8400, 8401 gives "srv*8400*8401"; the client name argument is not used.
    return hostName + "*" + std::to_string(kmdPort) + "*" + std::to_string(evmgrcPort);
}
