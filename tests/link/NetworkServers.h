#pragma once
// Device servers for the network port's tests: a real ser2net on loopback in front of a serial
// device (the simulator's pseudo-terminal), and a small server of the test's own that confirms a
// parity the controller cannot use.

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call.
unsigned free_loopback_port();

// ser2net serving the device at RFC 2217 on 127.0.0.1 at a free port, the far line set to
// 19200s81, from a temporary configuration; stopped by its process id when destroyed.
class Ser2net {
public:
    explicit Ser2net(const std::string& device_path);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Whether it runs and listens.
    bool started() const { return m_started; }
    unsigned port() const { return m_port; }
    // "rfc2217://127.0.0.1:PORT"
    std::string url() const;
    // Ends the server now (SIGKILL to its process id), as a box that loses power would.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    unsigned m_port = 0;
    bool m_started = false;
};

// An RFC 2217 server that agrees to everything and confirms every line setting as asked, except
// that it answers a parity request with `parity` (3: EVEN). Serves one connection at a time
// until destroyed.
class FakeComPortServer {
public:
    explicit FakeComPortServer(std::uint8_t parity);
    ~FakeComPortServer();
    FakeComPortServer(const FakeComPortServer&) = delete;
    FakeComPortServer& operator=(const FakeComPortServer&) = delete;

    std::string url() const;

private:
    void serve();

    int m_listener = -1;
    unsigned m_port = 0;
    const std::uint8_t m_parity;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A TCP port on loopback that takes connections (the kernel completes them) and never says a
// word: a device server that hangs, or something else listening on its port.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    unsigned port() const { return m_port; }
    std::string url() const;

private:
    int m_fd = -1;
    unsigned m_port = 0;
};
