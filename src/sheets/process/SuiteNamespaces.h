#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace tsl {

// Where a suite's runtime will make its pipes' sockets, as its child found out before exec
// with the same test the runtime makes (the first of /tmp and /var/tmp it may write to).
enum class SocketPlace : char {
    OwnFolder = 'F',  // neither is writable for it: the folder named by OSL_SOCKET_PATH
    Tmp = 'T',
    VarTmp = 'V',
};

// The namespaces a suite runs in. A network of its own: nothing to reach there but its own
// loopback, which is down. And, where the kernel allows one, a mount namespace in which /tmp
// and /var/tmp are read-only: the suite's runtime then makes its sockets (the pipe we name
// and the single-instance pipe it always makes) in a folder of ours, where no other user can
// create, bind or connect to them. As root directly, otherwise inside a user namespace that
// maps our own ids (so that the suite still names its pipes after our user id).
// Planned in the parent; entered in the child between fork and exec.
class SuiteNamespaces {
public:
    // keepWritable: folders the suite must still write although they may lie under /tmp or
    // /var/tmp (its profile, its pipe folder). Without privateTemp no mounts are made.
    SuiteNamespaces(const QStringList& keepWritable, bool privateTemp);

    // In the child: async-signal-safe, before the file rules (which forbid mounts and the
    // writes of the id maps). Whatever the kernel refuses is left as it was: the answer says
    // where the sockets will be made then.
    SocketPlace enterInChild() const noexcept;

private:
    struct ReadOnly {
        std::string path;
        unsigned long keepFlags;  // flags the remount must repeat (nosuid, nodev, ...)
    };
    bool makeTempReadOnly() const noexcept;

    bool privateTemp_;
    std::vector<std::string> writableAgain_;
    std::vector<ReadOnly> readOnly_;
};

}  // namespace tsl
