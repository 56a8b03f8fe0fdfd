#!/bin/bash
# The README's GNU parallel example, run unchanged over ssh to this machine: an sshd of our
# own on a loopback port, with a host key and a user key made for it, answers for the
# README's hosts alpha and beta.
#   parallel.sh TOOL_DIR README DATA
set -u
export TOOL_DIR=$1 README=$2 DATA=$3
. "$(dirname "$0")/common.sh"
command -v parallel > /dev/null || skip "GNU parallel is not installed"
[ -x /usr/sbin/sshd ] || skip "sshd (openssh-server) is not installed"
command -v rsync > /dev/null || skip "rsync is not installed"

WORK=$(mktemp -d /tmp/tessaloom-parallel.XXXXXX)
SSHD_PID=
cleanup() {
    [ -n "$SSHD_PID" ] && kill "$SSHD_PID" 2> /dev/null && wait "$SSHD_PID" 2> /dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

own_home "$WORK"
export PATH="$TOOL_DIR:$PATH"
mkdir -p "$WORK/ssh" "$WORK/remote" "$WORK/run"
cd "$WORK/ssh" || fail "no ssh folder"
ssh-keygen -q -t ed25519 -N '' -f host_key
ssh-keygen -q -t ed25519 -N '' -f user_key
PORT=$(free_port)
# The remote side runs in a folder of its own (where --basefile puts the list), never in
# the user's real home, with our tool on its PATH.
cat > remote.sh <<EOS
#!/bin/sh
cd "$WORK/remote" || exit 255
export HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_CACHE_HOME="$XDG_CACHE_HOME"
export XDG_DATA_HOME="$XDG_DATA_HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" PATH="$PATH"
exec /bin/sh -c "\$SSH_ORIGINAL_COMMAND"
EOS
chmod +x remote.sh
echo "command=\"$WORK/ssh/remote.sh\",no-port-forwarding,no-agent-forwarding,no-X11-forwarding $(cat user_key.pub)" > authorized_keys
cat > sshd_config <<EOS
ListenAddress 127.0.0.1:$PORT
HostKey $WORK/ssh/host_key
AuthorizedKeysFile $WORK/ssh/authorized_keys
PidFile $WORK/ssh/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
EOS
echo "tessaloom-test $(cat host_key.pub)" > known_hosts
cat > ssh_config <<EOS
Host alpha beta
    HostName 127.0.0.1
    Port $PORT
    User $(id -un)
    IdentityFile $WORK/ssh/user_key
    IdentitiesOnly yes
    HostKeyAlias tessaloom-test
    UserKnownHostsFile $WORK/ssh/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    ConnectTimeout 10
EOS
mkdir -p /run/sshd
/usr/sbin/sshd -D -e -f "$WORK/ssh/sshd_config" 2> "$WORK/ssh/sshd.log" &
SSHD_PID=$!
wait_until ssh -F "$WORK/ssh/ssh_config" alpha true 2> /dev/null
ssh -F "$WORK/ssh/ssh_config" beta 'pwd' | grep -qx "$WORK/remote" ||
    fail "ssh to this machine does not work: $(cat "$WORK/ssh/sshd.log")"
# parallel's own ssh, and one job at a time per machine: three machines here are one.
export PARALLEL_SSH="ssh -F $WORK/ssh/ssh_config" PARALLEL="-j1"

cd "$WORK/run" || fail "no run folder"
make_list 3
one_run

start=$(date +%s)
readme_block "GNU parallel over machines" > example.sh
grep -q -- '--sshlogin alpha,beta,:' example.sh || fail "the README's example changed: $(cat example.sh)"
status=0
bash example.sh 2> example.err || status=$?
expect_one_run "parallel over ssh" "$status" example.err
[ -s "$WORK/remote/files.lst" ] || fail "--basefile did not copy the list over ssh"
grep -l '"complete":true' shard-*.jsonl | wc -l | grep -qx 8 || fail "not every shard is complete"
echo "ok: 8 shards over alpha, beta and this machine in $(($(date +%s) - start)) s"

# Nodes lost: their shards are missing until they are run again. The README finds them and
# runs them again, both exactly as written (with the N of its first example).
finder() { readme_block "Running a shard again replaces its output" | sh; }
readme_block "To run again the shards the merge names, hand" > rerun-block.sh
grep -q 'again=' rerun-block.sh || fail "the README's re-run changed: $(cat rerun-block.sh)"
{ grep '^N=' example.sh; cat rerun-block.sh; } > again.sh
for lost in "3" "2 4 5 6 8"; do
    mkdir -p lost
    for k in $lost; do mv "shard-$k.jsonl" lost/; done
    first=${lost%% *}
    expect_refused "lost shards ($lost)" "shard $first/8 is missing" shard-*.jsonl
    again=$(finder)
    want=$([ "$lost" = 3 ] && echo 3 || echo 2,4-6,8)
    [ "$again" = "$want" ] || fail "the README's finding of the shards to run again gave '$again', not '$want'"
    # parallel's status counts the jobs that found a file they cannot read: not asked here.
    bash again.sh 2> again.err
    for k in $lost; do
        [ -s "shard-$k.jsonl" ] || fail "shard $k was not run again: $(cat again.err)"
    done
    [ -z "$(finder)" ] || fail "shards still to run again: $(finder)"
    status=0
    tessaloom-extract --merge --format csv shard-*.jsonl > addresses.csv 2> merged.err || status=$?
    expect_one_run "the lost shards ($lost) run again" "$status" merged.err
    rm -rf lost
done

# A shard given twice.
cp shard-1.jsonl shard-1-copy.jsonl
expect_refused "a shard twice" "shard 1/8 is given more than once, in identical copies" shard-*.jsonl
rm shard-1-copy.jsonl

# A shard cut from another list (a file added since).
cp files.lst other.lst
printf '%s\0' "$PWD/sheets/small-1.ods" >> other.lst
tessaloom-extract --null --files-from other.lst --format jsonl --shard 4/8 > shard-4.jsonl 2> /dev/null
expect_refused "a shard of another list" "shard 4/8 in shard-4.jsonl is of another list" shard-*.jsonl
# A shard made with --deep among plain ones: never merged.
tessaloom-extract --null --files-from files.lst --format jsonl --shard 5/8 --deep > shard-5.jsonl 2> /dev/null
expect_refused "a --deep shard among plain ones" "shard 5/8 in shard-5.jsonl was made with --deep" shard-*.jsonl
echo "ok: GNU parallel in $(($(date +%s) - start)) s"
