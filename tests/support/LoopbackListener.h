#pragma once
// A socket the tests listen on, for the services that open sessions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

// A listening socket on the loopback: connections to it succeed; once
// closed, its port refuses them.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
    }
    ~Listener() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A listener whose backlog is full of connections nobody accepts: the system
// drops a further connection's first packet and retries it for over a
// minute, so a connection to it neither opens nor is refused, it waits.
class FullListener : public Listener {
public:
    FullListener()
    {
        for (int i = 0; i < 64 && port() != 0; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port()));
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            m_held.push_back(fd);
        }
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    ~FullListener()
    {
        for (int fd : m_held)
            ::close(fd);
    }

private:
    std::vector<int> m_held;
};
