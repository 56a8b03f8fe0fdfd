#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tsl::test {

// Another user on the machine, at its worst against the suites of one of our programs: before
// they start, it holds every name of theirs it can compute (the single-instance pipes, given
// as paths), as plain files or as listening sockets anyone may connect to; while they run,
// it reads their command lines in /proc and binds each pipe name it finds in /tmp and
// /var/tmp, and tries the folder named there too. It counts who connects to what it holds.
// Needs root (to become that user); runs in a child until finish().
class Neighbour {
public:
    enum Holding { Files, Sockets };

    struct Report {
        bool became = false;    // it could become the other user
        int held = 0;           // names held before the suites started
        int boundSeen = 0;      // pipe names seen in /proc and bound first
        int folderRefused = 0;  // names in a suite's own folder it could not make
        int folderMade = 0;     // ... and could (must stay 0)
        int connections = 0;    // connections to anything it held
    };

    Neighbour(uid_t as, uid_t victim, Holding holding, const QList<QByteArray>& names)
        : names_(names) {
        if (::pipe2(control_, O_CLOEXEC) != 0 || ::pipe2(result_, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(control_[1]);
            ::close(result_[0]);
            Report report;
            if (::setgroups(0, nullptr) == 0 && ::setgid(as) == 0 && ::setuid(as) == 0) {
                report.became = true;
                run(victim, holding, report);
            }
            ::_exit(::write(result_[1], &report, sizeof report) == sizeof report ? 0 : 4);
        }
        ::close(control_[0]);
        ::close(result_[1]);
        // Everything held before the victim starts.
        char ready = 0;
        held_ = ::read(result_[0], &ready, 1) == 1;
    }
    ~Neighbour() { finish(); }
    Neighbour(const Neighbour&) = delete;
    Neighbour& operator=(const Neighbour&) = delete;

    // True once its names are held.
    bool holding() const { return held_; }

    // The program whose suites it watches (their pipe names carry its process id).
    void watch(pid_t owner) {
        if (pid_ > 0) {
            [[maybe_unused]] const ssize_t n = ::write(control_[1], &owner, sizeof owner);
        }
    }

    // Stops it, removes what it made, and tells what it did.
    Report finish() {
        if (pid_ > 0) {
            ::close(control_[1]);
            [[maybe_unused]] const ssize_t n = ::read(result_[0], &report_, sizeof report_);
            ::close(result_[0]);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
        return report_;
    }

private:
    static int listenAt(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            return -1;
        }
        std::memcpy(address.sun_path, path.data(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return -1;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 64) != 0) {
            ::close(fd);
            return -1;
        }
        ::chmod(path.c_str(), 0777);  // anyone may connect
        return fd;
    }

    // "--accept=pipe,name=N;..." and "-env:OSL_SOCKET_PATH=F" of process pid, if its
    // command line names owner's pipe.
    static bool pipeOf(const std::string& pid, pid_t owner, std::string& name,
                       std::string& folder) {
        const int fd = ::open(("/proc/" + pid + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        std::string all(16384, '\0');
        const ssize_t n = ::read(fd, all.data(), all.size());
        ::close(fd);
        if (n <= 0) {
            return false;
        }
        all.resize(static_cast<size_t>(n));
        const std::string marker =
            "--accept=pipe,name=tessaloom-pipe-" + std::to_string(owner) + "-";
        const size_t at = all.find(marker);
        if (at == std::string::npos) {
            return false;
        }
        const size_t start = at + 19;
        name = all.substr(start, all.find_first_of(std::string(";\0", 2), start) - start);
        const std::string env = "-env:OSL_SOCKET_PATH=";
        const size_t f = all.find(env);
        folder = f == std::string::npos
                     ? std::string()
                     : all.substr(f + env.size(), all.find('\0', f) - f - env.size());
        return true;
    }

    void run(uid_t victim, Holding holding, Report& report) {
        std::vector<int> listeners;
        std::vector<std::string> made;
        for (const QByteArray& path : names_) {
            const std::string p = path.toStdString();
            if (holding == Files) {
                const int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                    made.push_back(p);
                    ++report.held;
                }
            } else if (const int fd = listenAt(p); fd >= 0) {
                listeners.push_back(fd);
                made.push_back(p);
                ++report.held;
            }
        }
        const char ready = 1;
        [[maybe_unused]] ssize_t n = ::write(result_[1], &ready, 1);

        pid_t owner = 0;
        std::vector<std::string> seen;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < bound) {
            std::vector<pollfd> fds{{control_[0], POLLIN, 0}};
            for (const int fd : listeners) {
                fds.push_back({fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 2) > 0) {
                if (fds[0].revents) {
                    pid_t told = 0;
                    if (::read(control_[0], &told, sizeof told) != sizeof told) {
                        break;  // finish()
                    }
                    owner = told;
                }
                for (size_t i = 1; i < fds.size(); ++i) {
                    if (fds[i].revents & POLLIN) {
                        const int c = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                        if (c >= 0) {
                            ++report.connections;
                            ::close(c);
                        }
                    }
                }
            }
            if (owner == 0) {
                continue;
            }
            DIR* proc = ::opendir("/proc");
            while (const dirent* e = proc ? ::readdir(proc) : nullptr) {
                std::string name;
                std::string folder;
                if (e->d_name[0] < '0' || e->d_name[0] > '9' ||
                    !pipeOf(e->d_name, owner, name, folder)) {
                    continue;
                }
                bool known = false;
                for (const std::string& s : seen) {
                    known = known || s == name;
                }
                if (known) {
                    continue;
                }
                seen.push_back(name);
                const std::string file = "/OSL_PIPE_" + std::to_string(victim) + "_" + name;
                for (const char* shared : {"/tmp", "/var/tmp"}) {
                    if (const int fd = listenAt(shared + file); fd >= 0) {
                        listeners.push_back(fd);
                        made.push_back(shared + file);
                        ++report.boundSeen;
                    }
                }
                if (!folder.empty()) {
                    if (const int fd = listenAt(folder + file); fd >= 0) {
                        listeners.push_back(fd);
                        made.push_back(folder + file);
                        ++report.folderMade;
                    } else {
                        ++report.folderRefused;
                    }
                }
            }
            if (proc) {
                ::closedir(proc);
            }
        }
        for (const int fd : listeners) {
            ::close(fd);
        }
        for (const std::string& p : made) {
            ::unlink(p.c_str());
        }
    }

    QList<QByteArray> names_;
    pid_t pid_ = 0;
    int control_[2] = {-1, -1};
    int result_[2] = {-1, -1};
    bool held_ = false;
    Report report_;
};

}  // namespace tsl::test
