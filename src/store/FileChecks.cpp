/*
 * Reads the raw bytes of a database file and of the "-wal" and "-journal" files beside it, without
 * SQLite, to tell whether a leftover log could be applied to the wrong file. Both public log
 * checks start with the same write-ahead log test and differ in the journal: log_beside looks only
 * for its magic, while leftover_log_problem compares salts. A file that cannot be opened or read
 * gives no finding instead of an error.
 */
#include "store/FileChecks.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSaltBytes = 16; // SQLCipher keeps the key's salt as the file's first bytes

// Needs four readable bytes at p. The bytes 00 00 02 00 give 512.
std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

class Fd {
public:
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. A failed open
    // leaves m_fd negative, which the methods below answer with false or 0.
    explicit Fd(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool read_at(void* buffer, std::size_t size, off_t offset) const {
        // A short read counts as a failure, so a true result means the buffer is filled
        // completely.
        return m_fd >= 0 && ::pread(m_fd, buffer, size, offset) == static_cast<ssize_t>(size);
    }
    off_t size() const {
        struct stat st {};
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    }

private:
    int m_fd;
};

constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

bool wal_with_frames(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

bool power_of_two_between(std::uint32_t v, std::uint32_t low, std::uint32_t high) {
    // v & (v - 1) clears the lowest set bit, so only a power of two gives 0: 4096 & 4095 is 0,
    // 4097 & 4096 is not. Zero would pass that test too and is kept out by low.
    return v >= low && v <= high && (v & (v - 1)) == 0;
}

// Whether the journal holds a copy of page 1 whose salt differs from the file's. The journal is
// SQLite's: a header sector (magic, record count, nonce, initial size, sector size, page size),
// then records of page number, page, checksum.
bool journal_of_another_file(const std::string& path) {
    const Fd journal(path + "-journal");
    const off_t size = journal.size();
    std::array<unsigned char, 28> header{};
    if (size <= 0 || !journal.read_at(header.data(), header.size(), 0) ||
        std::memcmp(header.data(), kJournalMagic.data(), kJournalMagic.size()) != 0)
        return false; // SQLite plays nothing back from a journal without its header
    const std::uint32_t sector = big_endian(&header[20]);
    const std::uint32_t page = big_endian(&header[24]);
    // These sizes come from the file and steer the loop below, so they are checked before they are
    // used as offsets.
    if (!power_of_two_between(sector, 32, 65536) || !power_of_two_between(page, 512, 65536))
        return false;
    std::array<unsigned char, kSaltBytes> salt{};
    if (!Fd(path).read_at(salt.data(), salt.size(), 0))
        return false;
    // A record takes 4 + page + 4 bytes. With a sector of 512 and a page of 4096, records start at
    // 512, 4616 and 8720, and the first one's page data at 516. A record cut off by the end of the
    // file is not read.
    for (off_t at = sector; at + 8 + static_cast<off_t>(page) <= size; at += 8 + page) {
        unsigned char number[4];
        std::array<unsigned char, kSaltBytes> first{};
        if (!journal.read_at(number, sizeof number, at))
            return false;
        if (big_endian(number) == 1)
            return journal.read_at(first.data(), first.size(), at + 4) && first != salt;
    }
    return false;
}

} // namespace

std::string parent_folder(const std::string& path) {
    const auto p = path.rfind('/');
    // "a.mdb" gives ".", "/a.mdb" gives "/" and "/data/a.mdb" gives "/data".
    if (p == std::string::npos)
        return ".";
    return p == 0 ? "/" : path.substr(0, p);
}

bool log_beside(const std::string& path) {
    std::array<unsigned char, 8> header{};
    return wal_with_frames(path) ||
           (Fd(path + "-journal").read_at(header.data(), header.size(), 0) && header == kJournalMagic);
}

std::string leftover_log_problem(const std::string& path) {
    if (wal_with_frames(path))
        return path + "-wal is a log that another program or an earlier run left beside it";
    // A journal whose salt matches passes, so that SQLite can still roll back this file's own
    // interrupted change.
    if (journal_of_another_file(path))
        return path + "-journal holds pages of another file";
    return {};
}
