#pragma once

#include <QString>

// Files that a caller opened and handed over with their name (the service's clients): they
// are read from that descriptor, never through a path of the caller's.
namespace tsl {

class HeldFile {
public:
    // Takes ownership of fd (closed with this object); name is the file's own name, without
    // any folder, which the working copy keeps.
    HeldFile(int fd, const QString& name);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // What to hand to OfficeSuite::readFile: a name that stands for this file while it is
    // held. It names nothing on disk (a path below a descriptor that is no folder), so a
    // reader that does not know it fails instead of reading someone's file.
    const QString& path() const { return path_; }
    int descriptor() const { return fd_; }

private:
    int fd_;
    QString path_;
};

// The descriptor held under path, or -1 when path names no held file.
int heldDescriptor(const QString& path);

}  // namespace tsl
